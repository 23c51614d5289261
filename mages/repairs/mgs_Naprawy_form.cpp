/*
 * Renders the HTML of the repair form for a new repair and for a stored one. It writes the title
 * with its printout, invoice and mail links, then field rows and the button row for each stage,
 * and every function appends to the page through app(). The repair's state and the "ukryj_*"
 * settings decide which rows, captions and buttons appear. Values reach the inputs through the
 * session: while the edit page's action is "e", stored values are put there with sess_put before
 * the input that shows them is written, so that order must be kept. The repair form's field labels
 * are also registered here, during static initialisation.
 */
#include "mages/repairs/mgs_Naprawy_form.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/mgs.hpp"
#include "db/vtab_key_map.hpp"
#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "mages/equipment/mgs_Naprawy_roczna.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/equipment/mgs_Serwis_zewnetrzny.hpp"
#include "mages/firms/mgs_Firmy.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Formy_platnosci.hpp"
#include "mages/firms/mgs_Formy_platnosci0.hpp"
#include "mages/firms/mgs_Naprawy_przyjmujacy0.hpp"
#include "mages/firms/mgs_Naprawy_typy0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/goods/mgs_Towary_transakcje.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/mages.hpp"
#include "mages/repairs/mgs_Naprawy_list.hpp"
#include "mages/repairs/mgs_Naprawy_reklamacje.hpp"
#include "mages/repairs/mgs_Naprawy_serwis.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/oo_texts.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"


namespace {

// Page numbers of the new and edit forms: they name the buttons' actions, the "backhref" values
// ("n_30", "n_31") and the session's navigation action that editing() reads.
constexpr int kPageNew = 30;
constexpr int kPageEdit = 31;

// The captions of the repairer and of the date the equipment came in, which
// change with the repair's state.
std::string repairer_caption(uint32_t state) {
  // State 2 uses the setting with a colon added, states 6 and 7 use text 45, and every other
  // state, 0 included, uses text 44. The edit page's label for the repairer field uses the same
  // rule.
  if (state == 2) return std::string(ustawienia_get("Naprawiajacy_text")) + ":";
  return state == 6 || state == 7 ? tr(45) : tr(44);
}
const char* received_caption(uint32_t state) {
  // Only state 20 shows the planned intake date caption; every other state shows the received date
  // caption.
  return ustawienia_get(state == 20 ? "Planowana_data_przyjecia_text" : "Data_przyjecia_text");
}
// The state of the repair the request's edit form holds.
uint32_t form_state() {
  // Reads the repair Id that the request carries as "Naprawy_Id". It gives 0 when there is no
  // database or table, or no repair with that Id, so the captions then fall to their state 0
  // choices.
  const Naprawy* r = _mgs && _mgs->_Naprawy_tab ? Naprawy_tab_get_Id(_mgs->_Naprawy_tab, var_z("Naprawy_Id"), VTAB_CMP_EQUAL)
                                                : nullptr;
  return r ? r->Id_Naprawy_stany : 0;
}

// A refused value of the repair form is named by the label the form shows
// beside it (the equipment's rows and the owner's have theirs in
// mgs_Naprawy_serwis.cpp and mgs_Naprawy_wlasciciel.cpp); the payment's form
// and term, which it shows without a caption, as the document's form names
// them.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kPageNew, kPageEdit, MGS_PAGE_NaprawaNserw, MGS_PAGE_NaprawaNwlasc},
                     {{.name = "NaprawyNew_Naprawy_numer", .caption = [] { return std::string(ustawienia_get("Naprawa_text")) + " " + tr(46); }},
                      {.name = "NaprawyNew_Naprawy_Id_Naprawy_typy", .setting = "Rodzaj_naprawy_text"},
                      {.name = "Naprawy_data_wplywu", .setting = "Data_przyjecia_text"},
                      {.name = "Naprawy_data_odpowiedzi", .setting = "Data_odpowiedzi_text"},
                      {.name = "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", .text = 143},
                      {.name = "Naprawy_data_naprawienia_szacunkowa", .setting = "Szacunkowa_data_naprawienia_text"},
                      {.name = "Naprawy_data_zakonczenia_rzeczywista", .setting = "Rzeczywista_data_naprawienia_text"},
                      {.name = "Naprawy_data_odbioru", .text = 36},
                      {.name = "NaprawyNew_Naprawy_opis_naprawy", .setting = "Opis_naprawy_text"},
                      {.name = "NaprawyNew_Naprawy_opis_uszkodzenia", .setting = "Opis_i_przyczyna_uszkodzenia_text"},
                      {.name = "NaprawyNew_Naprawy_nr_silnika", .setting = "Uwagi_niedrukowane_text"},
                      {.name = "Naprawy_ext_s1", .setting = "Odbierajacy_text"},
                      {.name = "Transakcje_Id_Formy_platnosci", .text = 127},
                      {.name = "Transakcje_termin_platnosci", .text = 127}}) &&
    kal::form_labels({kPageEdit},
                     {{.name = "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", .setting = "Przyjal_text"},
                      {.name = "Naprawy_data_wplywu", .caption = [] { return std::string(received_caption(form_state())); }},
                      {.name = "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", .caption = [] { return repairer_caption(form_state()); }}});

// A setting counts as on only when it is exactly "1"; any other text, such as "01" or "yes",
// counts as off.
bool on(const char* setting) { return std::strcmp(ustawienia_get(setting), "1") == 0; }
const char* U(const char* key) { return ustawienia_get(key); }

