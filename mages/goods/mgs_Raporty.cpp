/*
 * Builds the sales report page from the live tables. Raporty_filter_init reads the filter from the
 * session, and Raporty_Transakcje_run walks every sale document with its lines (grouped once by
 * report_lines). Each line that passes the filter is added by Raporty_Towary_row to a per-good
 * record in a scratch goods table. Raporty_sort turns those records into a key/Id table in the
 * chosen order, and mgs_Raporty writes one row per good with Raporty_show_row and then a totals
 * row. The kal helpers and the summing are shared with the monthly settlement, while g_repairs is
 * state valid only while mgs_Raporty writes rows.
 */
#include "mages/goods/mgs_Raporty.hpp"

#include <cstdint>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "db/Naprawy.hpp"
#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "lib/qq.hpp"
#include "lib/txt_utils.hpp"
#include "lib/vtab_lang.hpp"
#include "mages/glue.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Transakcje.hpp"
#include "mages/mages.hpp"
#include "mages/qq_main.hpp"
#include "server/form_values.hpp"
#include "server/form_dates.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

// Whole numbers of the page that are no table field, refused beyond what
// their int holds, never clamped: the sort order of the report.
[[maybe_unused]] const bool kIntegerNames = (kal::form_integer_names({{"Rsort", INT32_MIN, INT32_MAX}}), true);

// The date filter of the reports.
[[maybe_unused]] const bool kFormDates = kal::form_date_names({"Rdata_od", "Rdata_do"});
// A refused filter value is named by its label on the filter (Raporty_filtr.htm).
constexpr int kPageReports = 5;
// Both date fields share the "Data_text" setting, so the text after the label (" od" or " do")
// tells their refusals apart.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({kPageReports}, {{.name = "Rdata_od", .setting = "Data_text", .after = " od"},
                                      {.name = "Rdata_do", .setting = "Data_text", .after = " do"},
                                      {.name = "Rnazwa", .setting = "Nazwa_text"},
                                      {.name = "Naprawy_Towary_typy_Id", .setting = "Typ_towaru_text"}});

// Page numbers put into the "n_<page>=e" parameter of the row links that open a good or a repair
// for editing.
constexpr int kPageGoodsEdit = 17;
constexpr int kPageRepairEdit = 31;

// One day and 31 days in seconds: the default ends of the report.
constexpr std::int64_t kDay = 86400;
// 31 × 86400 = 2678400.
constexpr std::int64_t kMonth = 2678400;

// An exact Id lookup in the live goods table; nullptr when the table is absent or holds no such
// good, which callers treat as a good gone from the catalogue.
const Towary* catalogue(std::uint32_t Id) {
  Towary_tab* t = glue_root<Towary>::tab();
  return t ? Towary_tab_get_Id(t, Id, VTAB_CMP_EQUAL) : nullptr;
}

// The first repair in table order that holds a document, per document.
class repairs_by_doc {
 public:
  // One pass over the repair list: try_emplace keeps the first repair seen for a document, so
  // later repairs of it never replace it, and repairs holding no document (0) are skipped.
  repairs_by_doc() {
    Naprawy_tab* t = glue_root<Naprawy>::tab();
    if (!t) return;
    for (Naprawy_listelem* e = t->first; e; e = e->next)
      if (e->row && e->row->Id_Transakcje != 0) ids_.try_emplace(e->row->Id_Transakcje, e->row->Id);
  }
  // 0 means no repair, which is the value Raporty_show_row tests before linking to a repair.
  std::uint32_t of(std::uint32_t doc_Id) const {
    auto it = ids_.find(doc_Id);
    return it == ids_.end() ? 0 : it->second;
  }

 private:
  std::unordered_map<std::uint32_t, std::uint32_t> ids_;
};

// Points at a map on mgs_Raporty's stack and must be reset before that map goes out of scope; when
// it is null, Raporty_show_row looks the repair up in the table row by row.
const repairs_by_doc* g_repairs = nullptr;  // while a report page is written

// The last second of the local day of a time.
std::int64_t end_of_day(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm day{};
  if (!localtime_r(&t, &day)) return time;
  // Day numbers past the month's end are carried by mktime: day 31 + 1 = 32 becomes day 1 of the
  // next month.
  day.tm_mday += 1;
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  // -1 lets mktime work out daylight saving, so the result is local midnight even on a day whose
  // length changes; one second before it is 23:59:59.
  day.tm_isdst = -1;
  const std::time_t next = std::mktime(&day);
  return next == static_cast<std::time_t>(-1) ? time : static_cast<std::int64_t>(next) - 1;
}

