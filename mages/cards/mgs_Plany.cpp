/*
 * Serves the pages of planned repairs and inspections: a list, a new-plan form and an edit form,
 * with both forms drawn by mgs_Plany_display. mgs_Plany_list walks the plans in Id order and
 * reaches each plan's equipment, its goods name and its owner firm through their tables.
 * mgs_Plany_new and mgs_Plany_edit read the form variables through read_form, which refuses a cost
 * that is not finite. On success they store the plan, stamp czas_modyfikacji, save the dictionary
 * and set back_id to the list page. A refused new form is drawn again with the session navigation
 * at "n", and Anuluj sets "l" and returns to the list.
 */
#include "mages/cards/mgs_Plany.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "mages/cards/mgs_Plany0.hpp"
#include "mages/dict_pages_impl.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_picks.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"

namespace {

using G = kal::glue<Plany>;
using M = vtab_meta<Plany>;

// Besides setting back_id, these numbers name the forms' submit variables as "n_<page>" and appear
// in every link built by href.
constexpr int kList = MGS_PAGE_PlanyL, kEdit = MGS_PAGE_PlanyE, kNew = MGS_PAGE_PlanyN;

// A refused value of the plan's form (mgs_Plany_display) is named by the
// label beside it; the equipment's hidden Id by the equipment shown.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kEdit, kNew}, {{.name = "Plany_Id_Serwis", .fixed = "Sprzęt"},
                                     {.name = "Plany_data_rozpoczecia", .setting = "Planowana_data_rozpoczecia_text"},
                                     {.name = "Plany_data_zakonczenia", .setting = "Planowana_data_zakonczenia_text"},
                                     {.name = "Plany_koszt", .setting = "Planowany_koszt_text"},
                                     {.name = "Plany_opis", .setting = "Opis_text"},
                                     {.name = "Plany_uwagi", .setting = "Uwagi_text"}});

// An Id of 0 is answered with nullptr without a lookup.
const Serwis* equipment_of(uint32_t id) { return id ? kal::glue<Serwis>::find(id) : nullptr; }
// Null when the Id is 0, when there is no session data or when the firms table is absent.
const Firmy* firm_of(uint32_t id) {
  return id && _mgs && _mgs->_Firmy_tab ? Firmy_tab_get_Id(_mgs->_Firmy_tab, id, VTAB_CMP_EQUAL) : nullptr;
}
// Empty when the goods are not found, which leaves the list's name cell blank.
std::string goods_name(uint32_t id) {
  const Towary* t = id && _mgs && _mgs->_Towary_tab ? Towary_tab_get_Id(_mgs->_Towary_tab, id, VTAB_CMP_EQUAL) : nullptr;
  return t ? t->nazwa.str() : std::string();
}
// For example, href("Plany.htm", kEdit, "e&Plany_Id=7") gives "Plany.htm?n_<kEdit>=e&Plany_Id=7".
std::string href(const char* url, int page, const std::string& tail) {
  return std::string(url) + "?n_" + std::to_string(page) + "=" + tail;
}
// An empty cell gets a non-breaking space, so no cell of the row is left empty.
void cell(const std::string& html) {
  app("<TD>");
  app(html.empty() ? "&nbsp;" : html.c_str());
  app("</TD>\n");
}
// A date of the form: the date part of the text ("" stays "").
std::string date_of(const char* text) { return text && text[0] ? from_td(to_t(text)) : ""; }

// The plan's fields as the form variables hold them, into r (not the key).
bool read_form(Plany& r) {
  // The key (pos 0) is skipped, so r keeps its Id; every other field is read from the variable
  // var_name builds from the field's name.
  M::for_each_field([&](auto f) {
    using F = decltype(f);
    if constexpr (F::pos > 0) G::template read_field<F>(r, G::var_name("", F::name(), "").c_str());
  });
  // By this point every field has already been written into r; only the cost is checked.
  if (!std::isfinite(r.koszt)) {
    errorDisplay(kal::msg(kal::m::plan_cost_not_number));
    return false;
  }
  return true;
}

