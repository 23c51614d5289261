/*
 * The settings page (page 12): it first runs what the request's button asks for (a CSV import or
 * export, a backup now, or storing the settings) and then draws the whole page again, so the page
 * shows the state after that action. A save stores only the keys the request typed and changed
 * from their stored value. The backup time and path, the logo's name and range-checked keys are
 * checked first, and every refusal goes into one Refusals that is shown as a single red block. The
 * page then shows the own firm's link, the backup fields, the import and export rows, the menu of
 * dictionaries and the table of settings. Which of the key lists a key belongs to decides whether
 * it gets a row and which widget that row uses.
 */
#include "mages/admin/mgs_Ustawienia.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "lib/hashtbl.hpp"
#include "lib/txt_utils.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"
#include "mages/admin/mgs_backup.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Firmy_csv.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary_csv.hpp"
#include "mages/goods/mgs_Towary_typy0.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"
#include "server/winservice.hpp"

namespace {

constexpr int kPage = 12;
// Every button of the page submits under this name, so it must stay "n_" followed by kPage.
constexpr const char* kNav = "n_12";

// Only keys listed here get a row on the page (ustawienia_is_base); a described key that is
// missing here is still put into the session but is never shown. Lookup is a linear strcmp over
// the list.
constexpr const char* kBase[] = {
    "backup_path", "Dowod_przyjecia_kopia", "Dowod_przyjecia_1nr_rej", "Dowod_przyjecia_2nr_ramy",
    "Dowod_przyjecia_3przebieg", "Dowod_przyjecia_4nr_silnika", "Dowod_przyjecia_5model", "Dowod_przyjecia_6kolor",
    "Dowod_przyjecia_7numer", "Dowod_przyjecia_8wyposazenie", "Dowod_przyjecia_9typ", "Dowod_przyjecia_opis",
    "Dowod_przyjecia_szacunkowa_data", "Dowod_przyjecia_szacunkowa_text", "Dowod_przyjecia_zgoda",
    "Faktura_oryginal_kopia", "Faktura_oznaczenie", "Firm_na_stronie", "kolor_text", "model_text",
    "Napraw_na_stronie", "nr_ramy_text", "nr_rej_text", "nr_silnika_text", "numer_text", "Podstawowy_VAT",
    "przebieg_text", "sprzet_text", "Towarow_na_stronie", "Transakcji_na_stronie", "Typ_towaru_czesci",
    "Typ_towaru_do_serwisu", "Typ_towaru_uslugi", "wyposazenie_text", "Wlasciciel_miasto_wymagane",
    "Wlasciciel_telefon_wymagane", "Serwis_pole1_wymagane", "Serwis_pole2_wymagane", "Serwis_pole3_wymagane",
    "Serwis_pole4_wymagane", "Serwis_pole5_wymagane", "Serwis_pole6_wymagane", "Serwis_pole7_wymagane",
    "Serwis_pole8_wymagane", "Wydruk_dowodu_przyjecia_wymagany", "Nazwa_sprzetu_text",
    "Opis_i_przyczyna_uszkodzenia_text", "Sprzetu_na_stronie", "Logo_nazwa_pliku", "Logo_szerokosc",
    "Logo_wysokosc", "Logo_pozycja_x", "Logo_pozycja_y", "Protokol_liczba_czesci", "szacunkowa_data_offset",
    "sprzedazy_data_offset", "send_time", "dossier_oswiadczenie_text", "Logowanie", "Logowanie_timeout",
    "Zaplanuj_za_dni", "Serwis_typ_off", "karty_uslug_off", "main_email", "main_www", "numer_naprawy_z_rokiem",
    "DOWOD_PRZYJECIA_SPRZETU_DO_NAPRAWY__nr_text", "D_O_S_S_I_E_R___N_A_P_R_A_W_Y__nr_text", "Prints_rfid",
    "Prints_rfid_start", "Prints_rfid_company", "Dodatkowy_dowod_bez_danych_osobowych", "start_page_id",
    "Wydruk_samego_kodu", "barcode_type", "offset_red_t", "rachunki_zamiast_faktur", "wydruk_kodu_na_fakturze",
    "w_ramach_gwarancji", "Kolor_napraw_wykonanych", "Kolor_napraw_wydanych", "ukryj_faktury",
    "ukryj_forma_platnosci", "ukryj_termin_platnosci", "ukryj_data_sprzedazy", "ukryj_data_odpowiedzi",
    "ukryj_rzeczywista_data_naprawienia", "ukryj_szacunkowy_koszt", "ukryj_zaplanuj_dzien", "ukryj_magazyn",
    "ukryj_wydane", "ukryj_braki", "ukryj_planowane", "ukryj_plany_spoznione", "ukryj_Planowane_w_okresie",
    "ukryj_opcje_przeglad", "ukryj_protokol", "ukryj_protokol_przegladu", "ukryj_protokol_serwisowy",
    "ukryj_protokol_przyjecia", "ukryj_karte_uslug", "ukryj_dodaj_usun_uslugi_czesci", "ukryj_brak_czesci",
    "ukryj_do_wyjasnienia", "ukryj_zakoncz_i_wydaj_towar", "ukryj_wydaj_towar", "ukryj_dla_serwisu",
    "ukryj_data_odbioru", "ukryj_odbierajacy", "ukryj_filtr_wykonawca", "ukryj_dbf_export",
    "ukryj_ulica_na_liscie_napraw", "ukryj_kod_pocztowy_na_liscie_napraw", "ukryj_miasto_na_liscie_napraw",
    "worker_as_admin", "drukuj_tylko_niepuste", "Nazwa_firmy_do_kontaktu", "Nazwa_firmy_dla_faktur",
};

// Shown first and in this order, before the other described keys, which the second loop then skips
// so that none shows twice. A key here that is not also in kBase, such as typ_text, gets no row.
constexpr const char* kMain[] = {"sprzet_text", "nr_rej_text",   "nr_ramy_text", "przebieg_text",    "nr_silnika_text",
                                 "model_text",  "kolor_text",    "numer_text",   "wyposazenie_text", "typ_text"};

// Edited in text areas at the end of the page.
constexpr const char* kLongTexts[] = {"Opis_i_przyczyna_uszkodzenia_text", "Dowod_przyjecia_szacunkowa_text",
                                      "Dowod_przyjecia_opis",              "Dowod_przyjecia_zgoda",
                                      "Karta_uslug_uwagi_text",            "dossier_oswiadczenie_text"};
// Texts kept in files of their own.
constexpr const char* kGuaranteeTexts[] = {"Sprzet_Karta_Gwarancyjna_strona1", "Sprzet_Karta_Gwarancyjna_strona2",
                                           "Gwarancja_Na_Naprawe"};

// These keys are drawn as a two-option select. Any base key that starts with "ukryj_" is drawn the
// same way without being listed here.
constexpr const char* kYesNo[] = {
    "Wydruk_dowodu_przyjecia_wymagany", "Wlasciciel_miasto_wymagane", "Wlasciciel_telefon_wymagane",
    "Serwis_pole1_wymagane", "Serwis_pole2_wymagane", "Serwis_pole3_wymagane", "Serwis_pole4_wymagane",
    "Serwis_pole5_wymagane", "Serwis_pole6_wymagane", "Serwis_pole7_wymagane", "Serwis_pole8_wymagane",
    "Dowod_przyjecia_1nr_rej", "Dowod_przyjecia_2nr_ramy", "Dowod_przyjecia_3przebieg", "Dowod_przyjecia_4nr_silnika",
    "Dowod_przyjecia_5model", "Dowod_przyjecia_6kolor", "Dowod_przyjecia_7numer", "Dowod_przyjecia_8wyposazenie",
    "Dowod_przyjecia_9typ", "Dowod_przyjecia_szacunkowa_data", "Logowanie", "numer_naprawy_z_rokiem", "Prints_rfid",
    "Dodatkowy_dowod_bez_danych_osobowych", "rachunki_zamiast_faktur", "wydruk_kodu_na_fakturze",
    "Wydruk_samego_kodu",
};

// Compares by content rather than by pointer, so a key held in any buffer matches. A null key
// matches nothing.
template <std::size_t N>
bool listed(const char* const (&list)[N], const char* key) {
  if (!key) return false;
  for (const char* k : list)
    if (std::strcmp(k, key) == 0) return true;
  return false;
}

bool starts_with(const char* text, std::string_view prefix) {
  // A null text never matches. substr clamps to the text's length, so "ukr" compared with "ukryj_"
  // stays "ukr" and fails.
  return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// For example, "ukryj_magazyn" is in kBase and starts with "ukryj_", so it gets the yes/no select
// even though kYesNo does not list it.
bool is_yes_no(const char* key) { return listed(kYesNo, key) || (starts_with(key, "ukryj_") && ustawienia_is_base(key)); }

// Both must be non-null, so a caption that ustawienia_get does not find matches no action.
bool is(const char* action, const char* text) { return action && text && std::strcmp(action, text) == 0; }

// The stored value of a key; NULL when the store has none.
const char* stored(const char* key) { return ustawienia_ht ? hashtbl_get_ptr(ustawienia_ht, key) : nullptr; }

void select_list(const char* key, const char* value, std::initializer_list<select_option> options) {
  // The value, converted by to_l, chooses the selected option. The options are passed as one
  // contiguous array with their count.
  formutil_select_list(key, options.begin(), options.size(), to_l(value));
}

// A submit button of the page with the caption.
void button(const char* caption) { app(form_input_submit(kNav, caption, "")); }

// --- what a save or a backup takes from the request ----------------------------------------

// Collects what could not be stored, for one red block.
struct Refusals {
  std::vector<std::string> lines;
  void add(const std::string& line) {
    // Each refusal is also printed to stdout at once, before the page shows anything.
    std::printf("mgs_Ustawienia(): %s\n", line.c_str());
    lines.push_back(line);
  }
  bool any() const { return !lines.empty(); }
  // Each line is HTML-escaped and followed by <BR>. The tail is added unescaped, and only when
  // there is at least one line; with no lines nothing shows, not even the tail.
  void show(const char* tail) const {
    if (lines.empty()) return;
    std::string text;
    for (const std::string& l : lines) text += kal::html_text(l) + "<BR>\n";
    if (tail) text += tail;
    errorDisplay(text.c_str());
  }
};

// The row label of a key: its description, else the key.
std::string label_of(const char* key) {
  const char* d = ustawienia_desc ? hashtbl_get_ptr(ustawienia_desc, key) : nullptr;
  // An empty description counts as none, so the raw key labels the row.
  return d && d[0] ? d : key;
}

// A refused value of the page is named by the label beside it: the backup's
// and the files' fields by their captions, a setting's row by its
// description (a key the page does not show has none).
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kPage}, {{.name = "backup_time", .text = 269},
                               {.name = "backup_path", .text = 270},
                               {.name = "Firmy_import_plik", .text = 5},
                               {.name = "Towary_import_plik", .text = 95},
                               {.name = "Firmy_export_plik", .text = 285},
                               {.name = "Towary_export_plik", .text = 286}}) &&
    kal::form_label_finder_of(kPage, [](std::string_view name) {
      const std::string key(name);
      const char* k = key.c_str();
      // A name gets a label only when the page draws it: a base key that is neither internal nor
      // one of the guarantee texts kept in files, or a text area. Any other name gets an empty
      // string, meaning no label.
      const bool row = ustawienia_is_base(k) && !ustawienia_is_internal(k) && !listed(kGuaranteeTexts, k);
      return row || listed(kLongTexts, k) ? label_of(k) : std::string();
    });

