/*
 * Serves the service cards: the filtered card list with its money sums, the card form with the
 * sale lines of its repair and the trips block of mgs_Dojazdy.cpp, that form's actions, and the
 * page that issues a card for a repair. Access follows the repair's rule through mgs_Karty_allow,
 * which the list and the edit page apply. Pages pass state through session variables ("id",
 * "Karty_Id", the filter names) and through the globals back_id and page_id, which name the page
 * to go to next. Showing a card stores the income, additional cost and labour it shows, and the
 * list reads these stored values.
 */
#include "mages/cards/mgs_Karty.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "lib/codepage.hpp"
#include "lib/qq.hpp"
#include "lib/txt_utils.hpp"
#include "lib/vtab_lang.hpp"
#include "mages/cards/mgs_Dojazdy.hpp"
#include "mages/cards/mgs_Karty0.hpp"
#include "mages/dict_pages_impl.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary_transakcje.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_picks.hpp"
#include "mages/qq_main.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "server/form_dates.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"
#include "server/texts.hpp"

namespace {

// The date filter of the card list.
[[maybe_unused]] const bool kFormDates = kal::form_date_names({"Kdata_od", "Kdata_do"});

using G = kal::glue<Karty>;
using M = vtab_meta<Karty>;

// The card list, card edit and new card pages.
constexpr int kList = MGS_PAGE_KartyL, kEdit = MGS_PAGE_KartyE, kNew = MGS_PAGE_KartyN;

// A refused value of the card's form (mgs_Karty_display, the trips in
// mgs_Dojazdy.cpp) or of the list's filter (Karty_filtr.htm, which writes
// "od"/"do" after the dates' caption) is named by the label shown beside it.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kEdit, kNew}, {{.name = "Karty_numer", .fixed = "Karta usług numer"},
                                     {.name = "Karty_Id_Wykonawca", .setting = "Wykonawca"},
                                     {.name = "Karty_Id_Karty_stany", .fixed = "Status"},
                                     {.name = "Karty_data", .fixed = "Data"},
                                     {.name = "Karty_text1", .fixed = "Do zlecenia"},
                                     {.name = "Karty_ident", .fixed = "Identyfikator"},
                                     {.name = "Karty_koszt_brutto", .fixed = "Dodatkowy<BR>koszt"},
                                     {.name = "Karty_numer_FVAT", .fixed = "Numer faktury VAT"},
                                     {.name = "Karty_uwagi", .setting = "Uwagi_text"},
                                     {.name = "Karty_uwagi_niedrukowane", .fixed = "Uwagi<BR>(niedrukowane)"}}) &&
    kal::form_labels({kList}, {{.name = "Kdata_od", .setting = "Data_text", .after = " od"},
                               {.name = "Kdata_do", .setting = "Data_text", .after = " do"},
                               {.name = "Knazwa", .setting = "nr_ramy_text"},
                               {.name = "Kwlasciciel", .setting = "Wlasciciel_text"},
                               {.name = "Search.Karty_Id_Karty_stany", .setting = "Stan_text"},
                               {.name = "NaprawySearch.Naprawy_Id_Naprawy_wykonawcy", .setting = "Wykonawca"}});
// The card page names its card "id" (the list's links and the repair
// page's); a new card is made for the repair its link names.
[[maybe_unused]] const bool kRecordNames = kal::form_record_names(
    {{.table = "Karty", .name = "id", .page = kEdit},
     {.table = "Naprawy", .name = "Karty_Id_Naprawy", .page = kNew, .shape = kal::record_name::link}});
// The repair page, where a card of a repair returns.
constexpr int kRepair = MGS_PAGE_NaprawaE;
// 31 days and one day in seconds, for the list's default dates.
constexpr std::int64_t kMonth = 2678400, kDay = 86400;

// Buttons are matched by their caption as the settings hold it, so changing a caption setting
// changes which action matches.
bool is(std::string_view action, const char* key) { return action == ustawienia_get(key); }

// Id 0 means no repair and gives nullptr without a lookup.
const Naprawy* repair_of(uint32_t id) {
  return id && _mgs && _mgs->_Naprawy_tab ? Naprawy_tab_get_Id(_mgs->_Naprawy_tab, id, VTAB_CMP_EQUAL) : nullptr;
}
const Firmy* firm_of(uint32_t id) {
  return _mgs && _mgs->_Firmy_tab ? Firmy_tab_get_Id(_mgs->_Firmy_tab, id, VTAB_CMP_EQUAL) : nullptr;
}
void nav_shown() {
  sess_nav_set(kRepair, "e");
  sess_nav_set(kNew, "");
  sess_nav_set(kEdit, "e");
}

// link("Karty.htm", kEdit, "e&id=5") gives "Karty.htm?n_<kEdit>=e&id=5".
std::string link(const char* url_format_page, int page, const std::string& tail) {
  return std::string(url_format_page) + "?n_" + std::to_string(page) + "=" + tail;
}