// The state of the bundle.
uint32_t state_of(const Naprawy_fields& b) { return b._Naprawy.Id_Naprawy_stany; }

// True while the edit page's navigation action is "e". Several rows then reload stored values into
// the session, so inputs show what is saved rather than what was posted.
bool editing() { return sess_nav_action(kPageEdit, "e") != 0; }

// Null when there is no database, no repairs table, or no repair with exactly that Id.
const Naprawy* stored(uint32_t Id) {
  return _mgs && _mgs->_Naprawy_tab ? Naprawy_tab_get_Id(_mgs->_Naprawy_tab, Id, VTAB_CMP_EQUAL) : nullptr;
}

// The extension row is keyed by the repair's Id (Id_Naprawy), not by its own Id, and is null when
// there is none.
const Naprawy_ext* ext_of(uint32_t Id) {
  return _mgs && _mgs->_Naprawy_ext_tab ? Naprawy_ext_tab_get_Id_Naprawy(_mgs->_Naprawy_ext_tab, Id, VTAB_CMP_EQUAL)
                                        : nullptr;
}

// Each of these buttons belongs to the edit page, and its caption is the setting's value.
void button(const char* key) { app_button(kPageEdit, U(key)); }
void blanks2() { app("  "); }

// Opens a row and one centred cell over all five columns; row_close() closes both, so the two
// calls must pair.
void row_open_center() {
  app("<TR>\n");
  app("<TD COLSPAN=5 ALIGN=CENTER>\n");
}
void row_close() {
  app("</TD>\n");
  app("</TR>\n");
}

// back, "Usun_button", "Zatwierdz_button".
void app_edit_buttons() {
  // The return button, then delete and confirm, each followed by two blanks.
  app_powrot(kPageEdit);
  blanks2();
  button("Usun_button");
  blanks2();
  button("Zatwierdz_button");
  blanks2();
}

bool warranty(const Naprawy_fields& b) {
  // A repair counts as warranty only when its type name equals the "gwarancyjna" setting byte for
  // byte; strcmp is case-sensitive.
  return std::strcmp(b._Naprawy_typy.nazwa_typu.c_str(), U("gwarancyjna")) == 0;
}

void fieldname(const char* caption) {
  app("<TD CLASS=fieldname>");
  app(caption);
  app("</TD>\n");
}

void date_cell(const char* name) {
  app("<TD CLASS=fieldvalue>");
  // The input takes its value by name; callers that need a stored date shown put it in the session
  // under the same name first.
  form_input_date(name);
  app("</TD>\n");
}

// A text area over four columns, with its caption.
void textarea_row(const char* caption, const char* name) {
  app("<TR>\n");
  fieldname(caption);
  app("<TD CLASS=fieldvalue COLSPAN=4>");
  // Three rows, seventy columns.
  form_textarea(name, 3, 70, "");
  app("</TD>\n");
  app("</TR>\n");
}

// Percent-encoding for a mailto address, subject or body: the text as UTF-8,
// like the page, every byte but letters, digits and - . _ ~ @ encoded.
std::string mail_encode(const std::string& text) {
  // The text is converted to UTF-8 first, since the mail client reads the link as the page's
  // UTF-8. For example, a blank (0x20) becomes "%20" (the high nibble is 2 and the low is 0), and
  // "ą", which is the bytes C4 85 in UTF-8, becomes "%C4%85".
  const std::string utf8 = win2utf8(text);
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The session code escaped for an HTML attribute, because every link below puts it inside an href.
std::string sess_code_attr() { return kal::html_attr(get_sess_code()); }

}  // namespace

// --- field rows -------------------------------------------------------------------------

int mgs_Naprawy_przyjecie(const Naprawy_fields& b, int flags, int owner_flags) {
  // The form is opened here and left open; the table is closed before the return, accept and plan
  // buttons are written after it.
  html_form_open("naprawa.htm");
  app("<TABLE BORDER=0 cellSpacing=0 cellPadding=0>\n");
  mgs_Naprawy_title(b);
  // "backhref" names the new-repair page, so pages opened from the form can return to it.
  app(form_input_hidden("backhref", ("n_" + std::to_string(kPageNew)).c_str()));
  app("\n");
  mgs_Naprawy_row1(b);
  aktualne_dane_naprawianego(b, flags, nullptr, owner_flags, 0);
  opis_i_przyczyna(b, 0);
  app("</TABLE>\n");
  app_powrot(kPageNew);
  app(" &nbsp;\n");
  // The plan-for-a-day button appears unless "ukryj_zaplanuj_dzien" is on.
  app_button(kPageNew, U("Przyjmij_towar_button"));
  if (!on("ukryj_zaplanuj_dzien")) {
    app(" &nbsp;\n");
    app_button(kPageNew, U("Zaplanuj_na_dzien_button"));
    app("\n");
  }
  app("</BR>\n");
  return 0;
}

// Closes the table that mgs_Naprawy_przyjety opened and left open, then the form.
int mgs_Naprawy_form_close() {
  app("</TABLE>\n");
  html_form_close();
  return 0;
}