// Why a value may not be stored under a range-checked key.
std::string range_refusal(const char* key, const char* value) {
  int min = 0, max = 0;
  bool zero_off = false;
  const std::string label = label_of(key);
  // A key with no known range gets the plain refusal. Otherwise the message gives min and max, and
  // zero_off picks the variant that also allows 0.
  if (!ustawienia_int_range(key, &min, &max, &zero_off)) return kal::msg(kal::m::setting_refused, {label, value});
  return kal::msg(zero_off ? kal::m::setting_out_of_range_or_off : kal::m::setting_out_of_range,
                  {label, value, std::to_string(min), std::to_string(max)});
}

// "hh:mm" (or "h:mm") of a clock time; false for anything else.
bool clock_time(std::string_view t) {
  const std::size_t colon = t.find(':');
  // Trace: for "7:05", colon is 1 and the size is 4 = 1+3, so it passes. "07:5" fails because
  // colon is 2 and the size needs to be 5. ":30" fails because colon is 0.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || t.size() != colon + 3) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != colon && (t[i] < '0' || t[i] > '9')) return false;
  const int h = to_i(std::string(t.substr(0, colon)).c_str());
  const int m = to_i(std::string(t.substr(colon + 1)).c_str());
  // The digit check above rules out signs, so only the upper bounds need checking; "24:00" gives h
  // 24 and is refused.
  return h <= 23 && m <= 59;
}

