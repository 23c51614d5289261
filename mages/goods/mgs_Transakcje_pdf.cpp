#include "mages/goods/mgs_Transakcje_pdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Naprawy.hpp"
#include "lib/convert.hpp"
#include "lib/slownie.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Formy_platnosci0.hpp"
#include "mages/firms/mgs_Jednostki_metryczne0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Transakcje.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/goods/mgs_pdf_text.hpp"
#include "mages/mages.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "pdf/pdfpage.hpp"
#include "platform/textfile.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

Transakcje_sumy_VAT mgs_Transakcje_sumy_VAT;

namespace {

// Lines of text on one page of the invoice: 10-point lines from the top of
// an A4 page, leaving a bottom margin like the top one.
constexpr int kLinesPerPage = 70;

using kal::pdftext::blanks;
using kal::pdftext::column;
using kal::pdftext::cut;
using kal::pdftext::fmt;
using kal::pdftext::right;




std::string setting(const char* key) { return ustawienia_get(key); }
const char* nz(const char* s) { return s ? s : ""; }
bool setting_is_one(const char* key) { return setting(key) == "1"; }

// The amount rounded to the grosz as the money text of the UI language.
std::string money(double amount) { return from_gzl(kal::money_round(amount)); }

std::int64_t cents_of(double amount) {
  std::int64_t c = 0;
  return kal::money_cents(amount, &c) ? c : 0;
}
std::int64_t product_cents(double a, double b) {
  std::int64_t c = 0;
  return kal::money_product_cents(a, b, &c) ? c : 0;
}
void add_cents(double& field, std::int64_t cents) { field = kal::money_of_cents(cents_of(field) + cents); }

// The VAT factor of a rate; a missing rate (factor below 1.0) counts as
// 22 %, as on the document pages.
double rate_factor(uint32_t rate_Id) {
  const double f = stawka_vat_przelicznik(rate_Id);
  return f < 1.0 ? 1.22 : f;
}
double goods_factor(const Towary& goods) { return rate_factor(goods.Id_Stawki_VAT); }

// The VAT a gross amount of grosze holds at the factor.
std::int64_t vat_cents(std::int64_t gross, double factor) {
  std::int64_t vat = 0;
  return kal::vat_in_gross_cents(gross, factor, &vat) ? vat : 0;
}

bool receipt_mode() { return rachunki_zamiast_faktur == 1; }

const Firmy* firm(uint32_t id) { return id ? kal::glue<Firmy>::find(id) : nullptr; }

// The name of the document's repairer's firm; "" when there is none.
std::string repairer_firm_name(uint32_t repairer_Id) {
  if (repairer_Id == 0) return "";
  const Firmy* f = firm(Naprawy_wykonawcy_Id_Firmy(repairer_Id));
  return f ? f->nazwa.str() : "";
}

std::string unit_name(const Towary& goods) {
  const Jednostki_metryczne* u = kal::glue<Jednostki_metryczne>::find(goods.Id_Jednostki_metryczne);
  return u ? u->nazwa.str() : "";
}

std::string goods_label(const Towary& goods) {
  if (setting_is_one("wydruk_kodu_na_fakturze")) return goods.kod.str() + " " + goods.nazwa.str();
  return goods.nazwa.str();
}

// The document's lines in the table's order.
std::vector<const Towary_transakcje*> document_lines(uint32_t Id) {
  std::vector<const Towary_transakcje*> out;
  Towary_transakcje_tab* t = glue_root<Towary_transakcje>::tab();
  Towary_transakcje_ref* ref = t ? Towary_transakcje_tab_gets_Id_Transakcje(t, Id, VTAB_CMP_EQUAL) : nullptr;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e; e = e->next)
    if (const Towary_transakcje* line = vtab_row<Towary_transakcje>(e)) out.push_back(line);
  if (ref) Towary_transakcje_ref_delete(&ref);
  return out;
}

// The words of an amount as its money text shows it: the whole złoty and the
// currency, and with grosze the grosze in words and the setting "gr_text"; a
// negative amount after the language's word for minus.
std::string amount_in_words(double amount, bool with_grosze) {
  const std::string gr = setting("gr_text");
  return kwota_slownie(cents_of(amount), setting("zl_text"), with_grosze ? gr.c_str() : nullptr);
}

// The amount in words and tail as wrap breaks it into lines.  The blank
// between the grosze's last word and "gr_text" is held as a character no
// wrap breaks at (a full stop, as wide as a blank) while the text is broken,
// and given back after.
std::string amount_in_words_wrapped(double amount, bool with_grosze, const std::string& tail,
                                    const std::function<std::string(const std::string&)>& wrap) {
  std::string words = amount_in_words(amount, with_grosze);
  const std::size_t glue = with_grosze ? words.size() - setting("gr_text").size() - 1 : std::string::npos;
  words += tail;
  if (glue == std::string::npos || glue >= words.size() || words[glue] != ' ') return wrap(words);
  // A wrap may drop a blank where it breaks a line, never a full stop: the
  // glue is found again as the full stop of its number.
  words[glue] = '.';
  const auto nth = std::count(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(glue), '.');
  std::string out = wrap(words);
  std::ptrdiff_t seen = 0;
  for (char& c : out)
    if (c == '.' && seen++ == nth) {
      c = ' ';
      break;
    }
  return out;
}

