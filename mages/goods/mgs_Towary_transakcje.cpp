/*
 * Keeps the goods lines of a document being entered in session variables, one set per line keyed
 * by a suffix of its number and kind letter, with a counter per kind. Appending copies the entry
 * fields into the next free slot and gives the line an own Id. Removing finds the line by the Id
 * its row carried, shifts the later lines up and empties the last slot. The editable table reads
 * every slot back and sums gross line totals in whole grosze. Storing turns each slot into a
 * Towary_transakcje record, moves the stock and notes in a "sent" variable what each line became,
 * so a page shown earlier (Back) can recognise its line.
 */
#include "mages/goods/mgs_Towary_transakcje.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/convert.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Towary_magazyn.hpp"
#include "mages/goods/mgs_Transakcje0.hpp"
#include "mages/mgs_form_keys.hpp"
#include "mages/mgs_form_shown.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/oo_texts.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

// The goods edit page, which each name links to in a stored document's table.
constexpr int kPageGoodsEdit = 17;

// The hidden field beside a line's delete button that names the line by its
// own Id, which is the draft's number of the line, no record's Id: named so
// that no form takes it for a record of the table ("<table>_Id").
const std::string kRowLine = "Usun_Nr_Towary_transakcje.";

// The variables of one line, in the order the line moves them.
constexpr const char* kLineFields[] = {
    "Towary_transakcje_Id",      "Towary_transakcje_Id_Towary",  "Towary_transakcje_Id_Transakcje",
    "Towary_transakcje_cena",    "Towary_transakcje_liczba_sztuk", "Towary_transakcje_Id_Magazyny",
    "Towary_transakcje_numer",   "Towary_transakcje_model",      "Towary_transakcje_kolor",
    "Towary_transakcje_typ",     "Serwis_zewnetrzny_cechy_uszkodzenia"};

// Purchase (2) gives "d", a complaint's parts give "r", and every other type gives "s".
const char* letter(int type) { return type == 2 ? "d" : type == TOWARY_TRANSAKCJE_REKLAMACJE ? "r" : "s"; }
std::string counter_name(int type) { return std::string("Towary_transakcje_count.") + letter(type); }
std::string line_suffix(long i, int type) { return "." + std::to_string(i) + letter(type); }

// The counter as the session holds it, within 0 .. the most lines.
long line_count(int type) {
  // A negative or unparsable count reads as 0, and anything above the maximum is clamped to it, so
  // "250" gives 100.
  const long n = to_l(var_s(counter_name(type).c_str()));
  if (n < 0) return 0;
  return n > TOWARY_TRANSAKCJE_MAX_LINES ? TOWARY_TRANSAKCJE_MAX_LINES : n;
}
void set_line_count(int type, const char* text) { sess_put(counter_name(type).c_str(), text); }

// A VAT factor of a line's goods: below 1.0 (no rate) it is 1.22.
double line_factor(const Towary& goods) {
  // For example, with no rate a gross price of 12.20 gives a net price of 10.00.
  const double f = stawka_vat_przelicznik(goods.Id_Stawki_VAT);
  return f < 1.0 ? 1.22 : f;
}

// The amount with the currency: before it in English, after it otherwise,
// joined by sep.
std::string money(double amount, const char* sep = "") {
  const std::string a = from_gzl(kal::money_round(amount));
  const std::string zl = ustawienia_get("zl_text");
  return oo_texts_get_lang() == 1 ? zl + sep + a : a + sep + zl;
}

// a x b in grosze; 0 for what is not a finite amount.
std::int64_t cents_of(double a, double b) {
  std::int64_t c = 0;
  // A product that money_product_cents refuses counts as 0, so such a line adds nothing to a
  // total.
  return kal::money_product_cents(a, b, &c) ? c : 0;
}

void colname(const char* caption) {
  app("  <TD CLASS=colname>");
  app(caption);
  app("</TD>\n");
}

// Writes the three files a stored line changes: 0, or 1 when one of them
// could not be written (the console says which).
int save_files() {
  // All three saves are tried even when an earlier one fails; any failure gives 1.
  int failed = glue_root<Towary_transakcje>::save();
  failed += glue_root<Towary>::save();
  failed += glue_root<Towary_magazyn>::save();
  return failed ? 1 : 0;
}