// The first card of a repair in table order.
const Karty* card_of_repair(uint32_t repair_Id) {
  Karty_tab* t = G::tab();
  // Repair Id 0 finds nothing, so a card without a repair is never found here.
  if (!t || repair_Id == 0) return nullptr;
  for (Karty_listelem* e = t->first; e; e = e->next)
    if (e->row && e->row->Id_Naprawy == repair_Id) return e->row;
  return nullptr;
}

// The repairer that stands for the logged user (0 when none).
uint32_t own_repairer() {
  const uint32_t user = static_cast<uint32_t>(user_check_loggin());
  // User 0 means nobody is logged in.
  if (user == 0) return 0;
  const uint32_t id = Naprawy_wykonawcy_Id_by_Id_Firmy(user);
  // The lookup gives 4294967295 when the user stands for no repairer; that case also gives 0.
  return id == 4294967295u ? 0 : id;
}

// Opens a row with its label cell and leaves the value cell open; each caller closes it with
// "</TD></TR>".
void label_cell(const char* label) {
  app("<TR><TD CLASS=fieldname>");
  app(label);
  app(":</TD><TD>");
}

}  // namespace

// --- states, check, access ------------------------------------------------------------

const char* Karty_stany_nazwa(uint32_t state) {
  // States 1 to 3 have texts; any other value, 0 included, shows as empty.
  switch (state) {
    case 1: return tr(172);
    case 2: return tr(173);
    case 3: return tr(174);
    default: return "";
  }
}

int Karty_stany_select_options(uint32_t selected, int flags) {
  // With glue_select_none_unless_listed a state outside 1..3 (0 or 5, say) is unlisted, and the
  // empty option is written and selected so no real state looks chosen.
  const bool unlisted = (flags & glue_select_none_unless_listed) != 0 && (selected < 1 || selected > 3);
  // Bit 1 of flags asks for the empty option as well.
  if ((flags & 1) || unlisted) {
    app(selected == 0 || unlisted ? "<option value=\"0\" selected>" : "<option value=\"0\">");
    app("----------------------------------\n");
  }
  for (uint32_t s = 1; s <= 3; ++s) {
    app("<option value=\"");
    app(from_z(s));
    app(s == selected ? "\" selected>" : "\">");
    app(Karty_stany_nazwa(s));
    app("\n");
  }
  return 0;
}

int Karty_stany_select_name(uint32_t selected, const char* name, int flags) {
  app("<select name='");
  app(name ? name : "");
  app("'>\n");
  Karty_stany_select_options(selected, flags);
  app("</select>");
  return 0;
}

int Karty_validate(std::string& err, const Karty* rec) {
  // Only a missing card is refused.
  if (rec) return 0;
  err = "ERROR Karty NULL !\n";
  return -1;
}

bool mgs_Karty_allow(const Karty* card) {
  if (!card) return false;
  const uint32_t user = static_cast<uint32_t>(user_check_loggin());
  // The repair's own rule: administrators (and everybody while workers work
  // as administrators), and whoever repairs or received the repair; a card
  // whose repair is gone is refused to the others.
  const Naprawy* repair = card->Id_Naprawy != 0 ? repair_of(card->Id_Naprawy) : nullptr;
  // Only a result of exactly 1 grants access.
  if (mgs_Naprawy_allow0(repair, user, user_is_admin(), user_worker_as_admin()) == 1) return true;
  // A card of no repair is its repairer's too.
  return card->Id_Naprawy == 0 && card->Id_Wykonawca != 0 && Naprawy_wykonawcy_Id_Firmy(card->Id_Wykonawca) == user;
}

bool mgs_Karty_print_allow(const Karty* card) {
  if (!card) return false;
  if (card->Id_Naprawy != 0) return mgs_Karty_allow(card);
  // The repair's rule for no repair: administrators, and everybody while
  // workers work as administrators; its repairer opens the card, but does
  // not print it.
  return mgs_Naprawy_allow0(nullptr, static_cast<uint32_t>(user_check_loggin()), user_is_admin(),
                            user_worker_as_admin()) == 1;
}

uint32_t Karty_owner(const Karty& card) {
  // A card of a repair belongs to the repair's client (0 when the repair is gone); a card without
  // one to its own Id_Zleceniodawca.
  if (card.Id_Naprawy != 0) {
    const Naprawy* repair = repair_of(card.Id_Naprawy);
    return repair ? repair->Id_Firmy__klient : 0;
  }
  return card.Id_Zleceniodawca;
}

double Karty_koszt_calkowity(const Karty& card) {
  double total = 0;
  // Recomputed from the trips and the stored additional cost; show 0 writes nothing.
  mgs_Naprawa_Dojazdy_list(card.Id, card.koszt_brutto, nullptr, nullptr, nullptr, &total, 0);
  return total;
}

// --- the list ---------------------------------------------------------------------------