// The text broken into lines of the text page, each letter as wide as the
// font that draws it.
std::string wrapped(const std::string& text, int first, int next) {
  return pdf_text_divided(text, first, next, kPdfTextPageFont);
}
std::string words_wrapped(double amount, int first, int next) {
  return amount_in_words_wrapped(amount, true, "", [&](const std::string& t) { return wrapped(t, first, next); });
}

// The text without its HTML tags.
std::string without_tags(std::string_view text) {
  std::string out;
  bool in_tag = false;
  for (char c : text) {
    if (c == '<') in_tag = true;
    else if (c == '>' && in_tag) in_tag = false;
    else if (!in_tag) out += c;
  }
  return out;
}

std::string copy_marker(int original) {
  if ((Faktura_oryginal_kopia & 1) == 0) return blanks(32) + "(" + tr(247) + ")\n";
  return original ? blanks(36) + "(" + tr(248) + ")\n" : blanks(37) + "(" + tr(249) + ")\n";
}

std::string number_line(const char* numer) { return blanks(31) + tr(246) + " " + (numer ? numer : "") + "\n"; }

// The address lines of a firm: street (without "ul. "), postcode and city.
void address(std::string& text, const Firmy& f) {
  text += ulica_if_not_empty(f.ulica.c_str(), "\n");
  text += f.kod_pocztowy.str() + " " + trim_sp(f.miasto.c_str()) + "\n";
}

// --- the tables of the text invoice ------------------------------------------------------

int chars(const std::string& s) { return static_cast<int>(win_text_chars(s)); }

// A column of a fixed-width table: the blanks before it, its width, its
// alignment and its heading words on each of the two heading lines.  A
// column that is not shown takes no room.
struct Column {
  int gap = 1;
  int width = 0;
  bool right = true;
  std::string head[2];
  bool shown = true;
};
using Columns = std::vector<Column>;

Column hidden() { return Column{0, 0, true, {"", ""}, false}; }

// Widens the column to hold the cell whole, with a blank before it where
// the column has no gap of its own.
void hold(Column& c, const std::string& cell) {
  if (c.shown) c.width = std::max(c.width, chars(cell) + (c.gap == 0 ? 1 : 0));
}
void hold(Columns& cols, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cols.size() && i < cells.size(); ++i) hold(cols[i], cells[i]);
}

// Widens the columns so that every heading stands over its column, a blank
// at least after the heading before it on its line: a right-aligned
// column's heading ends where the column ends (a longer one reaches over
// the blanks before the column), a left-aligned one's starts where the
// column starts.
void fit_headings(Columns& cols) {
  int end = -1;
  int head_end[2] = {-2, -2};
  for (Column& c : cols) {
    const int start = end + 1 + c.gap;
    for (int l = 0; l < 2; ++l) {
      const int n = chars(c.head[l]);
      if (n > 0 && c.right) c.width = std::max(c.width, std::max(head_end[l] + 2, 0) + n - start);
    }
    for (int l = 0; l < 2; ++l) {
      const int n = chars(c.head[l]);
      if (n > 0) head_end[l] = c.right ? start + c.width - 1 : start + n - 1;
    }
    end = start + c.width - 1;
  }
}

// Where column i starts.
int column_start(const Columns& cols, std::size_t i) {
  int end = -1;
  for (std::size_t k = 0; k < i && k < cols.size(); ++k) end += cols[k].gap + cols[k].width;
  return end + 1 + (i < cols.size() ? cols[i].gap : 0);
}

// Heading line l (0 or 1) of the columns.
std::string heading(const Columns& cols, int l) {
  std::string line;
  int end = -1;
  for (const Column& c : cols) {
    const int start = end + 1 + c.gap;
    if (const std::string& h = c.head[l]; !h.empty()) {
      const int at = c.right ? start + c.width - chars(h) : start;
      line += blanks(at - chars(line)) + h;
    }
    end = start + c.width - 1;
  }
  return line;
}

// A line of the cells, one for each column.
std::string cells_line(const Columns& cols, const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cols.size() && i < cells.size(); ++i)
    if (cols[i].shown)
      line += blanks(cols[i].gap) + (cols[i].right ? right(cells[i], cols[i].width) : column(cells[i], cols[i].width));
  return line;
}

