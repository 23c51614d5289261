#include "mages/repairs/mgs_Naprawy_edit.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <iterator>
#include <type_traits>
#include <utility>

#include "db/mgs.hpp"
#include "lib/convert.hpp"
#include "mages/equipment/mgs_Naprawy_roczna0.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/equipment/mgs_Sprzet_ext0.hpp"
#include "mages/firms/mgs_Naprawy_stany0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "mages/repairs/mgs_Naprawy_fields.hpp"
#include "mages/repairs/mgs_Naprawy_form.hpp"
#include "mages/repairs/mgs_Naprawy_reklamacje.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

// The custom fields of equipment that hold a firm, by slot.
constexpr std::int32_t Sprzet_ext::*kFirmSlots[] = {&Sprzet_ext::i00, &Sprzet_ext::i01, &Sprzet_ext::i02,
                                                    &Sprzet_ext::i03, &Sprzet_ext::i04, &Sprzet_ext::i05,
                                                    &Sprzet_ext::i06, &Sprzet_ext::i07, &Sprzet_ext::i08};
// The firm picked for the slot of equipment id's custom fields.
template <std::size_t... I>
void set_firm_slot(std::uint32_t id, int slot, std::int32_t firm, std::index_sequence<I...>) {
  ((slot == static_cast<int>(I) ? (void)kal::glue<Sprzet_ext>::set_by_action<kFirmSlots[I]>(id, firm) : void()), ...);
}

constexpr int kPage = MGS_PAGE_NaprawaE;  // 31
using G = kal::glue<Naprawy>;

std::string setting(const char* key) { return ustawienia_get(key); }
bool is_caption(const std::string& action, const char* key) {
  const std::string caption = setting(key);
  return !caption.empty() && action == caption;
}
bool numbers_with_year() { return setting("numer_naprawy_z_rokiem") == "1"; }

Naprawy_tab* repairs() { return _mgs ? _mgs->_Naprawy_tab : nullptr; }
const Naprawy* stored(std::uint32_t Id) { return repairs() ? Naprawy_tab_get_Id(repairs(), Id, VTAB_CMP_EQUAL) : nullptr; }

std::int64_t today() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The form variable of a repair field, kept in step with a direct change
// while the form holds that repair.
void form_put(std::uint32_t Id, const char* field, const char* value) {
  if (var_z("NaprawyNew_Naprawy_Id") == Id) sess_put(G::var_name("NaprawyNew_", field, "").c_str(), value);
}

// A failed write is told where the request ends.
int save_repairs() { return mgs_save_Naprawy(_mgs) == 0 ? 0 : -1; }

void set_state(std::uint32_t Id, std::uint32_t state) {
  G::set_by_action<&Naprawy::Id_Naprawy_stany>(Id, state);
  form_put(Id, "Id_Naprawy_stany", from_z(state));
}

void set_flags(std::uint32_t Id, int flags) {
  G::set_by_action<&Naprawy::flags>(Id, flags);
  form_put(Id, "flags", from_i(flags));
}

template <class T>
typename vtab_meta<T>::tab* table() {
  return glue_root<T>::tab();
}

// Whether any row of T has from in its field Member.
template <class T, auto Member>
bool refers(std::uint32_t id) {
  auto* tab = table<T>();
  bool any = false;
  if (!tab) return false;
  vtab_meta<T>::for_each_field([&](auto f) {
    using F = decltype(f);
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(F::member)>, std::remove_cv_t<decltype(Member)>>) {
      if constexpr (F::member == Member) any = F::ops::get(tab, id, VTAB_CMP_EQUAL) != nullptr;
    }
  });
  return any;
}

// Anything besides its own annual record that refers to the repair.
bool referred(const Naprawy& r) {
  return r.Id_Transakcje != 0 || refers<Naprawy_ext, &Naprawy_ext::Id_Naprawy>(r.Id) ||
         refers<Karty, &Karty::Id_Naprawy>(r.Id) || refers<Plany, &Plany::Id_Naprawy>(r.Id) ||
         refers<Serwis_zewnetrzny, &Serwis_zewnetrzny::Id_Naprawy>(r.Id) ||
         refers<Cykle, &Cykle::Id_Naprawy>(r.Id) || refers<Koszty, &Koszty::Id_Naprawy>(r.Id) ||
         refers<Serwis, &Serwis::Id_Naprawy__ostatnia>(r.Id);
}

