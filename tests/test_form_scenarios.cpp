// Every page that edits a record, posted as the browser holds its form, in
// the ways the staff work: alone; in two tabs of one session, record X's form
// held while record Y is opened; with a list or a printout shown between
// showing and posting the form; two users on one record; two sessions
// making new records at once.  A submission holds when it changes exactly
// what its form typed for its own record (or draft), or when it is refused
// in red with nothing changed.  One row per page: how its form is opened,
// what is typed, which button is pressed and what the change must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::record_fields;
using kal::shop::document_lines;
using kal::shop::draft;
using kal::shop::open_repair;
using kal::shop::parts_page;
using kal::shop::Tables;
using kal::tabs::about;
using kal::tabs::added;
using kal::tabs::changed;
using kal::tabs::diff;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Snapshot;
using kal::tabs::Tab;

// What a submission is for: its record (empty for a new one) or its draft,
// the other record of the case, and the value typed.
struct Ctx {
  // The record this submission edits, the other record of its case, and the text typed into the
  // one field under test; x stays empty when the form makes a new record.
  std::string x, y, value;
  // Which draft, 1 or 2, the submission belongs to; in this file only fills_card and the failure
  // message in judge read it.
  int draft = 1;
};

// "" when the submission did exactly its own part, else what is wrong.
using Verdict = std::function<std::string(const Snapshot& before, const Snapshot& after, const Ctx&)>;
using Step = std::function<void(Tab&)>;

// One page under test, held in the table built by rows(); all_cases turns each row into two to
// four cases depending on between, x and two_users.
struct Row {
  // Also the prefix of every test name, so it must stay unique across rows and keep to letters,
  // digits and underscores, which gtest requires of parameter names.
  std::string name;
  // Shows the form of record id; for a new record, the form of draft "1"
  // or "2".
  std::function<void(Tab&, const std::string&)> open;
  std::string x, y;  // the two records; x empty: a form for a new record
  // Opened in the second tab of the TwoTabs case when x is empty, in place of the form of record
  // y.
  Step open_other;   // for a new record: a stored one of its kind opened
  // Types the Ctx value into the form that is already open and presses the button; judge takes its
  // snapshots around this call alone, so opening the form is not part of the judged change.
  std::function<void(Tab&, const Ctx&)> submit;
  // Compares the snapshots from before and after submit; an empty string passes, any other text is
  // the failure judge reports unless the page refused in red.
  Verdict verdict;
  std::vector<std::pair<std::string, Step>> between;  // lists and printouts
  // values[0] goes to the judged submission in tab a, values[1] to the second session in TwoUsers
  // and TwoCreators; the two differ so a verdict can tell whose value was stored.
  std::string values[2];
  bool users = false;       // the page needs users (and log-ins)
  bool two_users = true;    // two users can post the form of one record (not
                            // when posting it finishes the repair)
};