// The goods table: number, name, count, unit, and (on invoices) rate and
// net unit price, gross unit price, (on invoices) net value, gross value.
enum GoodsColumn { kNo, kName, kCount, kUnit, kRate, kNetUnit, kGrossUnit, kNet, kGross, kGoodsColumns };
constexpr int kNameWidth = 32;

// The columns of the goods table in the UI language, as wide as a line of
// ordinary figures needs.
Columns goods_columns() {
  const bool invoice = !receipt_mode();
  const std::string zl = setting("zl_text");
  const std::string net = std::string(tr(234)) + " " + zl, gross = std::string(tr(235)) + " " + zl;
  Columns c(kGoodsColumns);
  c[kNo] = {0, 2, true, {tr(245), ""}};
  c[kName] = {1, kNameWidth, false, {setting("Nazwa_towaru_uslugi_text"), ""}};
  c[kCount] = {0, 3, true, {tr(239), ""}};
  c[kUnit] = {1, 4, true, {tr(241), ""}};
  c[kRate] = {1, 3, true, {tr(242), setting("VAT_text")}};
  c[kNetUnit] = {1, 8, true, {tr(243), net}};
  c[kGrossUnit] = {1, 9, true, {tr(243), invoice ? gross : zl}};
  c[kNet] = {1, 8, true, {tr(112), net}};
  c[kGross] = {1, 8, true, {tr(112), invoice ? gross : zl}};
  if (!invoice)
    for (int i : {kRate, kNetUnit, kNet}) c[static_cast<std::size_t>(i)] = hidden();
  return c;
}

// One goods line of the table: its cells, and the further lines of its
// name (broken at its blanks).
struct GoodsRow {
  std::vector<std::string> cells;
  std::vector<std::string> name_rest;
};

GoodsRow goods_row(unsigned long index, const Towary& goods, const Transakcje_line_figures& f) {
  GoodsRow r;
  const std::vector<std::string> name = kal::pdftext::lines_of(goods_label(goods), kNameWidth);
  r.cells = {std::to_string(index),
             name.front(),
             from_gzl0(f.count),
             cut(unit_name(goods), 4),
             cut(nz(Stawki_VAT_nazwa(goods.Id_Stawki_VAT)), 3),
             money(f.net_unit),
             money(f.gross_unit),
             money(f.net),
             money(f.gross)};
  r.name_rest.assign(name.begin() + 1, name.end());
  return r;
}

std::string goods_row_text(const Columns& cols, const GoodsRow& r) {
  std::string text = cells_line(cols, r.cells) + "\n";
  for (const std::string& more : r.name_rest) text += blanks(column_start(cols, kName)) + more + "\n";
  return text;
}

std::string table_head(const Columns& cols) { return heading(cols, 0) + "\n" + heading(cols, 1) + "\n"; }

// The line into the VAT sums and its gross value into *total.
void add_line(const Towary& goods, const Transakcje_line_figures& f, double* total) {
  mgs_Transakcje_sumy_VAT_do(goods.Id_Stawki_VAT, f.gross_unit, f.count, goods.Id_Towary_typy);
  if (total) *total = kal::money_of_cents(cents_of(*total) + cents_of(f.gross));
}

// The goods lines of the document in columns that hold them all, one text
// each; the VAT sums are zeroed first and hold the lines afterwards.  A
// line whose goods is missing is left out and takes no number.
struct GoodsTable {
  Columns cols;
  std::vector<std::string> rows;
};

GoodsTable goods_table(uint32_t Id) {
  mgs_Transakcje_sumy_VAT_init();
  GoodsTable t;
  t.cols = goods_columns();
  std::vector<GoodsRow> rows;
  for (const Towary_transakcje* line : document_lines(Id)) {
    const Towary* goods = kal::glue<Towary>::find(line->Id_Towary);
    if (!goods) continue;
    const Transakcje_line_figures f = mgs_Transakcje_line_figures(*goods, *line);
    rows.push_back(goods_row(rows.size() + 1, *goods, f));
    hold(t.cols, rows.back().cells);
    add_line(*goods, f, nullptr);
  }
  fit_headings(t.cols);
  for (const GoodsRow& r : rows) t.rows.push_back(goods_row_text(t.cols, r));
  return t;
}

// The parts of one copy of the invoice: everything above the goods lines,
// the lines (one text each, one line and the further lines of a long name),
// and the rest.
struct InvoiceParts {
  std::string head;
  std::vector<std::string> rows;
  std::string trailer;
  std::string continuation;  // the head of a further page
};