// The text of a catalogue field for sorting: "&nbsp;" when empty.
std::string text_key(const char* text) { return txtutils_nbsp(text); }

// amount + grosze, exact.
double plus_cents(double amount, std::int64_t cents) {
  // Works in whole grosze when amount converts exactly (10 + 20 grosze gives 0.30, not the float
  // sum of 0.1 + 0.2); otherwise falls back to a plain double add.
  std::int64_t have = 0;
  if (!kal::money_cents(amount, &have)) return amount + kal::money_of_cents(cents);
  return kal::money_of_cents(have + cents);
}

// Opens the cell through approwr or approw according to row n and alignment, then closes it here.
void cell(long n, bool right, const std::string& html) {
  if (right)
    approwr(n);
  else
    approw(n);
  app(html.c_str());
  app("</td>\n");
}

}  // namespace

namespace kal {

// Groups every line by its document's Id in one pass, each document's lines kept in list order.
report_lines::report_lines() {
  Towary_transakcje_tab* t = glue_root<Towary_transakcje>::tab();
  if (!t) return;
  try {
    for (Towary_transakcje_listelem* e = t->first; e; e = e->next)
      if (e->row) by_doc_[e->row->Id_Transakcje].push_back(e->row);
  } catch (const std::bad_alloc&) {
    by_doc_.clear();
    ok_ = false;
  }
}

// The returned pointer stays valid only as long as this object lives.
const std::vector<const Towary_transakcje*>* report_lines::of(std::uint32_t doc_Id) const {
  auto it = by_doc_.find(doc_Id);
  return it == by_doc_.end() ? nullptr : &it->second;
}

// Only b has to convert to grosze; plus_cents then decides how a is handled.
double money_add(double a, double b) {
  std::int64_t cents = 0;
  return money_cents(b, &cents) ? plus_cents(a, cents) : a + b;
}

std::string report_number_key(double value) {
  // The bits of a double as an unsigned number whose order is the numbers'
  // order: the sign bit flipped for positive numbers, every bit for negative
  // ones.  Twenty digits each, so the texts compare digit by digit.
  std::uint64_t bits = 0;
  // -0.0 == 0.0 holds, so this assignment gives both zeros the same bits and the same key.
  if (value == 0.0) value = 0.0;  // -0 sorts as 0
  std::memcpy(&bits, &value, sizeof bits);
  // For example, 1.0 (sign bit 0) gets the top bit set and lies above every negative key. For -1.0
  // every bit is inverted, which puts it below 0x8000…; a more negative number has larger raw bits
  // and so a smaller inverted value.
  bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
  // NaN gets the lowest key, so it sorts first in ascending order.
  if (std::isnan(value)) bits = 0;
  char key[32];
  // UINT64_MAX has 20 digits, so zero padding to 20 makes every key the same length.
  std::snprintf(key, sizeof key, "%020" PRIu64, bits);
  return key;
}

// Codes come in pairs: an odd code sorts ascending and the following even code descending, and 0
// to 2 or any other code fall to the Id key. The profit comes from the function passed in, so each
// page supplies its own.
hashtbl* report_keys(Towary_tab* sums, int code, double (*zysk)(const Towary& sum)) {
  if (!sums) return nullptr;
  hashtbl* keys = hashtbl_new(static_cast<std::uint32_t>(sums->size) + 1);
  if (!keys) return nullptr;
  // Id ≥ 0 returns every record of the sums in Id order.
  Towary_ref* all = Towary_tab_gets_Id(sums, 0, VTAB_CMP_GE);
  if (!all) {
    hashtbl_delete(&keys);
    return nullptr;
  }
  for (tab_ref_elem* e = all->first; e; e = e->next) {
    const Towary* s = vtab_row<Towary>(e);
    if (!s) continue;
    const Towary* good = catalogue(s->Id);
    std::string key;
    switch (code) {
      case 3: case 4: key = text_key(good ? good->nazwa.c_str() : ""); break;
      case 5: case 6: key = report_number_key(s->cena_sprzedazy); break;
      case 7: case 8: key = report_number_key(s->liczba_sztuk); break;
      case 9: case 10: key = report_number_key(s->ostatnie_sztuk_sprzedazy); break;
      case 11: case 12: {
        Transakcje_tab* docs = glue_root<Transakcje>::tab();
        // Id_Jednostki_metryczne holds the last document counted; when that document is gone, its
        // date key is 0.
        const Transakcje* d = docs ? Transakcje_tab_get_Id(docs, s->Id_Jednostki_metryczne, VTAB_CMP_EQUAL) : nullptr;
        key = report_number_key(d ? static_cast<double>(d->data_transkacji) : 0.0);
        break;
      }
      case 13: case 14: key = report_number_key(zysk(*s)); break;
      case 15: case 16: key = text_key(good ? good->PKWiU.c_str() : ""); break;
      case 17: case 18: key = text_key(good ? good->kod.c_str() : ""); break;
      default: key = report_number_key(s->Id);
    }
    // The Id is stored as text, and callers read it back with to_z.
    hashtbl_append(keys, key.c_str(), from_z(s->Id));
  }
  Towary_ref_delete(&all);
  return keys;
}

// For example, code 6 sorts by value descending, code 5 by value ascending, and code 0 by Id
// ascending. A sort failure is handed back unchanged and nothing is reversed.
std::uint32_t report_sort_do(hashtbl* keys, int code) {
  const std::uint32_t rc = hashtbl_sort(keys);
  if (rc != HASHTBL_OK) return rc;
  if (code > 0 && code % 2 == 0) hashtbl_reverse(keys);
  return HASHTBL_OK;
}

void report_filter_reset() {
  sess_put("Rnazwa", "");
  // "0" is the goods type that lets every type through.
  sess_put("Naprawy_Towary_typy_Id", "0");
  sess_put("Rdata_od", from_td(txtutils_begin_year()));
  sess_put("Rdata_do", from_td(txtutils_next_year()));
}

}  // namespace kal