int mgs_Naprawy_przyjety(const Naprawy_fields& b) {
  const Naprawy& r = b._Naprawy;
  const uint32_t S = state_of(b);
  app("\n");
  html_form_open("naprawa.htm");
  app("<TABLE BORDER=0 cellSpacing=0 cellPadding=0>\n");
  mgs_Naprawy_title(b);
  // The hidden "Naprawy_Id" tells the post which repair it edits. form_state() reads the same
  // variable for the edit page's labels.
  app(form_input_hidden("backhref", ("n_" + std::to_string(kPageEdit)).c_str()));
  app(form_input_hidden("Naprawy_Id", from_z(r.Id)));
  app("\n");
  // The action is cleared before any editing() check below, so on a return to the repair those
  // checks see no "e".
  if (sess_nav_action(kPageEdit, U("Powrot_do_Naprawy_button"))) sess_nav_set(kPageEdit, "");

  mgs_Rodzaj_naprawy(b);
  mgs_Naprawy_row1(b);

  // The repairer.
  const Naprawy* saved = stored(r.Id);
  // While editing, the stored repairer overwrites any posted one, so the select below shows the
  // saved choice.
  if (editing() && saved) sess_put("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", from_z(saved->Id_Naprawy_wykonawcy));
  const bool admin = user_is_admin() != 0;
  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  // A repair in state 0 or 1 gets a blank caption and value in place of the repairer.
  if (S <= 1) {
    app("&nbsp;");
  } else {
    app(repairer_caption(S).c_str());
    if (admin) {
      char url[48];
      // Administrators get a link to the repairers' list (page 60, action "l").
      std::snprintf(url, sizeof url, "Naprawy_wykonawcy.htm?n_%d=l", 60);
      app(" (");
      app(page_href(url, tr_caption(154)));
      app(")");
    }
  }
  app("</TD>\n");
  app("<TD CLASS=fieldvalue>");
  const uint32_t repairer = var_z("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy");
  if (S <= 1) {
    app("&nbsp;");
  } else if (admin) {
    // A repair without a repairer shows the first, which its save stores
    // (Naprawy_save_html).
    Naprawy_wykonawcy_select_name(repairer, "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", 0);
  } else {
    // Non-administrators see only the name. The Id goes back as a hidden field, so a save keeps
    // the repairer unchanged.
    app_text(Firmy_nazwa(Naprawy_wykonawcy_Id_Firmy(repairer)));
    app(form_input_hidden("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", from_z(repairer)));
  }
  app("</TD>\n");
  // The actual completion date appears from state 3 onward unless
  // "ukryj_rzeczywista_data_naprawienia" is on.
  if (S >= 3 && !on("ukryj_rzeczywista_data_naprawienia")) {
    fieldname(U("Rzeczywista_data_naprawienia_text"));
    date_cell("NaprawyNew_Naprawy_data_zakonczenia_rzeczywista");
  }
  app("</TR>\n");

  // The hand-over date.
  if (S > 5 && !on("ukryj_data_odbioru")) {
    // Outside editing, the hand-over date is set to the current time on each render, so a state
    // past 5 shows today until it is saved.
    sess_put("NaprawyNew_Naprawy_data_odbioru",
             editing() && saved ? from_t(saved->data_odbioru) : from_t(std::time(nullptr)));
    app("<TR>\n");
    fieldname(tr(36));
    date_cell("NaprawyNew_Naprawy_data_odbioru");
    app("</TR>\n");
  }

  // The repair's copies of the equipment data, while it is in work.
  if (S <= 5) {
    // While the state is 5 or lower, the repair's own copies of the equipment data fill the
    // equipment fields. The repair's "rodzaj" fills the equipment's "numer" field.
    sess_put("SerwisNew_Serwis_nr_rej", r.nr_rej.c_str());
    sess_put("SerwisNew_Serwis_nr_ramy", r.nr_ramy.c_str());
    sess_put("SerwisNew_Serwis_przebieg", r.przebieg.c_str());
    sess_put("SerwisNew_Serwis_model", r.model.c_str());
    sess_put("SerwisNew_Serwis_kolor", r.kolor.c_str());
    std::printf("%s:%d fields._Naprawy.kolor=%s\n", "mages\\mgs_Naprawy.c", __LINE__, r.kolor.c_str());
    sess_put("SerwisNew_Serwis_numer", r.rodzaj.c_str());
    std::printf("%s:%d fields._Naprawy.rodzaj=%s -> Serwis_numer\n", "mages\\mgs_Naprawy.c", __LINE__,
                r.rodzaj.c_str());
    sess_put("SerwisNew_Serwis_wyposazenie", r.wyposazenie.c_str());
  }

  // Unlike the new form, this passes no flags for the equipment rows.
  aktualne_dane_naprawianego(b, 0, nullptr, 0, 0);
  opis_i_przyczyna(b, 0);

  // The repair description row exists from state 3 onward, and while editing it starts from the
  // stored text.
  if (S >= 3) {
    if (editing() && saved) sess_put("NaprawyNew_Naprawy_opis_naprawy", saved->opis_naprawy.c_str());
    textarea_row(U("Opis_naprawy_text"), "NaprawyNew_Naprawy_opis_naprawy");
  }
  return 0;
}