bool invoice_parts(uint32_t Id, int original, InvoiceParts& parts) {
  const Transakcje* doc = kal::glue<Transakcje>::find(Id);
  if (!doc) {
    std::printf("mgs_pdf_Transakcje_Faktura() _Transakcje==NULL !\n");
    return false;
  }
  const Transakcje d = *doc;  // the tables do not change while the text is made
  std::string& h = parts.head;
  h += blanks(16) + right(setting("Data_wystawienia_text"), 35) + ": " + from_td(d.data_wystawienia) + "\n";
  h += right(tr(251), 15) + ":" + right(setting("Data_sprzedazy_text"), 35) + ": " + from_td(d.data_transkacji) + "\n";
  mgs_pdf_Faktura_dane(h, d.Id_Firmy, d.numer.c_str(), original);
  h += "\n";
  GoodsTable table = goods_table(Id);
  h += table_head(table.cols);

  parts.continuation = number_line(d.numer.c_str()) + copy_marker(original) + "\n" + table_head(table.cols);
  parts.rows = std::move(table.rows);

  std::string& t = parts.trailer;
  mgs_pdf_Transakcje_sumy_VAT(t);
  const double due = mgs_Transakcje_sumy_VAT.total.brutto;
  t += std::string(tr(253)) + ":  " + money(due) + " " + setting("zl_text") + "\n";
  t += std::string(tr(220)) + ":     " + words_wrapped(due, 63, 81) + "\n\n";
  t += std::string(tr(29)) + ":  " + Formy_platnosci_nazwa(d.Id_Formy_platnosci) + "\n";
  t += std::string(tr(48)) + ": " + from_td(d.termin_platnosci) + "\n";
  if (!d.uwagi.empty()) t += "\n" + std::string(tr(131)) + ":\n" + wrapped(d.uwagi.str(), 81, 81) + "\n";
  if (Transakcje_ext_tab* et = _mgs ? _mgs->_Transakcje_ext_tab : nullptr) {
    const Transakcje_ext* ext = Transakcje_ext_tab_get_Id_Transakcje(et, Id, VTAB_CMP_EQUAL);
    if (ext && !ext->s2.empty()) t += "\n" + ext->s2.str() + "\n";
  }
  t += "\n " + std::string(tr(254)) + blanks(12) + tr(116) + "\n";
  t += "  " + std::string(tr(117)) + blanks(17) + tr(118) + "\n";
  if (const std::string who = repairer_firm_name(d.Id_Wykonawcy); !who.empty())
    t += blanks(40) + trim_sp(who.c_str()) + "\n";
  return true;
}

int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  if (!text.empty() && text.back() != '\n') ++n;
  return n;
}

// Cuts a text into pages of at most per_page lines.
void split_lines(const std::string& text, int per_page, std::vector<std::string>& pages) {
  std::string page;
  int lines = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    eol = eol == std::string::npos ? text.size() : eol + 1;
    if (lines == per_page) {
      pages.push_back(page);
      page.clear();
      lines = 0;
    }
    page.append(text, pos, eol - pos);
    ++lines;
    pos = eol;
  }
  if (!page.empty()) pages.push_back(page);
}

}  // namespace

std::vector<const Towary_transakcje*> mgs_Transakcje_lines(uint32_t Id) { return document_lines(Id); }
std::string mgs_Towary_unit_name(const Towary& goods) { return unit_name(goods); }
std::string mgs_Towary_invoice_label(const Towary& goods) { return goods_label(goods); }
std::string mgs_pdf_kwota_slownie(double amount, bool with_grosze) { return amount_in_words(amount, with_grosze); }
std::string mgs_pdf_kwota_slownie_wrapped(double amount, bool with_grosze, const std::string& tail,
                                          const std::function<std::string(const std::string&)>& wrap) {
  return amount_in_words_wrapped(amount, with_grosze, tail, wrap);
}

Transakcje_line_figures mgs_Transakcje_line_figures(const Towary& goods, const Towary_transakcje& line) {
  Transakcje_line_figures f;
  f.count = std::isfinite(line.liczba_sztuk) ? line.liczba_sztuk : 0.0;
  const double factor = goods_factor(goods);
  const std::int64_t unit = cents_of(line.cena);
  const std::int64_t value = product_cents(kal::money_of_cents(unit), f.count);
  const std::int64_t vat_unit = vat_cents(unit, factor), vat = vat_cents(value, factor);
  f.gross_unit = kal::money_of_cents(unit);
  f.vat_unit = kal::money_of_cents(vat_unit);
  f.net_unit = kal::money_of_cents(unit - vat_unit);
  f.gross = kal::money_of_cents(value);
  f.vat = kal::money_of_cents(vat);
  f.net = kal::money_of_cents(value - vat);
  return f;
}

// --- the VAT sums ----------------------------------------------------------------------------

int mgs_Transakcje_sumy_VAT_init() {
  mgs_Transakcje_sumy_VAT = Transakcje_sumy_VAT{};
  return 0;
}

