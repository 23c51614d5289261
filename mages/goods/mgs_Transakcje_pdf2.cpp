/*
 * Renders the boxed VAT invoice as drawn PDF page contents. gather reads the document, its buyer
 * and the invoice seller into text blocks for one copy. The goods rows from mgs_pdf_Faktura_towar2
 * add into the shared mgs_Transakcje_sumy_VAT, so the sums are zeroed before the rows and printed
 * by mgs_pdf_Transakcje_sumy_VAT2 after them. mgs_pdf_Faktura_VAT_pages measures the blocks in
 * text lines against kBottom to cut them into pages. mgs_Transakcje_pdf2 and
 * mgs_Transakcje_pdf2_doc send the result to pdf_file2 and to the common document flow.
 */
#include "mages/goods/mgs_Transakcje_pdf2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/convert.hpp"
#include "mages/firms/mgs_Formy_platnosci0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/goods/mgs_Transakcje_pdf.hpp"
#include "mages/goods/mgs_pdf_text.hpp"
#include "mages/repairs/mgs_Naprawy_pdf.hpp"
#include "pdf/pdfpage.hpp"
#include "server/serv.hpp"
#include "platform/textfile.hpp"
#include "server/ustawienia.hpp"

namespace {

constexpr char kFont[] = "CourierNewL2";
constexpr int kWidth = 89;          // the text width of the blocks in size 9
constexpr int kTableX = -22;
// The parties block is drawn at this y, and the goods table starts on the parties' last line,
// measured from here.
constexpr int kPartiesY = 198;
constexpr int kTableLeading = 7;    // size 6
constexpr int kTextLeading = 10;    // size 9
constexpr int kContinuationY = 30;  // the table on a further page
// Both the table rows (fits) and the footer are checked against this line before they are placed.
constexpr int kBottom = 782;        // the lowest line (from the top, before the margin)

using kal::pdftext::blanks;
using kal::pdftext::column;
using kal::pdftext::cut;
using kal::pdftext::fmt;
using kal::pdftext::right;

// A line of the blocks: padded with blanks to the block width.
std::string padded(const std::string& s) {
  // A line already kWidth characters or wider gets no blanks and is never cut; a line of 80
  // characters gets 9 blanks.
  const int chars = static_cast<int>(win_text_chars(s));
  return chars >= kWidth ? s + "\n" : s + blanks(kWidth - chars) + "\n";
}
// A labelled line of the parties' block: the value broken at its blanks
// over as many lines as it needs, each further line under the first.
std::string labelled(const std::string& label, const std::string& value) {
  const int indent = static_cast<int>(win_text_chars(label));
  std::string out;
  // The value's width is the block width less the label, but never under 20; with a 19-character
  // label a line holds 70 characters.
  for (const std::string& line : kal::pdftext::lines_of(value, static_cast<std::size_t>(std::max(kWidth - indent, 20))))
    out += padded((out.empty() ? label : blanks(indent)) + line);
  return out;
}
// Rounds to the grosz before formatting, so the printed figure matches the sums, which also use
// rounded amounts.
std::string money(double amount) { return from_gzl(kal::money_round(amount)); }
std::string setting(const char* key) { return ustawienia_get(key); }
bool receipt_mode() { return rachunki_zamiast_faktur == 1; }
const char* nz(const char* s) { return s ? s : ""; }

// Only newlines are counted, so a last line without one adds no height; every block here ends its
// lines with '\n'.
int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  return n;
}

std::int64_t cents_of(double amount) {
  std::int64_t c = 0;
  // When money_cents fails the amount counts as 0, so that line adds nothing to the running total.
  return kal::money_cents(amount, &c) ? c : 0;
}

// The column widths of the goods table.
constexpr int kCols[] = {2, 48, 8, 15, 10, 8, 11, 11, 2, 10, 11};

std::string rule_line(bool merge_tax) {
  std::string s = " +";
  for (int i = 0; i < 11; ++i) {
    s += std::string(static_cast<std::size_t>(kCols[i]), '-');
    // With merge_tax the border after the rate column (index 8) becomes '-', so rate and tax
    // amount share one 13-wide span under "Podatek".
    s += (merge_tax && i == 8) ? '-' : '+';
  }
  return s + "\n";
}

