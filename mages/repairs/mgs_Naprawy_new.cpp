#include "mages/repairs/mgs_Naprawy_new.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/convert.hpp"
#include "lib/hashtbl.hpp"
#include "mages/equipment/mgs_Naprawy_roczna0.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/equipment/mgs_Sprzet_ext0.hpp"
#include "mages/firm_page_services.hpp"
#include "mages/firms/mgs_Firmy.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "mages/repairs/mgs_Naprawy_edit.hpp"
#include "mages/repairs/mgs_Naprawy_fields.hpp"
#include "mages/repairs/mgs_Naprawy_form.hpp"
#include "mages/repairs/mgs_Naprawy_serwis.hpp"
#include "mages/repairs/mgs_Naprawy_wlasciciel.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

constexpr int kPageList = 6;
constexpr int kPageNew = 30;
constexpr int kPageEdit = 31;
constexpr int kPageEquipment = 32;
constexpr int kPageOwner = 33;

const char* U(const char* key) { return ustawienia_get(key); }
bool on(const char* key) { return std::strcmp(ustawienia_get(key), "1") == 0; }

// A number of days from a setting, within 0..36500; 0 for a text that is no
// number.
double days_setting(const char* key) {
  const char* text = ustawienia_get(key);
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  std::string s(text, end);
  for (char& c : s)
    if (c == ',') c = '.';
  double days = 0.0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), days);
  if (ec != std::errc() || !(days > 0.0)) return 0.0;
  return days > 36500.0 ? 36500.0 : days;
}

std::int64_t days_seconds(const char* key) { return static_cast<std::int64_t>(days_setting(key) * 86400.0); }

void clear_search_pages() {
  sess_nav_set(kPageNew, "n");
  sess_nav_set(kPageEquipment, "");
  sess_nav_set(kPageOwner, "");
}

const Firmy* firm(uint32_t Id) {
  Firmy_tab* t = glue_root<Firmy>::tab();
  const Firmy* f = Id && t ? Firmy_tab_get_Id(t, Id, VTAB_CMP_EQUAL) : nullptr;
  return f && (f->flags & 1) == 0 ? f : nullptr;
}

const Serwis* equipment(uint32_t Id) {
  Serwis_tab* t = glue_root<Serwis>::tab();
  return Id && t ? Serwis_tab_get_Id(t, Id, VTAB_CMP_EQUAL) : nullptr;
}

bool repair_stored(uint32_t Id) {
  Naprawy_tab* t = glue_root<Naprawy>::tab();
  return Id && t && Naprawy_tab_get_Id(t, Id, VTAB_CMP_EQUAL);
}

// The repair this draft's acceptance made (kal::form_made, noted when the
// acceptance committed), or the one the form's variables name when an
// acceptance of this session made it (a form that says nothing of what it
// showed, its variables carried on under a draft of its own): a form is
// accepted once.  0 when it made none.
uint32_t made_repair() {
  const std::vector<kal::form_made_record> made = kal::form_made("Naprawy");
  if (!made.empty()) return made.back().id;
  const uint32_t named = var_z("Naprawy_Id");
  return kal::form_made_in_session("Naprawy", named) ? named : 0;
}

bool goods_exists(uint32_t Id) {
  Towary_tab* t = glue_root<Towary>::tab();
  return Id && t && Towary_tab_get_Id(t, Id, VTAB_CMP_EQUAL);
}

// The next key of a range.
uint32_t next_key(int planned) {
  Naprawy_tab* t = glue_root<Naprawy>::tab();
  uint32_t top = 0;
  if (planned)
    Naprawy_tab_max_Id_hi(t, &top);
  else
    Naprawy_tab_max_Id_lo(t, &top);
  return top + 1;
}

// The number of the next repair of a range.
std::string next_number(int planned) {
  if (on("numer_naprawy_z_rokiem")) return Naprawy_new_numer(planned);
  return from_z(next_key(planned));
}

void refuse(const std::string& text) { errorDisplay(kal::html_text(text).c_str()); }

void copy_firm_to_owner_form(uint32_t Id) {
  Firmy f{};
  if (mgs_Firmy_get(Id, &f, "", "") == 0) mgs_Firmy_to_ht(&f, "Wlasciciel.", "");
}