// The backup time as the page shows it.
std::string backup_time_text() {
  char buf[16];
  // backup_time counts seconds since midnight. A value outside one day shows as "18:15". For
  // example, 66600 gives 66600/3600 = 18 and 1800/60 = 30, so "18:30".
  if (backup_time < 0 || backup_time >= 24 * 3600) return "18:15";
  std::snprintf(buf, sizeof buf, "%02d:%02d", backup_time / 3600, backup_time % 3600 / 60);
  return buf;
}

// The backup time and path as the request typed them, into the settings:
// a time that is no clock time goes back to the one in force, a path the
// backups may not use is not stored.  Returns true when either was stored.
bool take_backup_fields(Refusals* refused) {
  bool changed = false;
  // The time is looked at only when the request carries the field and kal::var_typed reports it
  // typed; an untouched field changes nothing.
  if (is_in_post_or_get("backup_time") && kal::var_typed("backup_time")) {
    const std::string t = var_s("backup_time");
    const char* old = stored("backup_time");
    if (!clock_time(t)) {
      refused->add(kal::msg(kal::m::backup_time_refused, {t}));
      // The refused time is replaced in the session by the time in force, so the page shows that
      // time again.
      sess_put("backup_time", backup_time_text().c_str());
    } else if (!old || t != old) {
      changed = ustawienia_upd("backup_time", t.c_str()) == 0;
    }
  }
  // A path the request did not type keeps only the result of the time.
  if (!is_in_post_or_get("backup_path") || !kal::var_typed("backup_path")) return changed;
  const std::string path = var_s("backup_path");
  const char* old = stored("backup_path");
  if (old && path == old) return changed;
  // An empty path skips the check and is stored, which empties the setting.
  if (not_empty(path.c_str())) {
    const std::string why = kal::backup_path_refusal(path);
    if (!why.empty()) {
      refused->add(kal::msg(kal::m::backup_path_refused, {why}));
      // The session's path goes back to the stored one, so the refused path is not shown again as
      // if it were in force.
      sess_put("backup_path", old ? old : "");
      return changed;
    }
  }
  // True when either this store or the time's store succeeded (ustawienia_upd returned 0).
  return ustawienia_upd("backup_path", path.c_str()) == 0 || changed;
}

