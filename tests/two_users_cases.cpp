// The ways two colleagues met on a record that a walk does not reach by
// itself: a value typed in an earlier save, a computed price, a row's Id
// given to another row, a reload after a colleague's delivery, a link
// followed again after its record was accepted or deleted, the memory of
// acted forms after many posts, a refused post's typed values, a printout
// reloaded after its document was deleted, a form that made a record
// corrected after Back, a list's "Zaplanuj" loaded anew, the links and
// buttons that name their record otherwise than by "<table>_Id" (a card's
// "id", a cycle's "OK", "Przywróć", a pick's choice) after their record
// changed or left, a deleted repair found by its number, a save on the
// page an earlier save returned; a list's new record made twice in a row, a
// document corrected after Back with a line added, an acceptance of a
// firm's repair corrected with another owner typed, drafts held while the
// same user works elsewhere, a draft's line button after the draft was
// stored, a password typed for a new user, a correction by a worker the
// repair's page refuses, a held form whose record's Id another took (before
// and after a restart), a card's link reloaded after its Id was taken over,
// the largest post of stamps and parameters, the hand-over's collection
// date and the equipment list that write what nobody typed; the goods'
// computing buttons after a colleague's price or margin, a new document's
// line button after Back that removes its stored line; corrections
// after Back judged by what their pages said against the files (a means of
// transport's registration emptied, a new user's role and a frames value's
// description put back to what the fresh form showed, a new repairer's
// cost changed).  Each row on a workshop of its own; A is "szef", B "ewa",
// the worker "jan" logs in where a row needs him.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/kal_big_post.hpp"
#include "tests/pdf_testutil.hpp"
#include "tests/two_users.hpp"

namespace {

using kal::shop::open_repair;
using kal::shop::open_sale;
using two_users::Lines;
using two_users::Snapshot;
using two_users::Tab;
using two_users::Workshop;

// The ".<n>" of the row whose hidden field id_field + ".<n>" holds the Id.
std::string row_of(const Tab& t, const std::string& id_field, const std::string& id) {
  for (const kal::tabs::Form& f : kal::tabs::forms(t.page()))
    for (const kal::tabs::Control& c : f.controls)
      if (c.name.rfind(id_field + ".", 0) == 0 && c.value == id) return c.name.substr(id_field.size());
  ADD_FAILURE() << "no row of " << id_field << " = " << id << " on the page:\n" << t.body();
  return ".0";
}

using kal::tabs::field;

bool has(const Snapshot& s, const std::string& table, const std::string& key) {
  return s.count(table) && s.at(table).count(key);
}

void open_card(Tab& t, const std::string& id) { t.open("Karty.htm", {{"n_212", "e"}, {"id", id}}); }
void open_goods(Tab& t, const std::string& id) { t.open("p.htm", {{"n_17", "e"}, {"Towary_Id", id}}); }
void open_protocol(Tab& t, const std::string& repair) {
  t.open("protokol.htm", {{"n_13", "e"}, {"Naprawy_Id", repair}});
}
void open_parts(Tab& t, const std::string& repair) {
  open_repair(t, repair);
  t.press("Części i usługi");
}

// The same rendered page's link followed again (a reload).
void follow_again(Tab& t, const std::string& href) { t.follow_href(href); }

// The address of the first link of the page holding the text.
std::string link_holding(const Tab& t, const std::string& part) {
  for (const kal::tabs::Link& l : kal::tabs::links(t.page()))
    if (l.href.find(part) != std::string::npos) return l.href;
  ADD_FAILURE() << "no link to '" << part << "' on the page:\n" << t.body();
  return "";
}

// Presses the button of the caption with the controls of its form set as
// given over what the page shows: a box named is ticked ("on") or not (""),
// a list takes the value even when it offers no such option (the value an
// older workshop's data holds, which no page of this program offers).
void press_set(Tab& t, const std::string& caption, const kal::tabs::Params& set) {
  for (kal::tabs::Form f : kal::tabs::forms(t.page())) {
    for (std::size_t i = 0; i < f.controls.size(); ++i) {
      const kal::tabs::Control& button = f.controls[i];
      if (button.type != "submit" || button.value != caption) continue;
      for (const auto& [name, value] : set) {
        bool found = false;
        for (kal::tabs::Control& c : f.controls) {
          if (c.name != name) continue;
          if (c.type == "checkbox") c.checked = !value.empty();
          else c.value = value;
          found = true;
        }
        EXPECT_TRUE(found) << "no field " << name << " on the page:\n" << t.body();
      }
      t.submit(f, i);
      return;
    }
  }
  ADD_FAILURE() << "no button '" << caption << "' on the page:\n" << t.body();
}

// The firms of the outside services (type 5, which the workshop's firm types
// have and the shipped ones lack): Beta (4) and Hurtownia Gamma (6), listed
// in that order.
void outside_firms(Tab& t) {
  for (const char* firm : {"4", "6"}) {
    t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", firm}});
    press_set(t, "Zatwierdź", {{"Firmy_Id_Firmy_typy", "5"}});
  }
}

// The printout at path of the tab's session as pdftotext reads it, in the
// program's text.
std::string printed(Workshop& w, const Tab& t, const std::string& path) {
  const kal::e2e::HttpReply r = w.server().get(path + "?sess_code=" + t.code());
  EXPECT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
  const std::string pdf = w.server().file("printout.pdf");
  std::ofstream(pdf, std::ios::binary) << r.body;
  return kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(pdf) + " - | iconv -f UTF-8 -t CP1250", false).out;
}

struct Case {
  const char* name;
  std::function<void(Workshop&, Tab& a, Tab& b)> run;
  // The workshop's tables otherwise than two_users::workshop() has them.
  std::function<void(kal::shop::Tables&)> tables = nullptr;
};

// A new session of a user of the workshop ("jan" is a worker).
Tab session_of(Workshop& w, const std::string& user) {
  const std::string code = kal::tabs::log_in(w.server(), user, "tajne");
  EXPECT_FALSE(code.empty()) << "the log-in of " << user << " failed";
  return Tab(w.server(), code);
}

// What a page says in red, when it does ("" when not).
std::string red_of(const Tab& t) { return t.refused() ? two_users::said_in_red(t) : ""; }

// A new sale or purchase with one line of the goods, stored, then the
// page of its draft as Back shows it: the remark and the payment date
// typed anew, another firm picked (when given), other goods picked and
// added, and the document confirmed again.  Either the document takes all
// of it, or a page on the way said in red why nothing of it was stored and
// nothing was; never "poprawiono" with something typed lost.
struct Document {
  const char* name;
  const char* menu;       // the menu's link of a new one
  const char* pick_firm;  // its firm's pick button
  const char* firm;
  const char* other_firm;  // picked after Back (nullptr: none)
  const char* other_firm_id;
};

void correct_with_a_line(Workshop& w, Tab& a, const Document& d) {
  SCOPED_TRACE(d.name);
  kal::shop::draft(a, d.menu, d.pick_firm, d.firm, "2");
  Tab back = a;
  const Snapshot start = w.snapshot();
  a.press("Zatwierdź", {{"Transakcje_uwagi", "uwaga A"}});
  const std::string doc = kal::tabs::added(two_users::changes(start, w.snapshot()), "Transakcje");
  ASSERT_FALSE(doc.empty()) << a.body();
  const Snapshot made = w.snapshot();
  std::string said;
  const auto note = [&](const char* step) {
    if (back.refused()) said += std::string(said.empty() ? "" : " | ") + step + ": " + two_users::said_in_red(back);
  };
  const kal::tabs::Params typed = {{"Transakcje_uwagi", "uwaga B"}, {"Transakcje_termin_platnosci", "20.02.2026"}};
  if (d.other_firm) {
    back.press(d.pick_firm, typed);
    note(d.pick_firm);
    back.click(d.other_firm);
    note(d.other_firm);
    back.press("Wybierz towar");
  } else {
    back.press("Wybierz towar", typed);
  }
  note("Wybierz towar");
  back.follow("Towary_transakcje_Id_Towary=3&");
  back.press("Dodaj");
  note("Dodaj");
  back.press("Zatwierdź");
  note("Zatwierdź");
  const Snapshot s = w.snapshot();
  Lines lost;
  if (field(s, "Transakcje", doc, "uwagi") != "uwaga B") lost.push_back("uwagi: '" + field(s, "Transakcje", doc, "uwagi") + "', typed 'uwaga B'");
  if (!two_users::stores("20.02.2026", "text", field(s, "Transakcje", doc, "termin_platnosci")))
    lost.push_back("termin_platnosci: '" + field(s, "Transakcje", doc, "termin_platnosci") + "', typed '20.02.2026'");
  if (d.other_firm && field(s, "Transakcje", doc, "Id_Firmy") != d.other_firm_id)
    lost.push_back("Id_Firmy: '" + field(s, "Transakcje", doc, "Id_Firmy") + "', picked " + d.other_firm);
  const Lines lines = kal::shop::document_lines(s, doc);
  if (std::find(lines.begin(), lines.end(), "3 x 1.00") == lines.end()) lost.push_back("no line of the goods 3 added");
  if (lost.empty()) return;
  const Lines changed = two_users::changes(made, s);
  if (said.empty())
    ADD_FAILURE() << "Transakcje[" << doc << "] corrected after Back with a line: not stored "
                  << testing::PrintToString(lost) << ", nothing said in red"
                  << (back.shows("poprawiono") ? " (the page says \"poprawiono\")" : "")
                  << "; the table files: " << testing::PrintToString(changed) << "\n" << back.body();
  else
    EXPECT_EQ(changed, Lines{}) << "said in red (" << said << "), yet stored part of it; not stored "
                                << testing::PrintToString(lost);
}

// Whether the page holds a link to the repair's page.
bool links_repair(const Tab& t, const std::string& id) {
  for (const kal::tabs::Link& l : kal::tabs::links(t.body()))
    if (l.href.find("Naprawy_Id=" + id) != std::string::npos) return true;
  return false;
}

// A colleague deletes card 2 (of repair 10) and issues a card for repair 6,
// which takes the Id 2 again.
void card_2_given_to_repair_6(Tab& b) {
  open_card(b, "2");
  b.press("Usuń");
  open_repair(b, "6");
  b.follow("n_213=n&Karty_Id_Naprawy=6");
}

// What an acceptance of a new owner's new item types.
kal::tabs::Params new_owners_acceptance() {
  return {{"Wlasciciel.Firmy_nazwa", "Zenon Nowy"},
          {"Wlasciciel.Firmy_telefon", "600 100 200"},
          {"SerwisNew_Serwis_nr_rej", "ZN 100"},
          {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}};
}