// The first hit of the owner search over the typed owner; 0 when none.
uint32_t owner_hit() {
  hashtbl* hits = mgs_Wlasciciel_search(0);
  const uint32_t Id = hits && hits->size > 0 ? to_z(hits->values[0]) : 0;
  hashtbl_delete(&hits);
  return firm(Id) ? Id : 0;
}

// Whether the form of the draft was started (mgs_Naprawa_Czysc gives it a
// state; a draft opened afresh holds nothing).
bool form_started() { return var_s("NaprawyNew_Naprawy_Id_Naprawy_stany")[0] != '\0'; }

// Shows why the owner form cannot make an owner.
void show_owner_errors() {
  const int v = Naprawa_wlasciciel_validate();
  Naprawa_wlasciciel_validate_err_display(v == 1 ? -10 : v);
}

}  // namespace

// --- the fresh form ---------------------------------------------------------------------

int mgs_Naprawa_Czysc(std::time_t time, uint32_t goods) {
  const std::int64_t t = time;
  mgs_Naprawy_del_ht("NaprawyNew_", "");
  sess_put("NaprawyNew_Naprawy_nr_rej", "");
  sess_put("SerwisNew_Serwis_nr_rej", "");
  sess_put("NaprawyNew_Naprawy_Id_Towary__przyjety", from_z(goods));
  const std::string today = from_td(t);
  sess_put("NaprawyNew_Naprawy_data_wplywu", today.c_str());
  sess_put("NaprawyNew_Naprawy_data_odpowiedzi", today.c_str());
  sess_put("NaprawyNew_Naprawy_data_odbioru", today.c_str());
  const std::string due = from_td(t + days_seconds("szacunkowa_data_offset"));
  sess_put("NaprawyNew_Naprawy_data_naprawienia_szacunkowa", due.c_str());
  sess_put("Transakcje_termin_platnosci", due.c_str());
  sess_put("NaprawyNew_Naprawy_Id_Naprawy_stany", "1");
  sess_put("NaprawyNew_Naprawy_Id_Naprawy_typy", "1");
  const std::string receiving = var_s("przyjmujacy2"), repairer = var_s("wykonawca2");
  sess_put("NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", receiving.c_str());
  sess_put("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", repairer.c_str());
  mgs_Serwis_del_ht("SerwisNew_", "");
  sess_put("SerwisNew_Serwis_data_sprzedazy", from_td(t - days_seconds("sprzedazy_data_offset")));
  mgs_Firmy_del_ht("Wlasciciel.", "");
  sess_put("Nzaawansowane", "0");
  mgs_Sprzet_ext_del_ht("SerwisNew_", "");
  mgs_Naprawy_roczna_del_ht("SerwisNew_", "");
  return 0;
}

int Naprawa_init_vars() {
  sess_put("a", "");
  sess_nav_set(kPageNew, "n");
  sess_nav_set(kPageEquipment, "");
  sess_nav_set(kPageOwner, "");
  sess_put("Naprawy_Id", "0");
  sess_put("Serwis_Id", "0");
  sess_put("Naprawy_uslugi_Id_Towary", "");
  return mgs_Naprawa_Czysc(std::time(nullptr), var_z("NaprawyNew_Naprawy_Id_Towary__przyjety"));
}

// --- the acceptance -----------------------------------------------------------------------