// The logo is a picture of "img", named by the settings: a name is stored
// only when it stays there (the printouts read it by that name).
constexpr char kLogoName[] = "Logo_nazwa_pliku";
constexpr char kLogoDir[] = "img";
bool logo_name_allowed(const std::string& name) {
  // Both must hold: the name is a confined path, and its disk name lies within "img" (name_within
  // returns 0).
  return kal::path_is_confined(name) && kal::name_within(kLogoDir, disk_name(name)) == 0;
}

// The settings file written; a failure said in red.
bool save_settings() {
  if (kal::ustawienia_save() == 0) return true;
  errorDisplay(kal::msg(kal::m::settings_not_saved));
  return false;
}

// "Zatwierdz_button": every described key the request typed (changed from
// what its form showed), checked and stored; the rest stays as it is, a
// colleague's change saved meanwhile too.
void save_keys() {
  // ustawienia_desc is read without a null check here; the only caller first checks that both
  // tables exist.
  Refusals refused;
  take_backup_fields(&refused);
  for (std::uint32_t i = 0; i < ustawienia_desc->size; ++i) {
    const std::string key = ustawienia_desc->keys[i];
    // backup_path is skipped because take_backup_fields has already checked and stored it. Keys
    // the request did not carry, or did not type, keep their stored value, including a colleague's
    // change saved in between.
    if (key == "backup_path" || !is_in_post_or_get(key.c_str()) || !kal::var_typed(key.c_str())) continue;
    const std::string value = var_s(key.c_str());
    const char* old = stored(key.c_str());
    if (old && value == old) continue;
    // A refused logo name is put back in the session as the stored one and is not passed to
    // ustawienia_upd.
    if (key == kLogoName && !logo_name_allowed(value)) {
      refused.add(kal::msg(kal::m::attachment_name_refused, {value, kLogoDir}));
      sess_put(key.c_str(), old ? old : "");
      continue;
    }
    // A failed store is explained by the key's range, when the key has one.
    if (ustawienia_upd(key.c_str(), value.c_str()) != 0) refused.add(range_refusal(key.c_str(), value.c_str()));
  }
  // Every accepted key is in the table before Ustawienia_set runs and the file is written, so one
  // save covers them all.
  Ustawienia_set();
  const bool saved = save_settings();
  if (refused.any()) {
    // The "rest saved" tail is added only when the file was written. The heading of success
    // appears only when nothing was refused and the file was saved.
    refused.show(saved ? kal::msg(kal::m::settings_rest_saved) : nullptr);
  } else if (saved) {
    app("<center><h3>");
    app(tr(289));
    app("</h3></center>\n");
  }
}