int mgs_Transakcje_sumy_VAT_do(uint32_t rate_Id, double gross_unit, double count, uint32_t goods_type) {
  const std::int64_t gross = product_cents(gross_unit, count);
  Transakcje_suma_VAT& rate = mgs_Transakcje_sumy_VAT.rates[rate_Id];
  Transakcje_suma_VAT& all = mgs_Transakcje_sumy_VAT.total;
  add_cents(rate.brutto, gross);
  add_cents(all.brutto, gross);
  // The VAT of the rate from its gross sum; the document's, the rates' summed.
  const std::int64_t rate_gross = cents_of(rate.brutto), rate_vat = vat_cents(rate_gross, rate_factor(rate_Id));
  rate.vat = kal::money_of_cents(rate_vat);
  rate.netto = kal::money_of_cents(rate_gross - rate_vat);
  std::int64_t vat = 0;
  for (const auto& [id, sum] : mgs_Transakcje_sumy_VAT.rates) vat += cents_of(sum.vat);
  all.vat = kal::money_of_cents(vat);
  all.netto = kal::money_of_cents(cents_of(all.brutto) - vat);
  const uint32_t services = to_z(ustawienia_get("Typ_towaru_uslugi"));
  const uint32_t parts = to_z(ustawienia_get("Typ_towaru_czesci"));
  if (goods_type == services && goods_type != parts)
    add_cents(mgs_Transakcje_sumy_VAT.total.brutto_uslugi, gross);
  else
    add_cents(mgs_Transakcje_sumy_VAT.total.brutto_czesci, gross);
  return 0;
}

// --- access and issue -------------------------------------------------------------------------

int mgs_Transakcje_allow(uint32_t Id, uint32_t user_Id, int is_admin, int worker_as_admin) {
  std::printf("mgs_Transakcje_allow() Id=%ld user_logged=%ld is_admin=%d\n", static_cast<long>(Id),
              static_cast<long>(user_Id), is_admin);
  if (is_admin >= 1) return 1;
  Naprawy_tab* t = _mgs ? _mgs->_Naprawy_tab : nullptr;
  if (!t || Id == 0) return 0;
  Naprawy_ref* ref = Naprawy_tab_gets_Id_Transakcje(t, Id, VTAB_CMP_EQUAL);
  int allowed = 0;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e && !allowed; e = e->next)
    if (const Naprawy* repair = vtab_row<Naprawy>(e))
      allowed = mgs_Naprawy_allow0(repair, user_Id, is_admin, worker_as_admin);
  if (ref) Naprawy_ref_delete(&ref);
  return allowed;
}

namespace {

// Whether the number belongs to this year's numbering of the type:
// n (at least 1), "/", the type's prefix and the current year.
bool is_current_number(const std::string& numer, int type) {
  const long n = to_l(numer.c_str());
  if (n < 1) return false;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string prefix = type == TRANSAKCJE_DOSTAWA ? "D/" : setting("Faktura_oznaczenie");
  return numer == std::to_string(n) + "/" + prefix + std::to_string(tm.tm_year + 1900);
}

}  // namespace

int mgs_Transakcje_wystaw(uint32_t Id) {
  Transakcje_tab* t = glue_root<Transakcje>::tab();
  const Transakcje* doc = kal::glue<Transakcje>::find(Id);
  if (!t || !doc) return -1;
  const int type = static_cast<int>(doc->Id_Transakcje_typy);
  const std::string numer = doc->numer.str();
  const int flags = doc->flags & ~TRANSAKCJE_FLAG_DELETED;
  // A document that holds a number of this year already keeps it: issuing
  // it again (a reload of the address) gives no second number.
  const bool keep = is_current_number(numer, type) && !Transakcje_numer_taken(type, numer, Id);
  const std::string next = keep ? numer : std::string(Transakcje_new_numer(type));
  const int64_t now = std::time(nullptr);
  // Issuing the invoice: its dates, its number and its flags.
  using G = kal::glue<Transakcje>;
  G::set_by_action<&Transakcje::data_wystawienia>(Id, now);
  G::set_by_action<&Transakcje::data_transkacji>(Id, now);
  G::set_by_action<&Transakcje::termin_platnosci>(Id, now);
  G::set_by_action<&Transakcje::numer>(Id, next.c_str());
  G::set_by_action<&Transakcje::flags>(Id, flags);
  std::printf("mgs_Transakcje_wystaw(Id=%ld): numer='%s'\n", static_cast<long>(Id), next.c_str());
  return glue_root<Transakcje>::save() == 0 ? 0 : 1;
}

// --- the invoice ------------------------------------------------------------------------------

const Firmy* getFirmaDlaFaktur() {
  const std::string name = setting("Nazwa_firmy_dla_faktur");
  if (!name.empty() && name != "Nazwa_firmy_dla_faktur") {
    if (Firmy_tab* t = glue_root<Firmy>::tab())
      if (const Firmy* f = Firmy_tab_get_nazwa(t, name.c_str(), VTAB_CMP_EQUAL)) return f;
  }
  return firm(1);
}