long nowa_naprawa_wstawienie(uint32_t Id_Serwis, uint32_t client, int planned) {
  Serwis s{};
  if (!equipment(Id_Serwis) || mgs_Serwis_get(Id_Serwis, &s, "", "") != 0) {
    std::printf("nowa_naprawa_wstawienie(): no equipment Id=%lu\n", static_cast<unsigned long>(Id_Serwis));
    refuse(kal::msg(kal::m::acceptance_no_equipment));
    return -1;
  }
  mgs_Serwis_to_ht(&s, "SerwisNew_", "");
  // What the counter typed over the item's data (mileage, engine number,
  // model ...) is the repair's, and the item's once the repair is made; the
  // numbers that name the item stay its own.
  mgs_Serwis_typed_to_ht(serwis_typed::but_numbers);
  mgs_Serwis_get(0, &s, "SerwisNew_", "");
  clear_search_pages();

  if (client == 0) client = firm(s.Id_Firmy__klient) ? s.Id_Firmy__klient : 0;
  if (client == 0) {
    Naprawa_wlasciciel_validate_err_display(-10);
    return -1;
  }

  sess_put("NaprawyNew_Naprawy_Id_Firmy__klient", from_z(client));
  sess_put("NaprawyNew_Naprawy_Id_Towary__przyjety", from_z(s.Id_Towary__przyjety));
  sess_put("NaprawyNew_Naprawy_Id_Naprawy_stany", "2");
  sess_put("NaprawyNew_Naprawy_data_odpowiedzi", from_td(std::time(nullptr)));
  sess_put("NaprawyNew_Naprawy_koszt_naprawy", from_gzl(0.0));
  sess_put("NaprawyNew_Naprawy_model", s.model.c_str());
  sess_put("NaprawyNew_Naprawy_kolor", s.kolor.c_str());
  sess_put("NaprawyNew_Naprawy_nr_rej", s.nr_rej.c_str());
  sess_put("NaprawyNew_Naprawy_nr_ramy", s.nr_ramy.c_str());
  sess_put("NaprawyNew_Naprawy_przebieg", s.przebieg.c_str());
  sess_put("NaprawyNew_Naprawy_wyposazenie", s.wyposazenie.c_str());
  sess_put("NaprawyNew_Naprawy_rodzaj", s.numer.c_str());
  sess_put("NaprawyNew_Naprawy_typ", "");
  sess_put("SerwisNew_Serwis_typ", s.typ.c_str());
  sess_put("SerwisNew_Serwis_nr_silnika", s.nr_silnika.c_str());

  const uint32_t key = next_key(planned);
  if (mgs_Naprawy_create(key) != 0) {
    std::printf("nowa_naprawa_wstawienie(): the repair Id=%lu was not inserted\n", static_cast<unsigned long>(key));
    refuse(kal::msg(kal::m::acceptance_not_stored));
    // The form is a form to accept still: no state, number or printout of
    // a repair that was not made.
    sess_put("NaprawyNew_Naprawy_Id_Naprawy_stany", "1");
    sess_put("Naprawy_Id", "0");
    return -1;
  }
  const uint32_t repair = var_z("Naprawy_Id");

  sess_put("SerwisNew_Naprawy_roczna_Id_Serwis", from_z(Id_Serwis));
  if (mgs_Naprawy_roczna_create() != 0) refuse(kal::msg(kal::m::annual_not_saved));

  mgs_Serwis_update_typed(Id_Serwis, serwis_typed::but_numbers);
  sess_put("SerwisNew_Serwis_Id_Naprawy__ostatnia", from_z(repair));
  sess_put("SerwisNew_Serwis_Id_Firmy__klient", from_z(client));
  kal::glue<Serwis>::set_by_action<&Serwis::Id_Naprawy__ostatnia>(Id_Serwis, repair);
  kal::glue<Serwis>::set_by_action<&Serwis::Id_Firmy__klient>(Id_Serwis, client);
  glue_root<Serwis>::save();  // a failed write is told where the request ends

  if (mgs_Naprawy_replace_serwis_zewnetrzny_Id(repair, "", 0, static_cast<int32_t>(Id_Serwis)) != 0)
    refuse(kal::msg(kal::m::file_not_written, {"Naprawy_ext.dat"}));
  return static_cast<long>(repair);
}

uint32_t nowy_wlasciciel() {
  if (const uint32_t hit = owner_hit()) return hit;
  if (mgs_Firmy_create("Wlasciciel.", "") != 0) {
    std::printf("nowy_wlasciciel(): the owner was not stored\n");
    refuse(kal::msg(kal::m::owner_not_saved));
    return 0;
  }
  const uint32_t Id = var_z("Firmy_Id");
  return firm(Id) ? Id : 0;
}