// "Wykonaj teraz": the backup into the path just typed (when it may be used).
void backup_now() {
  Refusals refused;
  const bool changed = take_backup_fields(&refused);
  // set_backup_vars runs after the fields are taken, so a time or path just typed and accepted is
  // the one the backup uses.
  set_backup_vars();
  // Any refusal of the time or path stops the backup, even when the other field was stored.
  if (refused.any()) {
    refused.show(kal::msg(kal::m::backup_not_made));
    return;
  }
  // The file is written only if a field changed; when that write fails, no backup is made.
  if (changed && !save_settings()) return;
  do_backup();
}

// The firm exports say nothing themselves when they fail.
void export_firms() {
  for (const char* name : {"kontrah_export.csv", "contacts.csv"}) {
    // contacts.csv comes from the e-mail export with ',' as separator, while kontrah_export.csv
    // uses ';'. Both are attempted, and each failure is reported under its own name.
    const int rc = std::strcmp(name, "contacts.csv") == 0 ? mgs_Firmy_email_to_csv(',', name)
                                                           : mgs_Firmy_to_csv(';', name);
    if (rc != 0) errorDisplay(kal::msg(kal::m::file_not_saved, {name}).c_str());
  }
}

// A file variable's default, when it is empty.
void default_file(const char* var, const char* name) {
  // Only an empty variable gets the default, so a name typed earlier in the session stays.
  if (!not_empty(var_s(var))) sess_put(var, name);
}

void csv_link(const char* href_fmt, const char* text) {
  char buf[512];
  // href_fmt must hold exactly two %s: first the session code, then the text. The result is cut at
  // 511 characters.
  std::snprintf(buf, sizeof buf, href_fmt, get_sess_code(), text);
  app(buf);
}

void import_row(int caption, const char* var, const char* sep, const std::vector<std::pair<const char*, int>>& links) {
  // The button and its file's field on one line, whatever the caption's length.
  app("<span class=\"keep\">");
  button(tr_caption(caption));
  app(sep);
  // The file-name field is 30 wide and takes 30 characters.
  form_input_s(var, 30, 30);
  app("</span>");
  app(" ");
  bool first = true;
  for (const auto& [fmt, text] : links) {
    // Links after the first are separated by wide spaces; the row then ends with two breaks.
    if (!first) app(" &nbsp;&nbsp;&nbsp; ");
    first = false;
    csv_link(fmt, tr_caption(text));
  }
  app("<BR>\n<BR>\n");
}

}  // namespace

// --- membership -----------------------------------------------------------------------------

int ustawienia_is_base(const char* key) { return listed(kBase, key) ? 1 : 0; }
int ustawienia_is_main(const char* key) { return listed(kMain, key) ? 1 : 0; }

// --- widgets ----------------------------------------------------------------------------------

int ustawienie_ht_faktura_oryginal_kopia(const char* key, const char* value) {
  select_list(key, value, {{tr(138), "0"}, {tr(139), "1"}});
  return 0;
}

int ustawienie_ht_dowod_przyjecia_kopia(const char* key, const char* value) {
  // The option values 0 to 3 are compared with the stored value by to_l in select_list.
  select_list(key, value, {{tr(290), "0"}, {tr(291), "1"}, {tr(292), "2"}, {"regulamin na pół strony", "3"}});
  return 0;
}