// A form that made a record corrected after Back: the typed values over
// the page Back shows, the button pressed, and the page judged by what it
// said against the files (two_users::judge_press): the varied fields, where
// the made record stores them, hold what was typed when it says
// "poprawiono", no table changed when it says the form was sent already or
// says in red, and it says one of "poprawiono" and red.
void corrected_after_back(Workshop& w, Tab& back, const std::string& caption, const kal::tabs::Params& typed,
                          const std::vector<two_users::Typed>& varied) {
  const Snapshot before = w.snapshot();
  back.press(caption, typed);
  const Snapshot after = w.snapshot();
  const two_users::Said said = two_users::said_of(back);
  EXPECT_EQ(two_users::judge_press(said, true, two_users::changes(before, after), after, varied), Lines{})
      << "the page said " << two_users::said_text(said) << "; the table files: "
      << testing::PrintToString(two_users::changes(before, after)) << "\n" << back.body();
}

// The options of a list the page shows, in its order.
std::vector<std::string> options_of(const Tab& t, const std::string& name) {
  for (const kal::tabs::Form& f : kal::tabs::forms(t.page()))
    if (const kal::tabs::Control* c = f.field(name); c && c->type == "select") return c->options;
  ADD_FAILURE() << "no list " << name << " on the page:\n" << t.body();
  return {};
}

// What the same user does in another tab while a page waits in one.
struct Elsewhere {
  const char* name;
  std::function<void(Workshop&, Tab&)> work;
};

const std::vector<Elsewhere>& elsewhere() {
  static const std::vector<Elsewhere> all = {
      {"a barcode jump",
       [](Workshop&, Tab& t) {
         two_users::home(t);
         t.press("Przejdź", {{"Nbarcode", "5/2026"}});
         EXPECT_EQ(t.value("Naprawy_Id"), "5") << t.body();
       }},
      {"40 other records opened",
       [](Workshop&, Tab& t) {
         int opened = 0;
         const auto each = [&](const char* path, const char* page, const char* id_name, std::vector<int> ids) {
           for (int id : ids) {
             t.open(path, {{page, "e"}, {id_name, std::to_string(id)}});
             opened += t.status() == 200;
           }
         };
         std::vector<int> repairs = {1, 2, 4, 5, 6, 7, 8, 9, 10};
         for (int id = 11; id <= 30; ++id) repairs.push_back(id);
         each("naprawa.htm", "n_31", "Naprawy_Id", repairs);
         each("sprzet.htm", "n_23", "Serwis_Id", {1, 2, 3});
         each("firma.htm", "n_19", "Firmy_Id", {3, 4});
         each("sprzedaz.htm", "n_84", "Transakcje_Id", {1, 2, 4, 5});
         each("dostawa.htm", "n_83", "Transakcje_Id", {3});
         each("Karty.htm", "n_212", "id", {1});
         EXPECT_EQ(opened, 40);
       }},
  };
  return all;
}