std::string cell(const std::string& text, int width, bool right_aligned = false) {
  // The text is cut to the width first, so a heading never pushes the next border out of place.
  const std::string t = cut(text, static_cast<std::size_t>(width));
  return right_aligned ? right(t, width) : t + blanks(width - static_cast<int>(win_text_chars(t)));
}

// The five lines of the box head.
std::string box_head() {
  std::string h = rule_line(true);
  h += " |" + cell("Lp", 2) + "|" + cell("Nazwa towaru lub usługi", 48, true) + "|" + cell("Kod", 8) + "|" +
       cell("Ilość  Jed.m.", 15) + "|" + cell("Cena", 10) + "|" + cell("Rabat/", 8) + "|" + cell("Cena jedn.", 11) +
       "|" + cell("Wartość", 11) + "|" + cell("   Podatek", 13) + "|" + cell("Wartość", 11) + "|\n";
  h += " |" + cell("", 2) + "|" + cell("", 48) + "|" + cell("", 8) + "|" + cell("", 15) + "|" +
       cell("bez rabatu", 10) + "|" + cell("Narzut", 8) + "|" + cell("brutto", 11) + "|" + cell("bez podatku", 11) +
       "+--+----------+" + cell("z podatkiem", 11) + "|\n";
  h += " |" + cell("", 2) + "|" + cell("", 48) + "|" + cell("", 8) + "|" + cell("", 15) + "|" + cell("(zł)", 10) +
       "|" + cell("[ % ]", 8) + "|" + cell("(zł)", 11) + "|" + cell("(zł)", 11) + "|" + cell("st", 2) + "|" +
       cell("Kwota(zł)", 10) + "|" + cell("(zł)", 11) + "|\n";
  h += rule_line(false);
  return h;
}

// What one copy prints, gathered before it is laid out on pages.
struct Invoice {
  std::string head;      // own firm's description and the dates, at (0, 0)
  std::string title;     // at (0, 180)
  std::string parties;   // at (0, 198)
  std::string marker;    // "(oryginał)" or "(kopia)"
  std::vector<std::string> rows;
  std::string vat;
  std::string footer;
  int error = 0;
  std::string message;
};