// --- filter and gathering ---------------------------------------------------------------

int Raporty_filter_init(Raporty_filter* filter) {
  // Returns -1 only for a null filter.
  if (!filter) return -1;
  // The ends are days: the defaults go into the form as dates and are read
  // back like typed ones, the "to" day counting to its last second.
  const std::int64_t now = std::time(nullptr);
  // The default is put into the session first so that the var_t read below and the form both see
  // it.
  if (!var_s("Rdata_od")[0]) sess_put("Rdata_od", from_td(now - kMonth));
  if (!var_s("Rdata_do")[0]) sess_put("Rdata_do", from_td(now + kDay));
  filter->od = var_t("Rdata_od");
  filter->do_ = end_of_day(var_t("Rdata_do"));
  filter->nazwa = var_s("Rnazwa");
  // win_text_fit gives a length of at most RAPORTY_NAZWA_MAX, and the pattern is cut there.
  filter->nazwa.resize(win_text_fit(filter->nazwa, static_cast<std::size_t>(RAPORTY_NAZWA_MAX)));
  filter->Id_Towary_typy = var_z("Naprawy_Towary_typy_Id");
  return 0;
}

bool Raporty_Transakcje_row_allow_add(const Raporty_filter* filter, const Transakcje& doc,
                                      const Towary_transakcje& line) {
  if (!filter) return false;
  // A 0 end means that end is open; the ends themselves are included.
  if (filter->od && doc.data_transkacji < filter->od) return false;
  if (filter->do_ && doc.data_transkacji > filter->do_) return false;
  const Towary* good = catalogue(line.Id_Towary);
  // A line whose good has left the catalogue is never counted, whatever the other filters say.
  if (!good) return false;
  if (filter->Id_Towary_typy != 0 && good->Id_Towary_typy != filter->Id_Towary_typy) return false;
  if (!filter->nazwa.empty() &&
      !vtab_chkpatrnicx(good->nazwa.c_str(), filter->nazwa.c_str(), static_cast<long>(filter->nazwa.size()),
                        vtab_to_lowlang_cp1250))
    return false;
  return true;
}