// Turns a decimal comma into a point, so a typed "55,00" is expected stored as "55.00"; every
// comma is replaced, not just the first.
std::string money(const std::string& typed) {
  std::string s = typed;
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}
// The default stored form: the field is expected to hold exactly what was typed.
std::string same(const std::string& typed) { return typed; }
// Two-decimal text of a number, e.g. 12.3 gives "12.30" and 2 gives "2.00"; the recount verdict
// writes all its expected amounts this way.
std::string fixed2(double v) {
  // snprintf truncates rather than overruns if a value ever needs more than the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Takes a copy so the caller's lines keep their order; recounts sorts both sides because it does
// not rely on the order diff lists lines in.
Lines sorted(Lines l) {
  std::sort(l.begin(), l.end());
  return l;
}

// The field of record x set to the value typed, nothing else changed.
Verdict edits(const std::string& table, const std::string& column, std::string (*stored)(const std::string&) = same) {
  // Captures table, column and stored by value so the verdict outlives the call; it passes only
  // when diff yields this single line and nothing else.
  return [=](const Snapshot& before, const Snapshot& after, const Ctx& c) -> std::string {
    const auto& rows = before.at(table);
    // For a record absent before the submission the old value becomes "?" instead of at()
    // throwing.
    const std::string old = rows.count(c.x) ? rows.at(c.x).at(column) : "?";
    // Example: Firmy record 3, column telefon, old "600 000 000" and typed "600 111 222" want
    // Firmy[3].telefon: '600 000 000' -> '600 111 222'; with money a typed "55,00" shows as
    // '55.00'.
    const Lines want{table + "[" + c.x + "]." + column + ": '" + old + "' -> '" + stored(c.value) + "'"};
    // The whole list is compared, so any extra change elsewhere, record y included, fails the
    // verdict.
    return diff(before, after) == want ? "" : "wanted " + testing::PrintToString(want);
  };
}

// One new record of the table whose field holds the value typed; of the
// records there before only those the prefixes name changed; more checks
// of the new record.
Verdict creates(const std::string& table, const std::string& column, std::string (*stored)(const std::string&),
                std::function<std::string(const Snapshot&, const record_fields&, const Ctx&)> more = {},
                std::vector<std::string> may_change = {}) {
  return [=](const Snapshot& before, const Snapshot& after, const Ctx& c) -> std::string {
    // Every check below reads this one list of changes between the snapshots.
    const Lines changes = diff(before, after);
    // An empty key is read as the table not having gained exactly one record.
    const std::string key = added(changes, table);
    if (key.empty()) return "not one new record in " + table;
    // Fields are read with at(), so a column absent from the record throws instead of giving a
    // verdict.
    const record_fields& rec = after.at(table).at(key);
    // Compares against the stored form, e.g. money turns a typed "66,00" into "66.00".
    if (rec.at(column) != stored(c.value)) return "the new record's " + column + " is '" + rec.at(column) + "'";
    // Lines about records that existed before must each start with one of the may_change prefixes;
    // with none given, any such line fails.
    for (const std::string& l : changed(changes)) {
      bool allowed = false;
      // rfind at position 0 is a starts-with test; the dot in "Towary[2]." keeps it from also
      // admitting Towary[20].
      for (const std::string& p : may_change) allowed = allowed || l.rfind(p, 0) == 0;
      if (!allowed) return "a stored record changed: " + l;
    }
    // The extra checks run only after the new record and the untouched old ones have passed.
    return more ? more(after, rec, c) : "";
  };
}

// Empty when the field equals want, else a message with both values; callers return the first
// non-empty result.
std::string expect_field(const record_fields& r, const std::string& field, const std::string& want) {
  return r.at(field) == want ? "" : field + " is '" + r.at(field) + "', not '" + want + "'";
}

// The count of the first line of record x's document set to the value, its
// total, the repair's cost and the stock following.
Verdict recounts() {
  return [](const Snapshot& before, const Snapshot& after, const Ctx& c) -> std::string {
    // The document of record x, taken from the before snapshot; the recount is expected to keep
    // it.
    const std::string doc = before.at("Naprawy").at(c.x).at("Id_Transakcje");
    const record_fields* line = nullptr;
    std::string line_key;
    // Takes the first line of that document in the table's iteration order and keeps its key for
    // the expected diff line.
    for (const auto& [key, l] : before.at("Towary_transakcje"))
      if (!line && l.at("Id_Transakcje") == doc) line = &l, line_key = key;
    // A repair whose document has no line cannot be recounted, so that is reported as the fault.
    if (!line) return "no line in the document of repair " + c.x;
    const std::string goods = line->at("Id_Towary");
    const double price = std::stod(line->at("cena")), was = std::stod(line->at("liczba_sztuk"));
    // more is the change in count, negative when fewer pieces are typed than the line held.
    const double now = std::stod(c.value), more = now - was;
    // Example: cena 12.30, liczba_sztuk 1 and typed "3" give more 2, so a laczna_wartosc of 12.30
    // becomes 36.90, and koszt_naprawy is expected at 36.90 too.
    const double total = std::stod(before.at("Transakcje").at(doc).at("laczna_wartosc")) + price * more;
    // Old koszt_naprawy and laczna_wartosc appear as stored, but the old count is rebuilt with
    // fixed2, so the stored count must already be two-decimal text.
    Lines want{"Naprawy[" + c.x + "].koszt_naprawy: '" + before.at("Naprawy").at(c.x).at("koszt_naprawy") + "' -> '" +
                   fixed2(total) + "'",
               "Towary_transakcje[" + line_key + "].liczba_sztuk: '" + fixed2(was) + "' -> '" + fixed2(now) + "'",
               "Transakcje[" + doc + "].laczna_wartosc: '" + before.at("Transakcje").at(doc).at("laczna_wartosc") +
                   "' -> '" + fixed2(total) + "'"};
    // Towary stock falls by what the line grew, e.g. 10 goes to 8 for more 2.
    const double stock = std::stod(before.at("Towary").at(goods).at("liczba_sztuk"));
    want.push_back("Towary[" + goods + "].liczba_sztuk: '" + fixed2(stock) + "' -> '" + fixed2(stock - more) + "'");
    // Each Towary_magazyn row for these goods and the line's Id_Magazyny is expected to fall by
    // more as well.
    for (const auto& [key, m] : before.at("Towary_magazyn"))
      if (m.at("Id_Towary") == goods && m.at("Id_Magazyny") == line->at("Id_Magazyny")) {
        const double row = std::stod(m.at("liczba_sztuk"));
        want.push_back("Towary_magazyn[" + key + "].liczba_sztuk: '" + fixed2(row) + "' -> '" + fixed2(row - more) +
                       "'");
      }
    // Both sides sorted, so only which lines appear and how many count, not their order.
    return sorted(diff(before, after)) == sorted(want) ? "" : "wanted " + testing::PrintToString(sorted(want));
  };
}

// The service ticked became a line of record x's document; record y and
// its document are as they were.
Verdict takes_service() {
  return [](const Snapshot& before, const Snapshot& after, const Ctx& c) -> std::string {
    const Lines changes = diff(before, after);
    // Read from after, since the submission may give record x a document it did not have.
    const std::string doc = after.at("Naprawy").at(c.x).at("Id_Transakcje");
    Lines lines = document_lines(after, doc);
    // When x's Id_Transakcje is "0" nothing is subtracted; otherwise the lines it had are removed
    // one by one, so a line present twice keeps its second copy.
    const Lines had = doc == "0" ? Lines{} : document_lines(before, doc);
    for (const std::string& l : had) lines.erase(std::find(lines.begin(), lines.end(), l));
    // What is left must be the single line for the ticked service, e.g. "4 x 1.00" for the value
    // "4".
    if (lines != Lines{c.value + " x 1.00"}) return "repair " + c.x + " got the lines " + testing::PrintToString(lines);
    // Record y, its Transakcje row and that document's lines must all be as they were.
    if (!about(changes, "Naprawy", c.y).empty()) return "repair " + c.y + " changed";
    const std::string other = before.at("Naprawy").at(c.y).at("Id_Transakcje");
    if (!about(changes, "Transakcje", other).empty() || document_lines(before, other) != document_lines(after, other))
      return "the document of repair " + c.y + " changed";
    return "";
  };
}

// The card of the draft's repair (3 for draft 1, 4 for draft 2), made when
// its form was shown or by the submission, holds the remarks typed; no
// other record changed.
Verdict fills_card() {
  return [](const Snapshot& before, const Snapshot& after, const Ctx& c) -> std::string {
    // Draft 1 maps to repair 3 and draft 2 to repair 4, matching the form NewCard213 opens for
    // each draft.
    const std::string repair = c.draft == 1 ? "3" : "4";
    std::string card;
    // Should several cards name the repair, the last in iteration order is the one checked.
    for (const auto& [key, k] : after.at("Karty"))
      if (k.at("Id_Naprawy") == repair) card = key;
    if (card.empty()) return "repair " + repair + " has no card";
    if (std::string fault = expect_field(after.at("Karty").at(card), "uwagi", c.value); !fault.empty()) return fault;
    // Any diff line not starting with this card's key fails; the closing bracket keeps Karty[1]
    // from matching Karty[12].
    for (const std::string& l : diff(before, after))
      if (l.rfind("Karty[" + card + "]", 0) != 0) return "another record changed: " + l;
    return "";
  };
}

// --- how pages are reached ---------------------------------------------------------------------

Step page(const std::string& path, const Params& fields) {
  // Captures path and fields by value; each run of the step opens the page anew in whichever tab
  // it is given.
  return [=](Tab& t) { t.open(path, fields); };
}
Step print_view(const std::string& file, int page_id, const std::string& repair) {
  // Sends n_<page_id> as "h", nomenu as "1" and the repair's Naprawy_Id, e.g. 241 and "2" give
  // n_241=h and Naprawy_Id=2.
  return page(file, {{"n_" + std::to_string(page_id), "h"}, {"nomenu", "1"}, {"Naprawy_Id", repair}});
}
// Opens the file with no parameters at all.
Step pdf(const std::string& file) { return page(file, {}); }

std::function<std::string(const Snapshot&, const record_fields&, const Ctx&)> new_document(const std::string& type,
                                                                                          const std::string& firm) {
  // Checks on a new purchase or sale: document type and firm as given, wydrukowano "N" and flags
  // "0", then its lines.
  return [=](const Snapshot& after, const record_fields& d, const Ctx&) -> std::string {
    for (const auto& [field, want] : {std::pair<std::string, std::string>{"Id_Transakcje_typy", type},
                                      {"Id_Firmy", firm},
                                      {"wydrukowano", "N"},
                                      {"flags", "0"}})
      if (std::string fault = expect_field(d, field, want); !fault.empty()) return fault;
    // The lines are looked up by the new record's Id.
    const Lines lines = document_lines(after, d.at("Id"));
    // The new document must hold exactly one line, in the "2 x 1.00" form document_lines gives.
    return lines == Lines{"2 x 1.00"} ? "" : "its lines are " + testing::PrintToString(lines);
  };
}

// Presses the button sending just one field; every single-value form in the table submits through
// this.
void press_with(Tab& t, const char* button, const std::string& field, const std::string& value) {
  t.press(button, {{field, value}});
}

const std::vector<Row>& rows() {
  // Built once, by this lambda on the first call; case_name, all_cases and the test all index this
  // one vector, so a Case's row number means the same row everywhere.
  static const std::vector<Row> table = [] {
    std::vector<Row> r;
    // Rows without lists or printouts would pass this empty list, which leaves out their Between
    // case.
    const std::vector<std::pair<std::string, Step>> no_between;
    const auto repairs_list = std::pair<std::string, Step>{"RepairList", page("naprawy.htm", {{"n_6", "l"}})};
    // Shared text values; the two differ so two concurrent submissions can be told apart.
    const std::string texts[2] = {"wpis pierwszy ą", "wpis drugi ż"};

    // Makes a new record; its open ignores the draft argument, so in TwoCreators both sessions
    // open the same blank form.
    r.push_back({"Acceptance30", [](Tab& t, const std::string&) {
                   t.open("naprawy.htm", {{"n_6", "l"}});
                   t.follow("n_30=Nowa");
                 },
                 "", "1", [](Tab& t) { open_repair(t, "1"); },
                 [](Tab& t, const Ctx& c) {
                   // Firm name, nr_rej and nr_ramy all derive from the typed value, e.g. "KR 101"
                   // gives firm "Klient KR 101" and frame "RKR 101".
                   t.press("Przyjmij", {{"Wlasciciel.Firmy_nazwa", "Klient " + c.value},
                                        {"Wlasciciel.Firmy_telefon", "600 100 200"},
                                        {"SerwisNew_Serwis_nr_rej", c.value},
                                        {"SerwisNew_Serwis_nr_ramy", "R" + c.value}});
                 },
                 creates("Naprawy", "nr_rej", same,
                         [](const Snapshot& after, const record_fields& n, const Ctx& c) -> std::string {
                           // The client must be a Firmy record whose nazwa carries the typed
                           // value; only then is nr_ramy checked.
                           const auto& firms = after.at("Firmy");
                           const std::string client = n.at("Id_Firmy__klient");
                           if (!firms.count(client) || firms.at(client).at("nazwa") != "Klient " + c.value)
                             return "the repair's client is firm " + client;
                           return expect_field(n, "nr_ramy", "R" + c.value);
                         }),
                 {repairs_list, {"ReceiptBetween", pdf("Dowod_Przyjecia_do_Naprawy_1.pdf")}},
                 {"KR 101", "KR 202"}});

    // open_repair has the opener's signature, so it serves as the open step directly.
    r.push_back({"Repair31", open_repair, "1", "2", {},
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "NaprawyNew_Naprawy_opis_naprawy", c.value); },
                 edits("Naprawy", "opis_naprawy"),
                 {repairs_list,
                  {"StartCardBetween", print_view("KartaUruchomienia.htm", 241, "2")},
                  {"DossierBetween", pdf("Dossier_Naprawy_2.pdf")}},
                 {texts[0], texts[1]}});

    // Sends the count in Towary_transakcje_sztuk.1; the typed "3" and "2" are then checked by
    // recounts.
    r.push_back({"Parts25", parts_page, "1", "2", {},
                 [](Tab& t, const Ctx& c) { press_with(t, "Przelicz", "Towary_transakcje_sztuk.1", c.value); },
                 recounts(),
                 {repairs_list,
                  {"InspectionBetween", print_view("ProtokolPrzegladu.htm", 242, "2")},
                  {"InvoiceBetween", pdf("Faktura_4.pdf")}},
                 {"3", "2"}});

    // The values "4" and "5" serve as goods id and checkbox value alike; the two trailing false
    // entries mean no users and no TwoUsers case.
    r.push_back({"Services26",
                 [](Tab& t, const std::string& id) { t.open("p.htm", {{"n_26", "e"}, {"Naprawy_Id", id}}); }, "1", "2",
                 {},
                 [](Tab& t, const Ctx& c) {
                   // Ticks the service, then reopens record x and presses Zakończ naprawę, so the
                   // verdict judges all three steps as one submission.
                   t.press("Części i usługi", {{"Naprawy_uslugi_Id_Towary." + c.value, c.value}});
                   open_repair(t, c.x);
                   t.press("Zakończ naprawę");
                 },
                 takes_service(),
                 {repairs_list,
                  {"ServiceProtocolBetween", print_view("ProtokolSerwisowy.htm", 243, "2")},
                  {"ReceiptBetween", pdf("Dowod_Przyjecia_do_Naprawy_2.pdf")}},
                 {"4", "5"},
                 false,
                 false});

    // The form is reached through three presses and a followed link choosing goods 2, which the
    // verdict then expects in Id_Towary__serwis_zewnetrzny.
    r.push_back({"Complaint27",
                 [](Tab& t, const std::string& id) {
                   open_repair(t, id);
                   t.press("Części do reklamacji");
                   t.press("Wybierz część");
                   t.follow("Towary_transakcje_Id_Towary=2&");
                 },
                 "3", "4", {},
                 [](Tab& t, const Ctx& c) {
                   press_with(t, "Dodaj", "Serwis_zewnetrzny_cechy_uszkodzenia", c.value);
                   // A second press after Dodaj; both lie inside judge's before and after
                   // snapshots.
                   t.press("Zapis i przygotowanie zgłoszenia");
                 },
                 creates("Serwis_zewnetrzny", "cechy_uszkodzenia", same,
                         [](const Snapshot&, const record_fields& row, const Ctx& c) -> std::string {
                           // The new row must belong to record x and name goods 2; the first fault
                           // found is returned.
                           std::string fault = expect_field(row, "Id_Naprawy", c.x);
                           return fault.empty() ? expect_field(row, "Id_Towary__serwis_zewnetrzny", "2") : fault;
                         }),
                 {repairs_list,
                  {"AnnualInspectionBetween", print_view("PrzegladRoczny.htm", 244, "4")},
                  {"ComplaintPrintoutBetween", print_view("Zgloszenie.htm", 13, "4")}},
                 {texts[0], texts[1]}});

    r.push_back({"Protocol13",
                 [](Tab& t, const std::string& id) { t.open("protokol.htm", {{"n_13", "e"}, {"Naprawy_Id", id}}); },
                 "1", "2", {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "PROTOKOL_Naprawy_typ", c.value); },
                 edits("Naprawy", "typ"),
                 {repairs_list, {"ProtocolPrintoutBetween", print_view("Zgloszenie.htm", 13, "2")}},
                 {texts[0], texts[1]}});

    // Like Firm19 and Equipment23: open record id's form, type one field, press Zatwierdź and
    // expect edits on that one column.
    r.push_back({"Goods17",
                 [](Tab& t, const std::string& id) { t.open("p.htm", {{"n_17", "e"}, {"Towary_Id", id}}); }, "2", "3",
                 {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Towary_opis", c.value); },
                 edits("Towary", "opis"), {{"GoodsList", page("towary.htm", {{"n_8", "l"}})}}, {texts[0], texts[1]}});

    r.push_back({"Firm19",
                 [](Tab& t, const std::string& id) { t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", id}}); }, "3", "4",
                 {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Firmy_telefon", c.value); },
                 edits("Firmy", "telefon"), {{"FirmList", page("firmy.htm", {{"n_10", "l"}})}},
                 {"600 111 222", "600 333 444"}});

    r.push_back({"Equipment23",
                 [](Tab& t, const std::string& id) { t.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", id}}); }, "1",
                 "2", {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "SerwisNew_Serwis_kolor", c.value); },
                 edits("Serwis", "kolor"),
                 {{"EquipmentList", page("sprzet.htm", {{"n_22", "l"}})},
                  {"WarrantyCardBetween", pdf("Karta_Gwarancyjna_2")}},
                 {texts[0], texts[1]}});

    // The draft number goes into draft's last argument, "FZ/1" or "FZ/2", so the two creators'
    // drafts differ; changes to Towary[2] and any Towary_magazyn row are allowed.
    r.push_back({"NewPurchase1",
                 [](Tab& t, const std::string& n) {
                   draft(t, "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma", "2", "FZ/" + n);
                 },
                 "", "", page("p.htm", {{"n_83", "e"}, {"Transakcje_Id", "6"}}),
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Transakcje_uwagi", c.value); },
                 creates("Transakcje", "uwagi", same, new_document("2", "6"), {"Towary[2].", "Towary_magazyn["}),
                 {{"PurchaseList", page("dostawy.htm", {{"n_2", "l"}})}, {"InvoiceBetween", pdf("Faktura_6.pdf")}},
                 {texts[0], texts[1]}});

    // The sale draft ignores the draft number; its stored counterpart, record 5, is what TwoTabs
    // opens in the other tab.
    r.push_back({"NewSale3",
                 [](Tab& t, const std::string&) { draft(t, "n_3=Nowa", "Wybierz klienta", "Alfa", "2"); }, "", "",
                 page("p.htm", {{"n_84", "e"}, {"Transakcje_Id", "5"}}),
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Transakcje_uwagi", c.value); },
                 creates("Transakcje", "uwagi", same, new_document("1", "3"), {"Towary[2].", "Towary_magazyn["}),
                 {{"SaleList", page("sprzedaz.htm", {{"n_4", "l"}})}, {"InvoiceBetween", pdf("Faktura_5.pdf")}},
                 {texts[0], texts[1]}});

    // Purchase83 and Sale84 edit the stored documents through the same pages the new purchase and
    // sale open in TwoTabs.
    r.push_back({"Purchase83",
                 [](Tab& t, const std::string& id) { t.open("p.htm", {{"n_83", "e"}, {"Transakcje_Id", id}}); }, "2",
                 "6", {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Transakcje_uwagi", c.value); },
                 edits("Transakcje", "uwagi"),
                 {{"PurchaseList", page("dostawy.htm", {{"n_2", "l"}})}, {"InvoiceBetween", pdf("Faktura_6.pdf")}},
                 {texts[0], texts[1]}});

    r.push_back({"Sale84",
                 [](Tab& t, const std::string& id) { t.open("p.htm", {{"n_84", "e"}, {"Transakcje_Id", id}}); }, "1",
                 "5", {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Transakcje_uwagi", c.value); },
                 edits("Transakcje", "uwagi"),
                 {{"SaleList", page("sprzedaz.htm", {{"n_4", "l"}})}, {"InvoiceBetween", pdf("Faktura_5.pdf")}},
                 {texts[0], texts[1]}});

    // Shared by both card rows as the list shown between.
    const auto cards_list = std::pair<std::string, Step>{"CardList", page("karty.htm", {{"n_211", "l"}})};
    r.push_back({"Card212",
                 [](Tab& t, const std::string& id) { t.open("Karta_uslug.htm", {{"n_212", "e"}, {"id", id}}); }, "1",
                 "2", {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Karty_uwagi", c.value); },
                 edits("Karty", "uwagi"), {cards_list, {"CardPrintoutBetween", pdf("Karta_uslug_2.pdf")}},
                 {texts[0], texts[1]}});

    // Drafts 1 and 2 are the cards of repairs 3 and 4.
    r.push_back({"NewCard213",
                 [](Tab& t, const std::string& n) {
                   // n "1" opens the draft for repair 3, any other value the draft for repair 4;
                   // id "0" is sent for a card not yet stored.
                   t.open("Karta_uslug.htm",
                          {{"n_213", "n"}, {"Karty_Id_Naprawy", n == "1" ? "3" : "4"}, {"id", "0"}});
                 },
                 "", "", page("Karta_uslug.htm", {{"n_212", "e"}, {"id", "2"}}),
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Karty_uwagi", c.value); },
                 fills_card(),
                 {cards_list, {"CardPrintoutBetween", pdf("Karta_uslug_2.pdf")}}, {texts[0], texts[1]}});

    // The only row with users set to true; x is record 5 and y record 1.
    r.push_back({"User234",
                 [](Tab& t, const std::string& id) { t.open("p.htm", {{"n_234", "e"}, {"Users_Id", id}}); }, "5", "1",
                 {}, [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Users_user_name", c.value); },
                 edits("Users", "user_name"), {{"UserList", page("Uzytkownicy.htm", {{"n_233", "l"}})}},
                 {"janek", "jasiek"}, true});

    const auto transport_list =
        std::pair<std::string, Step>{"TransportList", page("Srodki_transportu.htm", {{"n_220", "l"}})};
    r.push_back({"Transport221",
                 [](Tab& t, const std::string& id) {
                   t.open("Srodki_transportu.htm", {{"n_221", "e"}, {"Srodki_transportu_Id", id}});
                 },
                 "1", "2", {},
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Srodki_transportu_nr_rej", c.value); },
                 edits("Srodki_transportu", "nr_rej"), {transport_list}, {"WA 101", "WA 202"}});

    // Pressing Dodaj on the list opens the blank form; the draft argument is not used.
    r.push_back({"NewTransport222",
                 [](Tab& t, const std::string&) {
                   t.open("Srodki_transportu.htm", {{"n_220", "l"}});
                   t.press("Dodaj");
                 },
                 "", "", page("Srodki_transportu.htm", {{"n_221", "e"}, {"Srodki_transportu_Id", "2"}}),
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Srodki_transportu_nazwa", c.value); },
                 creates("Srodki_transportu", "nazwa", same), {transport_list}, {"Dostawczy", "Terenowy"}});

    // The cost list lives on p.htm with n_229=l, unlike the form itself on Serwisanci_koszty.htm.
    const auto costs_list = std::pair<std::string, Step>{"CostList", page("p.htm", {{"n_229", "l"}})};
    r.push_back({"Cost230",
                 [](Tab& t, const std::string& id) {
                   t.open("Serwisanci_koszty.htm", {{"n_230", "e"}, {"Serwisanci_koszty_Id", id}});
                 },
                 "1", "2", {},
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Serwisanci_koszty_koszt_brutto", c.value); },
                 edits("Serwisanci_koszty", "koszt_brutto", money), {costs_list}, {"55,00", "66,00"}});

    // money again, so a typed "55,00" is expected in the new record as "55.00".
    r.push_back({"NewCost231",
                 [](Tab& t, const std::string&) {
                   t.open("p.htm", {{"n_229", "l"}});
                   t.press("Dodaj");
                 },
                 "", "", page("Serwisanci_koszty.htm", {{"n_230", "e"}, {"Serwisanci_koszty_Id", "2"}}),
                 [](Tab& t, const Ctx& c) { press_with(t, "Zatwierdź", "Serwisanci_koszty_koszt_brutto", c.value); },
                 creates("Serwisanci_koszty", "koszt_brutto", money), {costs_list}, {"55,00", "66,00"}});
    // Row order here fixes the Case indices and the order in which tests are registered.
    return r;
  }();
  return table;
}

// The workshop of the scenarios: repairs 1 and 2 each with a parts document
// of one line (3 and 4), warranty repairs 3 and 4 without cards, a second
// sale (5) and a second purchase (6); no users, every session an
// administrator's.
Tables scenario_tables(bool users) {
  // Starts from a default Tables and appends; t.repairs[0], [1] and t.equipment[0], [1] are read,
  // so the defaults must hold at least two of each.
  Tables t;
  t.users = users;
  // Repairs 0 and 1 each get their own document, 3 and 4, with one line built from 12.30 and 24.60
  // respectively.
  for (std::uint32_t i : {0u, 1u}) {
    const std::uint32_t doc = 3 + i;
    Transakcje d = kal::shop::document(doc, "0/0000", 1, t.repairs[i].Id_Firmy__klient);
    // Only these two documents get flags 1; new_document expects flags "0" on created ones.
    d.flags = 1;
    t.documents.push_back(d);
    const Towary_transakcje l = kal::shop::line(doc, 2 + i, doc, 12.30 * (i + 1));
    t.lines.push_back(l);
    // Links the repair to its document and starts koszt_naprawy at the line's cena, the text
    // recounts reads as the old value.
    t.repairs[i].Id_Transakcje = doc;
    t.repairs[i].koszt_naprawy = l.cena;
  }
  // Documents 5 and 6, one line each; Sale84 and Purchase83 use them as y, and the new sale and
  // purchase rows open them in TwoTabs.
  t.documents.push_back(kal::shop::document(5, "2/FV/2026", 1, 3));
  t.lines.push_back(kal::shop::line(5, 3, 5, 24.60));
  t.documents.push_back(kal::shop::document(6, "2/Z/2026", 2, 6));
  t.lines.push_back(kal::shop::line(6, 2, 6, 12.30));
  // Repairs 3 and 4 take equipment[0] and [1]; no Karty record is made here, so NewCard213 starts
  // with none.
  for (std::uint32_t id : {3u, 4u}) {
    Naprawy r = kal::shop::repair(id, id, t.equipment[id - 3], 0);
    r.Id_Naprawy_typy = 2;  // warranty
    t.repairs.push_back(r);
  }
  return t;
}

// Alone and TwoTabs apply to every row; Between needs lists or printouts, TwoCreators only rows
// making a new record, TwoUsers only stored-record rows with two_users.
enum class Scenario { Alone, TwoTabs, Between, TwoUsers, TwoCreators };

struct Case {
  // Index into rows(), valid only because that table never changes after being built.
  std::size_t row;
  Scenario scenario;
};

std::string case_name(const Case& c) {
  const Row& r = rows()[c.row];
  // Every enumerator has its case; the final return is reached only for a value outside them.
  switch (c.scenario) {
    case Scenario::Alone: return r.name + "_Alone";
    case Scenario::TwoTabs: return r.name + "_TwoTabs";
    case Scenario::Between: return r.name + "_ListAndPrintoutsBetween";
    case Scenario::TwoUsers: return r.name + "_TwoUsers";
    case Scenario::TwoCreators: return r.name + "_TwoCreators";
  }
  return r.name;
}

// gtest calls this to print a Case, so failures show the case name rather than raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (std::size_t i = 0; i < rows().size(); ++i) {
    const Row& r = rows()[i];
    out.push_back({i, Scenario::Alone});
    out.push_back({i, Scenario::TwoTabs});
    if (!r.between.empty()) out.push_back({i, Scenario::Between});
    // A row gets TwoCreators or TwoUsers, never both; Services26, with two_users false, gets
    // neither.
    if (r.x.empty()) out.push_back({i, Scenario::TwoCreators});
    else if (r.two_users) out.push_back({i, Scenario::TwoUsers});
  }
  return out;
}

class FormScenario : public ::testing::TestWithParam<Case> {
 protected:
  // Submits and judges: the row's verdict holds, or the page refused in red
  // and nothing changed.
  void judge(const Row& row, Tab& tab, const Ctx& c) {
    // Taken after the form is open, so a change made just by showing it, such as a drafted card,
    // lies outside the verdict.
    const Snapshot before = shop_->snapshot();
    row.submit(tab, c);
    const Snapshot after = shop_->snapshot();
    // A fault alone is not yet a failure, since a refusal is accepted below.
    const std::string fault = row.verdict(before, after, c);
    if (fault.empty()) return;
    const Lines changes = diff(before, after);
    // A refusal counts only when nothing changed and the tab shows red; red with a partial change
    // still fails.
    if (changes.empty() && tab.red()) {
      // Marks the case as refused in gtest's XML output.
      RecordProperty("refused", "yes");
      std::printf("refused in red, nothing changed: %s\n", fault.c_str());
      return;
    }
    // Names the draft for new records and the record otherwise, then lists what changed and the
    // page body.
    ADD_FAILURE() << "the submission for " << (c.x.empty() ? "draft " + std::to_string(c.draft) : "record " + c.x)
                  << ": " << fault << "\nwhat changed: " << testing::PrintToString(changes) << "\nthe page:\n"
                  << tab.body();
  }

  // Made in the test body, per case, since the tables depend on the row's users flag.
  std::unique_ptr<kal::shop::Shop> shop_;
};

TEST_P(FormScenario, ChangesExactlyWhatItsFormTyped) {
  const Case& c = GetParam();
  const Row& row = rows()[c.row];
  // A fresh workshop per case, so no case sees another's changes.
  shop_ = std::make_unique<kal::shop::Shop>(scenario_tables(row.users));
  // Stops this case with the shop's log when it fails to start.
  ASSERT_TRUE(shop_->start()) << shop_->log();
  const bool fresh = row.x.empty();
  // For new-record rows "1" is passed to open as the draft number while first keeps x empty.
  const std::string x = fresh ? "1" : row.x;
  const Ctx first{row.x, row.y, row.values[0], 1};
  Tab a = shop_->admin();
  switch (c.scenario) {
    case Scenario::Alone:
      row.open(a, x);
      judge(row, a, first);
      break;
    case Scenario::TwoTabs: {
      // b opens its record only after a's form is shown, so a posts a form older than b's page.
      Tab b = a.another();
      row.open(a, x);
      if (fresh) row.open_other(b);
      else row.open(b, row.y);
      judge(row, a, first);
      break;
    }
    case Scenario::Between: {
      Tab b = a.another();
      // a's form is shown before any list or printout, so the submission posts a form older than
      // all of them.
      row.open(a, x);
      std::string shown;
      for (const auto& [what, show] : row.between) {
        show(b);
        shown += " " + what;
      }
      // Adds the names of the pages shown to any failure reported in this scope.
      SCOPED_TRACE("shown between:" + shown);
      judge(row, a, first);
      break;
    }
    case Scenario::TwoUsers: {
      // A second session opens the same record and submits values[1] unjudged; a's verdict then
      // compares against the state b left.
      Tab b = shop_->other_admin();
      row.open(a, x);
      row.open(b, x);
      row.submit(b, {row.x, row.y, row.values[1], 2});
      judge(row, a, first);
      break;
    }
    case Scenario::TwoCreators: {
      Tab b = shop_->other_admin();
      // Both drafts are opened before either posts; b's is judged first with draft 2 and
      // values[1], then a's against the state b left.
      row.open(a, "1");
      row.open(b, "2");
      judge(row, b, {"", row.y, row.values[1], 2});
      judge(row, a, first);
      break;
    }
  }
}

// The name generator reuses case_name, giving names such as Firm19_TwoUsers.
INSTANTIATE_TEST_SUITE_P(Pages, FormScenario, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return case_name(info.param); });

}  // namespace