// --- what the page showed ---------------------------------------------------------------

// The state the repair's page showed, which its state buttons act on.
std::string state_fact(std::uint32_t Id) { return "Naprawy." + std::to_string(Id) + ".stan"; }

std::string state_name(std::uint32_t state) {
  const Naprawy_stany* s = kal::glue<Naprawy_stany>::find(state);
  return s && !s->nazwa.empty() ? s->nazwa.str() : std::to_string(state);
}

// Why the repair is no longer as its page showed it (a colleague, or this
// user in another tab, moved it on): the message, empty when it is as shown.
std::string state_changed(std::uint32_t Id) {
  const std::string* shown = kal::form_fact(state_fact(Id));
  const Naprawy* r = stored(Id);
  if (!shown || !r || to_z(shown->c_str()) == r->Id_Naprawy_stany) return "";
  std::printf("mgs_Naprawy_edit(): the page showed state %s of repair Id=%ld, it is %ld now\n", shown->c_str(),
              static_cast<long>(Id), static_cast<long>(r->Id_Naprawy_stany));
  return kal::msg(kal::m::repair_state_changed, {kal::html_text(state_name(to_z(shown->c_str()))),
                                                 kal::html_text(state_name(r->Id_Naprawy_stany))});
}

// The urgent mark the repair's page showed ("1" urgent), which "Pilne" and
// "Nie pilne" act on.
std::string urgency_fact(std::uint32_t Id) { return "Naprawy." + std::to_string(Id) + ".pilna"; }

const char* urgency_of(const Naprawy& r) { return (r.flags & NAPRAWY_FLAG_PILNA) ? "1" : "0"; }

// As state_changed, of the urgent mark its page showed (a colleague marked
// it meanwhile, or its hand-over unmarked it).
std::string urgency_changed(std::uint32_t Id) {
  const std::string* shown = kal::form_fact(urgency_fact(Id));
  const Naprawy* r = stored(Id);
  if (!shown || !r || *shown == urgency_of(*r)) return "";
  std::printf("mgs_Naprawy_edit(): the page showed repair Id=%ld urgent=%s, it is %s now\n", static_cast<long>(Id),
              shown->c_str(), urgency_of(*r));
  return kal::msg(kal::m::repair_urgency_changed);
}

// The buttons that act on a repair in the state its page showed: those that
// move it to another state, and the urgent flag (a repair handed over
// meanwhile is urgent no more).
constexpr const char* kStateButtons[] = {
    "Przyjmij_towar_button",         "Rozpocznij_ponownie_button",    "Brak_czesci_button",
    "Do_wyjasnienia_button",         "Rozpocznij_Naprawe_button",     "Wysylka_samych_czesci_button",
    "Wysylka_calego_sprzetu_button", "Powrot_z_zewnetrznego_button",  "Zakoncz_Naprawe_button",
    "Zakoncz_Naprawe_i_wydaj_Towar_button", "Wydaj_Towar_button",     "Oznacz_pilne_button",
    "Odznacz_pilne_button"};

// --- actions -------------------------------------------------------------------------

// "plan": a planned follow-up of repair Id (the same link followed again, a
// reload, plans nothing a second time: mages/mgs_form_shown.hpp; a list
// shown anew plans another).  The new repair's Id.
std::uint32_t plan(std::uint32_t Id) {
  const Naprawy* source = stored(Id);
  if (!source) return Id;
  Naprawy r{};
  G::get(Id, &r, "", "");
  long days = to_l(ustawienia_get("Zaplanuj_za_dni"));
  if (days < 0) days = 0;
  if (days > 36500) days = 36500;
  std::uint32_t key = 0;
  Naprawy_tab_max_Id_hi(repairs(), &key);
  ++key;
  r.Id = key;
  r.data_wplywu = today() + static_cast<std::int64_t>(days) * 86400;
  r.Id_Naprawy_stany = NAPRAWY_STAN_ZAPLANOWANA;
  r.flags = 0;
  r.Id_Transakcje = 0;
  r.numer = numbers_with_year() ? Naprawy_new_numer(1) : from_z(key);
  // The follow-up is of the same item: named by its Id, so that it is found
  // whatever numbers the item has by the time the goods come in.
  const Serwis* item = Serwis_get_by_Naprawy_Id(Id);
  const std::uint32_t item_id = item ? item->Id : 0;
  mgs_Naprawy_to_ht(&r, "NaprawyNew_", "");
  if (mgs_Naprawy_create(key) != 0) return Id;
  if (item_id != 0 && mgs_Naprawy_replace_serwis_zewnetrzny_Id(key, "", 0, static_cast<std::int32_t>(item_id)) != 0)
    errorDisplay(kal::msg(kal::m::file_not_written, {"Naprawy_ext.dat"}).c_str());
  sess_put("Naprawy_Id", from_z(key));
  mgs_Naprawy_roczna_create();
  return key;
}