int ustawienie_ht_tak_nie(const char* key, const char* value) {
  select_list(key, value, {{tr(141), "0"}, {tr(140), "1"}});
  return 0;
}

int ustawienie_ht_barcode(const char* key, const char* value) {
  select_list(key, value, {{"EAN-13", "0"}, {"CODE128", "1"}});
  return 0;
}

int ustawienie_ht_worker_type(const char* key, const char* value) {
  select_list(key, value, {{"Tylko swoje naprawy", "0"}, {"Wszystkie naprawy", "1"}});
  return 0;
}

// --- the table of keys --------------------------------------------------------------------------

int ustawienie_ht_display(const char* key, const char* value, const char* description) {
  // Null arguments become "" and a missing description becomes the key, so callers may pass what
  // the tables return as it is.
  if (!key) key = "";
  if (!value) value = "";
  if (!description) description = key;
  // The value goes into the session under its key even for keys that get no row, so later reads of
  // the key through var_s during this page find it.
  sess_put(key, value);
  // Keys outside kBase, and internal keys, stop here without a row.
  if (!ustawienia_is_base(key) || ustawienia_is_internal(key)) return 0;
  // Long texts are edited in the text areas drawn later, and guarantee texts are only pointed to
  // in their files, so neither gets an input here.
  if (!listed(kLongTexts, key) && !listed(kGuaranteeTexts, key)) {
    app("<TR><TD CLASS=fieldname>");
    app_text(description);
    app(":");
    app("</TD><TD CLASS=fieldvalue>");
    if (std::strcmp(key, "Faktura_oryginal_kopia") == 0) {
      ustawienie_ht_faktura_oryginal_kopia(key, value);
    } else if (std::strcmp(key, "Dowod_przyjecia_kopia") == 0) {
      ustawienie_ht_dowod_przyjecia_kopia(key, value);
    } else if (is_yes_no(key)) {
      ustawienie_ht_tak_nie(key, value);
    } else if (std::strcmp(key, "Typ_towaru_uslugi") == 0 || std::strcmp(key, "Typ_towaru_do_serwisu") == 0 ||
               std::strcmp(key, "Typ_towaru_czesci") == 0) {
      // A setting naming no type (or rate) shows none.
      Towary_typy_select_name(to_z(var_s(key)), key, glue_select_none_unless_listed);
    } else if (std::strcmp(key, "Podstawowy_VAT") == 0) {
      Stawki_VAT_select_name(to_z(var_s(key)), "Podstawowy_VAT", glue_select_none_unless_listed);
    } else if (std::strcmp(key, "DOWOD_PRZYJECIA_SPRZETU_DO_NAPRAWY__nr_text") == 0 ||
               std::strcmp(key, "D_O_S_S_I_E_R___N_A_P_R_A_W_Y__nr_text") == 0) {
      form_input_s(key, 80, 80);
    } else if (std::strcmp(key, "barcode_type") == 0) {
      ustawienie_ht_barcode(key, value);
    } else if (std::strcmp(key, "worker_as_admin") == 0) {
      ustawienie_ht_worker_type(key, value);
    } else {
      form_input_s(key, 70, 40);
    }
  }
  app("</TD></TR>\n");
  return 0;
}