// Example: price 12.50 × 3 pieces is 3750 grosze; an existing value of 100.00 becomes 137.50, and
// its line count grows by 1.
int Raporty_Towary_row(Raporty_sums& sums, const Towary_transakcje& line, std::uint32_t doc_Id) {
  if (!sums.tab()) return -1;
  std::int64_t cents = 0;
  // The count is checked separately because the money product alone does not reject it.
  if (!std::isfinite(line.liczba_sztuk) || !kal::money_product_cents(line.cena, line.liczba_sztuk, &cents)) {
    std::printf("Raporty_Towary_row(Id=%lu): the line's price or count is no number, not counted\n",
                static_cast<unsigned long>(line.Id));
    return 1;
  }
  if (Towary* s = sums.to_change(line.Id_Towary)) {
    s->cena_sprzedazy = plus_cents(s->cena_sprzedazy, cents);
    s->liczba_sztuk += line.liczba_sztuk;
    s->ostatnie_sztuk_sprzedazy += 1;
    // Documents are walked in table order, so this ends as the last document in that order.
    s->Id_Jednostki_metryczne = doc_Id;
    return 0;
  }
  Towary s;
  Towary_init(&s);
  s.Id = line.Id_Towary;
  s.cena_sprzedazy = kal::money_of_cents(cents);
  s.liczba_sztuk = line.liczba_sztuk;
  s.ostatnie_sztuk_sprzedazy = 1;
  s.Id_Jednostki_metryczne = doc_Id;
  // The first line of a good creates its record; a failed insert is reported as -1.
  return Towary_tab_insert(sums.tab(), &s) == 0 ? 0 : -1;
}

int Raporty_Transakcje_row(Raporty_sums& sums, const Raporty_filter* filter, const Transakcje& doc,
                           const Towary_transakcje& line) {
  if (!Raporty_Transakcje_row_allow_add(filter, doc, line)) return 0;
  const int rc = Raporty_Towary_row(sums, line, doc.Id);
  // Maps the results: -1 stays -1, an added line (0) becomes 1, and an unusable number (1) or a
  // filtered line becomes 0.
  return rc < 0 ? -1 : rc == 0 ? 1 : 0;
}

long Raporty_Transakcje_run(Raporty_sums& sums, const Raporty_filter* filter) {
  Transakcje_tab* docs = glue_root<Transakcje>::tab();
  if (!sums.tab() || !filter || !docs) return -1;
  const kal::report_lines lines;
  if (!lines.ok()) return -1;
  long counted = 0;
  for (Transakcje_listelem* e = docs->first; e; e = e->next) {
    const Transakcje* d = e->row;
    // Only documents of type 1 are summed.
    if (!d || d->Id_Transakcje_typy != 1) continue;
    const auto* of = lines.of(d->Id);
    if (!of) continue;
    for (const Towary_transakcje* l : *of) {
      const int rc = Raporty_Transakcje_row(sums, filter, *d, *l);
      // The first failure ends the walk, leaving the sums already added in the table.
      if (rc < 0) return -1;
      counted += rc;
    }
  }
  return counted;
}

// --- profit, order, rows ------------------------------------------------------------------

double Raporty_zysk(const Towary& sum) {
  const Towary* good = catalogue(sum.Id);
  if (!good) return 0.0;
  const double cost = toBrutto(good->ostatnia_cena_kupna, stawka_vat_przelicznik(good->Id_Stawki_VAT));
  std::int64_t cents = 0;
  if (!kal::money_product_cents(cost, sum.liczba_sztuk, &cents)) return sum.cena_sprzedazy;
  return plus_cents(sum.cena_sprzedazy, -cents);
}

hashtbl* Raporty_sort(Towary_tab* sums, int code) {
  hashtbl* keys = kal::report_keys(sums, code, Raporty_zysk);
  // A failed sort frees the keys and returns null, so no rows are shown.
  if (keys && kal::report_sort_do(keys, code) != HASHTBL_OK) hashtbl_delete(&keys);
  return keys;
}

