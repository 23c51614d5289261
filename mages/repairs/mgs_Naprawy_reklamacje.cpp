#include "mages/repairs/mgs_Naprawy_reklamacje.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/convert.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Towary_select.hpp"
#include "mages/goods/mgs_Towary_transakcje.hpp"
#include "mages/goods/mgs_Towary_transakcje_edit.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/mgs_picks.hpp"
#include "mages/mgs_vv.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "mages/repairs/mgs_Naprawy_czesci.hpp"
#include "server/html_form.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"
#include "server/oo_texts.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

constexpr int kPageGoodsEdit = 17;
constexpr int kPageParts = 25;
constexpr int kPageServices = 26;
constexpr int kPageComplaint = 27;
constexpr int kPageRepair = 31;
constexpr int kList = TOWARY_TRANSAKCJE_REKLAMACJE;
constexpr const char* kTicks = "Naprawy_uslugi_Id_Towary";

// A refused value of the complaint's form is named by the caption beside it
// (the count by the heading of the list's column); the services' filter by
// its caption.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kPageComplaint},
                     {{.name = "Serwis_zewnetrzny_cechy_uszkodzenia",
                       .caption = [] { return std::string(Naprawy_reklamacje_vv("Cechy uszkodzenia:")); }},
                      {.name = "Towary_transakcje_liczba_sztuk", .setting = "Sztuk_text"}}) &&
    kal::form_labels({kPageServices}, {{.name = "Naprawy_uslugi_l", .fixed = "Filtr"}});

bool is(std::string_view action, const char* caption_key) { return action == ustawienia_get(caption_key); }

std::string button_of(int page) { return "n_" + std::to_string(page); }

// The gross sale price of a goods; a goods without a rate counts 22 %.
double gross_price(const Towary& t) {
  const double f = stawka_vat_przelicznik(t.Id_Stawki_VAT);
  return toBrutto(t.cena_sprzedazy, f < 1.0 ? 1.22 : f);
}

// The repair of the page when the user may open it; else the refusal (or
// the missing repair) is said and NULL returned.
const Naprawy* page_repair() {
  const uint32_t id = var_z("Naprawy_Id");
  if (!mgs_Naprawy_allow_current(id)) {
    mgs_Naprawy_refuse();
    return nullptr;
  }
  const Naprawy* repair = kal::glue<Naprawy>::find(id);
  if (!repair) errorDisplay(kal::msg(kal::m::repair_missing, {kal::html_text(var_s("Naprawy_Id"))}).c_str());
  return repair;
}

// The repair's number linked to its page, for a message.
std::string repair_link(const Naprawy& r) {
  return "<A HREF=\"naprawa.htm?n_" + std::to_string(kPageRepair) + "=e&Naprawy_Id=" + std::to_string(r.Id) +
         "&sess_code=" + kal::html_attr(get_sess_code()) + "\">" + kal::html_text(r.numer.view()) + "</A>";
}

// A line's delete button of the complaint list whose line the list no
// longer holds, because the repair's page stored it as a row of the repair
// (this page shown again by Back): that row goes, while it is still the
// line the page showed; a row gone, or changed since (another goods or
// count), stops the press, saying which.  False when no press of the list
// stored the line (the list's own removal says so).
bool remove_stored_row(const std::string& n_text, const Naprawy& repair) {
  const long n = to_l(n_text.c_str());
  const std::string shown = n >= 1 ? kal::towary_transakcje_row_line(n) : "";
  const kal::draft_line_sent sent = kal::towary_transakcje_sent(shown, kList);
  if (sent.record == 0 || kal::towary_transakcje_on_draft(shown, kList)) return false;
  const Serwis_zewnetrzny* row = kal::glue<Serwis_zewnetrzny>::find(sent.record);
  if (!row || row->Id_Naprawy != repair.Id) {
    kal::form_press_stopped(kal::press_stop::line_gone, {std::to_string(n)});
    return true;
  }
  if (!sent.same_as(row->Id_Towary__serwis_zewnetrzny, 0.0, row->liczba_sztuk)) {
    kal::form_press_stopped(kal::press_stop::page_sent, {std::to_string(n), repair_link(repair)});
    return true;
  }
  Serwis_zewnetrzny_tab* t = glue_root<Serwis_zewnetrzny>::tab();
  if (Serwis_zewnetrzny_ref* ref = t ? Serwis_zewnetrzny_tab_gets_Id(t, sent.record, VTAB_CMP_EQUAL) : nullptr) {
    Serwis_zewnetrzny_tab_removes(t, ref);
    Serwis_zewnetrzny_ref_delete(&ref);
  }
  glue_root<Serwis_zewnetrzny>::save();  // a failed write is told where the request ends
  return true;
}