// The repair types are shown as radio buttons in two columns of an inner table.
int mgs_Rodzaj_naprawy(const Naprawy_fields& b) {
  struct kind {
    std::string label, id;
  };
  std::vector<kind> kinds;
  // The table is copied (labels from keys, Ids from values) and deleted here, so the copy must be
  // made before hashtbl_delete.
  if (hashtbl* h = Naprawy_typy_ht()) {
    for (std::uint32_t i = 0; i < h->size; ++i) kinds.push_back({h->keys[i], h->values[i]});
    hashtbl_delete(&h);
  }
  // With "ukryj_opcje_przeglad" on, the second entry (index 1) is dropped, and only when there are
  // at least two; with three types the list becomes the first and third.
  if (on("ukryj_opcje_przeglad") && kinds.size() >= 2) kinds.erase(kinds.begin() + 1);

  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  app(U("Rodzaj_naprawy_text"));
  app(": ");
  app("</TD>\n");
  app("<TD CLASS=fieldvalue COLSPAN=4>");
  app("<TABLE BORDER=0>\n");
  app("<TR>\n");
  app("<TD CLASS=fieldvalue>\n");
  // The first column takes the larger half: with 5 types, first is 3, so types 0 to 2 go left and
  // 3 to 4 go right. A "<BR>" follows every entry except the last of each column.
  const std::size_t first = (kinds.size() + 1) / 2;
  // The match is on the text form of the Id, so both sides must come from the same conversion.
  const std::string chosen = from_z(b._Naprawy.Id_Naprawy_typy);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i == first) app("</TD>\n<TD CLASS=fieldvalue>\n");
    app("<INPUT TYPE=\"RADIO\" NAME=\"NaprawyNew_Naprawy_Id_Naprawy_typy\" VALUE=\"");
    app_attr(kinds[i].id.c_str());
    app("\"");
    if (kinds[i].id == chosen) app(" CHECKED");
    app(">");
    app_text(kinds[i].label.c_str());
    if (i + 1 != first && i + 1 != kinds.size()) app("<BR>\n");
  }
  app("</TD>\n");
  // With 0 or 1 types the second column would not open, so an empty cell keeps the row's shape.
  if (first >= kinds.size()) app("<TD CLASS=fieldvalue>&nbsp;</TD>\n");
  app("</TR>\n");
  app("</TABLE>\n");
  app("</TD>\n");
  app("</TR>\n");
  return 0;
}

int mgs_Naprawy_row1(const Naprawy_fields& b) {
  const Naprawy& r = b._Naprawy;
  const uint32_t S = state_of(b);
  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  // In state 20 the planned date is coloured: red once it has passed, orange within 604800 seconds
  // (7 × 86400, one week) from now, and green later. For example, a date three days ahead is
  // orange.
  if (S == 20) {
    const std::int64_t now = std::time(nullptr);
    const char* colour = r.data_wplywu < now ? "red" : r.data_wplywu < now + 604800 ? "orange" : "green";
    app("<FONT color=");
    app(colour);
    app(">");
    app(received_caption(S));
    app("</FONT>");
  } else {
    app(received_caption(S));
  }
  app(": ");
  app("</TD>\n");
  date_cell("NaprawyNew_Naprawy_data_wplywu");
  // The response date appears from state 2 onward unless hidden; while editing it starts from the
  // stored value.
  if (S >= 2 && !on("ukryj_data_odpowiedzi")) {
    if (editing())
      if (const Naprawy* saved = stored(r.Id)) sess_put("NaprawyNew_Naprawy_data_odpowiedzi", from_t(saved->data_odpowiedzi));
    fieldname(U("Data_odpowiedzi_text"));
    date_cell("NaprawyNew_Naprawy_data_odpowiedzi");
  }
  app("</TR>\n");

  const bool admin = user_is_admin() != 0;
  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  // A new repair (Id 0) uses text 143 and a stored one uses "Przyjal_text", the same captions the
  // field labels give.
  app(r.Id == 0 ? tr(143) : U("Przyjal_text"));
  if (admin) {
    char url[80];
    // The link to the receivers' list (page 78) returns to the new-repair page.
    std::snprintf(url, sizeof url, "Naprawy_przyjmujacy.htm?n_%d=l&backhref=n_%d", 78, kPageNew);
    // The caption may break before its link, which follows it without a
    // blank (in Russian two long words then make one), so that the
    // captions' column leaves the equipment's line its room.
    app("<WBR>(");
    app(page_href(url, tr_caption(154)));
    app(")");
  }
  app("</TD>\n");
  app("<TD CLASS=fieldvalue>");
  const uint32_t employee = var_z("NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy");
  if (admin) {
    // The select flag glue_select_none_unless_listed is passed only for a stored repair; a new
    // form passes 0.
    Naprawy_przyjmujacy_select_name(employee, "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy",
                                    stored(r.Id) ? glue_select_none_unless_listed : 0);
  } else {
    app_text(Firmy_nazwa(Naprawy_przyjmujacy_Id_Firmy(employee)));
    app(form_input_hidden("NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", from_z(employee)));
  }
  app("</TD>\n");
  fieldname(U("Szacunkowa_data_naprawienia_text"));
  date_cell("NaprawyNew_Naprawy_data_naprawienia_szacunkowa");
  app("</TR>\n");
  return 0;
}

// The annual fields come first unless without_annual is set. While editing, the stored damage
// description is loaded before its text area is written.
int opis_i_przyczyna(const Naprawy_fields& b, int without_annual) {
  if (!without_annual) Naprawy_roczna_fields_display();
  if (editing())
    if (const Naprawy* saved = stored(b._Naprawy.Id))
      sess_put("NaprawyNew_Naprawy_opis_uszkodzenia", saved->opis_uszkodzenia.c_str());
  // A repair in state 0 gets neither text area. The second area's field "nr_silnika" carries the
  // notes captioned "Uwagi_niedrukowane_text".
  if (state_of(b) != 0) {
    textarea_row(U("Opis_i_przyczyna_uszkodzenia_text"), "NaprawyNew_Naprawy_opis_uszkodzenia");
    textarea_row(U("Uwagi_niedrukowane_text"), "NaprawyNew_Naprawy_nr_silnika");
  }
  return 0;
}