int mgs_pdf_Faktura_dane(std::string& text, uint32_t firm_Id, const char* numer, int original) {
  const Firmy* buyer = firm(firm_Id);
  if (!buyer) {
    text += "Brak kontrahenta !\n";
    return -2;
  }
  const Firmy* seller = getFirmaDlaFaktur();
  if (!seller) {
    text += "Brak danych własnych !\n";
    return -3;
  }
  text += seller->nazwa.str() + "\n";
  address(text, *seller);
  text += setting("NIP_text") + " " + seller->NIP.str() + "\n";
  if (!seller->telefon.empty()) text += "tel. " + seller->telefon.str() + "\n";
  if (!seller->email.empty()) text += seller->email.str() + "\n";
  if (!seller->konto.empty()) {
    text += seller->konto.str() + "\n";
    if (!seller->bank_nazwa.empty()) text += seller->bank_nazwa.str() + "\n";
  }
  text += "\n";
  text += number_line(numer);
  text += copy_marker(original);
  text += "   " + std::string(tr(250)) + ":\n";
  text += "\n";
  text += buyer->nazwa.str() + "\n";
  address(text, *buyer);
  if (!buyer->NIP.empty()) text += setting("NIP_text") + " " + buyer->NIP.str() + "\n";
  return 0;
}

int mgs_pdf_Towary_head(std::string& text) {
  Columns cols = goods_columns();
  fit_headings(cols);
  text += table_head(cols);
  return 0;
}

int mgs_pdf_Faktura_towar(std::string& text, unsigned long index, const Towary_transakcje* line, double* total) {
  if (!line) {
    text += "Brak danych o transakcji towaru !\n";
    return -4;
  }
  const Towary* goods = kal::glue<Towary>::find(line->Id_Towary);
  if (!goods) return -5;
  const Transakcje_line_figures f = mgs_Transakcje_line_figures(*goods, *line);
  const GoodsRow row = goods_row(index, *goods, f);
  Columns cols = goods_columns();
  hold(cols, row.cells);
  fit_headings(cols);
  text += goods_row_text(cols, row);
  add_line(*goods, f, total);
  return 0;
}

int mgs_pdf_Transakcje_sumy_VAT(std::string& text) {
  const Transakcje_suma_VAT& all = mgs_Transakcje_sumy_VAT.total;
  if (receipt_mode()) {
    text += blanks(48) + "Razem:" + fmt("%8s", money(all.brutto).c_str()) + "\n\n";
    return 0;
  }
  const std::string zl = setting("zl_text");
  // A label, then net, VAT and gross: the totals, then every rate a line
  // used, whatever its Id, so that the rows add up to the total; a rate
  // whose lines sum to nothing is left out.
  Columns cols = {{49, 6, false, {"", ""}},
                  {1, 8, true, {tr(112), std::string(tr(234)) + " " + zl}},
                  {1, 8, true, {tr(236), setting("VAT_text") + " " + zl}},
                  {1, 8, true, {tr(112), std::string(tr(235)) + " " + zl}}};
  std::vector<std::vector<std::string>> rows = {
      {std::string(tr(237)) + ":", money(all.netto), money(all.vat), money(all.brutto)}};
  for (const auto& [rate, sum] : mgs_Transakcje_sumy_VAT.rates) {
    if (sum.netto == 0.0 && sum.brutto == 0.0) continue;
    rows.push_back({" " + right(cut(nz(Stawki_VAT_nazwa(rate)), 4), 4), money(sum.netto), money(sum.vat),
                    money(sum.brutto)});
  }
  for (const auto& r : rows) hold(cols, r);
  fit_headings(cols);
  text += "\n";
  text += blanks(57) + "\n";
  text += table_head(cols);
  text += cells_line(cols, rows.front()) + "\n";
  text += blanks(49) + tr(238) + "\n";
  for (std::size_t i = 1; i < rows.size(); ++i) text += cells_line(cols, rows[i]) + "\n";
  return 0;
}

int mgs_pdf_Faktura_towary(std::string& text, uint32_t Id, int /*flag*/) {
  const GoodsTable table = goods_table(Id);
  for (const std::string& row : table.rows) text += row;
  return mgs_pdf_Transakcje_sumy_VAT(text);
}

int mgs_pdf_isPKWiU(uint32_t Id, int* flag) {
  for (const Towary_transakcje* line : document_lines(Id)) {
    const Towary* goods = kal::glue<Towary>::find(line->Id_Towary);
    if (goods && !goods->PKWiU.empty()) {
      std::printf("towar: id=%ld nazwa='%s' PKWiU='%s' -> isPKWiU = 1\n", static_cast<long>(goods->Id),
                  goods->nazwa.c_str(), goods->PKWiU.c_str());
      if (flag) *flag = 1;
    }
  }
  return 0;
}