// The 13 texts follow the field order and match the display's 13 field parameters. For a plan not
// yet stored, the Id text is emptied, so the form's hidden Plany_Id stays empty. b fills the first
// three buttons; the other three are empty.
int show(const std::string& n, const char* const (&b)[3], const Plany& p, bool stored) {
  std::string t[13];
  int i = 0;
  M::for_each_field([&](auto f) { t[i++] = G::template field_text<decltype(f)>(p); });
  if (!stored) t[0] = "";
  return mgs_Plany_display(n.c_str(), b[0], b[1], b[2], "", "", "", t[0].c_str(), t[1].c_str(), t[2].c_str(),
                           t[3].c_str(), t[4].c_str(), t[5].c_str(), t[6].c_str(), t[7].c_str(), t[8].c_str(),
                           t[9].c_str(), t[10].c_str(), t[11].c_str(), t[12].c_str());
}

}  // namespace

// The only check is that the record exists: -1 and a message for null, else 0.
int Plany_validate(std::string& err, const Plany* rec) {
  if (rec) return 0;
  err = "ERROR Plany NULL !\n";
  return -1;
}

int mgs_Plany_list() {
  app("<CENTER>\n<TABLE WIDTH=100%><TR><TD CLASS=pagetitle ALIGN=CENTER> Lista planowanych napraw i przeglądów </TD></TR></TABLE>\n");
  app("<TABLE border=0>\n<TR>\n");
  for (const char* key : {"Lp_text", "Planowana_data_rozpoczecia_text", "Planowana_data_zakonczenia_text",
                          "Nazwa_sprzetu_text", "nr_rej_text", "Wlasciciel_text"}) {
    app("  <td CLASS=colname>");
    app(ustawienia_get(key));
    app("</td>\n");
  }
  app("</TR>\n");
  // rc is set anew for each row, so the value returned is that of the last plan listed; with no
  // plans it stays 0.
  long row = 0;
  int rc = 0;
  G::each_by_id([&](const Plany& p) {
    const Serwis* s = equipment_of(p.Id_Serwis);
    rc = s ? 0 : -1;
    app("<TR>\n");
    cell(std::string(from_l(++row)) + ". ");
    // The start date is the link to the plan's edit page, carrying its Id.
    cell(page_href(href("Plany.htm", kEdit, "e&Plany_Id=" + std::string(from_z(p.Id))).c_str(), from_td(p.data_rozpoczecia)));
    cell(from_td(p.data_zakonczenia));
    const std::string to_equipment = href("sprzet.htm", MGS_PAGE_SerwisE, "e&Serwis_Id=" + std::string(from_z(p.Id_Serwis)));
    const std::string name = s ? kal::html_text(goods_name(s->Id_Towary__przyjety)) : "";
    const std::string reg = s ? kal::html_text(s->nr_rej.view()) : "";
    // The name and the registration each link to the equipment's page; they are blank when the
    // equipment is not found.
    cell(name.empty() ? "" : page_href(to_equipment.c_str(), name.c_str()));
    cell(reg.empty() ? "" : page_href(to_equipment.c_str(), reg.c_str()));
    const Firmy* owner = s ? firm_of(s->Id_Firmy__klient) : nullptr;
    // The owner cell is filled only for a found firm with a non-empty name; it links to that
    // firm's page.
    cell(owner && !owner->nazwa.view().empty()
             ? page_href(href("firma.htm", MGS_PAGE_FirmaE, "e&Firmy_Id=" + std::string(from_z(owner->Id))).c_str(),
                         kal::html_text(owner->nazwa.view()).c_str())
             : "");
    app("</TR>\n");
  });
  app("</TABLE>\n");
  // Below the table: Powrót goes to the settings page and Dodaj to the new-plan form.
  html_form_open("Plany.htm");
  app_button(MGS_PAGE_Ustawienia, "Powrót");
  app("&nbsp;&nbsp;&nbsp;\n");
  app_button(kNew, "Dodaj");
  html_form_close();
  app("</CENTER>\n");
  return rc;
}