// Returns -1 and draws nothing unless both the stored values and the descriptions are loaded.
int ustawienia_ht_display() {
  if (!ustawienia_ht || !ustawienia_desc) return -1;
  std::string install;
  get_install_dir(&install);
  for (const char* key : kMain) {
    const char* d = hashtbl_get_ptr(ustawienia_desc, key);
    // A main key with no description gets a null d, which ustawienie_ht_display replaces with the
    // key itself.
    ustawienie_ht_display(key, stored(key), d);
  }
  // The remaining described keys come in the descriptions' order; a key with no stored value shows
  // as empty.
  for (std::uint32_t i = 0; i < ustawienia_desc->size; ++i) {
    const std::string key = ustawienia_desc->keys[i];
    if (ustawienia_is_main(key.c_str())) continue;
    const std::string d = ustawienia_desc->values[i];
    const char* value = stored(key.c_str());
    ustawienie_ht_display(key.c_str(), value ? value : "", d.empty() ? key.c_str() : d.c_str());
  }

  app("<TR><TD COLSPAN=2 ALIGN=CENTER>");
  for (std::uint32_t i = 0; i < ustawienia_desc->size; ++i) {
    const std::string key = ustawienia_desc->keys[i];
    // The notes are keyed on the descriptions, so a guarantee text with no description gets no
    // note. The file's path is the install directory followed by a translated name.
    if (key == "Sprzet_Karta_Gwarancyjna_strona1") {
      app("<TR><TD CLASS=fieldname COLSPAN=2>");
      app("Tekst dotyczące karty gwarancyjnej należy modyfikować w pliku ");
      app_text((install + tr(216)).c_str());
      app("</TD></TR>");
    } else if (key == "Gwarancja_Na_Naprawe") {
      app("<TR><TD CLASS=fieldname COLSPAN=2>");
      app("Tekst dotyczący gwarancji na naprawę należy modyfikować w pliku ");
      app_text((install + tr(217)).c_str());
      app("</TD></TR>");
      app("</TD></TR>");
    }
  }

  app("<TR><TD COLSPAN=2 ALIGN=CENTER>");
  for (std::uint32_t i = 0; i < ustawienia_desc->size; ++i) {
    const std::string key = ustawienia_desc->keys[i];
    // One text area per long text that has a description, filled through var_s from the value the
    // first pass put under the key.
    if (!listed(kLongTexts, key.c_str())) continue;
    const std::string d = ustawienia_desc->values[i];
    app("<TR><TD CLASS=fieldname COLSPAN=2>");
    app_text(d.c_str());
    app(":");
    app("</TD></TR>\n<TR><TD CLASS=fieldvalue COLSPAN=2>");
    const std::string value = var_s(key.c_str());
    form_textareav(key.c_str(), value.c_str(), 4, 90, "");
    app("</TD></TR>\n");
  }

  app("<TR><TD COLSPAN=2 ALIGN=CENTER>");
  app("<BR>\n");
  button(ustawienia_get("Zatwierdz_button"));
  app("</TD></TR>\n");
  return 0;
}

// --- the blocks above the table -------------------------------------------------------------------

int ustawienia_import() {
  char buf[64];
  // A link to the edit page (19) of firm 1, whose name shows beside it, HTML-escaped.
  std::snprintf(buf, sizeof buf, "firma_wlasna.htm?n_%d=e&Firmy_Id=1", 19);
  const std::string own = std::string(tr(266)) + " - " + kal::html_text(Firmy_nazwa(1)) + "\n";
  app(page_href(buf, own.c_str()));
  app(" - ");
  app(tr(267));
  app("<BR>\n<BR>\n");

  // The time in force, as the settings hold it.
  sess_put("backup_time", backup_time_text().c_str());
  app(tr(268));
  app(":<BR>\n");
  app(tr(269));
  form_input_s("backup_time", 5, 5);
  app(" ");
  app(tr(270));
  app(":\n");
  const char* path = stored("backup_path");
  // Likewise, the path field shows the stored path, or empty when none is stored.
  sess_put("backup_path", path ? path : "");
  form_input_s("backup_path", 250, 30);
  button(ustawienia_get("Zatwierdz_button"));
  button(tr_caption(284));
  app("<BR>\n");
  app(tr(271));
  app(".\n");
  app(tr(272));
  app(".\n");
  app("<BR>\n");
  app(tr(273));
  app(".\n");

  default_file("Firmy_import_plik", "kontrah.csv");
  default_file("Towary_import_plik", "towary.csv");
  default_file("Firmy_export_plik", "kontrah_export.csv");
  default_file("Towary_export_plik", "towary_export.csv");
  // Each import row offers a sample file; the firms' export row also offers contacts.csv. The
  // links carry the session's code.
  import_row(5, "Firmy_import_plik", ": ",
             {{"<a href=\"kontrah_przyklad.csv?sess_code=%s\" TARGET=\"kontrah.csv\">%s</a>\n", 274}});
  import_row(95, "Towary_import_plik", ": ",
             {{"<a href=\"towary_przyklad.csv?sess_code=%s\" TARGET=\"towary.csv\">%s</a>\n", 274}});
  import_row(285, "Firmy_export_plik", " ",
             {{"<a href=\"kontrah_export.csv?sess_code=%s\" TARGET=\"kontrah_export.csv\">%s</a>\n", 276},
              {"<a href=\"contacts.csv?sess_code=%s\" TARGET=\"contacts.csv\">%s</a>\n", 355}});
  import_row(286, "Towary_export_plik", ": ",
             {{"<a href=\"towary_export.csv?sess_code=%s\" TARGET=\"towary_export.csv\">%s</a>\n", 277}});

  char link[512];
  std::snprintf(link, sizeof link, "<a href=\"naprawy.csv?sess_code=%s\" TARGET=\"naprawy.csv\">%s (%s)</a>\n",
                get_sess_code(), tr_caption(278), tr_caption(279));
  app(" ");
  app(link);
  app("<BR>\n<BR>\n<BR>\n<BR>\n");
  return 0;
}