// "Przyjmij_towar_button": the goods of a planned repair came in, with what
// the counter typed into the form then (the mileage read, the equipment
// brought along ...), which is stored first.
std::uint32_t accept_planned(std::uint32_t Id) {
  const Naprawy* r = stored(Id);
  if (!r || r->Id_Naprawy_stany != NAPRAWY_STAN_ZAPLANOWANA) {
    errorDisplay(kal::msg(kal::m::repair_not_planned));
    return Id;
  }
  std::uint32_t m = 0;
  Naprawy_tab_max_Id_lo(repairs(), &m);
  ++m;
  if (m >= NAPRAWY_ID_PLANOWANE) {
    errorDisplay(kal::msg(kal::m::repair_no_free_number));
    return Id;
  }
  if (Naprawy_save_html(Id) != 0) return Id;
  const std::string numer = numbers_with_year() ? Naprawy_new_numer(0) : from_z(m);
  set_state(Id, NAPRAWY_STAN_PRZYJETA);
  G::set_by_action<&Naprawy::numer>(Id, numer.c_str());
  if (mgs_Naprawy_rekey(Id, m) != 0) return Id;
  sess_put("Naprawy_Id", from_z(m));
  sess_put("NaprawyNew_Naprawy_Id", from_z(m));
  save_repairs();
  return m;
}

// "Usun_button".
void remove_repair(std::uint32_t Id) {
  const Naprawy* r = stored(Id);
  if (!r) return;
  std::uint32_t lo = 0, hi = 0;
  Naprawy_tab_max_Id_lo(repairs(), &lo);
  Naprawy_tab_max_Id_hi(repairs(), &hi);
  if ((Id == lo || Id == hi) && !referred(*r)) {
    Naprawy_ref* one = Naprawy_tab_gets_Id(repairs(), Id, VTAB_CMP_EQUAL);
    if (one) {
      Naprawy_tab_removes(repairs(), one);
      Naprawy_ref_delete(&one);
    }
    if (Naprawy_roczna_tab* an = _mgs->_Naprawy_roczna_tab) {
      if (Naprawy_roczna_ref* own = Naprawy_roczna_tab_gets_Id(an, Id, VTAB_CMP_EQUAL)) {
        const bool any = own->size > 0;
        Naprawy_roczna_tab_removes(an, own);
        Naprawy_roczna_ref_delete(&own);
        if (any) mgs_save_Naprawy_roczna(_mgs);
      }
    }
    std::printf("mgs_Naprawy_edit(): repair Id=%ld removed\n", static_cast<long>(Id));
  } else {
    set_flags(Id, r->flags | NAPRAWY_FLAG_USUNIETA);
  }
  save_repairs();
}

}  // namespace

// --- the pieces ------------------------------------------------------------------------