// "Dodaj_button" appends the line entered to the complaint list, a caption
// starting with "Usun_sp_button" removes the line numbered after it.
void list_action(const std::string& action, int page, const Naprawy& repair) {
  const std::string remove = ustawienia_get("Usun_sp_button");
  if (is(action, "Dodaj_button")) {
    mgs_Towary_transakcje_append(kList);
    sess_nav_set(page, "n");
  } else if (!remove.empty() && action.compare(0, remove.size(), remove) == 0) {
    if (!remove_stored_row(action.substr(remove.size()), repair))
      mgs_Towary_transakcje_unappend(action.c_str() + remove.size(), kList);
    sess_nav_set(page, "n");
  }
}

// The complaint list: a removal button per line, the goods, its code, the
// quantity and the damage.
void complaint_table(const std::string& button) {
  app("<table border=0>\n<TR>\n");
  for (const std::string& caption : {std::string(ustawienia_get("Lp_text")),
                                     std::string(ustawienia_get("Nazwa_towaru_uslugi_text")),
                                     std::string(ustawienia_get("kod_text")), std::string(ustawienia_get("Sztuk_text")),
                                     std::string(tr(180))}) {
    app("  <TD CLASS=colname>");
    app(caption.c_str());
    app("</TD>\n");
  }
  app("</TR>\n");
  const long count = kal::towary_transakcje_count(kList);
  for (long i = 0; i < count; ++i) {
    const std::string suffix = kal::towary_transakcje_suffix(i, kList);
    const Towary* goods = kal::glue<Towary>::find(var_z(("Towary_transakcje_Id_Towary" + suffix).c_str()));
    const std::string name = goods ? kal::html_text(goods->nazwa.view()) : "";
    const std::string kod = goods ? kal::html_text(goods->kod.view()) : "";
    const std::string pieces = from_gzl0(var_g(("Towary_transakcje_liczba_sztuk" + suffix).c_str()));
    const std::string damage = kal::html_text(var_s(("Serwis_zewnetrzny_cechy_uszkodzenia" + suffix).c_str()));
    const std::string own_id = kal::towary_transakcje_line_field(i, kList);
    tableItemDynamic(own_id.c_str(), i + 1, button.c_str(), nullptr, nullptr, name.c_str(), nullptr, kod.c_str(), nullptr,
                     pieces.c_str(), nullptr, damage.c_str());
  }
  app("</table>\n");
}

// The goods picked, linked to its page, with its gross price.
void picked_goods(const char* format) {
  const Towary* goods = kal::glue<Towary>::find(var_z("Towary_transakcje_Id_Towary"));
  if (!goods) return;
  const std::string id = from_z(goods->Id), price = from_gzl(gross_price(*goods)),
                    name = kal::html_text(goods->nazwa.view()), zl = ustawienia_get("zl_text");
  char url[96];
  std::snprintf(url, sizeof url, format, kPageGoodsEdit, id.c_str());
  app(page_href(url, (oo_texts_get_lang() == 1 ? name + " " + zl + price : name + " " + price + " " + zl).c_str()));
  app("\n");
  app(form_input_hidden("Towary_transakcje_Id_Towary", id.c_str()));
  app("\n");
}

// The ticked services: the session's variables of the boxes shown and the
// goods they name.
std::vector<std::pair<std::string, uint32_t>> ticks() {
  std::vector<std::pair<std::string, uint32_t>> out;
  const std::string_view prefix = kTicks;
  for (uint32_t i = 0; actual_sess && i < actual_sess->size; ++i) {
    const std::string_view key = actual_sess->keys[i];
    const char* value = actual_sess->values[i];
    if (key.substr(0, prefix.size()) != prefix || !value || !value[0]) continue;
    out.emplace_back(std::string(key), to_z(value));
  }
  return out;
}

// --- the services ticked for a repair ---------------------------------------------------
//
// They belong to the repair, not to a session: whoever finishes the repair
// bills them.  The repair keeps them in the string slot s2 of its extension
// record (Naprawy_ext, a slot no page used before), as the goods Ids in
// ascending order separated by ";", so that they outlive the session and a
// restart and the table files keep their layout.