int ustawienia_menu() {
  struct Link {
    const char* url;
    int page;
    int text;
  };
  // Each url has one %d, filled with the page number; 64 characters are enough for the longest of
  // them.
  static constexpr Link kLinks[] = {
      {"Uzytkownicy.htm?n_%d=l", 233, 281},         {"Formy_platnosci.htm?n_%d=l", 66, 30},
      {"Jednostki_metryczne.htm?n_%d=l", 63, 32},   {"Naprawy_typy.htm?n_%d=l", 69, 68},
      {"Naprawy_przyjmujacy.htm?n_%d=l", 78, 288},  {"Naprawy_wykonawcy.htm?n_%d=l", 60, 282},
      {"Stawki_VAT.htm?n_%d=l", 72, 86},            {"Towary_typy.htm?n_%d=l", 75, 283},
  };
  app("<CENTER>\n");
  for (const Link& l : kLinks) {
    char url[64];
    std::snprintf(url, sizeof url, l.url, l.page);
    // Each link's text is the dictionary's caption followed by a common caption.
    const std::string text = std::string(tr_caption(l.text)) + " - " + tr_caption(280);
    app(page_href(url, text.c_str()));
    app("\n");
    app("<BR>\n<BR>\n");
  }
  app("</CENTER>\n");
  return 0;
}

// --- the page ----------------------------------------------------------------------------------------

int mgs_Ustawienia(const char* action) {
  if (!action) action = "";
  // The imports and exports run before the form is opened, and each clears the page's navigation
  // state first.
  if (tr_caption_is(action, 5)) {
    sess_nav_set(kPage, "");
    Firmy_import_z_csv();
  } else if (tr_caption_is(action, 95)) {
    sess_nav_set(kPage, "");
    Towary_import_z_csv();
  } else if (tr_caption_is(action, 285)) {
    sess_nav_set(kPage, "");
    export_firms();
  } else if (tr_caption_is(action, 286)) {
    sess_nav_set(kPage, "");
    mgs_Towary_to_csv(';', "towary_export.csv");
  }

  html_form_open("ustawienia.htm");
  // The backup and the save run after the form is opened and before the page is drawn, so the
  // fields drawn next already reflect what they stored or restored.
  if (tr_caption_is(action, 284)) {
    backup_now();
    sess_nav_set(kPage, "");
  }
  // The save needs both the stored values and their descriptions; without either, the button does
  // nothing.
  if (is(action, ustawienia_get("Zatwierdz_button")) && ustawienia_ht && ustawienia_desc) {
    sess_nav_set(kPage, "");
    save_keys();
  }

  app("<TABLE WIDTH=100%><TR><TD CLASS=pagetitle ALIGN=CENTER> ");
  app(tr(264));
  app(" </TD></TR></TABLE>\n");
  app("<center><small>");
  app(tr(265));
  app(": " __DATE__ " " __TIME__ "</small></center>\n");

  ustawienia_import();
  ustawienia_menu();
  app("<CENTER>\n");
  app("<TABLE border=1 width=640>\n");
  ustawienia_ht_display();
  // This closes the form opened by html_form_open above; the table of settings lies inside it, so
  // its inputs submit with the page's buttons.
  app("</FORM>\n");
  app("</TABLE>\n");
  app("</CENTER>\n");
  app("<BR>\n");
  return 0;
}