int Karty_filter_init(Karty_filter* f) {
  // A null filter gives -1.
  if (!f) return -1;
  const std::int64_t now = std::time(nullptr);
  // Empty dates get defaults put into the session before they are read, so the list first opens on
  // the last 31 days up to tomorrow.
  if (!var_s("Kdata_od")[0]) sess_put("Kdata_od", from_td(now - kMonth));
  if (!var_s("Kdata_do")[0]) sess_put("Kdata_do", from_td(now + kDay));
  f->data_od = var_t("Kdata_od");
  f->data_do = var_t("Kdata_do");
  auto copy = [](char* dst, long* len, const char* src) {
    // Whole characters only: a letter kept as its reference is never split.
    const std::string_view text = src ? src : "";
    // At most 63 bytes are copied, cut where win_text_fit allows, then terminated; the length is
    // measured afterwards.
    const std::size_t n = win_text_fit(text, 63);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
    *len = static_cast<long>(std::strlen(dst));
  };
  copy(f->nazwa, &f->nazwa_len, var_s("Knazwa"));
  copy(f->wlasciciel, &f->wlasciciel_len, var_s("Kwlasciciel"));
  // The state and repairer filters are 0 when not chosen, which the list takes as no filter.
  f->Id_Karty_stany = var_z("Search.Karty_Id_Karty_stany");
  f->Id_Naprawy_wykonawcy = var_z("NaprawySearch.Naprawy_Id_Naprawy_wykonawcy");
  return 0;
}

int mgs_Karty_list(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  // Clearing comes before Karty_filter_init so the reset values are what the filter reads; the
  // dates take the bounds txtutils_begin_year and txtutils_next_year give.
  if (is(action, "Czysc_button")) {
    sess_put("Knazwa", "");
    sess_put("Kwlasciciel", "");
    sess_put("Search.Karty_Id_Karty_stany", "0");
    sess_put("NaprawySearch.Naprawy_Id_Naprawy_wykonawcy", "0");
    sess_put("Kdata_od", from_td(txtutils_begin_year()));
    sess_put("Kdata_do", from_td(txtutils_next_year()));
  }
  Karty_filter f;
  Karty_filter_init(&f);

  app("<CENTER>\n");
  html_form_open("Karty.htm");
  app(form_input_hidden("Karty_Id_Naprawy", "0"));
  app("\n");
  sess_put("Ktitle", "Lista kart usług");
  // The filter block comes from the template Karty_filtr.htm, with its title put just before; the
  // template's result is the page's result.
  const int rc = qq_run("Karty_filtr.htm", appc, qq_main);

  app("<TABLE border=0>\n<TR>\n");
  for (const char* key : {"Lp_text", "Numer_text", "Wykonawca", "nr_ramy_text", "Wlasciciel_text", "Stan_text",
                          "Data_text", "Przychod_text", "Koszty_text", "Zysk_text"}) {
    app("  <TD CLASS=colname>");
    app(ustawienia_get(key));
    app("</TD>\n");
  }
  app("</TR>\n");

  double income = 0, cost = 0, labour = 0;
  long shown = 0;
  // Cards in Id order; each test returns early, so a card is shown only when it passes all of
  // them.
  G::each_by_id([&](const Karty& card) {
    if (!mgs_Karty_allow(&card)) return;
    // Both dates are inclusive, and a bound of 0 is off.
    if (f.data_od != 0 && card.data < f.data_od) return;
    if (f.data_do != 0 && card.data > f.data_do) return;
    if (f.Id_Karty_stany != 0 && card.Id_Karty_stany != f.Id_Karty_stany) return;
    if (f.Id_Naprawy_wykonawcy != 0 && card.Id_Wykonawca != f.Id_Naprawy_wykonawcy) return;
    const Naprawy* repair = repair_of(card.Id_Naprawy);
    const Serwis* equipment = card.Id_Naprawy ? Serwis_get_by_Naprawy_Id(card.Id_Naprawy) : nullptr;
    const std::string frame = repair && !repair->nr_ramy.view().empty() ? kal::html_text(repair->nr_ramy.view()) : "&nbsp;";
    // The frame number filter applies only to cards whose repair has equipment; the others are not
    // filtered by it.
    if (equipment && f.nazwa_len > 0 &&
        !vtab_chkpatrnic(repair && !repair->nr_ramy.view().empty() ? repair->nr_ramy.c_str() : "&nbsp;", f.nazwa,
                         f.nazwa_len, vtab_to_lowlang_cp1250))
      return;
    const uint32_t owner_Id = Karty_owner(card);
    const Firmy* owner = firm_of(owner_Id);
    // The owner filter lets through cards with no owner or an owner without a name.
    if (f.wlasciciel_len > 0 && owner && !owner->nazwa.view().empty() &&
        !vtab_chkpatrnic(owner->nazwa.c_str(), f.wlasciciel, f.wlasciciel_len, vtab_to_lowlang_cp1250))
      return;

    // Costs are recomputed from the trips, while income and profit are the values
    // mgs_Karty_display stored when the card was last shown.
    const double card_cost = Karty_koszt_calkowity(card);
    ++shown;
    app("<TR>\n<TD>");
    app(from_l(shown));
    app(". </TD>\n<TD>");
    // An empty number shows as "___" so the link still has text.
    const std::string number = card.numer.view().empty() ? "___" : kal::html_text(card.numer.view());
    app(page_href(link("Karty.htm", kEdit, "e&id=" + std::string(from_z(card.Id))).c_str(), number.c_str()));
    app("</TD>\n<TD>");
    app_text(Naprawy_wykonawcy_nazwa_Firmy(card.Id_Wykonawca));
    app("</TD>\n<TD>");
    if (equipment)
      app(page_href(link("sprzet.htm", MGS_PAGE_SerwisE, "e&Serwis_Id=" + std::string(from_z(equipment->Id))).c_str(),
                    frame.c_str()));
    else
      app("&nbsp;");
    app("</TD>\n<TD>");
    if (owner)
      app(page_href(link("firma.htm", MGS_PAGE_FirmaE, "e&Firmy_Id=" + std::string(from_z(owner_Id))).c_str(),
                    kal::html_text(owner->nazwa.view()).c_str()));
    else
      app("&nbsp;");
    app("</TD>\n<TD>");
    app(Karty_stany_nazwa(card.Id_Karty_stany));
    app("</TD>\n<TD>");
    apptd(card.data);
    app("</TD>\n<TD align=right>");
    appgzl(card.suma_brutto);
    app("</TD>\n<TD align=right>");
    appgzl(card_cost);
    app("</TD>\n<TD align=right>");
    appgzl(card.zysk_brutto);
    app("</TD>\n</TR>\n");
    // Stored values that are not finite are left out of the sums.
    if (std::isfinite(card.suma_brutto)) income += card.suma_brutto;
    cost += card_cost;
    if (std::isfinite(card.zysk_brutto)) labour += card.zysk_brutto;
  });
  app("<TR>\n");
  // Six empty cells put "Suma:" under the date column, so the three sums line up under income,
  // costs and profit.
  for (int i = 0; i < 6; ++i) app("<TD>&nbsp;</TD>\n");
  app("<TD><B>");
  app(ustawienia_get("Suma_text"));
  app(":</B></TD>\n<TD align=right>");
  appgzl(kal::money_round(income));
  app("</TD>\n<TD align=right>");
  appgzl(kal::money_round(cost));
  app("</TD>\n<TD align=right>");
  appgzl(kal::money_round(labour));
  app("</TD>\n</TR>\n</TABLE>\n");
  app_button(kList, "Powrót");
  app("&nbsp;&nbsp;&nbsp;\n");
  // "Dodaj" is the action mgs_Karty_new takes to start a card with no repair.
  app_button(kNew, "Dodaj");
  html_form_close();
  app("</CENTER>\n");
  return rc;
}