// A typed a value and saved, and opened the form again; B saved another
// value; A, on the form opened before B's save, changes only `then` and
// saves: B's value stays.
void typed_in_an_earlier_save(Tab& a, Tab& b, const std::function<void(Tab&)>& open, const std::string& button,
                              const kal::tabs::Params& first, const kal::tabs::Params& colleague,
                              const kal::tabs::Params& then) {
  open(a);
  a.press(button, first);
  open(a);
  open(b);
  b.press(button, colleague);
  a.press(button, then);
  EXPECT_FALSE(a.refused()) << a.body();
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"SaleLineCountOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_sale(t, "1"); }, "Zatwierdź", {{"Towary_transakcje_sztuk.1", "3"}},
             {{"Towary_transakcje_sztuk.1", "7"}}, {{"Transakcje_uwagi", "odbiór osobisty"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "1", "liczba_sztuk"), "7.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "14.00") << "Olej: 20 with one sold, then 7";
         EXPECT_EQ(field(s, "Transakcje", "1", "uwagi"), "odbiór osobisty");
       }},
      {"RepairPartsCountOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         open_parts(a, "3");
         const std::string olej = row_of(a, "Towary_transakcje_Id", "8");
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_parts(t, "3"); }, "Przelicz", {{"Towary_transakcje_sztuk" + olej, "2"}},
             {{"Towary_transakcje_sztuk" + olej, "4"}}, {{"Towary_transakcje_brutto" + olej, "31,00"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "8", "liczba_sztuk"), "4.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "17.00") << "Olej: 20 with one used, then 4";
       }},
      {"CardRemarkAndTripOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         const std::string trip = row_of(a, "Dojazdy_Id", "1");
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_card(t, "1"); }, "Zatwierdź", {{"Karty_uwagi", "uwaga A"}},
             {{"Karty_uwagi", "uwaga B"}, {"Dojazdy_dojazd_w_km" + trip, "55"}}, {{"Karty_numer_FVAT", "FV/7/2026"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Karty", "1", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Karty", "1", "numer_FVAT"), "FV/7/2026");
       }},
      {"SaleRemarkOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_sale(t, "2"); }, "Zatwierdź", {{"Transakcje_uwagi", "uwaga A"}},
             {{"Transakcje_uwagi", "uwaga B"}}, {{"Transakcje_numer", "2/FV/2026/K"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Transakcje", "2", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Transakcje", "2", "numer"), "2/FV/2026/K");
       }},
      // A goods save stores the price only when its user typed it.
      {"GoodsNameSaveKeepsAColleaguesPrice",
       [](Workshop& w, Tab& a, Tab& b) {
         open_goods(a, "4");
         open_goods(b, "4");
         b.press("Zatwierdź", {{"Towary_cena_sprzedazy", "77,00"}});
         ASSERT_EQ(field(w.snapshot(), "Towary", "4", "cena_sprzedazy"), "77.00") << b.body();
         a.press("Zatwierdź", {{"Towary_nazwa", "Olej silnikowy"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary", "4", "cena_sprzedazy"), "77.00");
         EXPECT_EQ(field(s, "Towary", "4", "nazwa"), "Olej silnikowy");
       }},
      // A trip row's save stores only the field its user changed.
      {"TripRowSaveKeepsAColleaguesDistance",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         open_card(b, "1");
         const std::string trip = row_of(a, "Dojazdy_Id", "1");
         b.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + trip, "55"}});
         a.press("Zatwierdź", {{"Dojazdy_godz_rozpoczecia" + trip, "8:30"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Dojazdy", "1", "godz_rozpoczecia"), "510");
       }},
      // "Zeruj stany" reloaded after a colleague's delivery zeroes nothing
      // again.
      {"ZeroStockReloadedAfterADelivery",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("towary.htm", {{"n_8", "l"}});
         Tab reload = a;
         a.press("Zeruj stany");
         ASSERT_EQ(field(w.snapshot(), "Towary", "2", "liczba_sztuk"), "0.00") << a.body();
         b.open("naprawy.htm", {{"n_6", "l"}});
         b.follow("n_1=Nowa");
         b.press("Wybierz dostawcę");
         b.click("Hurtownia Gamma");
         b.press("Wybierz towar");
         b.follow("Towary_transakcje_Id_Towary=2&");
         b.press("Dodaj", {{"Towary_transakcje_liczba_sztuk", "5"}});
         b.press("Zatwierdź");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Towary", "2", "liczba_sztuk"), "5.00") << b.body();
         reload.press("Zeruj stany");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << reload.body();
       }},
      // A sale deleted meanwhile, opened from the list shown before: it
      // moves no stock.
      {"DeletedSaleOpenedFromAnOlderList",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("sprzedaz.htm", {{"n_4", "l"}});
         open_sale(b, "1");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Transakcje", "1", "flags"), "1") << b.body();
         // The old list's link says in red that the sale left, or opens it
         // as deleted, where its "Zatwierdź" changes nothing.
         a.follow("Transakcje_Id=1&");
         if (!a.refused()) a.press("Zatwierdź", {{"Towary_transakcje_sztuk.1", "5"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
       }},
      // The protocol's second row (Olej, the newest row) removed and its Id
      // given to a new row (Filtr): A's text typed into that row, and A's
      // "Usuń 2.", act on nothing.
      {"ProtocolRowIdGivenToAnotherRow",
       [](Workshop& w, Tab& a, Tab& b) {
         open_protocol(a, "4");
         Tab a_remove = a;
         open_protocol(b, "4");
         b.press("Usuń 2.");
         b.press("Wybierz część");
         b.follow("Serwis_zewnetrzny_Id_Towary=2&");
         b.press("Dodaj towar/usługę");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Serwis_zewnetrzny", "3", "Id_Towary__serwis_zewnetrzny"), "2")
             << "the new row took another Id: " << b.body();
         a.press("Zatwierdź", {{"Serwis_zewnetrzny_cechy_uszkodzenia.2", "przetarty"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
         a_remove.press("Usuń 2.");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a_remove.body();
         EXPECT_TRUE(a_remove.refused()) << a_remove.body();
       }},
      // A card's trip 2 removed and its Id given to a new trip.
      {"TripIdGivenToAnotherTrip",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         Tab a_remove = a;
         const std::string second = row_of(a, "Dojazdy_Id", "2");
         open_card(b, "1");
         b.press("Usuń 2.");
         b.press("Wprowadź nowy dojazd");
         const Snapshot made = w.snapshot();
         ASSERT_TRUE(has(made, "Dojazdy", "2")) << "the new trip took another Id: " << b.body();
         b.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + row_of(b, "Dojazdy_Id", "2"), "99"}});
         const Snapshot before = w.snapshot();
         a.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + second, "25"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
         a_remove.press("Usuń 2.");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a_remove.body();
         EXPECT_TRUE(a_remove.refused()) << a_remove.body();
       }},
      // A pick on the firm list opened from planned repair 1000001, after
      // it was accepted and another planned repair took its Id.
      {"PickForAPlannedRepairWhoseIdWasGivenAgain",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "1000001");
         a.press("Zmień");
         open_repair(b, "1000001");
         b.press("Przyjmij");
         b.open("naprawy.htm", {{"n_6", "l"}});
         b.follow("n_31=plan&Naprawy_Id=2&");
         const Snapshot before = w.snapshot();
         ASSERT_TRUE(has(before, "Naprawy", "1000001")) << b.body();
         a.click("Jan Monter");  // the new planned repair's owner is Beta
         const bool refused = a.refused();
         if (a.shows("VALUE=\"Zatwierdź\"")) a.press("Zatwierdź");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(refused || a.refused()) << a.body();
       }},
      // "Zaplanuj" followed again after the planned repair it made was
      // accepted.
      {"PlanFollowedAgainAfterItsAcceptance",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         const std::string plan = link_holding(a, "n_31=plan&Naprawy_Id=2&");
         Tab list = a;
         const Snapshot start = w.snapshot();
         a.follow_href(plan);
         const std::string made = kal::tabs::added(two_users::changes(start, w.snapshot()), "Naprawy");
         ASSERT_FALSE(made.empty()) << a.body();
         open_repair(b, made);
         b.press("Przyjmij");
         const Snapshot before = w.snapshot();
         follow_again(list, plan);
         EXPECT_EQ(kal::tabs::added(two_users::changes(before, w.snapshot()), "Naprawy"), "") << list.body();
       }},
      // "Wystaw kartę usług" followed again after the card it made was
      // deleted.
      {"CardIssuedAgainAfterItsDeletion",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         const std::string make_card = link_holding(a, "n_213=n&Karty_Id_Naprawy=6");
         Tab page = a;
         const Snapshot start = w.snapshot();
         a.follow_href(make_card);
         const std::string card = kal::tabs::added(two_users::changes(start, w.snapshot()), "Karty");
         ASSERT_FALSE(card.empty()) << a.body();
         open_card(b, card);
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_FALSE(has(before, "Karty", card)) << b.body();
         follow_again(page, make_card);
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << page.body();
       }},
      // "Pilne" from the page shown before the repair was handed over.
      {"UrgentFromAPageShownBeforeTheHandOver",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         open_repair(b, "6");
         b.press("Wydaj sprzęt");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Naprawy", "6", "Id_Naprawy_stany"), "7") << b.body();
         a.press("Pilne");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
       }},
      // A new sale's "Dodaj" reloaded after 66 acting posts in another tab
      // of the session ("Kopiuj z dossier" of a protocol) adds no second
      // line.
      {"DraftLineAddReloadedAfterManyActingPosts",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         a.follow("n_3=Nowa");
         a.press("Wybierz klienta");
         a.click("Alfa");
         a.press("Wybierz towar");
         a.follow("Towary_transakcje_Id_Towary=2&");
         Tab reload = a;
         a.press("Dodaj");
         Tab other = a.another();
         open_protocol(other, "3");
         for (int i = 0; i < 66; ++i) other.press("Kopiuj z dossier");
         reload.press("Dodaj");
         const Snapshot before = w.snapshot();
         reload.press("Zatwierdź");
         const Snapshot after = w.snapshot();
         const std::string doc = kal::tabs::added(two_users::changes(before, after), "Transakcje");
         ASSERT_FALSE(doc.empty()) << reload.body();
         EXPECT_EQ(kal::shop::document_lines(after, doc), Lines{"2 x 1.00"});
       }},
      // A trip's add reloaded after 8 trips were added on another card.
      {"TripAddReloadedAfterTripsOfAnotherCard",
       [](Workshop& w, Tab& a, Tab&) {
         open_card(a, "1");
         Tab reload = a;
         a.press("Wprowadź nowy dojazd");
         Tab other = a.another();
         open_card(other, "2");
         for (int i = 0; i < 8; ++i) other.press("Wprowadź nowy dojazd");
         const Snapshot before = w.snapshot();
         reload.press("Wprowadź nowy dojazd");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << reload.body();
       }},
      // "Dodaj towar/usługę" refused because a colleague added a line keeps
      // the count typed into another line with it: shown as typed, stored by
      // the next "Zatwierdź".
      {"RefusedAddKeepsWhatWasTyped",
       [](Workshop& w, Tab& a, Tab& b) {
         open_sale(a, "2");
         a.press("Wybierz część");
         a.follow("Towary_transakcje_Id_Towary=3&");
         const std::string filtr = row_of(a, "Towary_transakcje_Id", "2");
         open_sale(b, "2");
         b.press("Wybierz część");
         b.follow("Towary_transakcje_Id_Towary=4&");
         b.press("Dodaj towar/usługę");
         a.press("Dodaj towar/usługę", {{"Towary_transakcje_sztuk" + filtr, "4"}});
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(a.value("Towary_transakcje_sztuk" + filtr), "4") << a.body();
         a.press("Zatwierdź");
         EXPECT_EQ(field(w.snapshot(), "Towary_transakcje", "2", "liczba_sztuk"), "4.00") << a.body();
       }},
      // An issued invoice's printout reloaded after the sale was deleted
      // brings nothing back.
      {"InvoiceReloadedAfterTheSaleWasDeleted",
       [](Workshop& w, Tab& a, Tab& b) {
         open_sale(a, "2");
         const std::string invoice = link_holding(a, "Faktura_2.pdf");
         Tab printout = a;
         printout.follow_href(invoice);
         open_sale(b, "2");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Transakcje", "2", "flags")) & 1, 1) << b.body();
         printout.follow_href(invoice);
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{});
       }},
      // A saves the card's remark and stays on the page the save returned;
      // B changes the remark and a trip's km; A types only the invoice
      // number there and saves: B's remark and km stay.
      {"StaysOnThePageTheCardSaveReturned",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         a.press("Zatwierdź", {{"Karty_uwagi", "uwaga A"}});
         ASSERT_EQ(field(w.snapshot(), "Karty", "1", "uwagi"), "uwaga A") << a.body();
         open_card(b, "1");
         b.press("Zatwierdź", {{"Karty_uwagi", "uwaga B"}, {"Dojazdy_dojazd_w_km" + row_of(b, "Dojazdy_Id", "1"), "55"}});
         a.press("Zatwierdź", {{"Karty_numer_FVAT", "FV/7/2026"}});
         EXPECT_FALSE(a.refused()) << a.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Karty", "1", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Karty", "1", "numer_FVAT"), "FV/7/2026");
       }},
      // A's count 2 by "Przelicz" on a repair's parts; B's count 4; A, on
      // the page his "Przelicz" returned, types only the price: the count
      // stays 4 and the stock moves no more.
      {"StaysOnThePagePrzeliczReturned",
       [](Workshop& w, Tab& a, Tab& b) {
         open_parts(a, "3");
         const std::string olej = row_of(a, "Towary_transakcje_Id", "8");
         a.press("Przelicz", {{"Towary_transakcje_sztuk" + olej, "2"}});
         ASSERT_EQ(field(w.snapshot(), "Towary_transakcje", "8", "liczba_sztuk"), "2.00") << a.body();
         open_parts(b, "3");
         b.press("Przelicz", {{"Towary_transakcje_sztuk" + row_of(b, "Towary_transakcje_Id", "8"), "4"}});
         ASSERT_EQ(field(w.snapshot(), "Towary_transakcje", "8", "liczba_sztuk"), "4.00") << b.body();
         a.press("Przelicz", {{"Towary_transakcje_brutto" + row_of(a, "Towary_transakcje_Id", "8"), "31,00"}});
         EXPECT_FALSE(a.refused()) << a.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "8", "liczba_sztuk"), "4.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "17.00") << "Olej: 20 with one used, then 4";
       }},
      // A new sale confirmed, Back, its number changed and confirmed again:
      // the same sale takes the number, the remark a colleague changed
      // meanwhile stays his, the stock moved once.
      {"NewSaleCorrectedAfterBack",
       [](Workshop& w, Tab& a, Tab& b) {
         kal::shop::draft(a, "n_3=Nowa", "Wybierz klienta", "Alfa", "2");
         Tab back = a;
         const Snapshot start = w.snapshot();
         a.press("Zatwierdź", {{"Transakcje_uwagi", "uwaga A"}});
         const std::string doc = kal::tabs::added(two_users::changes(start, w.snapshot()), "Transakcje");
         ASSERT_FALSE(doc.empty()) << a.body();
         open_sale(b, doc);
         b.press("Zatwierdź", {{"Transakcje_uwagi", "uwaga B"}});
         back.press("Zatwierdź", {{"Transakcje_uwagi", "uwaga A"}, {"Transakcje_numer", "77/FV/2026"}});
         EXPECT_FALSE(back.refused()) << back.body();
         EXPECT_FALSE(two_users::told_repeated(back)) << back.body();
         EXPECT_TRUE(back.noted() && back.shows("poprawiono")) << back.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(kal::tabs::added(two_users::changes(start, s), "Transakcje"), doc);
         EXPECT_EQ(field(s, "Transakcje", doc, "numer"), "77/FV/2026");
         EXPECT_EQ(field(s, "Transakcje", doc, "uwagi"), "uwaga B");
         EXPECT_EQ(kal::shop::document_lines(s, doc), Lines{"2 x 1.00"});
         EXPECT_EQ(std::stod(field(s, "Towary", "2", "liczba_sztuk")),
                   std::stod(field(start, "Towary", "2", "liczba_sztuk")) - 1);
       }},
      // "Dodaj towar/usługę" on a stored sale, Back, the count changed, and
      // "Dodaj" again: a second line, this user's own first one is no
      // colleague's change.  A colleague's line added since still makes the
      // page out of date.
      {"DodajAfterBackAddsAgain",
       [](Workshop& w, Tab& a, Tab& b) {
         open_sale(a, "2");
         a.press("Wybierz część");
         a.follow("Towary_transakcje_Id_Towary=3&");
         Tab back = a, again = a;
         const Snapshot start = w.snapshot();
         const Lines before = kal::shop::document_lines(start, "2");
         a.press("Dodaj towar/usługę");
         back.press("Dodaj towar/usługę", {{"Towary_transakcje_liczba_sztuk", "2"}});
         EXPECT_FALSE(back.refused()) << back.body();
         const Snapshot s = w.snapshot();
         Lines wanted = before, lines = kal::shop::document_lines(s, "2");
         wanted.push_back("3 x 1.00");
         wanted.push_back("3 x 2.00");
         std::sort(wanted.begin(), wanted.end());
         std::sort(lines.begin(), lines.end());
         EXPECT_EQ(lines, wanted);
         EXPECT_EQ(std::stod(field(s, "Towary", "3", "liczba_sztuk")),
                   std::stod(field(start, "Towary", "3", "liczba_sztuk")) - 3);
         open_sale(b, "2");
         b.press("Wybierz część");
         b.follow("Towary_transakcje_Id_Towary=4&");
         b.press("Dodaj towar/usługę");
         const Snapshot theirs = w.snapshot();
         again.press("Dodaj towar/usługę", {{"Towary_transakcje_liczba_sztuk", "5"}});
         EXPECT_TRUE(again.refused()) << again.body();
         EXPECT_EQ(two_users::changes(theirs, w.snapshot()), Lines{}) << again.body();
       }},
      // "Przyjmij", Back, the fault text changed, "Przyjmij" again: the same
      // repair takes it, the registration number a colleague changed
      // meanwhile stays his; still one repair, item and owner.
      {"AcceptanceCorrectedAfterBack",
       [](Workshop& w, Tab& a, Tab& b) {
         kal::shop::new_repair(a);
         Tab back = a;
         kal::tabs::Params typed = new_owners_acceptance();
         const Snapshot start = w.snapshot();
         a.press("Przyjmij", typed);
         const Lines made = two_users::changes(start, w.snapshot());
         const std::string repair = kal::tabs::added(made, "Naprawy"), item = kal::tabs::added(made, "Serwis"),
                           owner = kal::tabs::added(made, "Firmy");
         ASSERT_FALSE(repair.empty() || item.empty() || owner.empty()) << testing::PrintToString(made) << a.body();
         open_repair(b, repair);
         b.press("Zatwierdź", {{"SerwisNew_Serwis_nr_rej", "ZN 200"}});
         ASSERT_EQ(field(w.snapshot(), "Serwis", item, "nr_rej"), "ZN 200") << b.body();
         for (auto& [name, value] : typed)
           if (name == "NaprawyNew_Naprawy_opis_uszkodzenia") value = "nie odpala, stuka";
         back.press("Przyjmij", typed);
         EXPECT_FALSE(back.refused()) << back.body();
         EXPECT_TRUE(back.noted() && back.shows("poprawiono")) << back.body();
         const Snapshot s = w.snapshot();
         const Lines all = two_users::changes(start, s);
         EXPECT_EQ(kal::tabs::added(all, "Naprawy"), repair);
         EXPECT_EQ(kal::tabs::added(all, "Serwis"), item);
         EXPECT_EQ(kal::tabs::added(all, "Firmy"), owner);
         EXPECT_EQ(field(s, "Naprawy", repair, "opis_uszkodzenia"), "nie odpala, stuka");
         EXPECT_EQ(field(s, "Serwis", item, "nr_rej"), "ZN 200");
         EXPECT_EQ(field(s, "Naprawy", repair, "nr_rej"), "ZN 200");
       }},
      // "Zaplanuj" of a repairs list loaded anew plans another follow-up;
      // the same link followed twice plans one.
      {"PlanFromAListLoadedAnew",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         const std::string plan = link_holding(a, "n_31=plan&Naprawy_Id=2&");
         Tab list = a;
         const Snapshot start = w.snapshot();
         a.follow_href(plan);
         const std::string first = kal::tabs::added(two_users::changes(start, w.snapshot()), "Naprawy");
         ASSERT_FALSE(first.empty()) << a.body();
         const Snapshot planned = w.snapshot();
         follow_again(list, plan);
         EXPECT_EQ(two_users::changes(planned, w.snapshot()), Lines{}) << list.body();
         a.open("naprawy.htm", {{"n_6", "l"}});
         a.follow("n_31=plan&Naprawy_Id=2&");
         const std::string second = kal::tabs::added(two_users::changes(planned, w.snapshot()), "Naprawy");
         EXPECT_FALSE(second.empty() || second == first) << a.body();
         EXPECT_FALSE(a.refused()) << a.body();
       }},
      // Card 2 (of repair 10) deleted and its Id given to the card a
      // colleague issued for repair 6: repair 10's link to its card, kept
      // open, opens no card and says so in red.
      {"CardLinkByIdAfterItsIdWasGivenAgain",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "10");
         const std::string card = link_holding(a, "n_212=e&id=2");
         card_2_given_to_repair_6(b);
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Karty", "2", "Id_Naprawy"), "6") << "the new card took another Id: " << b.body();
         a.follow_href(card);
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(a.value("Karty_Id"), "") << "the other repair's card is shown: " << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
       }},
      // Repair 3 deleted while A's list was open: the barcode jump to its
      // number shows it as deleted, in red, and its "Zatwierdź" stores
      // nothing.
      {"BarcodeJumpToADeletedRepair",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         open_repair(b, "3");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Naprawy", "3", "flags")) & 1, 1) << b.body();
         a.press("Przejdź", {{"Nbarcode", "3/2026"}});
         EXPECT_EQ(a.value("Naprawy_Id"), "3") << a.body();
         EXPECT_TRUE(a.refused()) << "not shown as deleted: " << a.body();
         a.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "Wymiana paska"}});
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
       }},
      // A cycle's "OK" on the equipment list shown before a colleague
      // changed the cycle's period, and before a colleague confirmed it:
      // nothing confirmed, said in red.
      {"CycleOkAfterAColleaguesChange",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("sprzet.htm", {{"n_22", "l"}});
         Tab before_confirmation = a.another();
         b.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}});
         b.press("Zatwierdź", {{"Cykle_okres1", "45"}});
         Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Cykle", "1", "okres1"), "45") << b.body();
         a.press("OK", {}, "cykle_id_1");
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         before_confirmation.open("sprzet.htm", {{"n_22", "l"}});
         b.open("sprzet.htm", {{"n_22", "l"}});
         b.press("OK", {}, "cykle_id_1");
         before = w.snapshot();
         before_confirmation.press("OK", {}, "cykle_id_1");
         EXPECT_TRUE(before_confirmation.refused()) << before_confirmation.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << before_confirmation.body();
       }},
      // "Przywróć" of a repair a colleague restored meanwhile.
      {"RestoreOfARepairAColleagueRestored",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(b, "5");  // its complaint keeps it, marked deleted
         b.press("Usuń");
         a.open("naprawy_usuniete.htm", {{"n_101", "l"}});
         b.open("naprawy_usuniete.htm", {{"n_101", "l"}});
         b.press("Przywróć 5");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Naprawy", "5", "flags")) & 1, 0) << b.body();
         a.press("Przywróć 5");
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
       }},
      // A firm chosen on the list a repair's "Zmień" opened, after a
      // colleague deleted that firm: nothing picked, said in red.
      {"FirmPickedAfterItWasDeleted",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "3");
         a.press("Zmień");
         b.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "4"}});
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Firmy", "4", "flags")) & 1, 1) << b.body();
         a.click("Beta");
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
       }},
      // A repairer's save keeps the rate a colleague changed meanwhile on
      // "Koszty serwisantów", and the other cost row of the same firm; the
      // rate its user typed is stored in every row of the firm.
      {"RepairerSaveKeepsAColleaguesCostRate",
       [](Workshop& w, Tab& a, Tab& b) {
         auto open_repairer = [](Tab& t) { t.open("p.htm", {{"n_62", "e"}, {"Naprawy_wykonawcy_Id", "1"}}); };
         open_repairer(a);
         EXPECT_EQ(a.value("Serwisanci_koszty_koszt_brutto"), "50,00") << a.body();
         b.open("Serwisanci_koszty.htm", {{"n_230", "e"}, {"Serwisanci_koszty_Id", "1"}});
         b.press("Zatwierdź", {{"Serwisanci_koszty_koszt_brutto", "77"}});
         ASSERT_EQ(field(w.snapshot(), "Serwisanci_koszty", "1", "koszt_brutto"), "77.00") << b.body();
         a.press("Zatwierdź");
         Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Serwisanci_koszty", "1", "koszt_brutto"), "77.00") << a.body();
         EXPECT_EQ(field(s, "Serwisanci_koszty", "2", "koszt_brutto"), "30.00") << a.body();
         open_repairer(a);
         a.press("Zatwierdź", {{"Serwisanci_koszty_koszt_brutto", "60,00"}});
         s = w.snapshot();
         EXPECT_EQ(field(s, "Serwisanci_koszty", "1", "koszt_brutto"), "60.00") << a.body();
         EXPECT_EQ(field(s, "Serwisanci_koszty", "2", "koszt_brutto"), "60.00") << a.body();
       }},
      // "Zatwierdź oznaczenia" changes only the boxes its user changed: a
      // mark a colleague set meanwhile on a box shown unticked stays, and a
      // box shown ticked and unticked clears its mark.
      {"GoodsMarksKeepAColleaguesMark",
       [](Workshop& w, Tab& a, Tab& b) {
         auto marked = [&](const char* goods) { return (std::stoi(field(w.snapshot(), "Towary", goods, "flags")) & 2) != 0; };
         a.open("towary.htm", {{"n_8", "l"}});
         b.open("towary.htm", {{"n_8", "l"}});
         b.press("Zatwierdź oznaczenia", {{"Towary_check_2", "on"}});
         ASSERT_TRUE(marked("2")) << b.body();
         a.press("Zatwierdź oznaczenia", {{"Towary_check_3", "on"}});
         EXPECT_TRUE(marked("2")) << a.body();
         EXPECT_TRUE(marked("3")) << a.body();
         press_set(a, "Zatwierdź oznaczenia", {{"Towary_check_3", ""}});
         EXPECT_TRUE(marked("2")) << a.body();
         EXPECT_FALSE(marked("3")) << a.body();
       }},
      // The repair page's save of the collector keeps the outside firm a
      // colleague picked meanwhile.
      {"CollectorSaveKeepsAColleaguesOutsideFirm",
       [](Workshop& w, Tab& a, Tab& b) {
         outside_firms(b);
         open_repair(a, "3");
         open_repair(b, "3");
         b.press("Zatwierdź", {{"Naprawy_ext_i1", "6"}});
         ASSERT_EQ(field(w.snapshot(), "Naprawy_ext", "3", "i1"), "6") << b.body();
         a.press("Zatwierdź", {{"Naprawy_ext_s1", "Jan Kowalski"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Naprawy_ext", "3", "s1"), "Jan Kowalski") << a.body();
         EXPECT_EQ(field(s, "Naprawy_ext", "3", "i1"), "6") << a.body();
       }},
      // A repair without an outside firm shows none chosen, and a save that
      // never touched the list stores none (not the first firm).
      {"UntouchedOutsideFirmSelectStaysNone",
       [](Workshop& w, Tab& a, Tab&) {
         outside_firms(a);
         open_repair(a, "3");
         EXPECT_EQ(a.value("Naprawy_ext_i1"), "") << a.body();
         a.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "wymiana paska"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Naprawy", "3", "opis_naprawy"), "wymiana paska") << a.body();
         EXPECT_EQ(field(s, "Naprawy_ext", "3", "i1"), "0") << a.body();
       }},
      // A card made without a state shows none; a save of its remark keeps
      // the state a colleague set meanwhile.
      {"CardStatusSelectKeepsAColleaguesState",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         const Snapshot start = w.snapshot();
         a.follow("n_213=n&Karty_Id_Naprawy=6");
         const std::string card = kal::tabs::added(two_users::changes(start, w.snapshot()), "Karty");
         ASSERT_FALSE(card.empty()) << a.body();
         EXPECT_EQ(a.value("Karty_Id_Karty_stany"), "0") << a.body();
         open_card(b, card);
         b.press("Zatwierdź", {{"Karty_Id_Karty_stany", "3"}});
         ASSERT_EQ(field(w.snapshot(), "Karty", card, "Id_Karty_stany"), "3") << b.body();
         a.press("Zatwierdź", {{"Karty_uwagi", "uwaga A"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Karty", card, "Id_Karty_stany"), "3") << a.body();
         EXPECT_EQ(field(s, "Karty", card, "uwagi"), "uwaga A") << a.body();
       }},
      // The sale document of a warranty repair, made when its first part is
      // added, has the payment form its page would show; its invoice names
      // it, in Polish and in English.
      {"WarrantyInvoiceHasAPaymentForm",
       [](Workshop& w, Tab& a, Tab&) {
         open_repair(a, "9");
         a.press("Zatwierdź", {{"NaprawyNew_Naprawy_Id_Naprawy_typy", "2"}});
         ASSERT_EQ(field(w.snapshot(), "Naprawy", "9", "Id_Naprawy_typy"), "2") << a.body();
         open_parts(a, "9");
         const Snapshot start = w.snapshot();
         kal::shop::add_goods(a, "2");
         const Snapshot s = w.snapshot();
         const std::string doc = kal::tabs::added(two_users::changes(start, s), "Transakcje");
         ASSERT_FALSE(doc.empty()) << a.body();
         EXPECT_EQ(field(s, "Transakcje", doc, "Id_Formy_platnosci"), "1") << a.body();
         for (const char* lang : {"en", "pl"}) {
           SCOPED_TRACE(lang);
           w.server().get(std::string("/?lang=") + lang + "&sess_code=" + a.code());
           const std::string text = printed(w, a, "/Faktura_" + doc + ".pdf");
           EXPECT_EQ(text.find("Formy_platnosci"), std::string::npos) << text;
           EXPECT_NE(text.find("gotówka"), std::string::npos) << text;
         }
       }},
      // Each state button of the repair page stores what was typed on its
      // form with the new state ("Wysyłka całego sprzętu" the outside firm
      // chosen beside it too).
      {"StateButtonStoresWhatWasTyped",
       [](Workshop& w, Tab& a, Tab&) {
         outside_firms(a);
         struct Press {
           const char* button;
           const char* repair;
           const char* state;  // after it
           kal::tabs::Params also;
         } presses[] = {
             {"Brak części", "5", "8", {}},
             {"Do wyjaśnienia", "8", "9", {}},
             {"Pilne", "9", "9", {}},
             {"Nie pilne", "10", "3", {}},
             {"Wysyłka całego sprzętu", "3", "4", {{"Naprawy_ext_i1", "6"}}},
             {"Powrót z serwisu zewnętrznego", "4", "3", {}},
             {"Rozpocznij ponownie", "6", "3", {}},
         };
         for (const Press& p : presses) {
           SCOPED_TRACE(p.button);
           open_repair(a, p.repair);
           kal::tabs::Params typed = {{"NaprawyNew_Naprawy_opis_naprawy", std::string("po: ") + p.button}};
           typed.insert(typed.end(), p.also.begin(), p.also.end());
           a.press(p.button, typed);
           const Snapshot s = w.snapshot();
           EXPECT_EQ(field(s, "Naprawy", p.repair, "Id_Naprawy_stany"), p.state) << a.body();
           EXPECT_EQ(field(s, "Naprawy", p.repair, "opis_naprawy"), std::string("po: ") + p.button) << a.body();
           for (const auto& [name, value] : p.also) EXPECT_EQ(field(s, "Naprawy_ext", p.repair, "i1"), value);
           EXPECT_FALSE(a.refused()) << a.body();
         }
         const Snapshot s = w.snapshot();
         EXPECT_EQ(std::stoi(field(s, "Naprawy", "9", "flags")) & 4, 4);
         EXPECT_EQ(std::stoi(field(s, "Naprawy", "10", "flags")) & 4, 0);
       }},
      // A form that added a record (a firm, a means of transport), pressed
      // again after Back with a value changed: the same record takes it,
      // the field a colleague changed in between stays his, the page says
      // so and not in red.
      {"FormsThatAddedARecordCorrectedAfterBack",
       [](Workshop& w, Tab& a, Tab& b) {
         struct Made {
           const char* name;
           std::function<void(Tab&)> open_new;
           std::string table, var, field, first, second;
           std::function<void(Tab&, const std::string&)> open_edit;
           std::string colleague_var, colleague_field, colleague_value;
         };
         const Made made[] = {
             {"firm",
              [](Tab& t) {
                t.open("firmy.htm", {{"n_10", "l"}});
                t.press("Nowy Kontrahent");
              },
              "Firmy", "Firmy_nazwa", "nazwa", "Firma Nowa", "Firma Nowsza",
              [](Tab& t, const std::string& id) { t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", id}}); },
              "Firmy_telefon", "telefon", "222 333 444"},
             {"means of transport", [](Tab& t) { t.open("Srodki_transportu.htm", {{"n_222", "n"}}); },
              "Srodki_transportu", "Srodki_transportu_nazwa", "nazwa", "Bus", "Bus duży",
              [](Tab& t, const std::string& id) {
                t.open("Srodki_transportu.htm", {{"n_221", "e"}, {"Srodki_transportu_Id", id}});
              },
              "Srodki_transportu_nr_rej", "nr_rej", "WX 12345"},
         };
         for (const Made& m : made) {
           SCOPED_TRACE(m.name);
           m.open_new(a);
           Tab back = a;
           const Snapshot start = w.snapshot();
           a.press("Zatwierdź", {{m.var, m.first}});
           const std::string id = kal::tabs::added(two_users::changes(start, w.snapshot()), m.table);
           ASSERT_FALSE(id.empty()) << a.body();
           m.open_edit(b, id);
           b.press("Zatwierdź", {{m.colleague_var, m.colleague_value}});
           ASSERT_EQ(field(w.snapshot(), m.table, id, m.colleague_field), m.colleague_value) << b.body();
           back.press("Zatwierdź", {{m.var, m.second}});
           EXPECT_FALSE(back.refused()) << back.body();
           EXPECT_FALSE(two_users::told_repeated(back)) << back.body();
           EXPECT_TRUE(back.shows("poprawiono")) << back.body();
           const Snapshot s = w.snapshot();
           EXPECT_EQ(kal::tabs::added(two_users::changes(start, s), m.table), id) << "one record";
           EXPECT_EQ(field(s, m.table, id, m.field), m.second);
           EXPECT_EQ(field(s, m.table, id, m.colleague_field), m.colleague_value);
         }
       }},
      // A new means of transport, corrected after Back with its
      // registration emptied: the record takes the empty registration and
      // the page says "poprawiono"; then again with the name changed too.
      {"TransportRegistrationEmptiedAfterBack",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("Srodki_transportu.htm", {{"n_220", "l"}});
         a.press("Dodaj");
         Tab back = a, back_again = a;
         const Snapshot start = w.snapshot();
         a.press("Zatwierdź", {{"Srodki_transportu_nazwa", "Auto 1"},
                               {"Srodki_transportu_nr_rej", "TR 9"},
                               {"Srodki_transportu_stawka_za_km_brutto", "1,10"}});
         const std::string id = kal::tabs::added(two_users::changes(start, w.snapshot()), "Srodki_transportu");
         ASSERT_FALSE(id.empty()) << a.body();
         ASSERT_EQ(field(w.snapshot(), "Srodki_transportu", id, "nr_rej"), "TR 9") << a.body();
         const two_users::Typed emptied{"Srodki_transportu_nr_rej", "text", "", "Srodki_transportu", id, "nr_rej"};
         const two_users::Typed renamed{"Srodki_transportu_nazwa", "text", "Auto 2", "Srodki_transportu", id, "nazwa"};
         corrected_after_back(w, back, "Zatwierdź",
                              {{"Srodki_transportu_nazwa", "Auto 1"},
                               {"Srodki_transportu_nr_rej", ""},
                               {"Srodki_transportu_stawka_za_km_brutto", "1,10"}},
                              {emptied});
         EXPECT_EQ(field(w.snapshot(), "Srodki_transportu", id, "nr_rej"), "") << back.body();
         corrected_after_back(w, back_again, "Zatwierdź",
                              {{"Srodki_transportu_nazwa", "Auto 2"},
                               {"Srodki_transportu_nr_rej", ""},
                               {"Srodki_transportu_stawka_za_km_brutto", "1,10"}},
                              {renamed, emptied});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Srodki_transportu", id, "nazwa"), "Auto 2") << back_again.body();
         EXPECT_EQ(field(s, "Srodki_transportu", id, "nr_rej"), "") << back_again.body();
         EXPECT_EQ(kal::tabs::added(two_users::changes(start, s), "Srodki_transportu"), id) << "one record";
       }},
      // A new user made with the role's second option, corrected after
      // Back with another login and the role's first option, the one the
      // fresh form showed: the user takes both, and the page says so.
      {"UserRolePutBackAfterBack",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("Uzytkownicy.htm", {{"n_233", "l"}});
         a.press("Dodaj");
         a.press("Wybierz użytkownika");
         a.click("Klient detaliczny");
         const std::vector<std::string> roles = options_of(a, "Users_Id_User_types");
         ASSERT_GE(roles.size(), 2u) << a.body();
         ASSERT_EQ(a.value("Users_Id_User_types"), roles[0]) << "the fresh form shows another role";
         Tab back = a;
         const Snapshot start = w.snapshot();
         a.press("Zatwierdź", {{"Users_user_name", "zenon"},
                               {"Users_user_passwd", two_users::typed_password(31)},
                               {"Users_Id_User_types", roles[1]}});
         const std::string user = kal::tabs::added(two_users::changes(start, w.snapshot()), "Users");
         ASSERT_FALSE(user.empty()) << a.body();
         ASSERT_EQ(field(w.snapshot(), "Users", user, "Id_User_types"), roles[1]) << a.body();
         corrected_after_back(w, back, "Zatwierdź", {{"Users_user_name", "zenek"}, {"Users_Id_User_types", roles[0]}},
                              {{"Users_user_name", "text", "zenek", "Users", user, "user_name"},
                               {"Users_Id_User_types", "select", roles[0], "Users", user, "Id_User_types"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Users", user, "user_name"), "zenek") << back.body();
         EXPECT_EQ(field(s, "Users", user, "Id_User_types"), roles[0]) << back.body();
         EXPECT_EQ(kal::tabs::added(two_users::changes(start, s), "Users"), user) << "one user";
       }},
      // The frames list's new-value form shows the description typed last.
      // Two values in a row; Back to each form, its name changed and its
      // description corrected to what that form showed (the second: the
      // first value's description; the first: none): each value takes
      // both, and the page says so.
      {"FramesValueDescriptionPutBackAfterBack",
       [](Workshop& w, Tab& a, Tab&) {
         struct Value {
           const char *name, *opis, *renamed;
         } values[] = {{"RX1", "rama pierwsza", "RX1a"}, {"RX2", "rama druga", "RX2a"}};
         std::vector<Tab> backs;
         std::vector<std::string> ids, shown;
         for (const Value& v : values) {
           a.open("p.htm", {{"n_92", "l"}});
           backs.push_back(a);
           shown.push_back(a.value("Serwis_ramy_opis"));
           const Snapshot before = w.snapshot();
           a.press("Zatwierdź", {{"Serwis_ramy_nazwa", v.name}, {"Serwis_ramy_opis", v.opis}});
           ids.push_back(kal::tabs::added(two_users::changes(before, w.snapshot()), "Serwis_ramy"));
           ASSERT_FALSE(ids.back().empty()) << a.body();
         }
         ASSERT_EQ(shown[1], values[0].opis) << "the second form does not show the description typed last";
         for (const std::size_t k : {std::size_t{1}, std::size_t{0}}) {
           SCOPED_TRACE(std::string("Back to the form of ") + values[k].name);
           corrected_after_back(w, backs[k], "Zatwierdź",
                                {{"Serwis_ramy_nazwa", values[k].renamed}, {"Serwis_ramy_opis", shown[k]}},
                                {{"Serwis_ramy_nazwa", "text", values[k].renamed, "Serwis_ramy", ids[k], "nazwa"},
                                 {"Serwis_ramy_opis", "textarea", shown[k], "Serwis_ramy", ids[k], "opis"}});
           const Snapshot s = w.snapshot();
           EXPECT_EQ(field(s, "Serwis_ramy", ids[k], "nazwa"), values[k].renamed) << backs[k].body();
           EXPECT_EQ(field(s, "Serwis_ramy", ids[k], "opis"), shown[k]) << backs[k].body();
         }
       }},
      // A new repairer ("Wykonawcy napraw serwisowych") with the cost 10,00,
      // corrected after Back with 99,00: the cost is stored, and the page
      // says "poprawiono", not that the form was sent already.
      {"RepairerCostCorrectedAfterBack",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("p.htm", {{"n_60", "l"}});
         a.press("Dodaj");
         a.press("Wybierz wykonawcę");
         a.click("Beta");
         Tab back = a;
         const Snapshot start = w.snapshot();
         a.press("Zatwierdź", {{"Serwisanci_koszty_koszt_brutto", "10,00"}});
         const Lines made = two_users::changes(start, w.snapshot());
         ASSERT_FALSE(kal::tabs::added(made, "Naprawy_wykonawcy").empty()) << testing::PrintToString(made) << a.body();
         std::string cost;  // the cost row of the repairer's firm that holds 10,00
         const Snapshot costs = w.snapshot();
         for (const auto& [key, r] : costs.at("Serwisanci_koszty"))
           if (r.count("Id_Firmy") && r.at("Id_Firmy") == "4" && r.at("koszt_brutto") == "10.00") cost = key;
         ASSERT_FALSE(cost.empty()) << testing::PrintToString(made);
         corrected_after_back(w, back, "Zatwierdź", {{"Serwisanci_koszty_koszt_brutto", "99,00"}},
                              {{"Serwisanci_koszty_koszt_brutto", "text", "99,00", "Serwisanci_koszty", cost,
                                "koszt_brutto"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Serwisanci_koszty", cost, "koszt_brutto"), "99.00") << back.body();
         EXPECT_FALSE(two_users::told_repeated(back)) << back.body();
         EXPECT_EQ(kal::tabs::added(two_users::changes(start, s), "Naprawy_wykonawcy"),
                   kal::tabs::added(made, "Naprawy_wykonawcy"))
             << "one repairer";
       }},
      // The repairers' list shown, repairer 1 opened from it, then "Dodaj"
      // on the list shown before: the new repairer's form names no stored
      // repairer, so its pick comes back to it and its "Zatwierdź" adds a
      // repairer of the firm picked; repairer 1 and its firm's costs stay.
      {"NewRepairerAfterAnotherWasOpened",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("p.htm", {{"n_60", "l"}});
         Tab list = a;
         a.follow("n_62=e&Naprawy_wykonawcy_Id=1");
         list.press("Dodaj");
         EXPECT_TRUE(list.value("Naprawy_wykonawcy_Id").empty() || list.value("Naprawy_wykonawcy_Id") == "0")
             << list.body();
         list.press("Wybierz wykonawcę");
         list.click("Beta");
         const Snapshot start = w.snapshot();
         list.press("Zatwierdź", {{"Serwisanci_koszty_koszt_brutto", "10,00"}});
         const Snapshot s = w.snapshot();
         const Lines d = two_users::changes(start, s);
         const std::string made = kal::tabs::added(d, "Naprawy_wykonawcy");
         ASSERT_FALSE(made.empty()) << testing::PrintToString(d) << list.body();
         EXPECT_EQ(field(s, "Naprawy_wykonawcy", made, "Id_Firmy"), "4");
         EXPECT_EQ(kal::tabs::about(d, "Naprawy_wykonawcy", "1"), Lines{});
         for (const auto& [key, r] : start.at("Serwisanci_koszty")) {
           if (r.count("Id_Firmy") && r.at("Id_Firmy") != "4") {
             EXPECT_EQ(kal::tabs::about(d, "Serwisanci_koszty", key), Lines{}) << "the cost row of another firm";
           }
         }
       }},
      // A follow-up planned for repair 1 (its item is equipment 1), shown
      // with "Przyjmij"; a colleague changes the item's date of sale on the
      // equipment page; A types the registration number and accepts: the
      // item takes A's number and keeps the colleague's date.
      {"PlannedRepairAcceptedAfterAColleagueChangedItsItem",
       [](Workshop& w, Tab& a, Tab& b) {
         b.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}});
         b.press("Zatwierdź", {{"SerwisNew_Serwis_nr_rej", "PL 100"}});
         a.open("naprawy.htm", {{"n_6", "l"}});
         const Snapshot start = w.snapshot();
         a.follow("n_31=plan&Naprawy_Id=1&");
         ASSERT_FALSE(kal::tabs::added(two_users::changes(start, w.snapshot()), "Naprawy").empty()) << a.body();
         b.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}});
         b.press("Zatwierdź", {{"SerwisNew_Serwis_data_sprzedazy", "2026-03-04"}});
         const std::string theirs = field(w.snapshot(), "Serwis", "1", "data_sprzedazy");
         ASSERT_NE(theirs, field(start, "Serwis", "1", "data_sprzedazy")) << b.body();
         a.press("Przyjmij", {{"SerwisNew_Serwis_nr_rej", "PL 777"}});
         EXPECT_FALSE(a.refused()) << a.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Serwis", "1", "nr_rej"), "PL 777") << a.body();
         EXPECT_EQ(field(s, "Serwis", "1", "data_sprzedazy"), theirs);
       }},
      // A repair a colleague deleted, opened (shown in red): its link that
      // issues a service card issues none and says so in red.
      {"DeletedRepairsCardLinkActsOnNothing",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(b, "6");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Naprawy", "6", "flags")) & 1, 1) << b.body();
         open_repair(a, "6");
         EXPECT_TRUE(a.refused()) << "not shown as deleted: " << a.body();
         a.follow_href(link_holding(a, "n_213=n&Karty_Id_Naprawy=6"));
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
       }},
      // A list's new-record button pressed, the form saved; the button
      // pressed again, the second form saved: two records, the first as
      // it was, the second page no correction of it.
      {"SecondNewRecordOfAListIsARecordOfItsOwn",
       [](Workshop& w, Tab& a, Tab&) {
         struct List {
           const char *name, *path, *page, *table, *var, *field, *first, *second, *first_stored, *second_stored;
         } lists[] = {
             {"means of transport", "Srodki_transportu.htm", "n_220", "Srodki_transportu", "Srodki_transportu_nazwa",
              "nazwa", "Van", "Ciężarówka", "Van", "Ciężarówka"},
             {"servicemen's costs", "Serwisanci_koszty.htm", "n_229", "Serwisanci_koszty",
              "Serwisanci_koszty_koszt_brutto", "koszt_brutto", "12", "13", "12.00", "13.00"},
             {"plans", "plany.htm", "n_102", "Plany", "Plany_opis", "opis", "Plan C", "Plan D", "Plan C", "Plan D"},
         };
         for (const List& l : lists) {
           SCOPED_TRACE(l.name);
           const Snapshot s0 = w.snapshot();
           a.open(l.path, {{l.page, "l"}});
           a.press("Dodaj");
           a.press("Zatwierdź", {{l.var, l.first}});
           const Snapshot s1 = w.snapshot();
           const std::string first = kal::tabs::added(two_users::changes(s0, s1), l.table);
           ASSERT_FALSE(first.empty()) << a.body();
           a.open(l.path, {{l.page, "l"}});
           a.press("Dodaj");
           a.press("Zatwierdź", {{l.var, l.second}});
           const Snapshot s2 = w.snapshot();
           const std::string second = kal::tabs::added(two_users::changes(s1, s2), l.table);
           EXPECT_FALSE(second.empty()) << "the second form made no record"
                                        << (a.shows("poprawiono") ? " and says \"poprawiono\"" : "") << "; "
                                        << testing::PrintToString(two_users::changes(s1, s2));
           EXPECT_EQ(field(s2, l.table, first, l.field), l.first_stored) << "the first record changed";
           if (!second.empty()) {
             EXPECT_EQ(field(s2, l.table, second, l.field), l.second_stored);
           }
           EXPECT_FALSE(a.shows("poprawiono")) << a.body();
         }
       }},
      // A stored sale (delivery) corrected after Back with a line added:
      // the header typed and the firm picked with it are stored, or the
      // page says in red that nothing was.
      {"CorrectionAfterBackWithALineStoresTheHeader",
       [](Workshop& w, Tab& a, Tab&) {
         correct_with_a_line(w, a, {"sale", "n_3=Nowa", "Wybierz klienta", "Alfa", "Beta", "4"});
         correct_with_a_line(w, a, {"delivery", "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma", nullptr, nullptr});
       }},
      // An acceptance of a new repair of an existing firm (the firm page's
      // "Nowe zlecenie"), corrected after Back with another owner typed
      // (name and phone), registration and fault: refused in red with a
      // link to the repair and nothing stored, or the new owner stored as
      // the repair's owner; never the firm renamed, never "poprawiono"
      // with the owner lost.
      {"AcceptanceCorrectedWithAnOwnerTypedAnew",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "3"}});
         a.press("Nowe zlecenie");
         Tab back = a;
         const Snapshot start = w.snapshot();
         a.press("Przyjmij", {{"SerwisNew_Serwis_nr_rej", "ZN 100"}, {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}});
         const Snapshot made = w.snapshot();
         const Lines first = two_users::changes(start, made);
         const std::string repair = kal::tabs::added(first, "Naprawy");
         ASSERT_FALSE(repair.empty()) << a.body();
         ASSERT_EQ(field(made, "Naprawy", repair, "Id_Firmy__klient"), "3") << testing::PrintToString(first);
         back.press("Przyjmij", {{"Wlasciciel.Firmy_nazwa", "Zenon Nowy"},
                                 {"Wlasciciel.Firmy_telefon", "600 100 200"},
                                 {"SerwisNew_Serwis_nr_rej", "ZN 200"},
                                 {"NaprawyNew_Naprawy_opis_uszkodzenia", "stuka"}});
         const Snapshot s = w.snapshot();
         const Lines d = two_users::changes(made, s);
         EXPECT_EQ(kal::tabs::about(d, "Firmy", "3"), Lines{}) << "the existing firm was changed";
         if (back.refused()) {
           EXPECT_EQ(d, Lines{}) << "refused in red (" << two_users::said_in_red(back) << "), yet stored";
           EXPECT_TRUE(links_repair(back, repair)) << "the refusal names no repair " << repair << ":\n" << back.body();
           return;
         }
         const std::string owner = field(s, "Naprawy", repair, "Id_Firmy__klient");
         EXPECT_EQ(field(s, "Firmy", owner, "nazwa"), "Zenon Nowy")
             << "the owner typed is not the repair's owner, nothing said in red"
             << (back.shows("poprawiono") ? " (the page says \"poprawiono\")" : "") << "; the table files: "
             << testing::PrintToString(d);
         EXPECT_EQ(field(s, "Firmy", owner, "telefon"), "600 100 200");
         EXPECT_EQ(field(s, "Naprawy", repair, "opis_uszkodzenia"), "stuka");
       }},
      // A repair's page and a new sale's draft held in one tab while the
      // same user works in another (a barcode jump; 40 other records
      // opened, 28 of them repairs, of a workshop of 40): each is saved as
      // if nothing happened in between.
      {"DraftsOutliveWhatTheUserOpensElsewhere",
       [](Workshop& w, Tab& a, Tab&) {
         for (const Elsewhere& e : elsewhere()) {
           SCOPED_TRACE(e.name);
           Tab repair = a.another(), sale = a.another(), other = a.another();
           open_repair(repair, "3");
           kal::shop::draft(sale, "n_3=Nowa", "Wybierz klienta", "Alfa", "2");
           e.work(w, other);
           const std::string text = std::string("po: ") + e.name;
           repair.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", text}});
           EXPECT_EQ(red_of(repair), "");
           EXPECT_EQ(field(w.snapshot(), "Naprawy", "3", "opis_naprawy"), text);
           const Snapshot before = w.snapshot();
           sale.press("Zatwierdź");
           EXPECT_EQ(red_of(sale), "");
           const Snapshot after = w.snapshot();
           const std::string doc = kal::tabs::added(two_users::changes(before, after), "Transakcje");
           EXPECT_FALSE(doc.empty()) << "the sale's draft made no sale";
           if (!doc.empty()) {
             EXPECT_EQ(kal::shop::document_lines(after, doc), Lines{"2 x 1.00"});
           }
         }
       },
       [](kal::shop::Tables& t) {
         for (std::uint32_t id = 11; id <= 40; ++id) {
           Naprawy r = kal::shop::repair(id, 3, t.equipment[0], 0);
           r.opis_uszkodzenia = "Usterka " + std::to_string(id);
           t.repairs.push_back(r);
         }
       }},
      // A new sale stored; Back to its draft's page, "Usuń 1.": it removes
      // the line of the sale made, or says in red that the line is not on
      // the record and changes nothing; never an empty list that said
      // nothing.
      {"OldDraftsLineButtonAfterTheSaleWasStored",
       [](Workshop& w, Tab& a, Tab&) {
         kal::shop::draft(a, "n_3=Nowa", "Wybierz klienta", "Alfa", "2");
         Tab back = a;
         const Snapshot start = w.snapshot();
         a.press("Zatwierdź");
         const std::string doc = kal::tabs::added(two_users::changes(start, w.snapshot()), "Transakcje");
         ASSERT_FALSE(doc.empty()) << a.body();
         const Snapshot made = w.snapshot();
         back.press("Usuń 1.");
         const Snapshot s = w.snapshot();
         const Lines d = two_users::changes(made, s);
         if (d.empty()) {
           EXPECT_TRUE(back.refused()) << "the line is not on the record: nothing changed and nothing said in red\n"
                                       << back.body();
         } else {
           EXPECT_EQ(red_of(back), "") << testing::PrintToString(d);
           EXPECT_EQ(kal::shop::document_lines(s, doc), Lines{}) << testing::PrintToString(d);
         }
       }},
      // The goods page's buttons that compute the price and store it,
      // pressed by A on the page shown before B stored the goods: untouched
      // after B's net price, they keep it (and its margin); with only the
      // purchase price typed after B's margin, they compute with B's margin
      // ("Przelicz": the price from it) or keep B's price ("Na netto").
      {"GoodsComputingButtonsComputeFromTheGoodsAsStored",
       [](Workshop& w, Tab& a, Tab& b) {
         struct Press {
           const char* button;
           const char* goods;
         };
         for (const Press& p : {Press{"Przelicz", "2"}, Press{"Na netto", "3"}}) {
           SCOPED_TRACE(p.button);
           open_goods(a, p.goods);
           open_goods(b, p.goods);
           b.press("Zatwierdź", {{"Towary_cena_sprzedazy", "30,00"}});
           const Snapshot theirs = w.snapshot();
           ASSERT_EQ(field(theirs, "Towary", p.goods, "cena_sprzedazy"), "30.00") << b.body();
           a.press(p.button);
           EXPECT_FALSE(a.refused()) << a.body();
           Snapshot s = w.snapshot();
           EXPECT_EQ(field(s, "Towary", p.goods, "cena_sprzedazy"), "30.00");
           EXPECT_EQ(field(s, "Towary", p.goods, "marza"), field(theirs, "Towary", p.goods, "marza"));

           open_goods(a, p.goods);
           open_goods(b, p.goods);
           press_set(b, "Zatwierdź", {{"Towary_ostatnia_cena_kupna", "10,00"}, {"Towary_marza", "50"}});
           ASSERT_EQ(field(w.snapshot(), "Towary", p.goods, "cena_sprzedazy"), "15.00") << b.body();
           a.press(p.button, {{"Towary_ostatnia_cena_kupna", "12,00"}});
           EXPECT_FALSE(a.refused()) << a.body();
           s = w.snapshot();
           EXPECT_EQ(field(s, "Towary", p.goods, "ostatnia_cena_kupna"), "12.00");
           const bool przelicz = std::string(p.button) == "Przelicz";
           EXPECT_EQ(field(s, "Towary", p.goods, "cena_sprzedazy"), przelicz ? "18.00" : "15.00");
           EXPECT_EQ(field(s, "Towary", p.goods, "marza"), przelicz ? "50.00" : "25.00");
         }
       }},
      // A new sale (delivery) with one line stored; Back to its draft's
      // page, "Usuń 1.": the line goes from the document made and its stock
      // comes back, without a word in red; so too after a restart.
      {"DraftsLineButtonAfterBackRemovesTheStoredLine",
       [](Workshop& w, Tab& a, Tab&) {
         struct Kind {
           const char* name;
           const char* menu;
           const char* pick_firm;
           const char* firm;
           bool restart;
         };
         for (const Kind& k : {Kind{"sale", "n_3=Nowa", "Wybierz klienta", "Alfa", false},
                               Kind{"delivery", "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma", false},
                               Kind{"sale after a restart", "n_3=Nowa", "Wybierz klienta", "Alfa", true},
                               Kind{"delivery after a restart", "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma",
                                    true}}) {
           SCOPED_TRACE(k.name);
           kal::shop::draft(a, k.menu, k.pick_firm, k.firm, "2");
           Tab back = a;
           const Snapshot start = w.snapshot();
           a.press("Zatwierdź");
           const Snapshot made = w.snapshot();
           const std::string doc = kal::tabs::added(two_users::changes(start, made), "Transakcje");
           ASSERT_FALSE(doc.empty()) << a.body();
           ASSERT_EQ(kal::shop::document_lines(made, doc), Lines{"2 x 1.00"});
           if (k.restart) {
             ASSERT_TRUE(w.restart()) << w.log();
           }
           back.press("Usuń 1.");
           EXPECT_EQ(red_of(back), "");
           const Snapshot s = w.snapshot();
           EXPECT_EQ(kal::shop::document_lines(s, doc), Lines{}) << back.body();
           EXPECT_EQ(field(s, "Towary", "2", "liczba_sztuk"), field(start, "Towary", "2", "liczba_sztuk"));
           EXPECT_EQ(field(s, "Transakcje", doc, "laczna_wartosc"), "0.00");
         }
       }},
      // A new user made with a password, corrected after Back with another
      // one, then logged in with it: no file of the install directory (the
      // session files among them) holds either as typed.
      {"NoFileHoldsAPasswordTyped",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("Uzytkownicy.htm", {{"n_233", "l"}});
         a.press("Dodaj");
         a.press("Wybierz użytkownika");
         a.click("Klient detaliczny");
         Tab back = a;
         const Snapshot start = w.snapshot();
         const std::string first = two_users::typed_password(1), second = two_users::typed_password(2);
         a.press("Zatwierdź", {{"Users_user_name", "zenon"}, {"Users_user_passwd", first}});
         ASSERT_EQ(kal::tabs::added(two_users::changes(start, w.snapshot()), "Users"), "2") << a.body();
         EXPECT_EQ(two_users::kept_passwords(w.server()), Lines{}) << "after the user was made";
         back.press("Zatwierdź", {{"Users_user_name", "zenon"}, {"Users_user_passwd", second}});
         EXPECT_EQ(two_users::kept_passwords(w.server()), Lines{}) << "after its correction after Back";
         const std::string code = kal::tabs::log_in(w.server(), "zenon", second);
         EXPECT_FALSE(code.empty()) << "the password corrected after Back does not log in";
         EXPECT_EQ(two_users::kept_passwords(w.server()), Lines{}) << "after the log-in";
       }},
      // A worker's acceptance, corrected after Back once the repair was
      // given to another receiving employee and repairer (his page of it
      // refuses him): nothing changes, said in red.
      {"CorrectionByAWorkerTheRepairsPageRefuses",
       [](Workshop& w, Tab& a, Tab&) {
         Tab jan = session_of(w, "jan");
         kal::shop::new_repair(jan);
         Tab back = jan;
         kal::tabs::Params typed = new_owners_acceptance();
         const Snapshot start = w.snapshot();
         jan.press("Przyjmij", typed);
         const std::string repair = kal::tabs::added(two_users::changes(start, w.snapshot()), "Naprawy");
         ASSERT_FALSE(repair.empty()) << jan.body();
         // The user "ola" saved: she is a receiving employee and a repairer
         // too (entries 2); the repair is given to her.
         a.open("p.htm", {{"n_234", "e"}, {"Users_Id", "1"}});
         a.press("Zatwierdź");
         ASSERT_EQ(field(w.snapshot(), "Naprawy_przyjmujacy", "2", "Id_Firmy"), "1") << a.body();
         open_repair(a, repair);
         a.press("Zatwierdź", {{"NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", "2"},
                               {"NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", "2"}});
         ASSERT_EQ(field(w.snapshot(), "Naprawy", repair, "Id_Naprawy_przyjmujacy"), "2") << a.body();
         Tab page = jan.another();
         open_repair(page, repair);
         ASSERT_TRUE(page.shows("Nie masz uprawnień")) << "the worker's page of the repair lets him in:\n" << page.body();
         const Snapshot before = w.snapshot();
         for (auto& [name, value] : typed)
           if (name == "NaprawyNew_Naprawy_opis_uszkodzenia") value = "nie odpala, stuka";
         back.press("Przyjmij", typed);
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << back.body();
         EXPECT_TRUE(back.refused()) << back.body();
       }},
      // A colour made; a colleague deletes it and makes another, which takes
      // its Id; the first form, corrected after Back (before a restart of
      // the server, and after one): the other colour stays as it is, and
      // the page says so in red.
      {"HeldFormWhoseIdWasTakenOver",
       [](Workshop& w, Tab& a, Tab& b) {
         for (const bool restart : {false, true}) {
           SCOPED_TRACE(restart ? "after a restart" : "before a restart");
           const std::string mine = restart ? "zielony" : "żółty", theirs = restart ? "niebieski" : "fioletowy";
           a.open("p.htm", {{"n_95", "l"}});
           Tab back = a;
           const Snapshot start = w.snapshot();
           a.press("Zatwierdź", {{"Serwis_kolory_nazwa", mine}});
           const std::string id = kal::tabs::added(two_users::changes(start, w.snapshot()), "Serwis_kolory");
           ASSERT_FALSE(id.empty()) << a.body();
           b.open("p.htm", {{"n_95", "l"}});
           const std::string row = row_of(b, "Usun_Id_Serwis_kolory", id);
           b.press("Usuń " + row.substr(1) + ".");
           ASSERT_FALSE(has(w.snapshot(), "Serwis_kolory", id)) << b.body();
           b.open("p.htm", {{"n_95", "l"}});
           b.press("Zatwierdź", {{"Serwis_kolory_nazwa", theirs}});
           ASSERT_EQ(field(w.snapshot(), "Serwis_kolory", id, "nazwa"), theirs) << "the new colour took another Id";
           if (restart) {
             ASSERT_TRUE(w.restart()) << w.log();
           }
           const Snapshot before = w.snapshot();
           back.press("Zatwierdź", {{"Serwis_kolory_nazwa", mine + " jasny"}});
           EXPECT_FALSE(back.shows("NAME=\"user_pass\"")) << "the session did not outlive the restart";
           EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << back.body();
           EXPECT_TRUE(back.refused()) << back.body();
         }
       }},
      // A card opened by its link from its repair; deleted by a colleague,
      // its Id taken by another repair's card; the link followed again (a
      // reload): said in red that the card left, not that the form was
      // sent already, and the other card is not shown to edit.
      {"CardLinkReloadedAfterItsIdWasTakenOver",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "10");
         const std::string card = link_holding(a, "n_212=e&id=2");
         Tab reload = a;
         a.follow_href(card);
         ASSERT_EQ(a.value("Karty_numer"), "K/2/2026") << a.body();
         card_2_given_to_repair_6(b);
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Karty", "2", "Id_Naprawy"), "6") << "the new card took another Id: " << b.body();
         reload.follow_href(card);
         reload.follow_href(card);
         EXPECT_TRUE(reload.refused()) << reload.body();
         EXPECT_FALSE(two_users::told_repeated(reload)) << reload.body();
         EXPECT_NE(reload.value("Karty_numer"), field(before, "Karty", "2", "numer")) << "the other repair's card is shown";
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << reload.body();
       }},
      // A worker's post of the largest body the server takes: a form whose
      // shown values stamp 50,000 repairs that are no longer there, beside
      // 4,000 parameters.  It is answered; then another user's page is
      // served; the log grew by a bounded number of lines (not a line per
      // record).  bench/bench_stamps_post times it.
      {"LargestPostOfStampsAndParameters",
       [](Workshop& w, Tab&, Tab& b) {
         Tab jan = session_of(w, "jan");
         const std::string log_before = w.log();
         const std::size_t lines_before = std::count(log_before.begin(), log_before.end(), '\n');
         const std::string body = kal::big_post::body(jan.code(), 50000, 4000, kal::big_post::kMostBody);
         // However long it takes (no time is asserted): an hour.
         const kal::e2e::HttpReply r =
             kal::e2e::parse_reply(w.server().request(kal::big_post::request("/naprawa.htm", body), 3600 * 1000));
         EXPECT_EQ(r.status, 200) << r.status_line;
         two_users::home(b);
         EXPECT_EQ(b.status(), 200);
         EXPECT_TRUE(b.shows("Naprawy_Id=3")) << b.body();
         const std::string log = w.log();
         const std::size_t grew = std::count(log.begin(), log.end(), '\n') - lines_before;
         EXPECT_LE(grew, 200u) << "the log grew by " << grew << " lines";
       }},
      // The hand-over of finished repair 6 stores the collection date only
      // where its user typed it: a colleague's date stays under a form that
      // showed another one untouched.
      {"HandOverKeepsAColleaguesCollectionDate",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         open_repair(b, "6");
         b.press("Zatwierdź", {{"NaprawyNew_Naprawy_data_odbioru", "20.01.2026"}});
         const std::string theirs = std::to_string(kal::shop::day(20));
         ASSERT_EQ(field(w.snapshot(), "Naprawy", "6", "data_odbioru"), theirs) << b.body();
         a.press("Wydaj sprzęt");
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Naprawy", "6", "Id_Naprawy_stany"), "7") << a.body();
         EXPECT_EQ(field(s, "Naprawy", "6", "data_odbioru"), theirs);
       }},
      {"HandOverStoresTheCollectionDateTyped",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         open_repair(b, "6");
         b.press("Zatwierdź", {{"NaprawyNew_Naprawy_data_odbioru", "20.01.2026"}});
         a.press("Wydaj sprzęt", {{"NaprawyNew_Naprawy_data_odbioru", "25.01.2026"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Naprawy", "6", "Id_Naprawy_stany"), "7") << a.body();
         EXPECT_EQ(field(s, "Naprawy", "6", "data_odbioru"), std::to_string(kal::shop::day(25)));
       }},
      // An item without an owner is listed with the client of its repairs
      // (Alfa, of repair 1 on the same model and numbers); drawing the list
      // stores nothing of it, so the next save of the equipment file leaves
      // the item without an owner.
      {"EquipmentListStoresNoOwnerItShows",
       [](Workshop& w, Tab& a, Tab& b) {
         b.open("sprzet.htm", {{"n_22", "l"}});
         b.press("Nowy sprzęt");
         b.press("Zatwierdź", {{"NaprawyNew_Naprawy_Id_Towary__przyjety", "1"},
                               {"SerwisNew_Serwis_nr_rej", "AA 111"},
                               {"SerwisNew_Serwis_nr_ramy", "RA1"}});
         const Snapshot made = w.snapshot();
         std::string item;
         for (const auto& [key, r] : made.at("Serwis"))
           if (key != "1" && r.at("nr_rej") == "AA 111") item = key;
         ASSERT_NE(item, "") << b.body();
         ASSERT_EQ(field(made, "Serwis", item, "Id_Firmy__klient"), "0") << b.body();
         a.open("sprzet.htm", {{"n_22", "l"}});
         const std::size_t row = a.page().find("Serwis_Id=" + item);
         ASSERT_NE(row, std::string::npos) << a.body();
         EXPECT_NE(a.page().substr(row, a.page().find("<tr", row) - row).find("Firmy_Id=3"), std::string::npos)
             << "the item's row shows no owner: " << a.body();
         b.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "2"}});
         b.press("Zatwierdź", {{"SerwisNew_Serwis_przebieg", "2500"}});
         const Snapshot s = w.snapshot();
         ASSERT_EQ(field(s, "Serwis", "2", "przebieg"), "2500") << b.body();
         EXPECT_EQ(field(s, "Serwis", item, "Id_Firmy__klient"), "0");
       }},
      // The equipment list of an item without an owner (its repair has
      // one) writes nothing, and leaves nothing for the next save of
      // another item.
      {"EquipmentListWritesNothing",
       [](Workshop& w, Tab& a, Tab&) {
         const Snapshot start = w.snapshot();
         a.open("sprzet.htm", {{"n_22", "l"}});
         EXPECT_EQ(two_users::changes(start, w.snapshot()), Lines{}) << "showing the list wrote";
         a.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}});
         a.press("Zatwierdź", {{"SerwisNew_Serwis_nr_rej", "PL 5"}});
         const Lines d = two_users::changes(start, w.snapshot());
         EXPECT_EQ(field(w.snapshot(), "Serwis", "1", "nr_rej"), "PL 5") << a.body();
         EXPECT_EQ(kal::tabs::about(d, "Serwis", "3"), Lines{}) << "the save of item 1 wrote item 3";
       },
       [](kal::shop::Tables& t) { t.equipment[2].Id_Firmy__klient = 0; }},
  };
  return all;
}

class TwoUsersCases : public testing::TestWithParam<std::size_t> {};

TEST_P(TwoUsersCases, ColleaguesChangeSurvives) {
  const Case& c = cases()[GetParam()];
  kal::shop::Tables tables = two_users::workshop();
  if (c.tables) c.tables(tables);
  Workshop w(tables);
  ASSERT_TRUE(w.start()) << w.log();
  Tab a = w.a(), b = w.b();
  c.run(w, a, b);
}

INSTANTIATE_TEST_SUITE_P(Row, TwoUsersCases, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& i) { return cases()[i.param].name; });

}  // namespace