std::vector<uint32_t> stored_ticks(uint32_t repair) {
  std::vector<uint32_t> out;
  const Naprawy_ext* ext =
      _mgs && _mgs->_Naprawy_ext_tab ? Naprawy_ext_tab_get_Id_Naprawy(_mgs->_Naprawy_ext_tab, repair, VTAB_CMP_EQUAL)
                                     : nullptr;
  std::string_view rest = ext ? ext->s2.view() : std::string_view();
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const uint32_t id = to_z(std::string(rest.substr(0, semi)).c_str());
    if (id != 0 && id != UINT32_MAX && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the ticks with the repair (its extension record made whole when it
// has none); false, said in red, when the file could not be written.
bool store_ticks(uint32_t repair, std::vector<uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids == stored_ticks(repair)) return true;
  Naprawy_ext_tab* tab = _mgs ? _mgs->_Naprawy_ext_tab : nullptr;
  if (!tab) return false;
  std::string text;
  for (uint32_t id : ids) text += (text.empty() ? "" : ";") + std::to_string(id);
  int rc = 0;
  if (kal::glue<Naprawy_ext>::find(repair)) {
    // The boxes ticked on the form, as the repair's list of services.
    rc = kal::glue<Naprawy_ext>::set_by_action<&Naprawy_ext::s2>(repair, text.c_str());
  } else {
    Naprawy_ext row{};
    kal::glue<Naprawy_ext>::clear(row);
    row.Id_Naprawy = repair;
    row.s2 = text;
    rc = Naprawy_ext_tab_insert(tab, &row);
  }
  if (rc != 0) {
    errorDisplay(kal::msg(kal::m::record_not_added, {"Naprawy_ext"}).c_str());
    return false;
  }
  // A failed write is told where the request ends.
  return mgs_save_Naprawy_ext(_mgs) == 0;
}

// The ticks into the session's variables of the boxes, for the form.
void show_ticks(uint32_t repair) {
  for (const auto& [name, goods] : ticks()) sess_put(name.c_str(), "");
  for (uint32_t id : stored_ticks(repair))
    sess_put((std::string(kTicks) + "." + std::to_string(id)).c_str(), from_z(id));
}

// The damage and repair descriptions the request typed, from the repair
// form when it holds this repair.
void store_descriptions(uint32_t id) {
  if (is_in_post_or_get("NaprawyNew_Naprawy_Id") && var_z("NaprawyNew_Naprawy_Id") != id) return;
  const bool any =
      kal::var_typed("NaprawyNew_Naprawy_opis_uszkodzenia") || kal::var_typed("NaprawyNew_Naprawy_opis_naprawy");
  kal::glue<Naprawy>::save_typed(id, "NaprawyNew_", "", {"opis_uszkodzenia", "opis_naprawy"});
  if (any) glue_root<Naprawy>::save();  // a failed write is told where the request ends
}

}  // namespace

const char* Naprawy_reklamacje_vv(const char* text) {
  static hashtbl* overrides = nullptr;
  return kal::page_text_vv(&overrides, "Naprawy_reklamacje.vv", text);
}

// --- complaints -------------------------------------------------------------------------------

int mgs_Naprawy_reklamacje(const char* action_arg) {
  const std::string action = action_arg ? action_arg : "";
  const Naprawy* repair = page_repair();
  if (!repair) return 0;
  const std::string button = button_of(kPageComplaint);
  list_action(action, kPageComplaint, *repair);

  html_form_open("p.htm");
  app(form_input_hidden("Naprawy_Id", from_z(repair->Id)));
  app("\n");
  app(form_input_submit("n_8", ustawienia_get("Wybierz_czesc_button"), ""));
  char href[64];
  std::snprintf(href, sizeof href, "p?n_%d=n&Towary_transakcje_Id_Towary=", kPageComplaint);
  app(kal::pick_field("NAPRAWA_CZESCI_href", href).c_str());
  picked_goods("p.htm?n_%d=n&Towary_Id=%s");
  app("<br>\n");
  app(Naprawy_reklamacje_vv("Cechy uszkodzenia:"));
  app(" ");
  form_textareav("Serwis_zewnetrzny_cechy_uszkodzenia", "", 2, 50, "");
  app("   ");
  app(form_input_text2("Towary_transakcje_liczba_sztuk", "1", 10, 1, ""));
  app(ustawienia_get("szt_text"));
  app(form_input_submit(button.c_str(), ustawienia_get("Dodaj_button"), ""));
  app("<br>\n");
  complaint_table(button);
  app("<center>\n");
  app(form_input_submit(button_of(kPageRepair).c_str(), ustawienia_get("Powrot_do_Naprawy_button"), ""));
  app("&nbsp;&nbsp;&nbsp;&nbsp;\n");
  app(form_input_submit(button_of(kPageRepair).c_str(), tr_caption(53), ""));
  app("</center>\n");
  html_form_close();
  return 0;
}

int reklamacje_insert(const char* suffix, uint32_t repair_Id, uint32_t* row_Id) {
  Serwis_zewnetrzny_tab* t = glue_root<Serwis_zewnetrzny>::tab();
  if (!t) return -1;
  const std::string s = suffix ? suffix : "";
  uint32_t max = 0;
  const bool any = Serwis_zewnetrzny_tab_max_Id(t, &max) == 0;
  if (any && max == UINT32_MAX) return -1;
  Serwis_zewnetrzny row{};
  row.Id = any ? max + 1 : 1;
  row.Id_Naprawy = repair_Id;
  row.Id_Towary__serwis_zewnetrzny = var_z(("Towary_transakcje_Id_Towary" + s).c_str());
  const double pieces = var_g(("Towary_transakcje_liczba_sztuk" + s).c_str());
  row.liczba_sztuk = std::isfinite(pieces) ? pieces : 0.0;
  row.cechy_uszkodzenia = var_s(("Serwis_zewnetrzny_cechy_uszkodzenia" + s).c_str());
  const int rc = Serwis_zewnetrzny_tab_insert(t, &row);
  if (rc == 0 && row_Id) *row_Id = row.Id;
  return rc;
}

int reklamacje_zapis() {
  const uint32_t id = var_z("Naprawy_Id");
  if (!kal::glue<Naprawy>::find(id)) return 0;
  const long count = kal::towary_transakcje_count(kList);
  for (long i = 0; i < count; ++i) {
    const std::string suffix = kal::towary_transakcje_suffix(i, kList);
    const std::string own = var_s(("Towary_transakcje_Id" + suffix).c_str());
    uint32_t row = 0;
    if (var_z(("Towary_transakcje_Id_Towary" + suffix).c_str()) != 0 && reklamacje_insert(suffix.c_str(), id, &row) == 0)
      if (const Serwis_zewnetrzny* r = kal::glue<Serwis_zewnetrzny>::find(row))
        kal::towary_transakcje_note_sent(own, kList, row, r->Id_Towary__serwis_zewnetrzny, 0.0, r->liczba_sztuk);
    mgs_Towary_transakcje_del_ht2(suffix.c_str());
  }
  glue_root<Serwis_zewnetrzny>::save();  // a failed write is told where the request ends
  sess_put("Towary_transakcje_count.r", "");
  return 0;
}

// --- services ---------------------------------------------------------------------------------

int Naprawy_uslugi(int mode, int /*unused*/, std::string& button, int /*unused2*/, int /*unused3*/) {
  if (button.empty()) button = button_of(kPageServices);
  sess_put("Naprawy_uslugi_Towary_typy_Id", ustawienia_get("Typ_towaru_uslugi"));
  Towary_select_name1(0, kTicks, 0, 1, mode == 110 ? -1 : 0, "Naprawy_uslugi_l", "Naprawy_uslugi_Towary_typy_Id");
  app("<br>\n");
  app("\n");
  return 0;
}

int mgs_Naprawy_uslugi(int /*unused*/, std::string& button, const char* action_arg) {
  button = button_of(kPageServices);
  const std::string action = action_arg ? action_arg : "";
  const Naprawy* repair = page_repair();
  if (!repair) return 0;
  const uint32_t id = repair->Id;
  list_action(action, kPageServices, *repair);
  store_descriptions(id);
  mgs_Naprawy_uslugi_take();
  show_ticks(id);

  html_form_open("uslugi_do_naprawy.htm");
  app(form_input_hidden("Naprawy_Id", from_z(id)));
  app("\n");
  app("<b>");
  app("Filtr:");
  app("</b>");
  app("  ");
  app(form_input_text2("Naprawy_uslugi_l", var_s("Naprawy_uslugi_l"), 100, 12, ""));
  app(form_input_submit(button.c_str(), ustawienia_get("Szukaj_button"), ""));
  app("<br>");
  app("\n");
  Naprawy_uslugi(110, 0, button, 0, 0);
  app("<center>\n");
  app(form_input_submit(button_of(kPageRepair).c_str(), ustawienia_get("Powrot_do_Naprawy_button"), ""));
  app(" &nbsp;&nbsp; \n");
  app(form_input_submit(button_of(kPageParts).c_str(), ustawienia_get("Wymiana_czesci_button"), ""));
  app(form_input_hidden("Naprawy_uslugi", "1"));
  app("\n");
  app("</center>\n");
  html_form_close();
  return 0;
}

void mgs_Naprawy_uslugi_take() {
  const char* marker = get_post_or_get_s("Naprawy_uslugi");
  const char* posted = get_post_or_get_s("Naprawy_Id");
  if (!marker || std::string_view(marker) != "1" || !posted) return;
  const uint32_t repair = to_z(posted);
  if (!kal::glue<Naprawy>::find(repair) || mgs_Naprawy_allow_current(repair) != 1) return;
  // A box the form showed changes only where the user changed it: one left
  // as shown keeps what the repair holds now (a colleague's tick, services
  // billed meanwhile).  A box it did not show (another filter) keeps what
  // the repair holds too.  A form that did not say what it showed stands
  // for every box.
  const std::string prefix = std::string(kTicks) + ".";
  const bool carried = kal::form_shown_carried();
  const auto& shown = kal::form_shown_entries();
  auto shown_ticked = [&](uint32_t id) {
    const auto it = shown.find(prefix + std::to_string(id));
    return it != shown.end() && it->second.how != kal::shown_entry::kind::absent;
  };
  auto was_shown = [&](uint32_t id) { return carried && shown.count(prefix + std::to_string(id)) != 0; };
  std::vector<uint32_t> posted_ids;
  for (uint32_t i = 0; page_params00 && i < page_params00->size; ++i) {
    const std::string_view key = page_params00->keys[i];
    if (key.substr(0, prefix.size()) != prefix) continue;
    const uint32_t id = to_z(page_params00->values[i]);
    if (id != 0 && id != UINT32_MAX && std::to_string(id) == key.substr(prefix.size())) posted_ids.push_back(id);
  }
  auto ticked_now = [&](uint32_t id) { return std::find(posted_ids.begin(), posted_ids.end(), id) != posted_ids.end(); };
  const std::vector<uint32_t> held = stored_ticks(repair);
  std::vector<uint32_t> ids;
  for (uint32_t id : held)
    if (ticked_now(id) || (carried && !(was_shown(id) && shown_ticked(id)))) ids.push_back(id);
  for (uint32_t id : posted_ids)
    if (std::find(held.begin(), held.end(), id) == held.end() && !(was_shown(id) && shown_ticked(id)))
      ids.push_back(id);
  store_ticks(repair, ids);
}

int mgs_Naprawy_uslugi_Transakcje_append(double* sum) {
  // The goods and their gross prices.
  std::vector<std::pair<uint32_t, double>> services;
  const uint32_t repair_Id = var_z("Naprawy_Id");
  const std::vector<uint32_t> ticked = stored_ticks(repair_Id);
  for (uint32_t id : ticked) {
    const Towary* goods = kal::glue<Towary>::find(id);
    if (goods && !(goods->flags & TOWARY_FLAG_DELETED)) services.emplace_back(goods->Id, gross_price(*goods));
  }
  if (sum) {
    std::int64_t cents = 0;
    for (const auto& [id, price] : services) {
      std::int64_t c = 0;
      if (kal::money_cents(price, &c)) cents += c;
    }
    *sum = kal::money_of_cents(cents);
    return static_cast<int>(services.size());
  }

  int added = 0;
  const Naprawy* repair = kal::glue<Naprawy>::find(repair_Id);
  if (repair && !services.empty()) {
    // The entry of the parts page is given back afterwards.
    const char* const kEntry[] = {"Towary_transakcje_Id",           "Towary_transakcje_Id_Towary",
                                  "Towary_transakcje_Id_Transakcje", "Towary_transakcje_cena",
                                  "Towary_transakcje_liczba_sztuk", "Towary_transakcje_brutto"};
    std::vector<std::string> kept;
    for (const char* name : kEntry) kept.emplace_back(var_s(name));
    uint32_t document = repair->Id_Transakcje;
    if (document == 0) document = kal::towary_transakcje_repair_document(repair->Id_Firmy__klient, repair->Id_Naprawy_wykonawcy);
    if (document != 0 && kal::glue<Transakcje>::find(document)) {
      for (const auto& [id, price] : services) {
        sess_put("Towary_transakcje_Id", "");
        sess_put("Towary_transakcje_Id_Transakcje", from_z(document));
        sess_put("Towary_transakcje_Id_Towary", from_z(id));
        sess_put("Towary_transakcje_liczba_sztuk", "1");
        sess_put("Towary_transakcje_brutto", from_gzl(price));
        const int rc = Towary_transakcje_add();
        if (rc == 0 || rc == 1) ++added;
      }
      double net = 0.0, gross = 0.0;
      Transakcje_update_suma(document, &net, &gross);
      kal::naprawy_koszt_update(repair_Id, document, gross);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) sess_put(kEntry[i], kept[i].c_str());
  }
  // Billed once: the repair holds no ticks any more.
  if (repair && !ticked.empty()) {
    store_ticks(repair_Id, {});
    for (const auto& [name, id] : ticks()) sess_put(name.c_str(), "");
  }
  return added;
}