// page 1 gives the copy and any other value the original. The document, buyer and seller are each
// checked in that order and copied, and the first one missing sets -1, -2 or -3.
Invoice gather(uint32_t Id, int page) {
  Invoice inv;
  const std::string marker = page == 1 ? "kopia" : "oryginał";
  inv.marker = "(" + marker + ")";
  const Transakcje* found = kal::glue<Transakcje>::find(Id);
  if (!found) {
    inv.error = -1;
    inv.message = fmt("Brak w bazie Id_Transakcje=%ld\n", static_cast<long>(Id));
    return inv;
  }
  const Transakcje doc = *found;
  const Firmy* buyer_p = doc.Id_Firmy ? kal::glue<Firmy>::find(doc.Id_Firmy) : nullptr;
  // A document whose Id_Firmy is 0 is treated as having no buyer (-2).
  if (!buyer_p) {
    inv.error = -2;
    inv.message = "Brak kontrahenta !\n";
    return inv;
  }
  const Firmy buyer = *buyer_p;
  const Firmy* seller_p = getFirmaDlaFaktur();
  if (!seller_p) {
    inv.error = -3;
    inv.message = "Brak danych własnych !\n";
    return inv;
  }
  const Firmy seller = *seller_p;

  inv.head = seller.opis.str();
  // Without this newline the first date would be joined to the last line of the seller's
  // description.
  if (!inv.head.empty() && inv.head.back() != '\n') inv.head += "\n";
  // The label is right-aligned in 20 after 57 blanks, so both colons fall at column 77.
  inv.head += blanks(57) + right(setting("Data_wystawienia_text"), 20) + " : " + from_td(doc.data_wystawienia) + "\n";
  inv.head += blanks(57) + right(setting("Data_sprzedazy_text"), 20) + " : " + from_td(doc.data_transkacji) + "\n";
  inv.head += blanks(kWidth) + "\n";

  inv.title = fmt(receipt_mode() ? "                RACHUNEK Nr %-10s                                   \n"
                                 : "                FAKTURA VAT nr %-10s                                   \n",
                  doc.numer.c_str());

  std::string& p = inv.parties;
  p += padded(blanks(35) + inv.marker);
  p += padded("");
  const auto firm = [&p](const char* label, const Firmy& f) {
    p += labelled(label, f.nazwa.str());
    p += labelled("   adres         : ", f.kod_pocztowy.str() + " " + f.miasto.str() + ", " + f.ulica.str());
    p += labelled("   NIP           : ", f.NIP.str());
    p += padded("");
  };
  firm("  SPRZEDAWCA     : ", seller);
  firm("  NABYWCA        : ", buyer);
  // Only payment form Id 4 gets the note before the due date.
  const char* note = doc.Id_Formy_platnosci == 4 ? "1 dzień upływa" : "";
  p += padded(fmt("  SPOSÓB ZAPŁATY : %-22s   Termin: %s %s", nz(Formy_platnosci_nazwa(doc.Id_Formy_platnosci)),
                  note, from_td(doc.termin_platnosci)));
  p += labelled("    Bank         : ", seller.bank_nazwa.str());
  p += labelled("    nr konta     : ", seller.konto.str());
  p += padded("");
  p += padded("");

  // The rows below add into these shared sums, and the VAT block and the amount due are read from
  // them afterwards.
  mgs_Transakcje_sumy_VAT_init();
  double total = 0.0;
  unsigned long n = 0;
  for (const Towary_transakcje* line : mgs_Transakcje_lines(Id)) {
    std::string row;
    // n counts only rows that printed without error, so the numbers stay consecutive when a line
    // is skipped. A -5 line writes nothing and is dropped, while a -4 line keeps its message row
    // but gets no number.
    if (mgs_pdf_Faktura_towar2(row, n + 1, line, &total) == 0) ++n;
    if (!row.empty()) inv.rows.push_back(row);
  }
  mgs_pdf_Transakcje_sumy_VAT2(inv.vat);

  // The amount due is the gross total of the VAT sums, which was filled by the rows above.
  const double due = mgs_Transakcje_sumy_VAT.total.brutto;
  const std::string words = mgs_pdf_kwota_slownie_wrapped(
      due, true, "", [](const std::string& t) { return pdf_text_divided(t, 63, 81, kFont); });
  std::string ext;
  // The extra text is looked up only when the module and its table exist; otherwise that footer
  // line is empty.
  if (Transakcje_ext_tab* et = _mgs ? _mgs->_Transakcje_ext_tab : nullptr)
    if (const Transakcje_ext* e = Transakcje_ext_tab_get_Id_Transakcje(et, Id, VTAB_CMP_EQUAL)) ext = e->s2.str();
  std::string& f = inv.footer;
  f += padded("");
  f += fmt("DO ZAPŁATY: %s %s\n", money(due).c_str(), setting("zl_text").c_str());
  f += "SŁOWNIE: " + words + "\n";
  f += padded("");
  f += ext + "\n";
  for (int i = 0; i < 4; ++i) f += padded("");
  f += "podpis osoby upoważnionej  data odbioru               podpis i pieczęć osoby upoważnionej\n";
  f += "    do odbioru faktury VAT                                  do wystawienia faktury VAT   \n";
  return inv;
}

// The head of a further page: title and copy marker.
std::string continuation(const Invoice& inv) {
  std::string page;
  std::string title = inv.title;
  while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
  pdfContentsAppendText(page, (title + "   " + inv.marker).c_str(), 0, 0, kFont, 9);
  return page;
}

}  // namespace