// Stores one line; the files are written when save is set.  The line's
// record into *stored (when given and stored).
int store_line(const std::string& suffix, int type, bool save, Towary_transakcje* stored = nullptr) {
  Towary_transakcje_tab* t = glue_root<Towary_transakcje>::tab();
  if (!t) return -1;
  Towary_transakcje line{};
  // Reads every field of the line from the session variables with this suffix.
  mgs_Towary_transakcje_from_ht(&line, "", suffix.c_str());
  // Checked before an Id is taken, so a refused line consumes nothing.
  if (!std::isfinite(line.cena) || !std::isfinite(line.liczba_sztuk)) {
    std::printf("mgs_Towary_transakcje_create(%s): the price or the count is not a finite number, not stored !\n",
                suffix.c_str());
    return -4;
  }
  uint32_t max = 0;
  // A zero result means the table holds rows and max is their highest Id. Otherwise the new line
  // starts at 1.
  const bool any = Towary_transakcje_tab_max_Id(t, &max) == 0;
  if (any && max == UINT32_MAX) {
    std::printf("mgs_Towary_transakcje_create(%s): no free Id left, not stored !\n", suffix.c_str());
    return -1;
  }
  line.Id = any ? max + 1 : 1;
  // This overwrites the draft's own Id of the line. Callers that need the own Id must read it
  // before this call, as mgs_Towary_transakcje_creates does.
  sess_put(("Towary_transakcje_Id" + suffix).c_str(), from_z(line.Id));
  const int rc = Towary_transakcje_tab_insert(t, &line);
  if (rc != 0) return rc;
  if (stored) *stored = line;
  // A purchase adds the count to stock; every other type removes it. For example, a sale of 3
  // gives a delta of -3.
  const double delta = type == 2 ? line.liczba_sztuk : -line.liczba_sztuk;
  kal::towary_move(line.Id_Towary, &delta, nullptr, nullptr);
  // The goods' total and its row for the line's warehouse move by the same delta.
  kal::towary_magazyn_move(line.Id_Towary, line.Id_Magazyny, delta);
  return save ? save_files() : 0;
}

}  // namespace

// --- the list in the session -------------------------------------------------------------