int mgs_Naprawy_rekey(std::uint32_t from, std::uint32_t to) {
  Naprawy_tab* tab = repairs();
  if (!tab || !stored(from) || stored(to)) return -1;
  for (Naprawy_listelem* e = tab->first; e; e = e->next)
    if (e->row && e->row->Id == from) {
      if (!Naprawy_tab_rekey(tab, e, to)) return -1;
      break;
    }
  kal::glue<Naprawy_ext>::move_references<&Naprawy_ext::Id_Naprawy>(from, to);
  kal::glue<Naprawy_roczna>::move_references<&Naprawy_roczna::Id>(from, to);
  kal::glue<Karty>::move_references<&Karty::Id_Naprawy>(from, to);
  kal::glue<Plany>::move_references<&Plany::Id_Naprawy>(from, to);
  kal::glue<Cykle>::move_references<&Cykle::Id_Naprawy>(from, to);
  kal::glue<Koszty>::move_references<&Koszty::Id_Naprawy>(from, to);
  kal::glue<Serwis_zewnetrzny>::move_references<&Serwis_zewnetrzny::Id_Naprawy>(from, to);
  kal::glue<Serwis>::move_references<&Serwis::Id_Naprawy__ostatnia>(from, to);
  std::printf("mgs_Naprawy_rekey(): repair Id=%ld -> Id=%ld\n", static_cast<long>(from), static_cast<long>(to));
  return 0;
}

int mgs_Naprawy_set_pilne(std::uint32_t Id) {
  const Naprawy* r = stored(Id);
  if (!r) return -1;
  if (!(r->flags & NAPRAWY_FLAG_PILNA)) set_flags(Id, r->flags | NAPRAWY_FLAG_PILNA);
  return 0;
}

int mgs_Naprawy_set_niepilne(std::uint32_t Id) {
  const Naprawy* r = stored(Id);
  if (!r) return -1;
  if (r->flags & NAPRAWY_FLAG_PILNA) set_flags(Id, r->flags & ~NAPRAWY_FLAG_PILNA);
  return 0;
}

int mgs_Naprawy_update_serwis_zewnetrzny_Id(std::uint32_t repair, const char* s1, int i1, int i2) {
  if (repair == 0) return -9;
  Naprawy_ext_tab* tab = _mgs ? _mgs->_Naprawy_ext_tab : nullptr;
  if (!tab) return -1;
  using E = kal::glue<Naprawy_ext>;
  int rc = 0;
  if (E::find(repair)) {
    rc = E::set_by_action<&Naprawy_ext::i1>(repair, i1);
    if (rc == 0) rc = E::set_by_action<&Naprawy_ext::s1>(repair, s1 ? s1 : "");
  } else {
    Naprawy_ext row{};
    vtab_meta<Naprawy_ext>::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::letter == 's') F::of(row) = "";
    });
    row.Id_Naprawy = repair;
    row.s1 = s1 ? s1 : "";
    row.i1 = i1;
    row.i2 = i2;
    rc = Naprawy_ext_tab_insert(tab, &row) == 0 ? 0 : -1;
  }
  if (mgs_save_Naprawy_ext(_mgs) != 0) rc = -1;
  return rc;
}

int mgs_Naprawy_replace_serwis_zewnetrzny_Id(std::uint32_t repair, const char* s1, int i1, int i2) {
  if (repair == 0) return -9;
  Naprawy_ext_tab* tab = _mgs ? _mgs->_Naprawy_ext_tab : nullptr;
  if (!tab) return -1;
  using E = kal::glue<Naprawy_ext>;
  if (!E::find(repair)) return mgs_Naprawy_update_serwis_zewnetrzny_Id(repair, s1, i1, i2);
  int rc = 0;
  if (i1 != 0) rc = E::set_by_action<&Naprawy_ext::i1>(repair, i1);
  if (rc == 0 && i2 != 0) rc = E::set_by_action<&Naprawy_ext::i2>(repair, i2);
  if (rc == 0 && s1 && *s1) rc = E::set_by_action<&Naprawy_ext::s1>(repair, s1);
  if (mgs_save_Naprawy_ext(_mgs) != 0) rc = -1;
  return rc;
}

int mgs_Naprawy_update_stan_rozpoczeto_naprawe() {
  const std::uint32_t Id = var_z("Naprawy_Id");
  if (var_z("NaprawyNew_Naprawy_Id") != Id || !stored(Id)) return 0;
  // The descriptions the form typed; a colleague's stay otherwise.
  G::save_typed(Id, "NaprawyNew_", "", {"opis_uszkodzenia", "opis_naprawy"});
  return 0;
}

