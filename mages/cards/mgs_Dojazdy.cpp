/*
 * Builds the trips of a service card: the stand-alone trip pages described to the dictionary page
 * template, the editable trips block of the card page with its money sums, and the handlers that
 * add, confirm and remove trips. The block writes one row per trip as fields "Dojazdy_<field>.<i>"
 * plus a hidden trip Id per row. The confirm and the check for gone rows read those same names
 * back and match each row by that Id, not by its position. Amounts are formed through whole cents
 * by money_product, and sums are rounded again after adding. Every change is written to disk at
 * once through kal::dict_save.
 */
#include "mages/cards/mgs_Dojazdy.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "mages/cards/mgs_Dojazdy0.hpp"
#include "mages/cards/mgs_Koszty0.hpp"
#include "mages/cards/mgs_Srodki_transportu0.hpp"
#include "mages/dict_pages_impl.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/mages.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"

namespace {
// A refused value of a trip row is named by the heading of its column on the
// card's page with the row's number (the rows count from 0, shown from 1;
// the stand-alone pages name their rows themselves).
[[maybe_unused]] const bool kRowLabels =
    kal::form_labels({MGS_PAGE_KartyE, MGS_PAGE_KartyN}, {{.name = "Dojazdy_Id_Srodki_transportu", .setting = "Środek transportu"},
                                                          {.name = "Dojazdy_dojazd_w_km", .setting = "Dojazd<BR>(w km)"},
                                                          {.name = "Dojazdy_godz_rozpoczecia", .setting = "Godzina<BR>rozpoczęcia"},
                                                          {.name = "Dojazdy_godz_zakonczenia", .setting = "Godzina<BR>zakończenia"},
                                                          {.name = "Dojazdy_Id_Koszty", .setting = "Koszt<BR>zł/godz"},
                                                          {.name = "suma_km", .setting = "Suma_text"}});
}  // namespace

// --- the stand-alone pages ------------------------------------------------------------

template <>
struct dict_desc<Dojazdy> : dict_desc_base<Dojazdy> {
  // The stand-alone list, edit and new pages, with the list as the page to go back to.
  static constexpr int list_page = MGS_PAGE_DojazdyL, edit_page = MGS_PAGE_DojazdyE, new_page = MGS_PAGE_DojazdyN;
  static constexpr int back_page = MGS_PAGE_DojazdyL;
  static constexpr bool old_layout = true;
  static constexpr const char* form_action = "Dojazdy.htm";
  static constexpr const char* list_action = "Dojazdy.htm";
  static constexpr bool list_filter = false;
  static const char* list_title() { return "Dojazdy"; }
  // Four list columns: the first is filled by list_label (the card's Id), the other three by
  // list_cells, in the order of list_head.
  static constexpr int head_count = 4;
  // Any column past 2 takes the last heading, so every column from 3 up reads "Godz. zakończenia".
  static const char* list_head(int column) {
    return column == 0 ? "Id_Karty" : column == 1 ? "Dojazd (w km)" : column == 2 ? "Godz. rozpoczęcia" : "Godz. zakończenia";
  }
  static std::string list_label(const Dojazdy& r) { return from_z(r.Id_Karty); }
  static void list_cells(const Dojazdy& r, std::vector<std::string>& cells) {
    cells.push_back(from_gzl0(r.dojazd_w_km));
    // Times are minutes after midnight, written by from_tmin as "h:mm"; 510 minutes is 8 h 30 min.
    cells.push_back(from_tmin(static_cast<int>(r.godz_rozpoczecia)));
    cells.push_back(from_tmin(static_cast<int>(r.godz_zakonczenia)));
  }
  static const char* form_title() { return "Dojazd"; }
  // One form row per editable field; the two numbers are the same widths the card page's block
  // gives these fields (20, 6 for the distance, 10, 5 for the times, 10, 4 for the rate). The
  // hours and the time of change are not on the form.
  static constexpr dict_row rows[] = {
      {M::f_Id_Karty, [] { return "Id_Karty"; }, dict_control::input, 10, 10},
      {M::f_Id_Srodki_transportu, [] { return "Środek transportu"; }, dict_control::input, 10, 10},
      {M::f_dojazd_w_km, [] { return "Dojazd (w km)"; }, dict_control::input, 20, 6},
      {M::f_godz_rozpoczecia, [] { return "Godz. rozpoczęcia"; }, dict_control::input, 10, 5},
      {M::f_godz_zakonczenia, [] { return "Godz. zakończenia"; }, dict_control::input, 10, 5},
      {M::f_Id_Koszty, [] { return "Koszt<BR>zł/godz"; }, dict_control::input, 10, 4}};
  // Both a new trip and a saved one return to the list.
  static constexpr dict_after after_new = dict_after::list;
  static constexpr dict_after after_edit = dict_after::list;
  // Only a missing record is refused; the values of a trip are not checked here.
  static int check(std::string& msg, const Dojazdy* r) {
    msg = r ? "" : "ERROR Dojazdy NULL !\n";
    return r ? 0 : -1;
  }
};