int mgs_pdf_Transakcje_Faktura(std::string& text, uint32_t Id, int original) {
  InvoiceParts parts;
  if (!invoice_parts(Id, original, parts)) return 0;
  text += parts.head;
  for (const std::string& row : parts.rows) text += row;
  text += parts.trailer;
  return 0;
}

std::vector<std::string> mgs_pdf_Transakcje_Faktura_pages(uint32_t Id, int original, int lines_per_page) {
  std::vector<std::string> pages;
  InvoiceParts parts;
  if (!invoice_parts(Id, original, parts)) return pages;
  const int per_page = lines_per_page > 20 ? lines_per_page : 20;
  std::string page = parts.head;
  int lines = count_lines(page);
  for (const std::string& row : parts.rows) {
    const int n = count_lines(row);
    if (lines + n > per_page) {
      pages.push_back(page);
      page = parts.continuation;
      lines = count_lines(page);
    }
    page += row;
    lines += n;
  }
  // The rest stays together on the last page; a rest longer than a page of
  // its own is cut where the page ends.
  const int rest = count_lines(parts.trailer);
  if (lines + rest > per_page && lines > count_lines(parts.continuation)) {
    pages.push_back(page);
    page = parts.continuation;
    lines = count_lines(page);
  }
  if (lines + rest <= per_page) {
    pages.push_back(page + parts.trailer);
  } else {
    split_lines(page + parts.trailer, per_page, pages);
  }
  return pages;
}

// --- the printout -----------------------------------------------------------------------------

namespace {

// A reply or a file of the page texts.
int pdf_out(const std::vector<std::string>& pages, const char* file) {
  if (file) {
    std::string bytes;
    std::vector<const char*> ptrs;
    for (const std::string& p : pages) ptrs.push_back(p.c_str());
    const int rc = pdf_file_bytes(ptrs.data(), static_cast<int>(ptrs.size()), bytes);
    if (rc != 0) return rc;
    return reply_file_write(file, bytes);
  }
  const int len = send_buf_len;
  app(pdf_header());
  const int rc = pdf_file(send_buf, &send_buf_len, pages);
  if (rc != 0 && rc != PDF_REPLY_TOO_BIG) {
    // No document: the reply is the error page.
    send_buf_len = len;
    send_buf[len] = 0;
    bin_file_flag = 0;
  }
  return rc;
}

void error_page(const std::string& text) {
  app("<HTML><BODY>\n");
  errorDisplay(text.c_str());
  app("</BODY></HTML>\n");
}

}  // namespace

namespace {

// The text invoice: the original and, as the setting says, the copy.
int render_text_invoice(uint32_t Id, const char* file) {
  std::vector<std::string> pages = mgs_pdf_Transakcje_Faktura_pages(Id, 1, kLinesPerPage);
  if (Faktura_oryginal_kopia & 1) {
    std::vector<std::string> copy = mgs_pdf_Transakcje_Faktura_pages(Id, 0, kLinesPerPage);
    pages.insert(pages.end(), copy.begin(), copy.end());
  }
  return pdf_out(pages, file);
}

}  // namespace

int mgs_Transakcje_pdf_flow(const char* name, uint32_t Id, const char* file, mgs_Transakcje_render_fn render) {
  const uint32_t user = static_cast<uint32_t>(user_check_loggin());
  if (!mgs_Transakcje_allow(Id, user, user_is_admin(), user_worker_as_admin())) {
    pdf_out({std::string(tr(221)) + "\n"}, file);
    return 0;
  }
  if (!kal::glue<Transakcje>::find(Id)) {
    std::printf("mgs_Transakcje_pdf(\"%s\", Id=%ld): Brak w bazie !\n", name ? name : "", static_cast<long>(Id));
    error_page("Brak w bazie Id_Transakcje=" + std::to_string(Id));
    return 0;
  }
  bool changed = false;
  // Only a document not issued yet is issued: the address followed again
  // (a reload, a page shown before it was issued) keeps its number and
  // dates.
  if (std::string_view(var_s("a")) == "wystaw") {
    sess_put("a", "");
    // The document of a repair marked deleted is not issued: the repair is
    // only shown until it is restored.
    const Naprawy* deleted = nullptr;
    kal::glue<Naprawy>::each_in_id_order([&](const Naprawy& r) {
      if (r.Id_Transakcje == Id && (r.flags & NAPRAWY_FLAG_USUNIETA)) deleted = &r;
    });
    if (deleted) {
      std::printf("mgs_Transakcje_pdf(Id=%ld): the document of the deleted repair %s is not issued\n",
                  static_cast<long>(Id), deleted->numer.c_str());
      error_page(kal::msg(kal::m::repair_shown_deleted, {deleted->numer.str()}));
      return 0;
    }
    const Transakcje* doc = kal::glue<Transakcje>::find(Id);
    if (doc && (doc->flags & TRANSAKCJE_FLAG_DELETED) && mgs_Transakcje_wystaw(Id) == 1) {
      error_page(kal::msg(kal::m::file_not_saved, {"dat/Transakcje.dat"}));
      return 0;
    }
  }
  if (render(Id, file) != 0) {
    if (!file) error_page(kal::msg(kal::m::printout_not_made));
    return 0;
  }
  // The first printout marks the document as printed for good.
  const Transakcje* doc = kal::glue<Transakcje>::find(Id);
  if (doc && !(doc->flags & TRANSAKCJE_FLAG_PRINTED)) {
    kal::glue<Transakcje>::set_by_action<&Transakcje::flags>(Id, doc->flags | TRANSAKCJE_FLAG_PRINTED);
    changed = true;
  }
  if (changed) glue_root<Transakcje>::save();
  return 0;
}