namespace {

// The fields of the repair's extension record its page shows (the person
// who collects the goods "Naprawy_ext_s1", the outside-service firm
// "Naprawy_ext_i1"), those the request typed; a repair without that record
// gets one holding them.
void store_ext_typed(std::uint32_t Id) {
  const bool collector = kal::var_typed("Naprawy_ext_s1"), firm = kal::var_typed("Naprawy_ext_i1");
  if (!collector && !firm) return;
  int rc = 0;
  if (kal::glue<Naprawy_ext>::find(Id)) {
    rc = kal::glue<Naprawy_ext>::save_typed(Id, "", "");
  } else {
    Naprawy_ext_tab* tab = _mgs ? _mgs->_Naprawy_ext_tab : nullptr;
    Naprawy_ext row{};
    kal::glue<Naprawy_ext>::clear(row);
    row.Id_Naprawy = Id;
    if (collector) row.s1 = var_s("Naprawy_ext_s1");
    if (firm) row.i1 = var_i("Naprawy_ext_i1");
    rc = tab ? Naprawy_ext_tab_insert(tab, &row) : -1;
  }
  if (rc != 0)
    errorDisplay(kal::msg(kal::m::record_not_added, {"Naprawy_ext"}).c_str());
  else
    mgs_save_Naprawy_ext(_mgs);  // a failed write is told where the request ends
}

// A repair without a repairer takes the one its page showed (the list of
// repairers marks none and shows its first): the one the warranty names.
// A repairer given to it meanwhile stays.
void store_shown_repairer(std::uint32_t Id) {
  const Naprawy* r = stored(Id);
  if (!r || kal::glue<Naprawy_wykonawcy>::find(r->Id_Naprawy_wykonawcy)) return;
  const char* shown = get_post_or_get_s("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy");
  const std::uint32_t repairer = shown ? to_z(shown) : 0;
  if (repairer == 0 || !kal::glue<Naprawy_wykonawcy>::find(repairer)) return;
  G::set_by_action<&Naprawy::Id_Naprawy_wykonawcy>(Id, repairer);
  save_repairs();
}

}  // namespace

int Naprawy_save_html(std::uint32_t Id) {
  if (!stored(Id)) {
    std::printf("Naprawy_save_html(Id=%ld): Brak w bazie !\n", static_cast<long>(Id));
    return -1;
  }
  if (var_z("NaprawyNew_Naprawy_Id") != Id && var_z("NaprawyNew_Naprawy_Id") != 0)
    return mgs_Naprawy_update(Id);  // refuses and says so
  if (var_z("NaprawyNew_Naprawy_Id") == 0) sess_put("NaprawyNew_Naprawy_Id", from_z(Id));

  // The equipment: the fields the request carries, and its custom fields.
  if (const Serwis* s = Serwis_get_by_Naprawy_Id(Id)) {
    const std::uint32_t sid = s->Id;
    const bool changed = mgs_Serwis_update_typed(sid, serwis_typed::all);
    if (changed) mgs_save_Serwis(_mgs);  // a failed write is told where the request ends
    if (mgs_Sprzet_ext_update(sid) != 0) errorDisplay(kal::msg(kal::m::file_not_saved, {"Sprzet_ext.dat"}).c_str());
  }

  // The repair and its annual inspection.
  const int rc = mgs_Naprawy_update(Id);
  if (rc != 0) return -1;
  mgs_Naprawy_roczna_update(Id);
  store_shown_repairer(Id);

  // The sale document's payment form and term.
  const Naprawy* r = stored(Id);
  if (r && r->Id_Transakcje != 0 &&
      (kal::var_typed("Transakcje_Id_Formy_platnosci") || kal::var_typed("Transakcje_termin_platnosci"))) {
    if (kal::var_typed("Transakcje_Id_Formy_platnosci")) mgs_Transakcje_update_Id_Formy_platnosci(r->Id_Transakcje);
    if (kal::var_typed("Transakcje_termin_platnosci")) mgs_Transakcje_update_termin_platnosci(r->Id_Transakcje);
    // A failed write is told where the request ends.
    mgs_save_Transakcje(_mgs);
    mgs_save_Towary_transakcje(_mgs);
  }

  // The person who collects the goods and the outside-service firm, each
  // only when typed: a colleague's choice of the other stays.
  store_ext_typed(Id);
  return 0;
}

// --- page 31 ----------------------------------------------------------------------------