// --- the card form --------------------------------------------------------------------

int mgs_Karty_display(const char* n, const char* b1, const char* b2, const char* b3, const char* b4, const char* b5,
                      const char* b6, const char* Id, const char* numer, const char* Id_Naprawy,
                      const char* /*Id_Zlecenia*/, const char* Id_Zleceniodawca, const char* Id_Wykonawca,
                      const char* ident, const char* /*Id_Prowadzacy*/, const char* /*Id_Sprawdzajacy*/,
                      const char* /*Id_Transakcje*/, const char* data, const char* uwagi,
                      const char* uwagi_niedrukowane, const char* /*opis*/, const char* /*opis_niedrukowany*/,
                      const char* /*Id_Naprawy_stany*/, const char* Id_Karty_stany, const char* numer_FVAT,
                      const char* text1, const char* /*text2*/, const char* /*text3*/, const char* /*text4*/,
                      const char* /*data2*/, const char* /*suma_brutto*/, const char* koszt_brutto,
                      const char* /*zysk_brutto*/, const char* /*czas_modyfikacji*/) {
  // Null arguments read as empty strings.
  auto s = [](const char* t) { return t ? t : ""; };
  const uint32_t card_Id = to_z(s(Id));
  const uint32_t repair_Id = to_z(s(Id_Naprawy));
  const Naprawy* repair = repair_of(repair_Id);
  std::string number = s(numer);
  // A card without its own number shows its repair's number.
  if (number.empty() && repair) number = repair->numer.str();

  html_form_open("Karty.htm");
  // Posted back as the repair the card is on; may_move_to_typed_repair checks it when the form is
  // stored.
  app(form_input_hidden("Karty_Id_Naprawy", from_z(repair_Id)));
  // The card's repair, where "Powrót" returns; a card without one names no
  // repair.
  if (repair_Id != 0) app(form_input_hidden("Naprawy_Id", from_z(repair_Id)));
  // A card without a repair carries its owner in the form, since no repair supplies one.
  if (repair_Id == 0) app(form_input_hidden("Karty_Id_Zleceniodawca", s(Id_Zleceniodawca)));
  app("\n<CENTER>\n<TABLE WIDTH=100%><TR><TD CLASS=pagetitle ALIGN=CENTER> ");
  app(page_href(link("karty.htm", kList, "l").c_str(), ustawienia_get("Lista_kart_uslug_text")));
  app(" &nbsp;&nbsp;&nbsp;&nbsp; ");
  app(page_href(link("naprawa.htm", kRepair, "e&Naprawy_Id=" + std::string(from_z(repair_Id))).c_str(),
                ("(Naprawa " + (repair ? kal::html_text(repair->numer.view()) : std::string()) + ")").c_str()));
  app(" Karta usług numer ");
  app(form_input_text2("Karty_numer", number.c_str(), 20, 10, ""));
  app(" &nbsp; \n");
  const std::string id_text = kal::html_attr(s(Id));
  // The print link names the card and the session code and opens in a window per card.
  app((" <A HREF=\"Karta_uslug_" + id_text + ".pdf?sess_code=" + kal::html_attr(get_sess_code()) +
       "\" TARGET=\"Karta_uslug_" + id_text + "\">Wydruk</A>")
          .c_str());
  app(" </TD></TR></TABLE>\n");

  app("<TABLE border=0>\n");
  // The repairer.
  label_cell(ustawienia_get("Wykonawca"));
  // Administrators pick the repairer; everybody else sees their own firm and posts own_repairer()
  // under the repairer's field name.
  if (user_is_admin() == 1) {
    Naprawy_wykonawcy_select_name(to_z(s(Id_Wykonawca)), "Karty_Id_Wykonawca", 1);
  } else {
    const Firmy* me = firm_of(static_cast<uint32_t>(user_check_loggin()));
    if (me) app_text(me->nazwa.c_str());
    app(form_input_hidden("Karty_Id_Wykonawca", from_z(own_repairer())));
  }
  app("</TD></TR>\n");
  // The owner of a card without repair, and the button that picks another.
  if (repair_Id == 0) {
    label_cell(ustawienia_get("Wlasciciel_text"));
    const uint32_t owner_Id = to_z(s(Id_Zleceniodawca));
    if (const Firmy* owner = firm_of(owner_Id)) {
      const std::string text = kal::html_text(owner->nazwa.view()) + ", " + kal::html_text(owner->ulica.view()) + ", " +
                               kal::html_text(owner->kod_pocztowy.view()) + " " + kal::html_text(owner->miasto.view());
      app(page_href(link("firma.htm", MGS_PAGE_FirmaE, "n&Firmy_Id=" + std::string(from_z(owner_Id))).c_str(),
                    text.c_str()));
    }
    // The pick returns to the card page with action WlascE, this card's Id and the parameter
    // "Id_Zleceniodawca=" for the chosen firm.
    app(kal::pick_field("WLASCICIEL_href",
                        link("karta_uslug.htm", kEdit, "WlascE&Karty_Id=") + from_z(card_Id) + "&Id_Zleceniodawca=")
            .c_str());
    app(" ");
    app_button(MGS_PAGE_Firmy, ustawienia_get("Zmien_button"));
    app("</TD></TR>\n");
  }
  // State and date.
  label_cell("Status");
  // A card made without a state (0) shows none, not the first state.
  Karty_stany_select_name(to_z(s(Id_Karty_stany)), "Karty_Id_Karty_stany", glue_select_none_unless_listed);
  app("</TD><TD CLASS=fieldname>Data:</TD><TD>");
  // An empty date shows today.
  form_input_date2("Karty_data", s(data)[0] ? s(data) : from_td(std::time(nullptr)));
  app("</TD></TR>\n");
  label_cell("Do zlecenia");
  app(form_input_text2("Karty_text1", s(text1), 40, 20, ""));
  app("</TD><TD CLASS=fieldname>Identyfikator:</TD><TD>");
  app(form_input_text2("Karty_ident", s(ident), 40, 20, ""));
  app("</TD></TR>\n");
  label_cell("Dodatkowy<BR>koszt");
  app(form_input_text2("Karty_koszt_brutto", s(koszt_brutto), 40, 20, ""));
  app("</TD><TD CLASS=fieldname>Numer faktury VAT:</TD><TD>");
  app(form_input_text2("Karty_numer_FVAT", s(numer_FVAT), 40, 20, ""));
  app("</TD></TR>\n");
  label_cell(ustawienia_get("Uwagi_text"));
  form_textareav("Karty_uwagi", s(uwagi), 4, 70, "");
  app("</TD></TR>\n");
  label_cell("Uwagi<BR>(niedrukowane)");
  form_textareav("Karty_uwagi_niedrukowane", s(uwagi_niedrukowane), 4, 70, "");
  app("</TD></TR>\n</TABLE>\n");

  // The lines of the repair's sale document: services, then parts.
  double net = 0, income = 0;
  if (repair && repair->Id_Transakcje != 0) {
    app("<table border=0>\n");
    // The service lines fill net and income; the part lines are written with sums of their own.
    mgs_Sprzedaz_existed_rows(repair->Id_Transakcje, &net, &income, ustawienia_get("Wykonane_prace_text"),
                              to_z(ustawienia_get("Typ_towaru_uslugi")));
    double parts_net = 0, parts_gross = 0;
    mgs_Sprzedaz_existed_rows(repair->Id_Transakcje, &parts_net, &parts_gross, ustawienia_get("Czesci_text"),
                              to_z(ustawienia_get("Typ_towaru_czesci")));
    app("</table>\n");
  }
  // The trips.
  double additional = to_gzl(s(koszt_brutto));
  if (!std::isfinite(additional)) additional = 0;
  additional = kal::money_round(additional);
  double labour = 0;
  // Writes the trips block and returns its labour sum.
  mgs_Naprawa_Dojazdy_list(card_Id, additional, nullptr, &labour, nullptr, nullptr, 1);
  // The money the card shows is the money it keeps.
  if (G::find(card_Id)) {
    // Income is the gross of the service lines only, profit the trips' labour sum; saved every
    // time the card is shown.
    G::set_by_action<&Karty::suma_brutto>(card_Id, kal::money_round(income));
    G::set_by_action<&Karty::koszt_brutto>(card_Id, additional);
    G::set_by_action<&Karty::zysk_brutto>(card_Id, labour);
  }
  kal::dict_save<Karty>();

  app("<TABLE>\n");
  // mgs_Karty_edit compares this posted Id with the page's "id" to refuse a form of another card.
  app(form_input_hidden("Karty_Id", s(Id)));
  app("\n");
  // Buttons appear only when a first caption is given: that one as a submit named n, the rest as
  // navigation buttons.
  if (b1 && b1[0]) {
    app("<TD><TD colspan='4' align='center'>");
    app(form_input_submit(n, b1, ""));
    for (const char* b : {b2, b3, b4, b5, b6}) app_action_button_nav(n, b ? b : "");
    app("</TD></TD>\n");
  }
  app("</TABLE>\n");
  html_form_close();
  app("</CENTER>\n");
  return 0;
}