int mgs_Transakcje_pdf_doc(const char* name, uint32_t Id, const char* file) {
  return mgs_Transakcje_pdf_flow(name, Id, file, render_text_invoice);
}

int mgs_Transakcje_pdf(const char* name, uint32_t Id) { return mgs_Transakcje_pdf_doc(name, Id, nullptr); }

// --- the dossier list -------------------------------------------------------------------------

int mgs_pdf_Dossier_towar(std::string& text, unsigned long index, const Towary_transakcje* line, double* total) {
  if (!line) {
    text += "Brak danych o transakcji towaru !\n";
    return -4;
  }
  const Towary* goods = kal::glue<Towary>::find(line->Id_Towary);
  if (!goods) return -5;
  const double count = std::isfinite(line->liczba_sztuk) ? line->liczba_sztuk : 0.0;
  const double gross = kal::money_round(line->cena);
  const std::int64_t gross_line = product_cents(gross, count);
  // A longer name goes on below its column, broken at its blanks.
  constexpr int kName = 38, kNameAt = 10;
  const std::vector<std::string> name = kal::pdftext::lines_of(goods->nazwa.str(), kName);
  text += fmt("%2lu ", index);
  text += column(goods->kod.str(), 6);
  text += " ";
  text += column(name.front(), kName);
  text += " ";
  text += fmt(" %5s", from_gzl0(count));
  text += " " + right(cut(unit_name(*goods), 4), 4);
  const std::string warranty = without_tags(setting("w_ramach_gwarancji"));
  if (!warranty.empty() && warranty != "w_ramach_gwarancji" && gross <= 0.001) {
    text += warranty;
  } else {
    text += fmt(" %8s", money(gross).c_str());
    text += fmt(" %8s", money(kal::money_of_cents(gross_line)).c_str());
  }
  text += "\n";
  for (std::size_t i = 1; i < name.size(); ++i) text += blanks(kNameAt) + name[i] + "\n";
  mgs_Transakcje_sumy_VAT_do(goods->Id_Stawki_VAT, gross, count, goods->Id_Towary_typy);
  if (total) *total = kal::money_of_cents(cents_of(*total) + gross_line);
  return 0;
}

int mgs_pdf_Dossier_towary(std::string& text, uint32_t Id, unsigned long first, unsigned long max) {
  mgs_Transakcje_sumy_VAT_init();
  double total = 0.0;
  const std::vector<const Towary_transakcje*> lines = document_lines(Id);
  for (unsigned long i = first; i < lines.size() && i - first < max; ++i)
    mgs_pdf_Dossier_towar(text, i + 1, lines[i], &total);
  return 0;
}

int mgs_pdf_Transakcje_Dossier(std::string& text, uint32_t Id) {
  const Transakcje* doc = kal::glue<Transakcje>::find(Id);
  if (!doc) {
    std::printf("mgs_pdf_Transakcje_Dossier() _Transakcje==NULL !\n");
  } else {
    const uint32_t repairer = doc->Id_Wykonawcy;
    text += std::string(tr(245)) + " " + setting("kod_text") + " " + setting("Nazwa_towaru_uslugi_text") + blanks(21) +
            tr(239) + " " + tr(241) + "  " + tr(243) + "  " + tr(112) + " \n";
    mgs_pdf_Dossier_towary(text, Id, 0, 25);
    const double total = mgs_Transakcje_sumy_VAT.total.brutto;
    const std::string zl = setting("zl_text");
    text += "\n" + std::string(tr(219)) + ": " + money(total) + " " + zl + "\n";
    text += std::string(tr(220)) + ":  " + words_wrapped(total, 63, 81) + "\n\n";
    text += "\n\n" + blanks(4) + setting("Dossier_sporzadzil_text") + blanks(31) + setting("Dossier_odebral_text") + "\n";
    if (const std::string who = repairer_firm_name(repairer); !who.empty()) text += blanks(4) + who + "\n";
    return 0;
  }
  text += "\n\n" + blanks(4) + setting("Dossier_sporzadzil_text") + blanks(31) + setting("Dossier_odebral_text") + "\n";
  return 0;
}