// Each row has two text lines, one more for each name line past the second, and then a rule. A
// name broken into 3 lines gives 3 text lines plus the rule.
int mgs_pdf_Faktura_towar2(std::string& text, unsigned long index, const Towary_transakcje* line, double* total) {
  if (!line) {
    text += "Brak danych o transakcji towaru !\n";
    return -4;
  }
  const Towary* goods = kal::glue<Towary>::find(line->Id_Towary);
  if (!goods) return -5;
  // The name broken at its blanks over the row's two lines, and over more
  // lines of the row where it needs them.
  const std::vector<std::string> name = kal::pdftext::lines_of(mgs_Towary_invoice_label(*goods), 48);
  const auto name_line = [&](std::size_t i) { return column(i < name.size() ? name[i] : "", 48); };
  const Transakcje_line_figures f = mgs_Transakcje_line_figures(*goods, *line);
  // Figures are never cut: a value wider than its column widens the row.
  text += fmt(" |%2s|%s|        |%9s %s|%10s|%8s|%11s|%11s|%2s|%10s|%11s|\n", from_l(static_cast<long>(index)),
              name_line(0).c_str(), from_gzl0(f.count), column(mgs_Towary_unit_name(*goods), 5).c_str(),
              money(f.gross_unit).c_str(), "", money(f.gross_unit).c_str(), money(f.net).c_str(),
              cut(nz(Stawki_VAT_nazwa(goods->Id_Stawki_VAT)), 2).c_str(), money(f.vat).c_str(),
              money(f.gross).c_str());
  // The second line shows the net unit price, marked N, under the gross unit price.
  text += fmt(" |  |%s|        |             . |          |        |N%10s|           |  |          |           |\n",
              name_line(1).c_str(), money(f.net_unit).c_str());
  for (std::size_t i = 2; i < name.size(); ++i)
    text += fmt(" |  |%s|        |               |          |        |           |           |  |          |           |\n",
                name_line(i).c_str());
  text += " +--+------------------------------------------------+--------+---------------+----------+--------+-------"
          "----+-----------+--+----------+------------\n";
  // The sums are fed the rounded gross unit price and the count, so the VAT table is built from
  // the same figures as the row.
  mgs_Transakcje_sumy_VAT_do(goods->Id_Stawki_VAT, f.gross_unit, f.count, goods->Id_Towary_typy);
  // The total is added in whole grosze to avoid double drift; 0.10 + 0.20 adds as 10 + 20 = 30,
  // giving 0.30.
  if (total) *total = kal::money_of_cents(cents_of(*total) + cents_of(f.gross));
  return 0;
}

int mgs_pdf_Transakcje_sumy_VAT2(std::string& text) {
  const Transakcje_suma_VAT& all = mgs_Transakcje_sumy_VAT.total;
  // 110 blanks put the '+' under the row border at column 110, so the table lines up with the last
  // four columns: net, rate, tax and gross.
  const std::string rule = blanks(110) + "+-----------+--+----------+-----------+\n";
  // 102 + 5 + 29 characters put this '|' at column 136, so the gross total sits in the last
  // column.
  text += blanks(102) + "RAZEM" + blanks(29) + fmt("|%11s|\n", money(all.brutto).c_str());
  text += rule;
  // Every rate a line used, whatever its Id.
  for (const auto& [rate, sum] : mgs_Transakcje_sumy_VAT.rates) {
    // A rate whose net and gross are both 0 gets no row.
    if (sum.netto == 0.0 && sum.brutto == 0.0) continue;
    text += blanks(110) + fmt("|%10s |%2s|%10s|%11s|\n", money(sum.netto).c_str(),
                              cut(nz(Stawki_VAT_nazwa(rate)), 2).c_str(), money(sum.vat).c_str(),
                              money(sum.brutto).c_str());
    text += rule;
  }
  // 101 blanks plus the 9 characters of "OGÓŁEM   " bring the '|' to column 110, like the rate
  // rows; "xx" fills the rate column.
  text += blanks(101) + fmt("OGÓŁEM   |%10s |%2s|%10s|%11s|\n", money(all.netto).c_str(), "xx",
                            money(all.vat).c_str(), money(all.brutto).c_str());
  text += rule;
  return 0;
}

int mgs_pdf_Faktura_towary2(std::string& text, uint32_t Id, int* rows) {
  mgs_Transakcje_sumy_VAT_init();
  double total = 0.0;
  int n = 0;
  for (const Towary_transakcje* line : mgs_Transakcje_lines(Id))
    if (mgs_pdf_Faktura_towar2(text, static_cast<unsigned long>(n + 1), line, &total) == 0) ++n;
  // *rows counts only the lines that printed without error.
  if (rows) *rows = n;
  return mgs_pdf_Transakcje_sumy_VAT2(text);
}