// --- title ------------------------------------------------------------------------------

std::time_t poczatek_miesiaca(std::time_t t) {
  // Local midnight on the first day of t's month. tm_isdst = -1 lets mktime decide daylight saving
  // for that moment rather than reuse t's.
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday = 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Months 1 to 11 give texts 202 to 212. Month 12, and any value out of range, gives text 213.
const char* w_miesiacy_text(int month) { return month >= 1 && month <= 11 ? tr(201 + month) : tr(213); }

// Gives 0 when there is no database or repairs table.
int wyznacz_numer_w_miesiacu(uint32_t Id) {
  if (!_mgs || !_mgs->_Naprawy_tab) return 0;
  // The repairs in Id order are counted within each run of one month: the
  // repair's number is the length of its month's run up to it, counted
  // backwards from it.  Two times share a month start (poczatek_miesiaca)
  // exactly when they share the local year and month.
  auto month_of = [](int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    // One integer per local year and month, so December (month 11) of one year and January (month
    // 0) of the next differ by 1.
    return static_cast<long long>(tm.tm_year) * 12 + tm.tm_mon;
  };
  int n = 0;
  long long month = 0;
  vtab_back_from_key<Naprawy>(_mgs->_Naprawy_tab, Id, [&](const Naprawy& r) {
    const long long m = month_of(r.data_wplywu);
    // The first repair visited, the one with Id itself, fixes the month. The walk stops at the
    // first repair of another month, so for Ids 7, 8 and 9 in one month and 6 in the month before,
    // Id 9 gives 3.
    if (n == 0) month = m;
    if (m != month) return false;
    ++n;
    return true;
  });
  return n;
}

// The title is built twice: html for the page, and plain, without markup, for the mail subject
// below.
int mgs_Naprawy_title(const Naprawy_fields& b) {
  const Naprawy& r = b._Naprawy;
  const uint32_t S = state_of(b);
  const long N = static_cast<long>(r.Id);
  app("<TR>\n");
  app("<TD CLASS=pagetitle COLSPAN=5 ALIGN=CENTER>");

  std::string html, plain;
  // Bit 0x4 of the flags marks the repair urgent; app_pilne_button chooses its mark and unmark
  // captions by the same bit.
  if (r.flags & 0x4) {
    html += "<FONT COLOR=RED><B>";
    html += U("Oznacz_pilne_button");
    html += " ! </B></FONT>";
  }
  html += U("Naprawa_text");
  html += " ";
  plain += U("Naprawa_text");
  plain += " ";
  // From state 2 the number is an editable input with a month ordinal after it; from state 3 the
  // type's name and company come before the number.
  if (S >= 2) {
    if (S >= 3) {
      const std::string kind = b._Naprawy_typy.nazwa_typu.str() + " " + b._Naprawy_typy.nazwa_firmy.str() + " ";
      html += kal::html_text(kind);
      plain += kind;
    }
    html += tr(46);
    html += " ";
    plain += tr(46);
    plain += " ";
    html += "<input type=text maxlength=25 size=12 name=NaprawyNew_Naprawy_numer value='";
    html += kal::html_attr(r.numer.str());
    html += "'>";
    plain += r.numer.str();
    std::tm tm{};
    const std::time_t received = static_cast<std::time_t>(r.data_wplywu);
    localtime_r(&received, &tm);
    char ordinal[96];
    std::snprintf(ordinal, sizeof ordinal, " (%d %s %d)", wyznacz_numer_w_miesiacu(r.Id),
                  w_miesiacy_text(tm.tm_mon + 1), tm.tm_year + 1900);
    html += ordinal;
    plain += ordinal;
  }
  html += " - ";
  html += kal::html_text(b._Naprawy_stany.nazwa.str());
  plain += " - ";
  plain += b._Naprawy_stany.nazwa.str();
  app(html.c_str());

  const std::string code = sess_code_attr();
  char link[512];
  // Each printout is "<kind>_<Id>.pdf" with the session code. Its target also carries the Id, so
  // each repair's printouts open in their own window.
  auto pdf_link = [&](const char* kind, const char* target, const char* label) {
    std::snprintf(link, sizeof link, "<A HREF=\"%s_%ld.pdf?sess_code=%s\" TARGET=\"%s_%ld\">", kind, N, code.c_str(),
                  target, N);
    app(link);
    app(label);
    app("</A>");
  };
  auto page_link = [&](const char* file, int page, const char* target, const char* label) {
    std::snprintf(link, sizeof link,
                  "<A HREF=\"%s.htm?sess_code=%s&n_%d=h&nomenu=1&Naprawy_Id=%ld\" TARGET=\"%s_%ld.htm\">", file,
                  code.c_str(), page, N, target, N);
    app(link);
    app(label);
    app("</A>\n");
  };

  // Printouts of a stored repair only: a form not accepted has none.
  if (S >= 2 && S != 20 && N != 0) {
    app("<BR>");
    if (on("Wydruk_samego_kodu")) {
      app(" ");
      pdf_link("Kod_kreskowy", "Kod_kreskowy", "Kod");
      app("&nbsp;\n");
    }
    if (!on("ukryj_dowod_przyjecia")) {
      app(" ");
      pdf_link("Dowod_Przyjecia_do_Naprawy", "Naprawy_dowod", tr_caption(38));
      app("\n");
    }
    if (!on("ukryj_dla_serwisu")) {
      app("&nbsp;\n");
      // The extra proof without personal data is shown only to administrators, and only with its
      // setting on.
      if (user_is_admin() && on("Dodatkowy_dowod_bez_danych_osobowych")) {
        app(" ");
        pdf_link("Dowod_Przyjecia_dla_serwisu", "Dowod_Przyjecia_dla_serwisu", "Dla serwisu");
        app("\n");
      }
    }
  }
  // The documents that need a started repair: state 3 or later, excluding 20, with a stored Id.
  if (S >= 3 && S != 20 && N != 0) {
    if (!on("ukryj_dossier")) {
      app("&nbsp;\n");
      pdf_link("Dossier_Naprawy", "Dossier_Naprawy", tr_caption(37));
      app("\n");
    }
    if (!on("ukryj_karta_uruchomienia")) {
      app("&nbsp;\n");
      page_link("KartaUruchomienia", 241, "KartaUruchomienia", U("Karta_uruchomienia_text"));
    }
    if (!on("ukryj_protokol_przegladu")) {
      app("&nbsp;\n");
      page_link("ProtokolPrzegladu", 242, "ProtokolPrzegladu", U("Protokol_przegladu_text"));
    }
    if (!on("ukryj_protokol_serwisowy")) {
      app("&nbsp;\n");
      page_link("ProtokolSerwisowy", 243, "ProtokolSerwisowy", U("Protokol_serwisowy_text"));
    }
    if (!on("ukryj_protokol_przyjecia")) {
      app("&nbsp;\n");
      pdf_link("Protokol_przyjecia", "Protokol_przyjecia", U("Protokol_przyjecia_text"));
      app("\n");
    }
    if (!on("ukryj_przeglad_roczny")) {
      app("&nbsp;\n");
      page_link("PrzegladRoczny", 244, "PrzegladRoczny", U("Przeglad_roczny_text"));
    }
    if (!on("ukryj_protokol")) {
      app("&nbsp;\n");
      char url[64];
      std::snprintf(url, sizeof url, "protokol.htm?n_%d=e&Naprawy_Id=%ld", 13, N);
      app(page_href(url, tr_caption(55)));
    }
    // The invoice appears only when the repair has a sale document. With bit 0x1 of its flags the
    // link issues it ("a=wystaw") and an edit link to page 84 follows; otherwise a plain invoice
    // link is shown. The total and the currency text come after either one.
    if (r.Id_Transakcje != 0 && S > 2) {
      const Transakcje& d = b._Transakcje;
      const long D = static_cast<long>(r.Id_Transakcje);
      app("&nbsp;\n");
      if (d.flags & 0x1) {
        std::snprintf(link, sizeof link, "<A HREF=\"Faktura_%ld.pdf?sess_code=%s&a=wystaw\" TARGET=\"Faktura_%ld\">", D,
                      code.c_str(), D);
        app(link);
        app(tr_caption(151));
        app("</A>");
        std::snprintf(link, sizeof link, "&nbsp;\n<A HREF=\"p?sess_code=%s&n_%d=e&Transakcje_Id=%lu&a=n\">",
                      code.c_str(), 84, static_cast<unsigned long>(D));
        app(link);
        app("edytuj");
        app("</A>");
      } else {
        std::snprintf(link, sizeof link, "<A HREF=\"Faktura_%ld.pdf?sess_code=%s\" TARGET=\"Faktura_%ld\">", D,
                      code.c_str(), D);
        app(link);
        app(tr_caption(39));
        app("</A>");
      }
      app(" ");
      app(from_gzl(d.laczna_wartosc));
      app(" ");
      app(U("zl_text"));
    }
    if (!on("ukryj_karte_uslug")) {
      app("&nbsp;\n");
      // A repair with a service card gets an edit link to page 212; one without gets a link that
      // creates a card for this repair on page 213.
      if (b._Karty.Id != 0)
        std::snprintf(link, sizeof link, "<A HREF=\"Karta_uslug.htm?sess_code=%s&n_%d=e&id=%ld\">", code.c_str(), 212,
                      static_cast<long>(b._Karty.Id));
      else
        std::snprintf(link, sizeof link, "<A HREF=\"Karta_uslug.htm?sess_code=%s&n_%d=n&Karty_Id_Naprawy=%ld&id=0\">",
                      code.c_str(), 213, N);
      app(link);
      app(b._Karty.Id != 0 ? tr_caption(153) : tr_caption(152));
      app("</A>");
    }
    app("&nbsp;\n");
    pdf_link("Gwarancja_Na_Naprawe", "Gwarancja_Na_Naprawe", tr_caption(41));
  }

  // A mail to the client: a plain link, no session in it.
  if ((S == 20 || S > 2) && b._Firmy__klient.email.view().size() > 0) {
    const Firmy& w = b._Firmy__naprawiajacy;
    const std::string subject = plain + " " + b._Towary__przyjety.nazwa.str() + " " + r.nr_rej.str() + " " +
                                r.nr_ramy.str();
    std::string cost;
    if (r.Id_Transakcje != 0) {
      cost = std::string(" ") + tr(225) + " " + from_gzl(b._Transakcje.laczna_wartosc) + U("zl_text");
    }
    const std::string body = w.nazwa.str() + " " + w.ulica.str() + ", " + w.kod_pocztowy.str() + " " + w.miasto.str() +
                             ", " + w.telefon.str() + ", " + subject + ", data: " + Naprawa_data_stanu(r.Id_Naprawy_stany, &r) + ", " + cost;
    app("\n&nbsp;\n");
    app("<A HREF=\"mailto:");
    app(mail_encode(b._Firmy__klient.email.str()).c_str());
    app("?subject=");
    app(mail_encode(subject).c_str());
    // "&amp;" because the whole mailto URL sits inside an HTML attribute.
    app("&amp;body=");
    app(mail_encode(body).c_str());
    app("\">");
    app(U("email_button"));
    app("</A>");
  }
  app("</TD>\n");
  app("</TR>\n");
  return 0;
}

// --- sections ---------------------------------------------------------------------------

int app_powrot(int page_id) { return app_button(page_id, U("Powrot_button")); }

int app_pilne_button(int flags) {
  button(flags & 0x4 ? "Odznacz_pilne_button" : "Oznacz_pilne_button");
  blanks2();
  return 0;
}

// These extension values are "" or 0 when the repair has no extension row.
const char* mgs_Naprawy_ext_s1(uint32_t Id) {
  const Naprawy_ext* e = ext_of(Id);
  return e ? e->s1.c_str() : "";
}
int32_t mgs_Naprawy_serwis_zewnetrzny_Id(uint32_t Id) {
  const Naprawy_ext* e = ext_of(Id);
  return e ? e->i1 : 0;
}
int32_t mgs_Naprawy_ext_i2(uint32_t Id) {
  const Naprawy_ext* e = ext_of(Id);
  return e ? e->i2 : 0;
}

// Does nothing when "ukryj_odbierajacy" is on. Otherwise it puts the stored receiver into the
// session so the input shows it.
int mgs_Naprawy_odbierajacy(uint32_t Id) {
  if (on("ukryj_odbierajacy")) return 0;
  sess_put("Naprawy_ext_s1", mgs_Naprawy_ext_s1(Id));
  app(U("Odbierajacy_text"));
  app(": ");
  form_input_s("Naprawy_ext_s1", 128, 32);
  return 0;
}

int zewnetrzny_button(uint32_t Id, uint32_t state) {
  app(" ");
  // States 4 and 5 offer the return from the external service, and every other state offers
  // sending the whole equipment. The firm select after it starts at the stored external service.
  button(state == 4 || state == 5 ? "Powrot_z_zewnetrznego_button" : "Wysylka_calego_sprzetu_button");
  app("\n");
  Firmy_select("Naprawy_ext_i1", static_cast<uint32_t>(mgs_Naprawy_serwis_zewnetrzny_Id(Id)), 1, 5);
  return 0;
}

int Forma_i_Termin_platnosci(uint32_t sale_document) {
  if (!on("ukryj_forma_platnosci")) {
    // A stored document shows its own payment form (none, when it has
    // none); a document to be made, the one it will be made with.
    const uint32_t chosen = var_z("Transakcje_Id_Formy_platnosci");
    // A stored document shows its own payment form. A document still to be made starts at
    // Formy_platnosci_or_first of the posted value.
    if (sale_document != 0)
      Formy_platnosci_select_name(chosen, "Transakcje_Id_Formy_platnosci", glue_select_none_unless_listed);
    else
      Formy_platnosci_select_name(Formy_platnosci_or_first(chosen), "Transakcje_Id_Formy_platnosci", 0);
  }
  if (!on("ukryj_termin_platnosci")) {
    app("&nbsp;&nbsp;");
    std::string term = var_s("Transakcje_termin_platnosci");
    if (term.empty()) {
      // With no term posted, the default is now plus the "szacunkowa_data_offset" setting in days;
      // "14" gives now + 1209600 seconds. Fractions are kept because the value is a double.
      const double days = to_gzl(U("szacunkowa_data_offset"));
      term = from_td(std::time(nullptr) + static_cast<std::int64_t>(days * 86400));
    } else {
      // A posted term is read as a time and formatted again, so the session and the input hold the
      // same form of the date.
      term = from_td(var_t("Transakcje_termin_platnosci"));
    }
    // The session keeps what the form shows: a save writes the term only
    // when it was changed on the form.
    sess_put("Transakcje_termin_platnosci", term.c_str());
    form_input_date2("Transakcje_termin_platnosci", term.c_str());
  }
  return 0;
}

// The parts-and-services button opens page 25. States 6 and 7 get the restart button, and state 7
// also gets the receiver field.
int mgs_Naprawy_czesci_i_uslugi(uint32_t Id, uint32_t sale_document, uint32_t state) {
  if (!on("ukryj_dodaj_usun_uslugi_czesci")) {
    app_button(25, U("Wymiana_czesci_button"));
    blanks2();
  }
  if (state == 6 || state == 7) {
    app("\n");
    if (state == 7) {
      mgs_Naprawy_odbierajacy(Id);
      app("\n");
    }
    button("Rozpocznij_ponownie_button");
    blanks2();
  }
  // "Brak_czesci_button" is left out in state 8 and "Do_wyjasnienia_button" in state 9 (each
  // already that state), and both are left out in 6 and 7.
  if (state != 6 && state != 7 && state != 8 && !on("ukryj_brak_czesci")) {
    button("Brak_czesci_button");
    blanks2();
  }
  if (state != 6 && state != 7 && state != 9 && !on("ukryj_do_wyjasnienia")) {
    button("Do_wyjasnienia_button");
    blanks2();
  }
  if (sale_document != 0) {
    mgs_Sprzedaz_existed(sale_document, nullptr, nullptr, nullptr, 0);
    // The payment form and term follow the sale document only in states 6 and 7.
    if (state == 6 || state == 7) Forma_i_Termin_platnosci(sale_document);
  }
  return 0;
}

int mgs_Naprawy_rozpczecie(const Naprawy_fields& b) {
  row_open_center();
  app_edit_buttons();
  // A planned repair (state 20) is offered intake of the goods; any other state is offered the
  // start of the repair.
  button(state_of(b) == 20 ? "Przyjmij_towar_button" : "Rozpocznij_Naprawe_button");
  blanks2();
  app_pilne_button(b._Naprawy.flags);
  row_close();
  return 0;
}

int mgs_Naprawy_rozpoczeta(const Naprawy_fields& b) {
  // The services are taken before the buttons that list and edit them are written.
  mgs_Naprawy_uslugi_take();
  row_open_center();
  mgs_Naprawy_czesci_i_uslugi(b._Naprawy.Id, b._Naprawy.Id_Transakcje, state_of(b));
  row_close();
  return 0;
}

int mgs_Naprawy_zakonczenie(uint32_t Id, const Naprawy_fields& b) {
  const uint32_t S = state_of(b);
  app("<TR>\n");
  app("<TD CLASS=fieldname COLSPAN=5 ALIGN=CENTER>\n");
  double sum = 0;
  mgs_Naprawy_uslugi_take();
  mgs_Naprawy_uslugi_Transakcje_append(&sum);
  app(" \n");
  // For a warranty repair, the complaint controls appear only in states 3 and 5. With external
  // service records there is a complaint PDF link, plus a parts-only shipping button outside state
  // 5. Without records there is the complaint-parts button (page 27) and the external service
  // button. A non-warranty repair gets the external service button in any state.
  if (warranty(b)) {
    if (S == 3 || S == 5) {
      if (Serwis_zewnetrzny_count(Id) > 0) {
        char link[160];
        std::snprintf(link, sizeof link,
                      "<A HREF=\"Zgloszenie_Reklamacji_%ld.pdf?sess_code=%s\" TARGET=\"Zgloszenie_Reklamacji_%ld\">",
                      static_cast<long>(Id), sess_code_attr().c_str(), static_cast<long>(Id));
        app(link);
        app(tr_caption(54));
        app("</A>\n");
        app(" ");
        if (S != 5) button("Wysylka_samych_czesci_button");
      } else {
        app_button(27, U("Czesci_zglaszane_do_reklamacji_button"));
        zewnetrzny_button(Id, S);
      }
    }
  } else {
    zewnetrzny_button(Id, S);
  }
  app("\n");
  blanks2();
  row_close();
  // The payment row is shown only for non-warranty repairs in state 5 or lower.
  if (!warranty(b) && S <= 5) {
    app("<TR>\n");
    app("<TD CLASS=fieldname COLSPAN=5>\n");
    Forma_i_Termin_platnosci(b._Naprawy.Id_Transakcje);
    row_close();
  }
  row_open_center();
  app_edit_buttons();
  app("\n");
  button("Zakoncz_Naprawe_button");
  app("   ");
  // Finishing and handing over together, with its receiver field, appears unless
  // "ukryj_zakoncz_i_wydaj_towar" is on.
  if (!on("ukryj_zakoncz_i_wydaj_towar")) {
    app("<BR>\n");
    mgs_Naprawy_odbierajacy(Id);
    app("   ");
    button("Zakoncz_Naprawe_i_wydaj_Towar_button");
    app("   ");
  }
  app_pilne_button(b._Naprawy.flags);
  row_close();
  return 0;
}

int mgs_Naprawy_zakonczona(const Naprawy_fields& b) {
  const uint32_t Id = b._Naprawy.Id;
  // Only a warranty repair with external service records lists them.
  if (warranty(b) && Serwis_zewnetrzny_count(Id) > 0) {
    app("<TR>\n");
    app("<TD COLSPAN=5>\n");
    mgs_Serwis_zewnetrzny_list(Id);
    row_close();
  }
  return 0;
}

int mgs_Naprawy_wydanie(const Naprawy_fields& b) {
  row_open_center();
  app_edit_buttons();
  app("\n");
  // The hand-over button and its receiver field appear unless "ukryj_wydaj_towar" is on.
  if (!on("ukryj_wydaj_towar")) {
    app("<BR>\n");
    mgs_Naprawy_odbierajacy(b._Naprawy.Id);
    blanks2();
    button("Wydaj_Towar_button");
    blanks2();
  }
  app_pilne_button(b._Naprawy.flags);
  row_close();
  return 0;
}

// After hand-over only the edit buttons and the urgent toggle remain.
int mgs_Naprawy_wydano(const Naprawy_fields& b) {
  row_open_center();
  app_edit_buttons();
  app("\n");
  app_pilne_button(b._Naprawy.flags);
  row_close();
  return 0;
}