long nowy_serwis(uint32_t client, int planned) {
  if (made_repair() != 0) return 0;
  sess_put("SerwisNew_Serwis_Id", "0");
  sess_put("SerwisNew_Serwis_Id_Firmy__klient", from_z(client));
  sess_put("SerwisNew_Serwis_Id_Towary__przyjety", var_s("NaprawyNew_Naprawy_Id_Towary__przyjety"));
  if (mgs_Serwis_create() != 0) {
    std::printf("nowy_serwis(): the equipment was not stored\n");
    refuse(kal::msg(kal::m::equipment_not_written));
    return -1;
  }
  const uint32_t Id = var_z("Serwis_Id");
  sess_put("SerwisNew_Serwis_Id", from_z(Id));
  if (mgs_Sprzet_ext_create() != 0) refuse(kal::msg(kal::m::equipment_fields_not_saved));
  if (nowa_naprawa_wstawienie(Id, client, planned) < 0) return -1;
  return static_cast<long>(Id);
}

int mgs_Naprawy_new_przyjmij(int planned, int* rc_out) {
  int rc = -1;
  const auto done = [&](int code, int result) {
    rc = code;
    if (rc_out) *rc_out = rc;
    return result;
  };
  clear_search_pages();

  // A form is accepted once (the page shows the repair it made instead).
  if (const uint32_t made = made_repair()) {
    refuse(kal::msg(kal::m::acceptance_done, {Naprawy_numer(made), U("menu_Nowe_Zlecenie")}));
    return done(-1, 0);
  }

  // The key the repair will take must lie in its range.
  const uint32_t key = next_key(planned);
  if (planned ? key <= NAPRAWY_ID_PLANOWANE : key >= NAPRAWY_ID_PLANOWANE) {
    std::printf("mgs_Naprawy_new_przyjmij(): no key left in the range, next=%lu\n", static_cast<unsigned long>(key));
    refuse(kal::msg(kal::m::acceptance_no_ids));
    return done(-1, 0);
  }

  // Equipment chosen from a list or a link.
  if (const uint32_t chosen = var_z("SerwisNew_Serwis_Id")) {
    return nowa_naprawa_wstawienie(chosen, 0, planned) < 0 ? done(-1, 0) : done(1, 1);
  }

  // The owner: the firm chosen, else one the search finds.
  uint32_t client = var_z("NaprawyNew_Naprawy_Id_Firmy__klient");
  if (firm(client))
    copy_firm_to_owner_form(client);
  else
    client = owner_hit();
  const bool owner_valid = Naprawa_wlasciciel_validate() == 1;

  // The equipment: exactly one registered item matches what was typed.
  uint32_t found = 0;
  if (hashtbl* hits = mgs_Serwis_search(0)) {
    if (hits->size == 1) {
      found = to_z(hits->values[0]);
      serwis_to_ht(hits, 0);
    }
    hashtbl_delete(&hits);
  }

  if (!found) {
    // New equipment: check everything before storing anything.
    const int v = Naprawa_serwis_validate();
    if (v != 1) {
      Naprawa_serwis_validate_err_display(v);
      if (!client) show_owner_errors();
      return done(-3, 0);
    }
    if (!client && !owner_valid) {
      show_owner_errors();
      return done(-1, 0);
    }
    if (!goods_exists(var_z("NaprawyNew_Naprawy_Id_Towary__przyjety"))) {
      refuse(kal::msg(kal::m::acceptance_pick_goods, {U("sprzet_text"), U("Nowa_nazwa_button")}));
      return done(-1, 0);
    }
    const int code = client ? 2 : 3;
    if (!client && !(client = nowy_wlasciciel())) return done(-1, 0);
    const long made = nowy_serwis(client, planned);
    if (made == 0) refuse(kal::msg(kal::m::acceptance_not_open, {U("menu_Nowe_Zlecenie")}));
    return made <= 0 ? done(-1, 0) : done(code, 1);
  }

  // Registered equipment: its owner unless the form names a valid one.
  if (!client && owner_valid && !(client = nowy_wlasciciel())) return done(-1, 0);
  return nowa_naprawa_wstawienie(found, client, planned) < 0 ? done(-1, 0) : done(1, 1);
}