int mgs_Naprawy_edit(const char* action_in) {
  std::string action = action_in ? action_in : "";
  std::uint32_t Id = var_z("Naprawy_Id");
  std::printf("mgs_Naprawy_edit(action='%s') Naprawy_Id=%ld\n", action.c_str(), static_cast<long>(Id));

  if (!stored(Id)) {
    errorDisplay(kal::msg(kal::m::repair_no_such_id, {std::to_string(Id)}).c_str());
    return 0;
  }
  if (!mgs_Naprawy_allow_current(Id)) {
    mgs_Naprawy_refuse();
    return 0;
  }
  // A repair marked deleted (found by its number, opened from the deleted
  // repairs) is only shown: its forms store nothing (mgs_form_shown.cpp),
  // and the page says so.
  if (const Naprawy* r = stored(Id); r->flags & NAPRAWY_FLAG_USUNIETA)
    errorDisplay(kal::msg(kal::m::repair_shown_deleted, {kal::html_text(r->numer.view())}).c_str());
  auto clear_action = [&] {
    sess_nav_set(kPage, "");
    action.clear();
  };
  auto edit_action = [&] {
    sess_nav_set(kPage, "e");
    action = "e";
  };

  // A state button acts on the state its page showed, once.
  for (const char* key : kStateButtons) {
    if (!is_caption(action, key)) continue;
    const bool urgency = std::strcmp(key, "Oznacz_pilne_button") == 0 || std::strcmp(key, "Odznacz_pilne_button") == 0;
    std::string why = state_changed(Id);
    if (why.empty() && urgency) why = urgency_changed(Id);
    if (why.empty()) break;
    // The button does nothing; what its user changed is stored as the save
    // button stores it (a correction sent again after Back).
    clear_action();
    const std::size_t typed_before = kal::var_changes_stored();
    if (Naprawy_save_html(Id) == 0 && kal::var_changes_stored() > typed_before)
      infoDisplay(kal::msg(kal::m::repair_changed_typed_saved));
    else
      errorDisplay(why.c_str());
    break;
  }

  // 1. A planned follow-up (none of a repair marked deleted: it is only
  // shown, as said above).
  if (action == "plan" && (stored(Id)->flags & NAPRAWY_FLAG_USUNIETA)) clear_action();
  if (action == "plan") {
    Id = plan(Id);
    edit_action();
  }
  // 2. The goods of a planned repair came in.
  if (is_caption(action, "Przyjmij_towar_button")) {
    Id = accept_planned(Id);
    edit_action();
  }
  // 3. Removal.
  if (is_caption(action, "Usun_button")) {
    remove_repair(Id);
    sess_nav_set(kPage, "e");
    if (last_page_id == static_cast<unsigned long>(kPage) || last_page_id == 0) {
      sess_nav_set(MGS_PAGE_Naprawy, "l");
      back_id = MGS_PAGE_Naprawy;
    } else {
      back_id = last_page_id;
    }
    return 0;
  }
  // 4. Back to the list.
  if (is_caption(action, "Powrot_button")) {
    Naprawy_save_html(Id);
    sess_nav_set(MGS_PAGE_Naprawy, "l");
    back_id = MGS_PAGE_Naprawy;
    return 0;
  }
  // 5. The client picked from the firms.
  if (action == "WlascE") {
    const std::uint32_t firm = var_z("Id_Firmy");
    if (!_mgs || !Firmy_tab_get_Id(_mgs->_Firmy_tab, firm, VTAB_CMP_EQUAL)) {
      errorDisplay(kal::msg(kal::m::firm_missing, {std::to_string(firm)}).c_str());
    } else {
      mgs_Naprawy_upd_Id_Firmy__klient(Id, firm);
      form_put(Id, "Id_Firmy__klient", from_z(firm));
      save_repairs();
    }
    edit_action();
  }
  // 6. A firm of the equipment's custom fields.
  if (action.size() == 6 && action.compare(0, 5, "Firmy") == 0 && action[5] >= '1' && action[5] <= '9') {
    if (const Serwis* s = Serwis_get_by_Naprawy_Id(Id)) {
      const int slot = action[5] - '1';
      char var[40];
      std::snprintf(var, sizeof var, "SerwisNew_Sprzet_ext_i%02d", slot);
      sess_put(var, var_s("Id_Firmy"));
      const std::int32_t firm = var_i("Id_Firmy");  // the pick
      if (!kal::glue<Sprzet_ext>::find(s->Id)) {
        // Equipment without custom fields yet: its record is made from the
        // form now, before the page reads the equipment's record back into
        // the form.
        mgs_Sprzet_ext_update(s->Id);
      }
      if (kal::glue<Sprzet_ext>::find(s->Id)) {
        set_firm_slot(s->Id, slot, firm, std::make_index_sequence<std::size(kFirmSlots)>{});
        mgs_save_Sprzet_ext(_mgs);  // a failed write is told where the request ends
      }
    }
    edit_action();
  }
  // 7. The complaint form.
  if (tr_caption_is(action, 53)) {
    Naprawy_save_html(Id);
    clear_action();
    reklamacje_zapis();
  }
  // 8. Save.
  if (is_caption(action, "Zatwierdz_button")) {
    Naprawy_save_html(Id);
    edit_action();
  }
  // 9. Folding the custom-field groups.
  for (const auto& [count_key, row_fmt] : {std::pair{"ext_rows_count", "ext_row%02d_show"},
                                            std::pair{"ext_roczna_rows_count", "ext_roczna_row%02d_show"}}) {
    long rows = ustawienia_get_l(count_key);
    if (rows > 100) rows = 100;
    for (long n = 0; n < rows; ++n) {
      char name[40];
      std::snprintf(name, sizeof name, row_fmt, static_cast<int>(n));
      const char* v = get_post_or_get_s(name);
      if (v && *v) {
        edit_action();
        page_id = kPage;
      }
    }
  }
  // 10. Start again.  The state buttons store what was typed on the form
  // with the new state.
  if (is_caption(action, "Rozpocznij_ponownie_button") && Naprawy_save_html(Id) == 0) {
    const Naprawy* r = stored(Id);
    if (r && r->Id_Naprawy_stany == NAPRAWY_STAN_ZAPLANOWANA) {
      const std::string numer = numbers_with_year() ? Naprawy_new_numer(0) : from_z(Id);
      G::set_by_action<&Naprawy::numer>(Id, numer.c_str());
      form_put(Id, "numer", numer.c_str());
    }
    set_state(Id, NAPRAWY_STAN_W_NAPRAWIE);
    save_repairs();
  }
  // 11. Parts missing, to be clarified.
  if (is_caption(action, "Brak_czesci_button") && Naprawy_save_html(Id) == 0) {
    set_state(Id, NAPRAWY_STAN_BRAK_CZESCI);
    save_repairs();
  }
  if (is_caption(action, "Do_wyjasnienia_button") && Naprawy_save_html(Id) == 0) {
    set_state(Id, NAPRAWY_STAN_DO_WYJASNIENIA);
    save_repairs();
  }
  // 12. Start of the repair.
  if (is_caption(action, "Rozpocznij_Naprawe_button")) {
    const Naprawy* r = stored(Id);
    const bool planned = r && r->Id_Naprawy_stany == NAPRAWY_STAN_ZAPLANOWANA;
    if (planned && numbers_with_year()) form_put(Id, "numer", Naprawy_new_numer(0));
    if (Naprawy_save_html(Id) == 0) {
      r = stored(Id);
      if (r && !(r->flags & NAPRAWY_FLAG_WYDRUK_PRZYJECIA) && setting("Wydruk_dowodu_przyjecia_wymagany") == "1") {
        errorDisplay(tr(49));
      } else {
        set_state(Id, NAPRAWY_STAN_W_NAPRAWIE);
        save_repairs();
      }
    }
    clear_action();
  }
  // 13. Outside service.
  if (is_caption(action, "Wysylka_samych_czesci_button")) {
    if (Naprawy_save_html(Id) == 0) {
      set_state(Id, NAPRAWY_STAN_SERWIS_ZEWN_CZESCI);
      save_repairs();
    }
  }
  // The outside firm chosen beside the button goes with it.
  if (is_caption(action, "Wysylka_calego_sprzetu_button") && Naprawy_save_html(Id) == 0) {
    set_state(Id, NAPRAWY_STAN_SERWIS_ZEWN_CALOSC);
    save_repairs();
  }
  if (is_caption(action, "Powrot_z_zewnetrznego_button") && Naprawy_save_html(Id) == 0) {
    set_state(Id, NAPRAWY_STAN_W_NAPRAWIE);
    save_repairs();
  }
  // 14. Urgent.
  if (is_caption(action, "Oznacz_pilne_button") && Naprawy_save_html(Id) == 0) {
    mgs_Naprawy_set_pilne(Id);
    save_repairs();
  }
  if (is_caption(action, "Odznacz_pilne_button") && Naprawy_save_html(Id) == 0) {
    mgs_Naprawy_set_niepilne(Id);
    save_repairs();
  }
  // 15. Finish (and hand over).
  const bool finish_and_give = is_caption(action, "Zakoncz_Naprawe_i_wydaj_Towar_button");
  bool saved_ok = true;
  if (is_caption(action, "Zakoncz_Naprawe_button") || finish_and_give) {
    saved_ok = Naprawy_save_html(Id) == 0;
    if (saved_ok) {
      // The services ticked for the repair become lines of its sale
      // document (once: the boxes are cleared).
      mgs_Naprawy_uslugi_Transakcje_append(nullptr);
      const std::int64_t now = today();
      G::set_by_action<&Naprawy::data_zakonczenia_rzeczywista>(Id, now);
      form_put(Id, "data_zakonczenia_rzeczywista", from_t(now));
      if (finish_and_give) G::set_by_action<&Naprawy::data_odbioru>(Id, now);
      form_put(Id, "data_odbioru", from_t(now));
      sess_put("Transakcje_data_transkacji", from_t(now));
      sess_put("Transakcje_uwagi", "");
      sess_put("Transakcje_wydrukowano", "N");
      sess_put("Transakcje_odebrano", "N");
      sess_put("Transakcje_zaplacono", "N");
      sess_put("Transakcje_flags", "0");
      sess_put("Transakcje_Id", "");
      set_state(Id, NAPRAWY_STAN_ZAKONCZONA);
      if (finish_and_give) mgs_Naprawy_set_niepilne(Id);
      save_repairs();
      sess_put("NaprawyNew_Naprawy_koszt_naprawy", tr(34));
    }
    if (!finish_and_give) clear_action();
  }
  // 16. Hand over.
  if ((is_caption(action, "Wydaj_Towar_button") || finish_and_give) && saved_ok) {
    if (finish_and_give || Naprawy_save_html(Id) == 0) {
      if (!finish_and_give) {
        // The collection date: the one its user typed, which the save
        // stored; else the stored one stays (a colleague's included).  A
        // repair with none (or an empty one read as the epoch) takes today.
        if (const Naprawy* r = stored(Id); r && r->data_odbioru <= 86400)
          G::set_by_action<&Naprawy::data_odbioru>(Id, today());
      }
      mgs_Naprawy_set_niepilne(Id);
      set_state(Id, NAPRAWY_STAN_ODEBRANA);
      save_repairs();
    }
    clear_action();
  }

  // The page of the repair in its state, which its buttons act on.
  if (const Naprawy* r = stored(Id)) {
    kal::form_fact_put(state_fact(Id), from_z(r->Id_Naprawy_stany));
    kal::form_fact_put(urgency_fact(Id), urgency_of(*r));
  }
  Naprawy_fields b;
  get_Naprawy_fields(Id, "NaprawyNew_", &b);
  mgs_Naprawy_przyjety(b);
  switch (b._Naprawy.Id_Naprawy_stany) {
    case 2: case 20:
      mgs_Naprawy_rozpczecie(b);
      break;
    case 3: case 4: case 5: case 8: case 9:
      mgs_Naprawy_rozpoczeta(b);
      mgs_Naprawy_zakonczenie(Id, b);
      break;
    case 6:
      mgs_Naprawy_rozpoczeta(b);
      mgs_Naprawy_zakonczona(b);
      mgs_Naprawy_wydanie(b);
      break;
    case 7:
      mgs_Naprawy_rozpoczeta(b);
      mgs_Naprawy_zakonczona(b);
      mgs_Naprawy_wydano(b);
      break;
    default:
      break;
  }
  mgs_Naprawy_form_close();
  return 0;
}