std::vector<std::string> mgs_pdf_Faktura_VAT_pages(uint32_t Id, int page_nr) {
  std::vector<std::string> pages;
  const Invoice inv = gather(Id, page_nr);
  std::string page;
  if (inv.error != 0) {
    // With an error the result is a single page holding only the message, in size 12.
    pdfContentsAppendText(page, inv.message.c_str(), 0, 10, kFont, 12);
    pages.push_back(page);
    return pages;
  }
  pdfContentsAppendText(page, inv.head.c_str(), 0, 0, kFont, 9);
  pdfContentsAppendText(page, inv.title.c_str(), 0, 180, kFont, 14);
  pdfContentsAppendText(page, inv.parties.c_str(), 0, kPartiesY, kFont, 9);

  // The table, in whole rows per page, on the parties' last (blank) line,
  // lower as long names take more lines; the VAT table stays in one piece.
  const int table_y = kPartiesY + kTextLeading * (count_lines(inv.parties) - 1);
  int y = table_y;
  std::string block = box_head();
  auto fits = [&](const std::string& more) {
    // Each table line is 7 points high; at y 388 a block of 30 lines ends at 598, which is within
    // 782.
    return y + kTableLeading * (count_lines(block) + count_lines(more)) <= kBottom;
  };
  // Draws the collected block on the current page and starts a new page that begins with the title
  // and marker at y 30. The VAT table passes false, so it continues without the goods head.
  auto next_page = [&](bool with_head) {
    pdfContentsAppendText(page, block.c_str(), kTableX, y, kFont, 6);
    pages.push_back(page);
    page = continuation(inv);
    y = kContinuationY;
    block = with_head ? box_head() : std::string();
  };
  for (const std::string& row : inv.rows) {
    if (!fits(row)) next_page(true);
    block += row;
  }
  // The VAT table is checked as a whole, so it is never split across two pages.
  if (!fits(inv.vat)) next_page(false);
  block += inv.vat;
  pdfContentsAppendText(page, block.c_str(), kTableX, y, kFont, 6);
  const int table_end = y + kTableLeading * count_lines(block);

  // The footer below the table: where the rows put it, never over the table.
  int footer_y = pages.empty() ? std::max(static_cast<int>(inv.rows.size()) * 20 + table_y + 90, table_end) : table_end;
  // A footer that would run past kBottom moves whole to a further page.
  if (footer_y + kTextLeading * count_lines(inv.footer) > kBottom) {
    pages.push_back(page);
    page = continuation(inv);
    footer_y = kContinuationY;
  }
  std::string footer = inv.footer;
  for (int i = 0; i < 2; ++i) footer += padded("");
  pdfContentsAppendText(page, footer.c_str(), 0, footer_y, kFont, 9);
  pages.push_back(page);
  return pages;
}

int makePdfContentsFaktura(uint32_t Id, std::string& contents, int page) {
  // gather runs here only to get the error code. The pages are built from a second gather, and
  // each run zeroes and refills the VAT sums, so they end the same. Only the first page is
  // returned.
  const Invoice inv = gather(Id, page);
  const std::vector<std::string> pages = mgs_pdf_Faktura_VAT_pages(Id, page);
  contents.clear();
  if (!pages.empty()) contents = pages.front();
  return inv.error;
}

int mgs_Transakcje_pdf2(int mode, uint32_t Id) {
  if (mode == 0) {
    // In mode 0 the PDF header goes into the reply before pdf_file2 writes into send_buf.
    app(pdf_header());
    return pdf_file2(Id, send_buf, &send_buf_len, nullptr, 5, 2);
  }
  return pdf_file2(Id, nullptr, nullptr, nullptr, 5, 2);
}

namespace {

int render_boxed_invoice(uint32_t Id, const char* file) {
  if (file) {
    // With a file, the work file is made first and then copied into the target, unless the target
    // is the work file itself; a failed read returns -2.
    if (int rc = mgs_Transakcje_pdf2(1, Id); rc != 0) return rc;
    if (std::string_view(file) == "wydruk.pdf") return 0;
    std::string bytes;
    if (kal::read_file("wydruk.pdf", bytes) != 0) return -2;
    return reply_file_write(file, bytes);
  }
  // The reply length is saved so that on failure the appended output can be dropped and the binary
  // flag reset.
  const int len = send_buf_len;
  const int rc = mgs_Transakcje_pdf2(0, Id);
  if (rc != 0) {
    // No document: the reply is the error page.
    send_buf_len = len;
    send_buf[len] = 0;
    bin_file_flag = 0;
  }
  return rc;
}

}  // namespace

int mgs_Transakcje_pdf2_doc(const char* name, uint32_t Id, const char* file) {
  // Only the rendering step is specific to this document; the access check, the issue and the
  // printed mark come from the shared flow.
  return mgs_Transakcje_pdf_flow(name, Id, file, render_boxed_invoice);
}