// --- the card page --------------------------------------------------------------------------

namespace {

int show_card(const Karty& c) {
  const std::string n = "n_" + std::to_string(kEdit);
  // One text per field of Karty in field order; the 27 must match the 27 field arguments of
  // mgs_Karty_display, in the same order.
  std::string t[27];
  int i = 0;
  M::for_each_field([&](auto f) {
    using F = decltype(f);
    // Of the time fields, the modification time is written with its time of day, every other one
    // as a date only.
    if constexpr (F::letter == 't')
      t[i++] = (F::pos == M::f_czas_modyfikacji) ? from_t(F::of(c)) : from_td(F::of(c));
    else
      t[i++] = G::template field_text<F>(c);
  });
  // Clears back_id, which the other branches set to the page to go to next.
  back_id = 0;
  nav_shown();
  return mgs_Karty_display(n.c_str(), ustawienia_get("Powrot_button"), ustawienia_get("Zatwierdz_button"),
                           ustawienia_get("Usun_button"), "", "", "", t[0].c_str(), t[1].c_str(), t[2].c_str(),
                           t[3].c_str(), t[4].c_str(), t[5].c_str(), t[6].c_str(), t[7].c_str(), t[8].c_str(),
                           t[9].c_str(), t[10].c_str(), t[11].c_str(), t[12].c_str(), t[13].c_str(), t[14].c_str(),
                           t[15].c_str(), t[16].c_str(), t[17].c_str(), t[18].c_str(), t[19].c_str(), t[20].c_str(),
                           t[21].c_str(), t[22].c_str(), t[23].c_str(), t[24].c_str(), t[25].c_str(), t[26].c_str());
}

// Whether the card's form may put the card on the repair it typed: a repair
// that exists and that the user may open (a card taken off its repair, 0,
// is no repair).  Says in red why not.
bool may_move_to_typed_repair(const Karty& card) {
  // A form that does not carry the repair leaves it as it is.
  if (!kal::var_typed("Karty_Id_Naprawy")) return true;
  const uint32_t to = var_z("Karty_Id_Naprawy");
  // Taking a card off its repair (0) or keeping the same repair needs no check.
  if (to == 0 || to == card.Id_Naprawy) return true;
  const Naprawy* repair = repair_of(to);
  if (!repair) {
    errorDisplay(kal::msg(kal::m::value_refused_unnamed, {kal::msg(kal::m::value_no_record, {from_z(to), "Naprawy"})})
                     .c_str());
    return false;
  }
  // The user must be one who may open the target repair, not only the card's current one.
  if (mgs_Naprawy_allow_current(to) != 1) {
    std::printf("mgs_Karty_edit(): card Id=%lu not moved to the repair Id=%lu, not this user's to open\n",
                static_cast<unsigned long>(card.Id), static_cast<unsigned long>(to));
    errorDisplay(kal::msg(kal::m::card_repair_not_allowed, {kal::html_text(repair->numer.view())}).c_str());
    return false;
  }
  return true;
}

// What the card's form typed, stored: its rows of trips and the fields of
// the card it carries (what it does not carry stays as stored).  False, with
// the refusal in red and nothing stored, for an additional cost that is no
// number or a repair the card may not be put on.
bool store_card_form(uint32_t id) {
  // All three checks come before anything is stored, so any refusal stores neither trips nor card.
  if (is_in_post_or_get("Karty_koszt_brutto") && !std::isfinite(var_g("Karty_koszt_brutto"))) {
    errorDisplay(kal::msg(kal::m::card_cost_not_number));
    return false;
  }
  // A card that is not found is not checked here.
  if (const Karty* card = G::find(id); card && !may_move_to_typed_repair(*card)) return false;
  if (const unsigned long row = mgs_Naprawa_Dojazdy_gone_typed(id)) {
    kal::form_press_stopped(kal::press_stop::line_gone, {std::to_string(row)});
    return false;
  }
  // Trips first, then the card's own fields; a refused trip row is said on the page but does not
  // stop the card from being stored.
  mgs_Naprawa_Dojazdy_Zatwierdz(id);
  G::save_typed(id, "", "");
  // The time of change is renewed on every store, even when no field changed.
  G::set_by_action<&Karty::czas_modyfikacji>(id, static_cast<std::int64_t>(std::time(nullptr)));
  kal::dict_save<Karty>();
  return true;
}

}  // namespace