// --- a correction ----------------------------------------------------------------------------

namespace {

// The owner fields of the form typed with other values than the firm of
// that Id holds.
std::vector<std::string> owner_typed_otherwise(uint32_t firm_id) {
  std::vector<std::string> out;
  const Firmy* f = kal::glue<Firmy>::find(firm_id);
  vtab_meta<Firmy>::for_each_field([&](auto field) {
    using F = decltype(field);
    if constexpr (F::pos != 0) {
      const std::string var = std::string("Wlasciciel.Firmy_") + F::name();
      if (!kal::var_typed(var.c_str())) return;
      const char* held = f ? kal::glue<Firmy>::field_text<F>(*f) : "";
      if (std::strcmp(held, var_s(var.c_str())) != 0) out.push_back(var);
    }
  });
  return out;
}

// The repair's number linked to its page, for a message.
std::string repair_link(uint32_t Id) {
  return "<A HREF=\"naprawa.htm?n_" + std::to_string(kPageEdit) + "=e&Naprawy_Id=" + std::to_string(Id) +
         "&sess_code=" + kal::html_attr(get_sess_code()) + "\">" + kal::html_text(Naprawy_numer(Id)) + "</A>";
}

// "Przyjmij" (or "Zaplanuj na dzień") of a draft whose acceptance made its
// repair already, sent again with values changed since (Back, a
// correction): the repair it made, its equipment and the owner it made take
// what changed since (kal::form_made: the form is compared with what the
// acceptance sent); still one repair.  A correction is an edit of the
// repair: refused to whom the repair's page refuses it, and refused whole
// when it typed an owner it cannot store (the repair's owner is a firm
// this form did not make: storing it would change another customer).  1
// when corrected, -1 when nothing was stored (said in red), 0 when the
// draft made no repair.
int correct_acceptance() {
  const std::vector<kal::form_made_record> made = kal::form_made("Naprawy");
  if (made.empty()) return 0;
  const kal::form_made_record& r = made.back();
  if (r.left || !repair_stored(r.id)) {
    std::printf("mgs_Naprawy_new(): the repair Id=%lu this form made has left, nothing stored\n",
                static_cast<unsigned long>(r.id));
    kal::form_press_stopped(kal::press_stop::record_left,
                            {repair_stored(r.id) ? repair_link(r.id) : "Naprawy " + std::to_string(r.id)});
    return -1;
  }
  if (mgs_Naprawy_allow_current(r.id) != 1) {
    std::printf("mgs_Naprawy_new(): the repair Id=%lu this form made is not this user's to change, nothing stored\n",
                static_cast<unsigned long>(r.id));
    kal::form_press_stopped(kal::press_stop::no_access, {repair_link(r.id)});
    return -1;
  }
  // The owner the repair will have: the one the form picked, else its own.
  const Naprawy* repair = kal::glue<Naprawy>::find(r.id);
  uint32_t owner = repair ? repair->Id_Firmy__klient : 0;
  if (kal::var_typed("NaprawyNew_Naprawy_Id_Firmy__klient") && firm(var_z("NaprawyNew_Naprawy_Id_Firmy__klient")))
    owner = var_z("NaprawyNew_Naprawy_Id_Firmy__klient");
  bool owner_made = false;
  for (const kal::form_made_record& f : kal::form_made("Firmy")) owner_made = owner_made || (!f.left && f.id == owner);
  if (!owner_made) {
    const std::vector<std::string> otherwise = owner_typed_otherwise(owner);
    if (!otherwise.empty()) {
      std::printf("mgs_Naprawy_new(): the owner typed (%s ...) is not the firm Id=%lu of the repair Id=%lu, which this "
                  "form did not make: nothing stored\n",
                  otherwise.front().c_str(), static_cast<unsigned long>(owner), static_cast<unsigned long>(r.id));
      errorDisplay(kal::msg(kal::m::acceptance_owner_not_corrected, {repair_link(r.id)}).c_str());
      return -1;
    }
  }
  sess_put("Naprawy_Id", from_z(r.id));
  sess_put("NaprawyNew_Naprawy_Id", from_z(r.id));
  // What the page then says follows from what the correction stored: the
  // repair's fields, its equipment's, and those of the owner it made.
  kal::form_correction c;
  c.record = Naprawy_numer(r.id);
  c.vars = kal::glue<Naprawy>::vars_of("NaprawyNew_", "");
  for (std::string& v : mgs_Serwis_typed_vars()) c.vars.push_back(std::move(v));
  if (owner_made)
    for (std::string& v : kal::glue<Firmy>::vars_of("Wlasciciel.", "")) c.vars.push_back(std::move(v));
  const uint32_t id = r.id;
  c.stored_words = [id] {
    std::printf("mgs_Naprawy_new(): the repair Id=%lu this form made before is corrected\n",
                static_cast<unsigned long>(id));
    return kal::msg(kal::m::acceptance_corrected, {kal::html_text(Naprawy_numer(id))});
  };
  // Nothing changed since (a page of the draft older than the one that
  // accepted it): what the acceptance left.
  c.unchanged_words = [id] {
    return kal::msg(kal::m::acceptance_done, {kal::html_text(Naprawy_numer(id)), U("menu_Nowe_Zlecenie")});
  };
  kal::form_correcting(std::move(c));
  // The owner the acceptance made, when the repair is (to be) still his.
  if (owner_made) {
    const std::size_t before = kal::var_changes_stored();
    // A failed write is told where the request ends.
    if (kal::glue<Firmy>::save_typed(owner, "Wlasciciel.", "") >= 0 && kal::var_changes_stored() != before)
      glue_root<Firmy>::save();
  }
  if (Naprawy_save_html(r.id) != 0) kal::form_press_refused();  // it said why
  return 1;
}

// The new repair's form.
int show_form(int flags, int owner_flags) {
  Naprawy_fields bundle;
  get_Naprawy_fields(0, "NaprawyNew_", &bundle);
  mgs_Naprawy_przyjecie(bundle, flags, owner_flags);
  html_form_close();
  return 0;
}

}  // namespace