namespace kal {
long towary_transakcje_count(int type) { return line_count(type); }
std::string towary_transakcje_suffix(long i, int type) { return line_suffix(i, type); }

// The field's name carries the 1-based row number on the page, and its value is the line's own Id,
// for example "Usun_Nr_Towary_transakcje.2" holding that line's Id.
std::string towary_transakcje_line_field(long i, int type) {
  const std::string id = var_s(("Towary_transakcje_Id" + line_suffix(i, type)).c_str());
  return form_input_hidden((kRowLine + std::to_string(i + 1)).c_str(), id.c_str());
}

// --- what became of a draft's lines ----------------------------------------------------------
//
// A press that stores a draft's lines notes, for each, the record it became
// and what it was then, so that a page of the draft shown before that
// press (Back) finds the line it showed: "Towary_transakcje_sent." + the
// list's letter (a variable of the draft's own, kept with its lines) holds
// "<line's own Id> <record> <goods> <price in grosze> <count in
// hundredths>;" a line, the newest last, at most kSentKept.

namespace {

// Keeps the last 400 notes, four times the most lines a draft can hold.
constexpr std::size_t kSentKept = 4 * TOWARY_TRANSAKCJE_MAX_LINES;

std::string sent_name(int type) { return std::string("Towary_transakcje_sent.") + letter(type); }

// Also used for counts, so a count is kept in hundredths, e.g. 1.5 becomes 150.
std::int64_t cents_or_zero(double v) {
  std::int64_t c = 0;
  return money_cents(v, &c) ? c : 0;
}

std::vector<std::string> sent_entries(int type) {
  std::vector<std::string> out;
  const std::string all = var_s(sent_name(type).c_str());
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    // Empty pieces, such as the one after a trailing ";", are skipped.
    if (end > at) out.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

void towary_transakcje_note_sent(const std::string& line_id, int type, std::uint32_t record, std::uint32_t goods,
                                 double price, double count) {
  // Only a non-empty, all-digit own Id and a nonzero record are noted, which keeps each
  // space-separated note readable by the parser below.
  if (line_id.empty() || line_id.find_first_not_of("0123456789") != std::string::npos || record == 0) return;
  std::vector<std::string> kept = sent_entries(type);
  kept.push_back(line_id + " " + std::to_string(record) + " " + std::to_string(goods) + " " +
                 std::to_string(cents_or_zero(price)) + " " + std::to_string(cents_or_zero(count)));
  // The oldest notes are dropped first once more than kSentKept exist.
  const std::size_t from = kept.size() > kSentKept ? kept.size() - kSentKept : 0;
  std::string text;
  for (std::size_t i = from; i < kept.size(); ++i) text += kept[i] + ";";
  sess_put(sent_name(type).c_str(), text.c_str());
}

std::string towary_transakcje_row_line(long n) {
  // Reads the request, not the session: this is the Id the submitted page showed for row n.
  const char* shown = get_post_or_get_s((kRowLine + std::to_string(n)).c_str());
  return shown ? shown : "";
}

bool towary_transakcje_on_draft(const std::string& line_id, int type) {
  const long count = line_count(type);
  for (long i = 0; i < count; ++i)
    if (std::string_view(var_s(("Towary_transakcje_Id" + line_suffix(i, type)).c_str())) == line_id) return true;
  return false;
}

draft_line_sent towary_transakcje_sent(const std::string& line_id, int type) {
  draft_line_sent out;
  if (line_id.empty()) return out;
  for (const std::string& e : sent_entries(type)) {
    unsigned long long own = 0, record = 0, goods = 0;
    long long price = 0, count = 0;
    // Notes that do not parse into five numbers are skipped.
    if (std::sscanf(e.c_str(), "%llu %llu %llu %lld %lld", &own, &record, &goods, &price, &count) != 5) continue;
    // Comparing the re-printed number means an Id written with leading zeros never matches.
    // Records of 0 and values beyond uint32 are ignored.
    if (std::to_string(own) != line_id || record == 0 || record > UINT32_MAX || goods > UINT32_MAX) continue;
    // Later notes overwrite earlier ones, so the newest note for the line wins; with no match,
    // record stays 0.
    out.record = static_cast<std::uint32_t>(record);
    out.goods = static_cast<std::uint32_t>(goods);
    out.price_cents = price;
    out.count_cents = count;
  }
  return out;
}

bool draft_line_sent::same_as(std::uint32_t goods_now, double price_now, double count_now) const {
  // Compared in whole cents and hundredths, so values that round to the same cents count as equal.
  return goods_now == goods && cents_or_zero(price_now) == price_cents && cents_or_zero(count_now) == count_cents;
}

bool towary_transakcje_list_refused(int type) {
  std::int64_t sum = 0;
  const long count = line_count(type);
  for (long i = 0; i < count; ++i) {
    const std::string suffix = line_suffix(i, type);
    std::int64_t value = 0;
    // Each line is checked under its 1-based number; the first refused line stops the check.
    if (line_refused(msg(m::line_numbered, {std::to_string(i + 1)}), var_g(("Towary_transakcje_cena" + suffix).c_str()),
                     var_g(("Towary_transakcje_liczba_sztuk" + suffix).c_str()), &value))
      return true;
    // The running total is also checked, so lines that pass one by one can still be refused when
    // together they overflow.
    if (!money_add_cents(sum, value, &sum)) {
      errorDisplay(total_refusal().c_str());
      return true;
    }
  }
  return false;
}
}  // namespace kal

int mgs_Towary_transakcje_to_ht2(const char* suffix) {
  const int goods = append_dynamic("Towary_transakcje_Id_Towary", suffix);
  const int count = append_dynamic("Towary_transakcje_liczba_sztuk", suffix);
  append_dynamic("Serwis_zewnetrzny_cechy_uszkodzenia", suffix);
  append_dynamic("Towary_transakcje_cena", suffix);
  // Only the goods and count results decide the result; the note and price may be absent.
  return goods + count;
}

int mgs_Towary_transakcje_del_ht2(const char* suffix) {
  // A null suffix empties the unsuffixed variables.
  for (const char* field : kLineFields) remove_dynamic(field, suffix ? suffix : "");
  return 0;
}

int mgs_Towary_transakcje_append(int type) {
  const long count = line_count(type);
  if (count >= TOWARY_TRANSAKCJE_MAX_LINES) {
    std::printf("mgs_Towary_transakcje_append(%d): the list holds %ld lines already, nothing appended\n", type,
                count);
    return -1;
  }
  // What the request types for the new line (nothing typed reads as 0).
  auto typed = [](const char* name) {
    const char* text = get_post_or_get_s(name);
    return text ? to_gzl(text) : 0.0;
  };
  std::int64_t value = 0;
  // Checked first, so a refused line leaves the list and counter untouched.
  if (kal::line_refused(kal::msg(kal::m::line_new), typed("Towary_transakcje_cena"), typed("Towary_transakcje_liczba_sztuk"),
                        &value))
    return -4;
  const std::string suffix = line_suffix(count, type);
  // Whatever a removed line left in the slot is not the new line's.
  mgs_Towary_transakcje_del_ht2(suffix.c_str());
  // Without the goods and count in the request, the counter stays as it was and the slot is not
  // counted.
  if (mgs_Towary_transakcje_to_ht2(suffix.c_str()) == 0) {
    // The line's own Id, which its delete button names, whatever lines
    // come and go before it.
    sess_put(("Towary_transakcje_Id" + suffix).c_str(), std::to_string(kal::form_keys_number()).c_str());
    set_line_count(type, from_l(count + 1));
  }
  return 0;
}

int mgs_Towary_transakcje_unappend(const char* n_text, int type) {
  long n = to_l(n_text);
  // Numbers below 1, including unparsable text, which reads as 0, are refused before the list is
  // touched.
  if (n < 1) return -1;
  const long count = line_count(type);
  // A line the draft no longer holds (the page is older than the press that
  // stored the draft's lines, or than the one that removed it) is not
  // removed from anything, and the page says so.
  const auto gone = [&](const char* shown) {
    std::printf("mgs_Towary_transakcje_unappend(%ld, %d): line %s is not on the draft, nothing removed\n", n, type,
                shown && shown[0] ? shown : "(no Id)");
    kal::form_press_stopped(kal::press_stop::line_gone, {std::to_string(n)});
    return -1;
  };
  const char* shown = get_post_or_get_s((kRowLine + std::to_string(n)).c_str());
  // An empty list's counter is reset to "0" before the refusal.
  if (count == 0) {
    set_line_count(type, "0");
    return gone(shown);
  }
  // The line the page showed as number n, by the Id its form carries; a
  // form that carries none (a page made before lines had Ids) names it by
  // its place.
  if (shown && shown[0]) {
    long at = 0;
    while (at < count && std::string_view(var_s(("Towary_transakcje_Id" + line_suffix(at, type)).c_str())) != shown)
      ++at;
    if (at == count) return gone(shown);
    n = at + 1;
  }
  if (n > count) return gone(shown);
  // For example, with 4 lines and n = 2, slots 1 and 2 take the contents of slots 2 and 3, slot 3
  // is emptied and the counter becomes 3.
  for (long i = n - 1; i <= count - 2; ++i)
    for (const char* field : kLineFields) set_previous_dynamic(field, i, letter(type));
  mgs_Towary_transakcje_del_ht2(line_suffix(count - 1, type).c_str());
  set_line_count(type, from_l(count - 1));
  kal::form_draft_changed();
  return 0;
}

// --- the editable table ---------------------------------------------------------------------

int mgs_Towary_transakcje_dynamic(const char* form_name, double* total, int type, int short_form) {
  // Any other type is only logged; it is still drawn, using the "s" list.
  if (type != 1 && type != 2 && type != 3) std::printf("err Id_Transakcje_typy=%d !\n", type);
  const bool full = short_form == 0;
  std::int64_t total_cents = 0;

  app("<table border=0>\n");
  app("<TR>\n");
  colname(ustawienia_get("Lp_text"));
  colname(ustawienia_get("Nazwa_towaru_uslugi_text"));
  colname(ustawienia_get("kod_text"));
  colname(ustawienia_get("PKWiU_text"));
  if (full) {
    colname(tr(233));
    colname(ustawienia_get("VAT_text"));
    colname(tr(231));
  }
  colname(ustawienia_get("Sztuk_text"));
  if (full) colname(tr(232));
  // This extra heading appears only in the short form of type 3.
  if (type == 3 && short_form == 1) colname(tr(180));
  app("</TR>\n");

  const long count = line_count(type);
  for (long i = 0; i < count; ++i) {
    const std::string suffix = line_suffix(i, type);
    Towary_transakcje line{};
    mgs_Towary_transakcje_from_ht(&line, "", suffix.c_str());
    const Towary* goods = kal::glue<Towary>::find(line.Id_Towary);
    double gross = 0.0, net = 0.0;
    std::string name, kod, pkwiu, vat;
    if (goods) {
      // The gross unit price is read from the session again and rounded to money. The net price is
      // derived from it and never stored.
      gross = kal::money_round(var_g(("Towary_transakcje_cena" + suffix).c_str()));
      net = kal::money_round(gross / line_factor(*goods));
      name = kal::html_text(goods->nazwa.view());
      kod = kal::html_text(goods->kod.view());
      pkwiu = kal::html_text(goods->PKWiU.view());
      vat = kal::html_text(Stawki_VAT_nazwa(goods->Id_Stawki_VAT));
    } else {
      app((" pTowary==NULL for _Towary_transakcje.Id_Towary=" + std::string(from_z(line.Id_Towary)) + " !<br>\n")
              .c_str());
      app("brutto,nazwa_VAT: pTowary==NULL !<br>\n");
    }
    // A count that is not finite is shown and totalled as 0.
    const double pieces = std::isfinite(line.liczba_sztuk) ? line.liczba_sztuk : 0.0;
    const std::int64_t line_cents = cents_of(gross, pieces);
    // Totals are kept in whole grosze, so rounding is done once per line rather than on the sum.
    total_cents += line_cents;
    const std::string net_text = money(net), gross_text = money(gross), count_text = from_gzl0(pieces),
                      line_text = money(kal::money_of_cents(line_cents));
    const std::string own_id = kal::towary_transakcje_line_field(i, type);
    tableItemDynamic(own_id.c_str(), i + 1, form_name, nullptr, nullptr, name.c_str(), nullptr, kod.c_str(), nullptr,
                     pkwiu.c_str(), nullptr, net_text.c_str(), nullptr, vat.c_str(), nullptr, gross_text.c_str(),
                     nullptr, count_text.c_str(), nullptr, line_text.c_str());
  }

  const double sum = kal::money_of_cents(total_cents);
  if (total) *total = sum;
  // The short form ends without a sum row, and the session total is not set, though *total is.
  if (!full) {
    app("</table>\n");
    return 0;
  }
  app("<TR>\n");
  app("  <TD colspan=6 align=right> ");
  app(ustawienia_get("Suma_text"));
  app(":</TD>\n");
  // Outside English a space separates the amount from the currency in the sum.
  app(("  <TD> " + money(sum, oo_texts_get_lang() == 1 ? "" : " ") + " </TD>").c_str());
  const std::string sum_text = from_gzl(sum);
  // The total goes to the session and to a hidden field, so the next request carries it either
  // way.
  sess_put("Transakcje_laczna_wartosc", sum_text.c_str());
  app(form_input_hidden("Transakcje_laczna_wartosc", sum_text.c_str()));
  app("</TR>\n");
  app("</table>\n");
  return 0;
}

// --- storing ----------------------------------------------------------------------------------

int mgs_Towary_transakcje_create(const char* suffix, int type) {
  return store_line(suffix ? suffix : "", type, true);
}

int mgs_Towary_transakcje_creates(uint32_t document_Id, int type) {
  const long count = line_count(type);
  int first = 0;
  for (long i = 0; i < count; ++i) {
    const std::string suffix = line_suffix(i, type);
    // Read before store_line replaces it with the record's Id, so the note can name the draft
    // line.
    const std::string own = var_s(("Towary_transakcje_Id" + suffix).c_str());
    // Each line is tied to the document before it is stored.
    sess_put(("Towary_transakcje_Id_Transakcje" + suffix).c_str(), from_z(document_Id));
    Towary_transakcje line{};
    // Saving is deferred so that each file is written once after all lines.
    const int rc = store_line(suffix, type, false, &line);
    if (rc == 0) kal::towary_transakcje_note_sent(own, type, line.Id, line.Id_Towary, line.cena, line.liczba_sztuk);
    // Later lines are still stored after a failure; only the first failure's code is kept.
    if (first == 0) first = rc;
    // The slot is emptied whether or not the line was stored.
    mgs_Towary_transakcje_del_ht2(suffix.c_str());
  }
  const int saved = count > 0 ? save_files() : 0;
  // The counter is set to "", which reads as 0, so the draft is empty afterwards.
  set_line_count(type, "");
  return first != 0 ? first : saved;
}

// --- a stored document's lines -------------------------------------------------------------------

int mgs_Sprzedaz_existed_rows(uint32_t document_Id, double* net_sum, double* gross_sum, const char* caption,
                              uint32_t goods_type) {
  const Transakcje* document = kal::glue<Transakcje>::find(document_Id);
  if (!document) return -1;

  app("<TR>\n");
  colname(ustawienia_get("Lp_text"));
  colname(caption && caption[0] ? caption : ustawienia_get("Nazwa_towaru_uslugi_text"));
  colname(ustawienia_get("kod_text"));
  colname(ustawienia_get("PKWiU_text"));
  // A purchase document heads the price column with the purchase net price, every other type with
  // the sale net price.
  colname(ustawienia_get(document->Id_Transakcje_typy == 2 ? "Cena_netto__kupna_text"
                                                            : "Cena_netto__sprzedazy_text"));
  colname(ustawienia_get("VAT_text"));
  colname(tr(231));
  colname(ustawienia_get("Sztuk_text"));
  colname(tr(232));
  app("</TR>\n");

  std::int64_t net_cents = 0, gross_cents = 0;
  Towary_transakcje_tab* t = glue_root<Towary_transakcje>::tab();
  // Every stored line of this document, found through the Id_Transakcje index.
  Towary_transakcje_ref* ref = t ? Towary_transakcje_tab_gets_Id_Transakcje(t, document_Id, VTAB_CMP_EQUAL) : nullptr;
  long shown = 0;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e; e = e->next) {
    const Towary_transakcje* line = vtab_row<Towary_transakcje>(e);
    const Towary* goods = line ? kal::glue<Towary>::find(line->Id_Towary) : nullptr;
    // Lines whose goods is missing, or of another type than asked for, are skipped and not
    // numbered.
    if (!goods) continue;
    if (goods_type != 0 && goods->Id_Towary_typy != goods_type) continue;
    const double net = toNetto(line->cena, line_factor(*goods));
    // Gross and net sums are each built from per-line products in cents. The net sum is therefore
    // the sum of net × count per line, not the gross sum divided by one factor.
    const std::int64_t line_gross = cents_of(line->cena, line->liczba_sztuk);
    gross_cents += line_gross;
    net_cents += cents_of(net, line->liczba_sztuk);
    char url[64];
    std::snprintf(url, sizeof url, "p.htm?n_%d=n&Towary_Id=%ld", kPageGoodsEdit, static_cast<long>(goods->Id));
    const std::string name = kal::html_text(goods->nazwa.view()), kod = kal::html_text(goods->kod.view()),
                      pkwiu = kal::html_text(goods->PKWiU.view()),
                      vat = kal::html_text(Stawki_VAT_nazwa(goods->Id_Stawki_VAT)), net_text = money(net),
                      gross_text = money(line->cena),
                      count_text = from_gzl0(std::isfinite(line->liczba_sztuk) ? line->liczba_sztuk : 0.0),
                      line_text = money(kal::money_of_cents(line_gross));
    tableItemDisplay2(++shown, url, name.c_str(), kod.c_str(), pkwiu.c_str(), net_text.c_str(), vat.c_str(),
                      gross_text.c_str(), count_text.c_str(), line_text.c_str());
  }
  // The reference list from the lookup is freed here.
  if (ref) Towary_transakcje_ref_delete(&ref);