int mgs_Karty_edit(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  const char* id_text = var_s("id");
  // var_z gives 4294967295 for an "id" it cannot read, checked below after the back button.
  const uint32_t id = var_z("id");
  const Karty* card = G::find(id);
  const uint32_t repair_Id = card ? card->Id_Naprawy : 0;

  // Access is checked first, before even the back button, against the card as stored.
  if (card && !mgs_Karty_allow(card)) {
    mgs_Naprawy_refuse();
    return 0;
  }
  if (is(action, "Powrot_button")) {
    // Back to the repair for a card of one, else to the list.
    back_id = repair_Id ? kRepair : kList;
    return 0;
  }
  if (id == 4294967295u) {
    app(kal::dict_fill("mgs_Karty_edit() bad page parameter Karty_Id='%s' !\n", kal::html_text(id_text)).c_str());
    app("<BR\n>");
    back_id = 0;
    return -1;
  }
  // A form of another card changes nothing.
  const bool changes = is(action, "Wprowadź nowy dojazd") || is(action, "Usun_button") ||
                       is(action, "Zatwierdz_button") || action == "WlascE" ||
                       (action.rfind(ustawienia_get("Usun_sp_button"), 0) == 0 && !action.empty());
  if (changes && is_in_post_or_get("Karty_Id") && to_z(get_post_or_get_s("Karty_Id")) != id) {
    errorDisplay(kal::msg(kal::m::card_foreign_form));
    if (card) return show_card(*card);
    return 0;
  }
  // Put into the session so mgs_Naprawa_Wprowadz_nowy_dojazd, which reads "Karty_Id", finds this
  // card.
  if (card) sess_put("Karty_Id", from_z(id));

  // A row of trips added or removed keeps what the form typed meanwhile.
  if (card && is(action, "Wprowadź nowy dojazd")) {
    // What the form typed is stored before the new trip is added; a refused form adds no trip and
    // shows the card again.
    if (!store_card_form(id)) return show_card(*card);
    mgs_Naprawa_Wprowadz_nowy_dojazd();
  } else if (card && !is(action, "Usun_button")) {
    const char* prefix = ustawienia_get("Usun_sp_button");
    const std::size_t len = std::strlen(prefix);
    // The action must be longer than the caption prefix; the rest, read by to_i, is the row number
    // shown on the page, from 1.
    if (len > 0 && action.size() > len && action.compare(0, len, prefix) == 0) {
      const int row = to_i(std::string(action.substr(len)).c_str());
      const std::string var = "Usun_Id_Dojazdy." + std::to_string(row);
      if (row > 0 && is_in_post_or_get(var.c_str())) {
        // A trip removed meanwhile (in another tab, by a colleague): nothing
        // is stored, and the page says so.
        const uint32_t trip = to_z(get_post_or_get_s(var.c_str()));
        if (!mgs_Naprawa_Dojazd_of(id, trip)) {
          kal::form_press_stopped(kal::press_stop::line_gone, {std::to_string(row)});
          return show_card(*card);
        }
        // The typed rows are stored before the removal, so edits to the other rows are kept.
        if (!store_card_form(id)) return show_card(*card);
        mgs_Naprawa_Dojazd_usun(id, trip);
      }
    }
  }
  // Deleting removes the card record and saves, then returns to the repair or the list.
  if (card && is(action, "Usun_button")) {
    Karty_tab* t = G::tab();
    if (Karty_ref* ref = G::by_id(t, id)) {
      Karty_tab_removes(t, ref);
      Karty_ref_delete(&ref);
    }
    kal::dict_save<Karty>();
    nav_shown();
    back_id = repair_Id ? kRepair : kList;
    return 0;
  }
  if (!card) {
    // A card removed since the page that named it was shown.
    if (id != 0) errorDisplay(kal::msg(kal::m::card_missing, {std::to_string(id)}).c_str());
    nav_shown();
    return 0;
  }
  if (action == "WlascE" && is_in_post_or_get("Id_Zleceniodawca")) {
    // The client picked on the firm list.
    const std::uint32_t picked = to_z(get_post_or_get_s("Id_Zleceniodawca"));
    G::set_by_action<&Karty::Id_Zleceniodawca>(id, picked);
  }

  if (is(action, "Zatwierdz_button")) {
    std::string err;
    if (Karty_validate(err, card) != 0) {
      infoDisplay(err.c_str());
      sess_nav_set(kNew, "n");
      back_id = kEdit;
      return 0;
    }
    if (!store_card_form(id)) return show_card(*card);
    // back_id kEdit reloads the card page, which then shows and stores the new sums.
    back_id = kEdit;
    nav_shown();
    return 0;
  }
  // Found again, as the actions above may have changed the card.
  const Karty* shown = G::find(id);
  return shown ? show_card(*shown) : 0;
}