int mgs_Plany_display(const char* n, const char* b1, const char* b2, const char* b3, const char* b4, const char* b5,
                      const char* b6, const char* Id, const char* Id_Serwis, const char* /*Id_Naprawy*/,
                      const char* /*Id_Naprawy_przyjmujacy*/, const char* /*Id_Naprawy_wykonawcy*/,
                      const char* /*Id_Rodzaje_planow*/, const char* data_rozpoczecia, const char* data_zakonczenia,
                      const char* koszt, const char* opis, const char* uwagi, const char* /*czas_modyfikacji*/,
                      const char* /*flags*/) {
  // Null arguments become "", so every text below may be null.
  auto s = [](const char* t) { return t ? t : ""; };
  app("<CENTER>\n<TABLE WIDTH=100%><TR><TD CLASS=pagetitle ALIGN=CENTER> Planowana naprawa lub przegląd </TD></TR></TABLE>\n");
  html_form_open("Plany.htm");
  app("<TABLE border=0>\n");
  app("<TR><TD CLASS=fieldname>Sprzęt:</TD><TD>");
  // The equipment line appears only when Id_Serwis names stored equipment. It is built from the
  // goods name, registration, frame number and owner, and is HTML-escaped as a whole.
  if (const Serwis* e = equipment_of(to_z(s(Id_Serwis)))) {
    const Firmy* owner = firm_of(e->Id_Firmy__klient);
    const std::string text = kal::html_text(goods_name(e->Id_Towary__przyjety) + " " + e->nr_rej.str() + " " +
                                            e->nr_ramy.str() + " " + (owner ? owner->nazwa.str() : std::string()));
    app(page_href(href("serwis.htm", MGS_PAGE_SerwisE, std::string("n&Serwis_Id=") + s(Id_Serwis)).c_str(), text.c_str()));
  }
  app("&nbsp;\n");
  // The pick link returns to the edit page when the plan has an Id, else to the new page, with the
  // SelectSerwis action and the plan's Id.
  app(kal::pick_field("PLANY_href",
                      href("plany.htm", s(Id)[0] ? kEdit : kNew, "SelectSerwis&Plany_Id=") + s(Id) + "&Plany_Id_Serwis=")
          .c_str());
  app_button(MGS_PAGE_SerwisL, ustawienia_get("Zmien_button"));
  // Passing the Id through to_z and then from_z writes the hidden field as a number rather than as
  // the raw text.
  app(form_input_hidden("Plany_Id_Serwis", from_z(to_z(s(Id_Serwis)))));
  app("</TD></TR>\n");
  auto label = [](const char* caption) {
    app("<TR><TD CLASS=fieldname>");
    app(caption);
    app(":</TD><TD>");
  };
  label(ustawienia_get("Planowana_data_rozpoczecia_text"));
  form_input_date2("Plany_data_rozpoczecia", date_of(data_rozpoczecia).c_str());
  app("</TD></TR>\n");
  label(ustawienia_get("Planowana_data_zakonczenia_text"));
  form_input_date2("Plany_data_zakonczenia", date_of(data_zakonczenia).c_str());
  app("</TD></TR>\n");
  label(ustawienia_get("Planowany_koszt_text"));
  app(form_input_text2("Plany_koszt", s(koszt), 10, 10, ""));
  app("</TD></TR>\n");
  label(ustawienia_get("Opis_text"));
  form_textareav("Plany_opis", s(opis), 3, 70, "");
  app("</TD></TR>\n");
  label(ustawienia_get("Uwagi_text"));
  form_textareav("Plany_uwagi", s(uwagi), 3, 70, "");
  app("</TD></TR>\n");
  // This hidden key is what mgs_Plany_edit reads with var_z; it is empty on the new-plan form.
  app(form_input_hidden("Plany_Id", s(Id)));
  app("\n");
  // Buttons are drawn only when b1 is given: b1 becomes the submit button, and b2 to b6 become
  // navigation buttons, with null taken as "".
  if (b1 && b1[0]) {
    app("<TD><TD colspan='2' align='center'>");
    app(form_input_submit(n, b1, ""));
    for (const char* b : {b2, b3, b4, b5, b6}) app_action_button_nav(n, b ? b : "");
    app("</TD></TD>\n");
  }
  html_form_close();
  app("</TABLE>\n</CENTER>\n");
  return 0;
}