  const double net = kal::money_of_cents(net_cents), gross = kal::money_of_cents(gross_cents);
  const char* sep = oo_texts_get_lang() == 1 ? "" : " ";
  app("<TR>\n");
  app("  <TD colspan=3></TD>\n");
  colname(ustawienia_get("Suma_text"));
  app(("  <TD>\n" + money(net, sep) + " </TD>\n").c_str());
  app("  <TD colspan=2></TD>\n");
  colname(ustawienia_get("Suma_text"));
  app(("  <TD>\n" + money(gross, sep) + " </TD>\n").c_str());
  app("</TR>\n");
  // Added to what the caller holds, not assigned, so several documents or types can be summed into
  // one pair.
  if (net_sum) *net_sum += net;
  if (gross_sum) *gross_sum += gross;
  return 0;
}

int mgs_Sprzedaz_existed(uint32_t document_Id, double* net_sum, double* gross_sum, const char* caption,
                         uint32_t goods_type) {
  // Checked here too, so that an unknown Id writes no table tags.
  if (!kal::glue<Transakcje>::find(document_Id)) return -1;
  app("<table border=0>\n");
  const int rc = mgs_Sprzedaz_existed_rows(document_Id, net_sum, gross_sum, caption, goods_type);
  app("</table>\n");
  return rc;
}