int Raporty_show_row(long n, const Towary& sum, double* total_value, double* total_profit, double* total_count) {
  const Towary* good = catalogue(sum.Id);
  if (!good) return -1;
  const double profit = Raporty_zysk(sum);
  char url[96];
  app("<tr>\n");
  // n counts from 0, so the first row shows "1. ".
  cell(n, true, std::string(from_l(n + 1)) + ". ");
  std::snprintf(url, sizeof url, "sprzet.htm?n_%d=e&Towary_Id=%lu", kPageGoodsEdit, static_cast<unsigned long>(sum.Id));
  cell(n, false, page_href(url, kal::html_text(good->nazwa.view()).c_str()));
  cell(n, true, kal::html_text(good->kod.view()));
  cell(n, true, good->PKWiU.empty() ? "&nbsp;" : kal::html_text(good->PKWiU.view()));
  cell(n, true, from_gzl(sum.cena_sprzedazy));
  cell(n, true, from_gzl(profit));
  cell(n, true, from_gzl0(sum.liczba_sztuk));
  cell(n, true, from_gzl0(sum.ostatnie_sztuk_sprzedazy));
  Transakcje_tab* docs = glue_root<Transakcje>::tab();
  const Transakcje* d = docs ? Transakcje_tab_get_Id(docs, sum.Id_Jednostki_metryczne, VTAB_CMP_EQUAL) : nullptr;
  std::uint32_t repair = 0;
  // Inside mgs_Raporty the map built there answers; otherwise each row queries the repair table by
  // document.
  if (g_repairs) {
    repair = g_repairs->of(sum.Id_Jednostki_metryczne);
  } else if (Naprawy_tab* repairs = glue_root<Naprawy>::tab(); repairs && sum.Id_Jednostki_metryczne != 0) {
    if (const Naprawy* r = Naprawy_tab_get_Id_Transakcje(repairs, sum.Id_Jednostki_metryczne, VTAB_CMP_EQUAL))
      repair = r->Id;
  }
  // The date of the last sale opens its repair, or the sale document itself
  // when no repair holds it.
  const std::string date = d ? from_td(d->data_transkacji) : "";
  if (repair != 0) {
    std::snprintf(url, sizeof url, "naprawa.htm?n_%d=e&Naprawy_Id=%lu", kPageRepairEdit,
                  static_cast<unsigned long>(repair));
    cell(n, true, page_href(url, date.c_str()));
  } else if (d) {
    cell(n, true, page_href(mgs_Transakcje_edit_href(MGS_PAGE_SprzedazE, d->Id).c_str(), date.c_str()));
  } else {
    cell(n, true, date);
  }
  app("</tr>\n");
  // Totals grow only for written rows, because a missing good returns -1 above before any output.
  if (total_value) *total_value = kal::money_add(*total_value, sum.cena_sprzedazy);
  if (total_profit) *total_profit = kal::money_add(*total_profit, profit);
  if (total_count) *total_count += sum.liczba_sztuk;
  return 0;
}

// --- the page -----------------------------------------------------------------------------

int mgs_Raporty(const char* action_arg) {
  const std::string action = action_arg ? action_arg : "";
  // The reset comes before the filter is read so that the reset values are used.
  if (action == ustawienia_get("Czysc_button")) kal::report_filter_reset();

  Raporty_filter filter;
  Raporty_filter_init(&filter);
  Raporty_sums sums;
  // On failure the page is still written, from whatever sums exist.
  if (!sums.tab() || Raporty_Transakcje_run(sums, &filter) < 0)
    std::printf("mgs_Raporty(): the documents could not be summed\n");

  app("<CENTER>\n");
  html_form_open("raporty.htm");
  sess_put("Rtitle", "Zestawienie Sprzedaży");
  int rc = qq_run("Raporty_filtr.htm", appc, qq_main);
  app("<table border=0>\n");
  // A failure of either template makes the page's result -1.
  if (qq_run("Raporty_row0.htm", appc, qq_main) != 0) rc = -1;

  const repairs_by_doc repairs;
  // Set only around the row loop and reset after it, while repairs is still alive.
  g_repairs = &repairs;
  double value = 0, profit = 0, count = 0;
  long shown = 0;
  if (hashtbl* order = Raporty_sort(sums.tab(), var_i("Rsort"))) {
    for (std::uint32_t i = 0; i < order->size; ++i) {
      // The values in the order table are Id texts; each one is found again in the sums.
      const Towary* s = Towary_tab_get_Id(sums.tab(), to_z(order->values[i]), VTAB_CMP_EQUAL);
      if (s && Raporty_show_row(shown, *s, &value, &profit, &count) == 0) ++shown;
    }
    hashtbl_delete(&order);
  }
  g_repairs = nullptr;

  app("<tr>\n");
  // Totals row: 3 blanks (number, name, code), the label under PKWiU, value, profit, count, and 2
  // blanks (lines, date), which gives the 9 columns of a row.
  for (int i = 0; i < 3; ++i) cell(shown, false, "");
  cell(shown, true, "<b>" + kal::html_text(ustawienia_get("Suma_text")) + ":</b>");
  cell(shown, true, from_gzl(value));
  cell(shown, true, from_gzl(profit));
  cell(shown, true, from_gzl0(count));
  for (int i = 0; i < 2; ++i) cell(shown, false, "");
  app("</tr>\n");
  app("</table>\n");
  html_form_close();
  app("</CENTER>\n");
  return rc;
}