MGS_DICT_PAGES_DEFINE(Dojazdy)

int mgs_Dojazdy_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                        const char* c5, const char* c6, const char* Id, const char* Id_Karty,
                        const char* Id_Srodki_transportu, const char* dojazd_w_km, const char* godz_rozpoczecia,
                        const char* godz_zakonczenia, const char* Id_Koszty) {
  using M = vtab_meta<Dojazdy>;
  // Values are placed by field position; the fields the form does not carry (the hours, the time
  // of change) stay empty, and a null argument becomes an empty string.
  std::vector<std::string> values(M::field_count);
  auto put = [&](int pos, const char* s) { values[pos] = s ? s : ""; };
  put(M::f_Id, Id);
  put(M::f_Id_Karty, Id_Karty);
  put(M::f_Id_Srodki_transportu, Id_Srodki_transportu);
  put(M::f_dojazd_w_km, dojazd_w_km);
  put(M::f_godz_rozpoczecia, godz_rozpoczecia);
  put(M::f_godz_zakonczenia, godz_zakonczenia);
  put(M::f_Id_Koszty, Id_Koszty);
  return kal::dict<Dojazdy>::display(button, {c1, c2, c3, c4, c5, c6}, values);
}

// --- money --------------------------------------------------------------------------------

namespace {

using G = kal::glue<Dojazdy>;

constexpr int kCardPage = MGS_PAGE_KartyE;

// The product is formed in whole cents; when kal::money_product_cents reports failure the result
// is 0.0, never a partial value.
double money_product(double a, double b) {
  std::int64_t cents = 0;
  return kal::money_product_cents(a, b, &cents) ? kal::money_of_cents(cents) : 0.0;
}

// Minutes of a number of hours, to the nearest minute (hours are kept with
// two decimals); bounded, so that no conversion overflows.
int minutes_of(double hours) {
  // NaN and infinities count as 0 minutes.
  if (!std::isfinite(hours)) return 0;
  const double m = std::round(hours * 60.0);
  // The clamp to ±1e9 keeps the cast within int; 2.5 hours gives round(150.0) = 150 minutes.
  constexpr double kMax = 1.0e9;
  return static_cast<int>(m > kMax ? kMax : m < -kMax ? -kMax : m);
}

// Field "dojazd_w_km" with index 3 gives "Dojazdy_dojazd_w_km.3"; the block writes and the confirm
// reads these same names.
std::string row_var(const char* field, unsigned long index) {
  return std::string("Dojazdy_") + field + "." + std::to_string(index);
}

// The amount, a space, then the currency text of the setting "zl_text".
void amount_zl(double amount) {
  appgzl(amount);
  app(" ");
  app(ustawienia_get("zl_text"));
}

void head_cell(const char* key) {
  app("  <TD CLASS=colname>");
  app(ustawienia_get(key));
  app("</TD>\n");
}

// The trips of a card in table order.
template <class Fn>
void each_trip(uint32_t card_Id, Fn&& fn) {
  // No table means no trips; entries without a row are passed over.
  Dojazdy_tab* t = G::tab();
  if (!t) return;
  for (Dojazdy_listelem* e = t->first; e; e = e->next)
    if (e->row && e->row->Id_Karty == card_Id) fn(*e->row);
}

// A whole hourly rate of at least 0 from its text: blanks around it, digits,
// and at most a decimal separator followed by zeros.  False otherwise.
bool rate_of(const char* text, uint32_t* out) {
  // A null text is treated as blank.
  std::string s = text ? text : "";
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  s = s.substr(i);
  // A blank rate is accepted as 0.
  if (s.empty()) {
    *out = 0;
    return true;
  }
  std::size_t digits = 0;
  unsigned long long v = 0;
  while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
    v = v * 10 + static_cast<unsigned>(s[digits] - '0');
    // Stops as soon as the value passes 4294967295, so v never overflows and the cast below is
    // exact.
    if (v > 4294967295ull) return false;
    ++digits;
  }
  // No leading digit (a sign, a letter, a lone separator) is refused.
  if (digits == 0) return false;
  if (digits < s.size()) {
    // Only a comma or a dot followed by zeros may come after the digits: "15,00" and "15." give
    // 15, while "15,5" and "15 zł" are refused.
    if (s[digits] != ',' && s[digits] != '.') return false;
    for (std::size_t k = digits + 1; k < s.size(); ++k)
      if (s[k] != '0') return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Rate per km of the means of transport times the distance: 1.20 x 10.5 = 12.60.
double Dojazdy_transport(const Dojazdy& trip) {
  return money_product(Srodki_transportu_stawka(trip.Id_Srodki_transportu), trip.dojazd_w_km);
}

// The cost Koszty_koszt_brutto gives for the trip's Id_Koszty, times the stored hours.
double Dojazdy_labour(const Dojazdy& trip) {
  return money_product(Koszty_koszt_brutto(trip.Id_Koszty), trip.liczba_roboczogodzin);
}

// An end before the start counts as the next day: 22:00 (1320) to 2:00 (120) gives -1200 + 1440 =
// 240 minutes, 4.0 hours. Equal times give 0, and 0 to 1440 ("24:00") gives 24.0.
double Dojazdy_hours(long long start_min, long long end_min) {
  long long span = end_min - start_min;
  if (span < 0) span += 24 * 60;
  return static_cast<double>(span) / 60.0;
}

// --- the trips block ----------------------------------------------------------------------

int mgs_Naprawa_Dojazd_display(unsigned long index, const Dojazdy* trip, double* hours, double* labour, double rate,
                               double* km, double* transport, int show) {
  // No trip adds nothing and writes nothing.
  if (!trip) return 0;
  // Both amounts are formed before the show check, so the sums are filled on every call, also when
  // nothing is written.
  const double trip_transport = Dojazdy_transport(*trip);
  const double trip_labour = money_product(rate, trip->liczba_roboczogodzin);
  // Non-finite hours or distances are left out of the sums; the two amounts are already 0 when
  // money_product failed.
  if (hours && std::isfinite(trip->liczba_roboczogodzin)) *hours += trip->liczba_roboczogodzin;
  if (labour) *labour += trip_labour;
  if (km && std::isfinite(trip->dojazd_w_km)) *km += trip->dojazd_w_km;
  if (transport) *transport += trip_transport;
  // Any show other than 1 only adds to the sums.
  if (show != 1) return 0;

  // Rows are numbered from 1 on the page but from 0 in the field names.
  const std::string n = std::to_string(index + 1);
  app("<TR>\n<TD>");
  // The delete button posts under the card page's name with the caption Usun_sp_button + number +
  // ".", and the hidden "Usun_Id_Dojazdy.<number>" names its trip; mgs_Karty_edit strips the
  // caption prefix to find that hidden field.
  app(form_input_submit(("n_" + std::to_string(kCardPage)).c_str(),
                        (std::string(ustawienia_get("Usun_sp_button")) + n + ".").c_str(), ""));
  app(form_input_hidden(("Usun_Id_Dojazdy." + n).c_str(), from_z(trip->Id)));
  // The per-row Id lets the confirm tie the row to its trip even when trips were added or removed
  // since the form was shown.
  app(form_input_hidden(row_var("Id", index).c_str(), from_z(trip->Id)));
  app(form_input_hidden(row_var("Id_Karty", index).c_str(), from_z(trip->Id_Karty)));
  app("</TD>\n<TD>");
  Srodki_transportu_select_name(trip->Id_Srodki_transportu, row_var("Id_Srodki_transportu", index).c_str(), 1);
  app("</TD>\n<TD>");
  app(form_input_text2(row_var("dojazd_w_km", index).c_str(), from_gzl0(trip->dojazd_w_km), 20, 6, ""));
  app(" ");
  amount_zl(trip_transport);
  app("</TD>\n<TD>");
  app(form_input_text2(row_var("godz_rozpoczecia", index).c_str(), from_tmin(static_cast<int>(trip->godz_rozpoczecia)),
                       10, 5, ""));
  app("</TD>\n<TD>");
  app(form_input_text2(row_var("godz_zakonczenia", index).c_str(), from_tmin(static_cast<int>(trip->godz_zakonczenia)),
                       10, 5, ""));
  app("</TD>\n<TD>");
  app(form_input_text2(row_var("Id_Koszty", index).c_str(), from_z(trip->Id_Koszty), 10, 4, ""));
  app("</TD>\n<TD>");
  // The hours as rounded minutes in "h:mm", then the labour amount.
  app(from_tmin(minutes_of(trip->liczba_roboczogodzin)));
  app(" godz. ");
  app("&nbsp; ");
  amount_zl(trip_labour);
  app("</TD>\n</TR>\n");
  return 0;
}

int mgs_Naprawa_Dojazdy_list(uint32_t card_Id, double additional, double* transport_and_labour, double* labour,
                             double* transport, double* total, int show) {
  // The link, the add button and the table header are written only when the block is shown.
  if (show == 1) {
    app(page_href(("Srodki_transportu.htm?n_" + std::to_string(MGS_PAGE_Srodki_transportuL) + "=l").c_str(),
                  "Lista środków transportu"));
    app("\n");
    // The add button's caption is the same setting text mgs_Karty_edit compares the action with.
    app_button(kCardPage, ustawienia_get("Wprowadź nowy dojazd"));
    app("<TABLE border=0>\n<TR>\n");
    for (const char* key : {"Lp_text", "Środek transportu", "Dojazd<BR>(w km)", "Godzina<BR>rozpoczęcia",
                            "Godzina<BR>zakończenia", "Koszt<BR>zł/godz", "Roboczogodziny"})
      head_cell(key);
    app("</TR>\n");
  }
  double hours = 0, labour_sum = 0, km = 0, transport_sum = 0;
  unsigned long index = 0;
  // index counts only this card's trips, in table order, so the shown numbers run 1, 2, 3 without
  // gaps.
  each_trip(card_Id, [&](const Dojazdy& trip) {
    // The rate passed is Koszty_koszt_brutto of each trip's own Id_Koszty.
    mgs_Naprawa_Dojazd_display(index++, &trip, &hours, &labour_sum, Koszty_koszt_brutto(trip.Id_Koszty), &km,
                               &transport_sum, show);
  });
  // Each trip's amounts are already whole cents; the sums are rounded once more to drop the drift
  // of adding doubles.
  labour_sum = kal::money_round(labour_sum);
  transport_sum = kal::money_round(transport_sum);
  // A non-finite additional cost counts as 0. With transport 12.60, labour 80.00 and additional
  // 7.333, the total is 12.60 + 80.00 + 7.33 = 99.93.
  const double extra = std::isfinite(additional) ? kal::money_round(additional) : 0.0;
  const double all = kal::money_round(transport_sum + labour_sum + extra);

  if (show == 1) {
    const char* sum = ustawienia_get("Suma_text");
    app("<TR>\n<TD></TD>\n<TD CLASS=colname align=right>");
    app(sum);
    app(":</TD>\n<TD>");
    app(form_input_text2("suma_km", from_gzl0(km), 20, 6, ""));
    app(" ");
    amount_zl(transport_sum);
    app("</TD>\n<TD></TD>\n<TD></TD>\n<TD CLASS=colname align=right>");
    app(sum);
    app(":</TD>\n<TD>");
    app(from_tmin(minutes_of(hours)));
    app(" godz. ");
    amount_zl(labour_sum);
    app("</TD>\n</TR>\n");
    app("<TR>\n<TD CLASS=colname align=right COLSPAN=3>Suma wszystkich kosztów łącznie z dodatkowym:</TD>\n<TD>");
    amount_zl(all);
    app("</TD>\n<TD></TD>\n<TD></TD>\n<TD></TD>\n</TR>\n");
    app("<TR>\n<TD CLASS=colname align=right COLSPAN=3>Zysk = Godziny * stawka:</TD>\n<TD>");
    amount_zl(labour_sum);
    app("</TD>\n<TD></TD>\n<TD></TD>\n<TD></TD>\n</TR>\n");
    app("</TABLE>\n\n<BR>\n");
  }
  // Each result is stored only where a pointer is given; transport + labour is rounded on its own,
  // apart from the total.
  if (transport_and_labour) *transport_and_labour = kal::money_round(transport_sum + labour_sum);
  if (labour) *labour = labour_sum;
  if (transport) *transport = transport_sum;
  if (total) *total = all;
  return 0;
}

// --- adding, confirming and removing trips ------------------------------------------------

int mgs_Naprawa_Wprowadz_nowy_dojazd() {
  // The card comes from "Karty_Id", which mgs_Karty_edit puts into the session before calling.
  const uint32_t card_Id = var_z("Karty_Id");
  Dojazdy_tab* t = G::tab();
  // Without the trips table, the database root or a card of that Id, nothing is added and the
  // console says why.
  if (!t || !_mgs || !Karty_tab_get_Id(_mgs->_Karty_tab, card_Id, VTAB_CMP_EQUAL)) {
    std::printf("mgs_Naprawa_Wprowadz_nowy_dojazd(): no card Id=%lu, no trip added\n", static_cast<unsigned long>(card_Id));
    return -1;
  }
  uint32_t id = 0;
  // Failing to get a free Id returns -1 with no message on the page.
  if (!kal::dict_next_id<Dojazdy>(t, &id)) return -1;
  Dojazdy r{};
  // Cleared first; only the Id, the card and the time of change are set, the rest is left as clear
  // leaves it until the row is confirmed.
  G::clear(r);
  r.Id = id;
  r.Id_Karty = card_Id;
  r.czas_modyfikacji = static_cast<int64_t>(std::time(nullptr));
  std::string msg;
  // A refused record is only reported as information and 0 is returned.
  if (Dojazdy_validate(msg, &r) != 0) {
    infoDisplay(msg.c_str());
    return 0;
  }
  const int rc = Dojazdy_tab_insert(t, &r);
  if (rc != 0) {
    errorDisplay(kal::msg(kal::m::trip_not_added));
    return rc;
  }
  // Saved only after a successful insert.
  kal::dict_save<Dojazdy>();
  return 0;
}

int mgs_Naprawa_Dojazd_Zatwierdz(unsigned long index, uint32_t trip_Id) {
  const Dojazdy* stored = G::find(trip_Id);
  if (!stored) return 0;
  // The fields of the row the request typed; the others keep what is stored
  // (a colleague may have changed them since the form was shown).
  const std::string suffix = "." + std::to_string(index);
  // The rate and the distance are checked before anything is stored, so a refusal leaves the whole
  // trip unchanged.
  const std::string rate_var = row_var("Id_Koszty", index);
  uint32_t rate = 0;
  const bool rate_typed = kal::var_typed(rate_var.c_str());
  // Only a typed rate is checked.
  if (rate_typed && !rate_of(get_post_or_get_s(rate_var.c_str()), &rate)) {
    errorDisplay(kal::msg(kal::m::trip_rate_refused, {std::to_string(index + 1)}).c_str());
    return -1;
  }
  const std::string km = row_var("dojazd_w_km", index);
  // The distance is refused only when it was typed and var_g reads it as NaN or infinite.
  if (kal::var_typed(km.c_str()) && !std::isfinite(var_g(km.c_str()))) {
    errorDisplay(kal::msg(kal::m::trip_km_not_number, {std::to_string(index + 1)}).c_str());
    return -1;
  }
  // The four fields are stored from the row's names, with suffix ".<index>"; a negative result
  // stops before the rate and the hours.
  if (G::save_typed(trip_Id, "", suffix.c_str(),
                    {"Id_Srodki_transportu", "dojazd_w_km", "godz_rozpoczecia", "godz_zakonczenia"}) < 0)
    return -1;
  // The rate is stored as the whole number rate_of parsed, so "15,00" is kept as 15.
  G::save_typed_as<&Dojazdy::Id_Koszty>(trip_Id, rate_var.c_str(), rate);
  // Whether anything in the row was typed decides whether the hours and the time of change are
  // renewed; an untouched row keeps both.
  bool typed = rate_typed;
  for (const char* field : {"Id_Srodki_transportu", "dojazd_w_km", "godz_rozpoczecia", "godz_zakonczenia"})
    typed = typed || kal::var_typed(row_var(field, index).c_str());
  if (!typed) return 0;
  // The hours of work follow the times as stored now, the time of change
  // the save.
  const Dojazdy* now = G::find(trip_Id);
  if (!now) return 0;
  // For a stored start of 480 (8:00) and end of 990 (16:30) the hours become 8.5.
  G::set_by_action<&Dojazdy::liczba_roboczogodzin>(trip_Id, Dojazdy_hours(now->godz_rozpoczecia, now->godz_zakonczenia));
  G::set_by_action<&Dojazdy::czas_modyfikacji>(trip_Id, static_cast<int64_t>(std::time(nullptr)));
  return 0;
}

int mgs_Naprawa_Dojazdy_Zatwierdz(uint32_t card_Id) {
  Dojazdy_tab* t = G::tab();
  if (!t) return 0;
  int rc = 0;
  // The rows the request carries, each with its trip's Id; no more rows than
  // the table has trips.
  const unsigned long limit = static_cast<unsigned long>(t->size);
  // The loop stops at the first index without an Id field; limit keeps a request from naming more
  // rows than the table has trips.
  for (unsigned long i = 0; i < limit; ++i) {
    const std::string id_var = row_var("Id", i);
    if (!is_in_post_or_get(id_var.c_str())) break;
    const uint32_t id = to_z(get_post_or_get_s(id_var.c_str()));
    const Dojazdy* trip = G::find(id);
    // A row naming a missing trip or another card's trip is skipped and logged, not refused.
    if (!trip || trip->Id_Karty != card_Id) {
      std::printf("mgs_Naprawa_Dojazdy_Zatwierdz(): row %lu names trip Id=%lu, not one of card Id=%lu, skipped\n", i,
                  static_cast<unsigned long>(id), static_cast<unsigned long>(card_Id));
      continue;
    }
    // A refused row makes the result -1, but the following rows are still confirmed.
    if (mgs_Naprawa_Dojazd_Zatwierdz(i, id) != 0) rc = -1;
  }
  // Saved even when a row was refused, since the other rows may have changed.
  kal::dict_save<Dojazdy>();
  return rc;
}

bool mgs_Naprawa_Dojazd_of(uint32_t card_Id, uint32_t trip_Id) {
  const Dojazdy* trip = G::find(trip_Id);
  return trip && trip->Id_Karty == card_Id;
}

// Walks the posted rows and returns at the first index without an Id field, so a request with no
// rows gives 0.
unsigned long mgs_Naprawa_Dojazdy_gone_typed(uint32_t card_Id) {
  for (unsigned long i = 0;; ++i) {
    const std::string id_var = row_var("Id", i);
    if (!is_in_post_or_get(id_var.c_str())) return 0;
    // A row whose trip is still the card's is fine; a gone trip counts only when one of its fields
    // was typed, since an untouched row loses nothing.
    if (mgs_Naprawa_Dojazd_of(card_Id, to_z(get_post_or_get_s(id_var.c_str())))) continue;
    for (const char* field : {"Id_Koszty", "Id_Srodki_transportu", "dojazd_w_km", "godz_rozpoczecia", "godz_zakonczenia"})
      if (kal::var_typed(row_var(field, i).c_str())) return i + 1;
  }
}

int mgs_Naprawa_Dojazd_usun(uint32_t card_Id, uint32_t trip_Id) {
  Dojazdy_tab* t = G::tab();
  // Ownership is checked before the lookup, so a trip of another card is never removed through
  // this card's page.
  if (!t || !mgs_Naprawa_Dojazd_of(card_Id, trip_Id)) {
    std::printf("mgs_Naprawa_Dojazd_usun(): trip Id=%lu is not one of card Id=%lu, nothing removed\n",
                static_cast<unsigned long>(trip_Id), static_cast<unsigned long>(card_Id));
    return -1;
  }
  Dojazdy_ref* ref = G::by_id(t, trip_Id);
  if (!ref) return -1;
  // The row leaves the table, then its reference is released, then the file is saved.
  Dojazdy_tab_removes(t, ref);
  Dojazdy_ref_delete(&ref);
  kal::dict_save<Dojazdy>();
  return 0;
}