// --- the page -----------------------------------------------------------------------------

int mgs_Naprawy_new(const char* action_arg) {
  const std::string action = action_arg ? action_arg : "";
  const int page = static_cast<int>(page_id);

  if (page == kPageNew && action == U("Powrot_button")) {
    sess_nav_set(kPageNew, "n");
    sess_nav_set(kPageList, "l");
    back_id = kPageList;
    return 0;
  }
  // A firm's page starts a new repair of the firm, or of an item of it: a
  // fresh form, with what the page's form or link hands over.
  if (page == kPageNew && action == U("menu_Nowe_Zlecenie")) {
    Naprawa_init_vars();
    for (const char* field : {"nazwa", "ulica", "kod_pocztowy", "miasto", "telefon", "email"}) {
      const std::string name = std::string("Wlasciciel.Firmy_") + field;
      if (const char* value = get_post_or_get_s(name.c_str())) sess_put(name.c_str(), value);
    }
  }
  if (page == kPageNew && action == "Serwis") {
    const uint32_t client = var_z("NaprawyNew_Naprawy_Id_Firmy__klient");
    const uint32_t chosen = var_z("SerwisNew_Serwis_Id");
    Naprawa_init_vars();
    sess_put("NaprawyNew_Naprawy_Id_Firmy__klient", from_z(client));
    sess_nav_set(kPageEdit, "");
    clear_search_pages();
    if (firm(client)) copy_firm_to_owner_form(client);
    Serwis s{};
    if (equipment(chosen) && mgs_Serwis_get(chosen, &s, "", "") == 0) {
      mgs_Serwis_to_ht(&s, "SerwisNew_", "");
      sess_put("SerwisNew_Serwis_Id", from_z(chosen));
    } else {
      sess_put("SerwisNew_Serwis_Id", "0");
    }
  }
  // A fresh form: the menu's "Nowa Naprawa", the start page ("a" of "n"),
  // and a form of this page shown though it was never started, whatever the
  // road into it (a typed address, a bookmark: a draft of its own with
  // nothing in it), so that every road gives the same receiving employee,
  // repairer, dates and state.  (An acceptance keeps what it carries.)
  const bool accepting = action == U("Przyjmij_towar_button") || action == U("Zaplanuj_na_dzien_button");
  const char* a = get_post_or_get_s("a");
  if ((page == kPageNew && action == "Nowa Naprawa") || (a && std::strcmp(a, "n") == 0)) {
    Naprawa_init_vars();
  } else if (page == kPageNew && !accepting && !form_started()) {
    // The session's "a" is the log-in's mark, which the lists read to open
    // with their filters cleared: a form started here leaves it to them.
    const std::string mark = var_s("a");
    Naprawa_init_vars();
    sess_put("a", mark.c_str());
  }

  // An acceptance corrected: its repair is shown; one whose repair left
  // shows the form again.
  if (page == kPageNew && accepting && kal::form_page_named()) {
    const int corrected = correct_acceptance();
    if (corrected < 0) return show_form(0, 0);
    if (corrected > 0) {
      sess_nav_set(kPageEdit, "e");
      back_id = kPageEdit;
      return 0;
    }
  }

  // The form was accepted already (the same form posted again without
  // saying what it showed, a reload, the browser's Back): the repair it
  // made is shown, and nothing is made again.
  if (const uint32_t made = made_repair(); made != 0 && repair_stored(made)) {
    if (page == kPageNew && accepting)
      infoDisplay(
          kal::msg(kal::m::acceptance_done, {kal::html_text(Naprawy_numer(made)), U("menu_Nowe_Zlecenie")}).c_str());
    sess_put("Naprawy_Id", from_z(made));
    sess_nav_set(kPageEdit, "e");
    back_id = kPageEdit;
    return 0;
  }

  int flags = 0, owner_flags = 0;
  if (page == kPageOwner) {
    if (action == U("Poczta_button")) {
      const char* town = kod_poczta1(var_s("Wlasciciel.Firmy_kod_pocztowy"));
      if (town && town[0]) sess_put("Wlasciciel.Firmy_miasto", town);
    } else if (tr_caption_is(action, 50)) {
      sess_put("NaprawyNew_Naprawy_Id_Firmy__klient", "0");
    } else if (tr_caption_is(action, 35)) {
      sess_put("NaprawyNew_Naprawy_Id_Firmy__klient", "0");
      mgs_Firmy_del_ht("Wlasciciel.", "");
    } else if (action == U("Szukaj_button") && var_z("NaprawyNew_Naprawy_Id_Firmy__klient") == 0) {
      sess_nav_set(kPageOwner, "");
      wlasciciel_szukaj(&owner_flags);
    }
    sess_nav_set(kPageOwner, "");
  }
  if (page == kPageEquipment) {
    if (tr_caption_is(action, 50)) {
      sess_put("SerwisNew_Serwis_Id", "0");
    } else if (action == U("Szukaj_button") && var_z("SerwisNew_Serwis_Id") == 0) {
      sess_nav_set(kPageEquipment, "");
      serwis_szukaj(&flags);
      hashtbl* hits = mgs_Serwis_search(flags);
      serwis_to_ht(hits, 0);
      hashtbl_delete(&hits);
    }
    sess_nav_set(kPageEquipment, "");
  }

  // The number the form shows; a planned repair is numbered in its own range.
  const bool planned = page == kPageNew && action == U("Zaplanuj_na_dzien_button");
  sess_put("NaprawyNew_Naprawy_numer", next_number(planned ? 1 : 0).c_str());

  if (page == kPageNew && (planned || action == U("Przyjmij_towar_button"))) {
    int rc = 0;
    if (mgs_Naprawy_new_przyjmij(planned ? 1 : 0, &rc)) {
      const uint32_t Id = var_z("Naprawy_Id");
      if (planned) {
        sess_put("NaprawyNew_Naprawy_Id_Naprawy_stany", "20");
        kal::glue<Naprawy>::set_by_action<&Naprawy::Id_Naprawy_stany>(Id, 20u);
        glue_root<Naprawy>::save();  // a failed write is told where the request ends
      }
      sess_nav_set(kPageEdit, "e");
      back_id = kPageEdit;
      return 0;
    }
  }

  return show_form(flags, owner_flags);
}