// --- a new card ------------------------------------------------------------------------------

int mgs_Karty_new(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  // A card added from the list starts with no repair and no number.
  const bool add = action == "Dodaj";
  if (add) {
    sess_put("Karty_Id_Naprawy", "0");
    sess_put("Karty_numer", "");
  }
  const uint32_t repair_Id = var_z("Karty_Id_Naprawy");
  const Naprawy* repair = repair_of(repair_Id);
  // A named repair must exist and be one the user may open.
  if (repair_Id != 0 && (!repair || mgs_Naprawy_allow_current(repair_Id) != 1)) {
    if (!repair)
      errorDisplay(kal::msg(kal::m::card_repair_missing, {from_z(repair_Id)}).c_str());
    else
      errorDisplay(kal::msg(kal::m::page_not_for_role));
    return 0;
  }
  // A repair marked deleted is only shown: no card is issued for it.
  if (repair && (repair->flags & NAPRAWY_FLAG_USUNIETA) && !card_of_repair(repair_Id)) {
    std::printf("mgs_Karty_new(): the repair %s is deleted, no card issued\n", repair->numer.c_str());
    errorDisplay(kal::msg(kal::m::repair_shown_deleted, {kal::html_text(repair->numer.view())}).c_str());
    return 0;
  }
  sess_nav_set(kNew, "");
  sess_nav_set(kEdit, "e");
  sess_nav_set(kRepair, "");
  // The card page is shown in place of the new page.
  page_id = kEdit;
  back_id = 0;

  int rc = 0;
  uint32_t id = 0;
  // A repair that already has a card opens that card instead of issuing a second; repair 0 never
  // matches, so each add from the list makes a new card.
  if (const Karty* existing = card_of_repair(repair_Id)) {
    id = existing->Id;
  } else {
    Karty_tab* t = G::tab();
    // No table or no free key ends without a message.
    if (!t || !glue_desc<Karty>::next_key(t, 0, &id)) return 0;
    Karty r{};
    G::clear(r);
    const std::int64_t now = std::time(nullptr);
    r.Id = id;
    r.Id_Naprawy = repair_Id;
    if (repair) r.numer = repair->numer.str();
    // The repairer is the repair's own when it has one, else the logged user's repairer, which may
    // be 0.
    r.Id_Wykonawca = repair && repair->Id_Naprawy_wykonawcy ? repair->Id_Naprawy_wykonawcy : own_repairer();
    r.data = now;
    r.data2 = now;
    r.czas_modyfikacji = now;
    std::string err;
    if (Karty_validate(err, &r) != 0) {
      infoDisplay(err.c_str());
      return 0;
    }
    rc = Karty_tab_insert(t, &r);
    if (rc != 0) {
      errorDisplay(kal::msg(kal::m::card_not_added));
      return rc;
    }
    kal::dict_save<Karty>();
  }
  // The session names the card under "id" as well, which mgs_Karty_edit reads.
  sess_put("Karty_Id", from_z(id));
  sess_put("Karty_numer", repair ? repair->numer.c_str() : "");
  sess_put("id", from_z(id));
  const int shown = mgs_Karty_edit("e");
  // An insert error takes precedence; otherwise the card page's own result.
  return rc != 0 ? rc : shown;
}