int mgs_Plany_new(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  const std::string n = "n_" + std::to_string(kNew);
  // Cancelling stores nothing and returns to the list.
  if (action == "Anuluj") {
    sess_nav_set(kNew, "l");
    back_id = kList;
    return 0;
  }
  // The plan an earlier press of this form added takes what was changed
  // since (Back, a correction); still one plan.
  uint32_t id = 0;  // the plan an earlier press of the form added
  // On Zatwierdź, a plan that an earlier press already added is corrected instead of being added
  // again. The callback refuses a cost that is not finite by returning true. Any other action
  // gives made::none.
  const auto made = action == "Zatwierdź" ? G::correct_made("", "", [](const Plany&, const Plany& r) {
    if (std::isfinite(r.koszt)) return false;
    errorDisplay(kal::msg(kal::m::plan_cost_not_number));
    return true;
  }, &id) : G::made::none;
  // The correction was stored: stamp the time, then save before leaving for the list.
  if (made == G::made::stored) {
    G::set_by_action<&Plany::czas_modyfikacji>(id, static_cast<std::int64_t>(std::time(nullptr)));
    kal::dict_save<Plany>();
    sess_nav_set(kNew, "");
    back_id = kList;
    return 0;
  }
  // The correction was refused, so the form is drawn again.
  if (made == G::made::not_stored) {
    sess_nav_set(kNew, "n");
  } else if (action == "Zatwierdź") {
    // This is the first press: clear the record, read the form and take the next free Id. Any
    // failing step falls through to redraw the form with navigation "n".
    Plany r{};
    G::clear(r);
    Plany_tab* t = G::tab();
    std::string err;
    // The && stops at the first failure, so no Id is taken when the table is missing or the form
    // is refused.
    if (t && read_form(r) && kal::dict_next_id<Plany>(t, &r.Id)) {
      if (Plany_validate(err, &r) != 0) {
        infoDisplay(err.c_str());
      } else if (Plany_tab_insert(t, &r) != 0) {
        errorDisplay(kal::msg(kal::m::plan_not_added));
      } else {
        sess_nav_set(kNew, "");
        kal::dict_save<Plany>();
        back_id = kList;
        return 0;
      }
    }
    sess_nav_set(kNew, "n");
  }
  // The form is redrawn from the submitted variables in field order. t[0] is not passed and the Id
  // argument is "", so the page stays a new plan.
  std::string t[13];
  int i = 0;
  M::for_each_field([&](auto f) { t[i++] = var_s(G::var_name("", decltype(f)::name(), "").c_str()); });
  return mgs_Plany_display(n.c_str(), "Anuluj", "Zatwierdź", "", "", "", "", "", t[1].c_str(), t[2].c_str(),
                           t[3].c_str(), t[4].c_str(), t[5].c_str(), t[6].c_str(), t[7].c_str(), t[8].c_str(),
                           t[9].c_str(), t[10].c_str(), t[11].c_str(), t[12].c_str());
}

int mgs_Plany_edit(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  const std::string n = "n_" + std::to_string(kEdit);
  if (action == "Anuluj") {
    sess_nav_set(kEdit, "l");
    back_id = kList;
    return 0;
  }
  const uint32_t id = var_z("Plany_Id");
  // An Id equal to 4294967295, the largest uint32_t, is reported as a bad parameter and -1 is
  // returned.
  if (id == 4294967295u) {
    app(kal::dict_fill("mgs_Plany_edit() bad page parameter Plany_Id='%s' !\n", kal::html_text(var_s("Plany_Id"))).c_str());
    app("<BR\n>");
    return -1;
  }
  Plany_tab* t = G::tab();
  // The reference is first taken out of the table and then deleted. A plan that is not found is
  // skipped, and the list is drawn in either case.
  if (action == "Usuń") {
    if (Plany_ref* ref = t ? G::by_id(t, id) : nullptr) {
      Plany_tab_removes(t, ref);
      Plany_ref_delete(&ref);
      sess_nav_set(kEdit, "");
      kal::dict_save<Plany>();
    }
    return mgs_Plany_list();
  }
  const Plany* stored = G::find(id);
  // A plan that is not found returns 0 with nothing drawn.
  if (!stored) return 0;
  if (action == "Zatwierdź") {
    // r serves only read_form's check; the stored plan is written by save_typed, and r is then
    // dropped.
    Plany r = *stored;
    if (read_form(r)) {
      // Only what the form carries; the key and the links it does not carry stay.
      G::save_typed(id, "", "");
      // The time stamp follows the save, and dict_save then makes both lasting.
      G::set_by_action<&Plany::czas_modyfikacji>(id, static_cast<std::int64_t>(std::time(nullptr)));
      sess_nav_set(kEdit, "");
      kal::dict_save<Plany>();
      back_id = kList;
      return 0;
    }
  }
  // After a refused Zatwierdź the form shows the stored values again, not the submitted ones; only
  // the equipment comes from the request.
  Plany p = *stored;
  // After a pick the form shows the picked equipment.
  if (is_in_post_or_get("Plany_Id_Serwis")) p.Id_Serwis = to_z(get_post_or_get_s("Plany_Id_Serwis"));
  const char* b[3] = {"Anuluj", "Zatwierdź", "Usuń"};
  return show(n, b, p, true);
}
