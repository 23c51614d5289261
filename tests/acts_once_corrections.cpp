// A press after Back that corrects the record its form made, and the drafts
// of new records across tabs: what a page says it stored is what the table
// files hold.  Two new records made one after the other from a list's
// button are two records; a correction after Back that also adds a line
// stores its header too; one that types an owner it cannot store (the
// repair's owner is a customer the form did not add) stores nothing and
// says so, as it does for a user whom the repair's page refuses; a line
// button of a draft page older than the press that stored the draft removes
// its line from the document stored; a page held in one tab saves after a barcode
// jump and forty records opened in another; a held form whose record's Id
// another record took stores nothing, before a restart and after it; a
// correction whose request cannot write one of its files says "poprawiono"
// nowhere and stores nothing; and no file the program writes holds a
// password as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/kal_write_faults.hpp"

namespace {

using kal::shop::document_lines;
using kal::shop::open_repair;
using kal::shop::Shop;
using kal::shop::Tables;
using kal::tabs::added;
using kal::tabs::diff;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Snapshot;
using kal::tabs::Tab;

using kal::tabs::field;

// The records a diff adds to the table.
std::vector<std::string> added_all(const Lines& changes, const std::string& table) {
  std::vector<std::string> out;
  for (const std::string& l : changes)
    if (l.rfind(table + "[", 0) == 0 && l.size() > 6 && l.compare(l.size() - 6, 6, " added") == 0)
      out.push_back(l.substr(table.size() + 1, l.find(']') - table.size() - 1));
  return out;
}

// The shop with twenty more repairs (20 to 39) of item 1, and a second
// receiving employee and repairer (the administrator's firm, 1).
Tables many_repairs() {
  Tables t;
  for (std::uint32_t id = 20; id < 40; ++id) t.repairs.push_back(kal::shop::repair(id, 3, t.equipment[0], 0));
  Naprawy_przyjmujacy r1 = kal::tables::blank<Naprawy_przyjmujacy>(), r2 = r1;
  r1.Id = 1, r1.Id_Firmy = 5, r2.Id = 2, r2.Id_Firmy = 1;
  Naprawy_wykonawcy w1 = kal::tables::blank<Naprawy_wykonawcy>(), w2 = w1;
  w1.Id = 1, w1.Id_Firmy = 5, w2.Id = 2, w2.Id_Firmy = 1;
  t.extra = {{"dat/Naprawy_przyjmujacy.dat", kal::tables::table_file(std::vector<Naprawy_przyjmujacy>{r1, r2})},
             {"dat/Naprawy_wykonawcy.dat", kal::tables::table_file(std::vector<Naprawy_wykonawcy>{w1, w2})}};
  return t;
}

struct DocumentKind {
  const char* name;
  const char* menu;
  const char* pick_firm;
  const char* firm;
  const char* firm_id;
  const char* other_firm;
  const char* other_firm_id;
};
constexpr DocumentKind kDocumentKinds[] = {{"Sale", "n_3=Nowa", "Wybierz klienta", "Alfa", "3", "Beta", "4"},
                                           {"Delivery", "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma", "6",
                                            "Beta", "4"}};

// A new document of the menu for the firm, with a line of Klocki (2).
void new_document(Tab& t, const DocumentKind& c) { kal::shop::draft(t, c.menu, c.pick_firm, c.firm, "2"); }

// Two records made one after the other from a list's own button are two
// records, the first as it was stored.
TEST(ActsOnceCorrections, EachPressOfAListsNewRecordButtonMakesARecordOfItsOwn) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  struct List {
    const char* table;
    const char* page;
    const char* list;
    Params first, second;
    const char* field;
  };
  const List lists[] = {
      {"Srodki_transportu", "Srodki_transportu.htm", "n_220",
       {{"Srodki_transportu_nazwa", "Dostawczy"}, {"Srodki_transportu_nr_rej", "WA 3"}},
       {{"Srodki_transportu_nazwa", "Motocykl"}, {"Srodki_transportu_nr_rej", "WA 4"}}, "nazwa"},
      {"Serwisanci_koszty", "Serwisanci_koszty.htm", "n_229",
       {{"Serwisanci_koszty_Id_Koszty", "1"}, {"Serwisanci_koszty_koszt_brutto", "11,00"}},
       {{"Serwisanci_koszty_Id_Koszty", "1"}, {"Serwisanci_koszty_koszt_brutto", "22,00"}}, "koszt_brutto"},
  };
  for (const List& l : lists) {
    SCOPED_TRACE(l.table);
    const Snapshot before = shop.snapshot();
    for (const Params* typed : {&l.first, &l.second}) {
      t.open(l.page, {{l.list, "l"}});
      t.press("Dodaj");
      t.press("Zatwierdź", *typed);
      EXPECT_FALSE(t.refused()) << t.body();
      EXPECT_FALSE(t.shows("poprawiono")) << t.body();
    }
    const Snapshot after = shop.snapshot();
    const std::vector<std::string> made = added_all(diff(before, after), l.table);
    ASSERT_EQ(made.size(), 2u) << testing::PrintToString(diff(before, after));
    EXPECT_NE(field(after, l.table, made[0], l.field), field(after, l.table, made[1], l.field));
  }
}

// A new document stored; Back to its draft page; a remark and a payment
// date typed, a part picked and added, "Zatwierdź": the document takes the
// remark, the date and the line (its stock moves), still one document.
// The same with another customer picked.  A line button of that old draft
// page finds its line stored with the document: it removes that line from
// the document, its stock given back, as a correction of the document.
TEST(ActsOnceCorrections, ADocumentCorrectedAfterBackWithALineAddedStoresItsHeaderToo) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  for (const DocumentKind& c : kDocumentKinds) {
    SCOPED_TRACE(c.name);
    for (const bool pick_firm : {false, true}) {
      SCOPED_TRACE(pick_firm ? "another firm picked" : "remark and date typed");
      new_document(t, c);
      Tab back = t;
      const Snapshot start = shop.snapshot();
      t.press("Zatwierdź");
      const std::string doc = added(diff(start, shop.snapshot()), "Transakcje");
      ASSERT_FALSE(doc.empty()) << t.body();
      const Snapshot stored = shop.snapshot();
      if (pick_firm) {
        back.press(c.pick_firm);
        back.click(c.other_firm);
        back.press("Wybierz towar");
      } else {
        back.press("Wybierz towar", {{"Transakcje_uwagi", "odbiór jutro"}, {"Transakcje_termin_platnosci", "19.03.2026"}});
      }
      back.follow("Towary_transakcje_Id_Towary=3&");
      back.press("Dodaj");
      back.press("Zatwierdź");
      EXPECT_FALSE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("poprawiono")) << back.body();
      const Snapshot s = shop.snapshot();
      EXPECT_EQ(added_all(diff(start, s), "Transakcje"), std::vector<std::string>{doc});
      Lines lines = document_lines(s, doc);
      std::sort(lines.begin(), lines.end());
      EXPECT_EQ(lines, (Lines{"2 x 1.00", "3 x 1.00"}));
      EXPECT_NE(field(s, "Towary", "3", "liczba_sztuk"), field(stored, "Towary", "3", "liczba_sztuk"));
      if (pick_firm) {
        EXPECT_EQ(field(s, "Transakcje", doc, "Id_Firmy"), c.other_firm_id);
      } else {
        EXPECT_EQ(field(s, "Transakcje", doc, "uwagi"), "odbiór jutro");
        EXPECT_NE(field(s, "Transakcje", doc, "termin_platnosci"), field(stored, "Transakcje", doc, "termin_platnosci"));
      }
    }
    // "Usuń 1." on the draft page the stored document left.
    new_document(t, c);
    Tab back = t;
    const Snapshot start = shop.snapshot();
    t.press("Zatwierdź");
    const Snapshot stored = shop.snapshot();
    const std::string doc = added(diff(start, stored), "Transakcje");
    ASSERT_EQ(document_lines(stored, doc), Lines{"2 x 1.00"});
    back.press("Usuń 1.");
    EXPECT_FALSE(back.refused()) << back.body();
    EXPECT_TRUE(back.shows("poprawiono")) << back.body();
    const Snapshot s = shop.snapshot();
    EXPECT_EQ(document_lines(s, doc), Lines{}) << back.body();
    EXPECT_EQ(field(s, "Towary", "2", "liczba_sztuk"), field(start, "Towary", "2", "liczba_sztuk"));
    EXPECT_EQ(field(s, "Transakcje", doc, "laczna_wartosc"), "0.00");
  }
}

// A correction after Back of a stored sale whose request cannot write one of
// its files (the session's, written after the page said what it stored;
// the document's own): it says "poprawiono" nowhere, the reply says that
// nothing was stored, and nothing is.  Once the files can be written, the
// same press corrects the document and says so.
TEST(ActsOnceCorrections, ACorrectionWithAFileOfItsRequestFailingDoesNotSayCorrected) {
  kal::write_faults::Faults faults;
  Tables tables;
  tables.env = faults.env();
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  new_document(t, kDocumentKinds[0]);
  const Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Zatwierdź");
  const std::string doc = added(diff(start, shop.snapshot()), "Transakcje");
  ASSERT_FALSE(doc.empty()) << t.body();
  const Snapshot stored = shop.snapshot();
  const kal::tabs::Params typed = {{"Transakcje_uwagi", "odbiór jutro"}};
  for (const char* failing : {"sess", "Transakcje.dat"}) {
    SCOPED_TRACE(failing);
    Tab b = back;
    faults.fail({failing});
    b.press("Zatwierdź", typed);
    faults.fail({});
    EXPECT_FALSE(b.shows("poprawiono")) << b.page();
    EXPECT_TRUE(b.shows("Zmiany nie zostały zapisane na dysku: nie zapisano pliku ")) << b.page();
    EXPECT_EQ(diff(stored, shop.snapshot()), Lines{});
  }
  Tab b = back;
  b.press("Zatwierdź", typed);
  EXPECT_TRUE(b.shows("poprawiono")) << b.body();
  EXPECT_EQ(field(shop.snapshot(), "Transakcje", doc, "uwagi"), "odbiór jutro");
}

// An acceptance whose owner typed was an existing customer, corrected after
// Back with another owner typed: the correction cannot store the owner
// without renaming that customer, so it stores nothing and says so with a
// link to the repair.
TEST(ActsOnceCorrections, AnAcceptanceCorrectedWithAnOwnerItCannotStoreStoresNothing) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  kal::shop::new_repair(t);
  // The owner search finds Alfa and fills the owner's fields with hers.
  t.press("Szukaj", {{"Wlasciciel.Firmy_nazwa", "Alfa"}}, "n_33");
  ASSERT_EQ(t.value("Wlasciciel.Firmy_ulica"), "Polna 1") << t.body();
  Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Przyjmij", {{"SerwisNew_Serwis_nr_rej", "ZN 100"},
                       {"SerwisNew_Serwis_nr_ramy", "RZ100"},
                       {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}});
  const Lines made = diff(start, shop.snapshot());
  const std::string repair = added(made, "Naprawy");
  ASSERT_FALSE(repair.empty()) << t.body();
  ASSERT_EQ(added(made, "Firmy"), "") << "the owner typed was not taken for Alfa: " << testing::PrintToString(made);
  ASSERT_EQ(field(shop.snapshot(), "Naprawy", repair, "Id_Firmy__klient"), "3");
  const Snapshot accepted = shop.snapshot();
  back.press("Przyjmij", {{"Wlasciciel.Firmy_nazwa", "Zenon Nowy"},
                          {"Wlasciciel.Firmy_telefon", "600 300 400"},
                          {"SerwisNew_Serwis_nr_rej", "ZN 200"},
                          {"SerwisNew_Serwis_nr_ramy", "RZ200"},
                          {"NaprawyNew_Naprawy_opis_uszkodzenia", "stuka"}});
  EXPECT_TRUE(back.refused()) << back.body();
  EXPECT_FALSE(back.shows("poprawiono")) << back.body();
  EXPECT_TRUE(back.shows("Naprawy_Id=" + repair)) << "no link to the repair: " << back.body();
  EXPECT_EQ(diff(accepted, shop.snapshot()), Lines{}) << back.body();
}

// A worker's acceptance, given by an administrator to another receiving
// employee and repairer (so the worker's repair page refuses him): the
// worker's acceptance form sent again from Back with another fault changes
// nothing.
TEST(ActsOnceCorrections, AnAcceptanceCorrectedByAUserTheRepairsPageRefusesStoresNothing) {
  Shop shop(many_repairs());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab worker = shop.worker();
  kal::shop::new_repair(worker);
  Tab back = worker;
  const Snapshot start = shop.snapshot();
  worker.press("Przyjmij", kal::shop::new_owner_and_item("Zenon Nowy", "ZN 100", "RZ100"));
  const std::string repair = added(diff(start, shop.snapshot()), "Naprawy");
  ASSERT_FALSE(repair.empty()) << worker.body();
  Tab admin = shop.admin();
  open_repair(admin, repair);
  admin.press("Zatwierdź",
              {{"NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy", "2"}, {"NaprawyNew_Naprawy_Id_Naprawy_wykonawcy", "2"}});
  open_repair(worker, repair);
  ASSERT_TRUE(worker.shows("Nie masz uprawnień")) << worker.body();
  const Snapshot given = shop.snapshot();
  Params typed = kal::shop::new_owner_and_item("Zenon Nowy", "ZN 100", "RZ100");
  for (auto& [name, value] : typed)
    if (name == "NaprawyNew_Naprawy_opis_uszkodzenia") value = "stuka";
  back.press("Przyjmij", typed);
  EXPECT_TRUE(back.refused()) << back.body();
  EXPECT_EQ(diff(given, shop.snapshot()), Lines{}) << back.body();
}

// A repair's page held in one tab saves what it typed after the barcode
// jump to another repair in another tab of the same session, and after
// forty other records opened there; so does a new sale's draft.
TEST(ActsOnceCorrections, AHeldPageSavesAfterABarcodeJumpAndFortyRecordsOpenedElsewhere) {
  Shop shop(many_repairs());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab held = shop.admin(), other = held.another();
  open_repair(held, "1");
  Tab sale = held.another();
  new_document(sale, kDocumentKinds[0]);
  other.open("naprawy.htm", {{"n_6", "l"}});
  other.press("Przejdź", {{"Nbarcode", "2"}});
  ASSERT_TRUE(other.shows("NaprawyNew_Naprawy_opis_naprawy")) << other.body();
  held.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "po skoku"}});
  EXPECT_FALSE(held.refused()) << held.body();
  EXPECT_EQ(field(shop.snapshot(), "Naprawy", "1", "opis_naprawy"), "po skoku") << held.body();

  open_repair(held, "1");
  for (int i = 0; i < 40; ++i) {
    if (i % 2 == 0)
      open_repair(other, std::to_string(20 + i / 2));
    else
      other.open("serwis.htm", {{"n_21", "e"}, {"Serwis_Id", std::to_string(1 + (i / 2) % 2)}});
  }
  held.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "po czterdziestu"}});
  EXPECT_FALSE(held.refused()) << held.body();
  EXPECT_EQ(field(shop.snapshot(), "Naprawy", "1", "opis_naprawy"), "po czterdziestu") << held.body();

  const Snapshot before = shop.snapshot();
  sale.press("Zatwierdź", {{"Transakcje_uwagi", "po czterdziestu"}});
  EXPECT_FALSE(sale.refused()) << sale.body();
  const std::string doc = added(diff(before, shop.snapshot()), "Transakcje");
  ASSERT_FALSE(doc.empty()) << sale.body();
  EXPECT_EQ(document_lines(shop.snapshot(), doc), Lines{"2 x 1.00"});
}

// A service card's link followed, the card deleted by a colleague and its
// Id taken by another repair's card: the link followed again, and the card's
// form held from before, act on nothing and say so in red, before the
// program's restart and after it.
TEST(ActsOnceCorrections, AHeldFormOfARecordWhoseIdAnotherTookStoresNothingAcrossARestart) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "before a restart");
    Shop shop(many_repairs());
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab a = shop.admin(), b = shop.other_admin();
    open_repair(a, "2");
    const std::string href = [&] {
      for (const kal::tabs::Link& l : kal::tabs::links(a.page()))
        if (l.href.find("n_212=e&id=2") != std::string::npos) return l.href;
      return std::string();
    }();
    ASSERT_FALSE(href.empty()) << a.body();
    a.follow_href(href);
    Tab held = a;
    b.open("Karty.htm", {{"n_212", "e"}, {"id", "2"}});
    b.press("Usuń");
    open_repair(b, "20");
    b.follow("n_213=n&Karty_Id_Naprawy=20");
    const Snapshot before = shop.snapshot();
    ASSERT_EQ(field(before, "Karty", "2", "Id_Naprawy"), "20") << "the new card took another Id: " << b.body();
    if (restart) {
      shop.server().kill();
      ASSERT_TRUE(shop.server().restart()) << shop.log();
    }
    a.follow_href(href);
    EXPECT_TRUE(a.refused()) << a.body();
    EXPECT_FALSE(a.shows("Ten formularz został już wysłany")) << a.body();
    held.press("Zatwierdź", {{"Karty_uwagi", "stara karta"}});
    EXPECT_TRUE(held.refused()) << held.body();
    EXPECT_EQ(diff(before, shop.snapshot()), Lines{}) << held.body();
  }
}

// A field emptied after Back, and a value put back to what the fresh form
// showed, are changes like any other: the correction of a record its form
// made stores them and says "poprawiono"; the same form sent again as it
// was then says it was sent already and changes nothing.
TEST(ActsOnceCorrections, AFieldEmptiedOrPutBackAfterBackIsStored) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  t.open("Srodki_transportu.htm", {{"n_220", "l"}});
  t.press("Dodaj");
  Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Zatwierdź", {{"Srodki_transportu_nazwa", "Auto 1"}, {"Srodki_transportu_nr_rej", "TR 9"}});
  const std::string made = added(diff(start, shop.snapshot()), "Srodki_transportu");
  ASSERT_FALSE(made.empty()) << t.body();
  struct Step {
    const char* what;
    Params typed;
    const char* nr_rej;  // as stored after the press
    bool corrected;      // says "poprawiono" (else: sent already, nothing changed)
  } steps[] = {
      {"registration emptied", {{"Srodki_transportu_nazwa", "Auto 1"}, {"Srodki_transportu_nr_rej", ""}}, "", true},
      {"the same again", {{"Srodki_transportu_nazwa", "Auto 1"}, {"Srodki_transportu_nr_rej", ""}}, "", false},
      {"another typed", {{"Srodki_transportu_nazwa", "Auto 1"}, {"Srodki_transportu_nr_rej", "TR 10"}}, "TR 10", true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    Tab again = back;
    const Snapshot before = shop.snapshot();
    again.press("Zatwierdź", st.typed);
    const Snapshot after = shop.snapshot();
    EXPECT_FALSE(again.refused()) << again.body();
    EXPECT_EQ(again.shows("poprawiono"), st.corrected) << again.body();
    EXPECT_EQ(again.shows("Ten formularz został już wysłany"), !st.corrected) << again.body();
    EXPECT_EQ(field(after, "Srodki_transportu", made, "nr_rej"), st.nr_rej);
    EXPECT_EQ(added_all(diff(start, after), "Srodki_transportu"), std::vector<std::string>{made});
    if (!st.corrected) {
      EXPECT_EQ(diff(before, after), Lines{});
    }
  }
}

// A remark changed after Back, with another supplier picked on the way
// (the pick's list, a firm chosen, the draft's page again), then
// "Zatwierdź" on the page the pick returned: the document takes the remark
// and the firm, and says "poprawiono".
TEST(ActsOnceCorrections, AFieldChangedBeforeAPickIsStoredByTheCorrectionAfterIt) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  const DocumentKind& c = kDocumentKinds[1];
  new_document(t, c);
  Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Zatwierdź", {{"Transakcje_uwagi", "pierwsza"}});
  const std::string doc = added(diff(start, shop.snapshot()), "Transakcje");
  ASSERT_FALSE(doc.empty()) << t.body();
  ASSERT_EQ(field(shop.snapshot(), "Transakcje", doc, "uwagi"), "pierwsza");
  back.press(c.pick_firm, {{"Transakcje_uwagi", ""}});
  back.click(c.other_firm);
  back.press("Zatwierdź");
  const Snapshot s = shop.snapshot();
  EXPECT_FALSE(back.refused()) << back.page();
  EXPECT_TRUE(back.shows("poprawiono")) << back.page();
  EXPECT_EQ(field(s, "Transakcje", doc, "uwagi"), "");
  EXPECT_EQ(field(s, "Transakcje", doc, "Id_Firmy"), c.other_firm_id);
  EXPECT_EQ(added_all(diff(start, s), "Transakcje"), std::vector<std::string>{doc});
}

// A new item of equipment with a service cycle every 30 days; Back, the
// period changed to 45 and the owner picked ("Zmień", Beta): the form the
// pick returned still shows 45, and "Zatwierdź" stores it in the item's
// cycle.  Back once more, the period emptied: the cycle keeps no period.
TEST(ActsOnceCorrections, AnEquipmentCycleChangedBeforeAPickOrEmptiedAfterBackIsStored) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  t.open("sprzet.htm", {{"n_22", "l"}});
  t.press("Nowy sprzęt");
  Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Zatwierdź", {{"SerwisNew_Serwis_numer", "CYK-1"}, {"Cykle_okres1", "30"}});
  const std::string cycle = added(diff(start, shop.snapshot()), "Cykle");
  ASSERT_FALSE(cycle.empty()) << t.body();
  ASSERT_EQ(field(shop.snapshot(), "Cykle", cycle, "okres1"), "30");
  Tab again = back;
  back.press("Zmień", {{"Cykle_okres1", "45"}});
  back.click("Beta");
  EXPECT_EQ(back.value("Cykle_okres1"), "45") << back.body();
  back.press("Zatwierdź");
  EXPECT_FALSE(back.refused()) << back.page();
  EXPECT_EQ(field(shop.snapshot(), "Cykle", cycle, "okres1"), "45");
  again.press("Zatwierdź", {{"Cykle_okres1", ""}});
  EXPECT_FALSE(again.refused()) << again.page();
  const Snapshot s = shop.snapshot();
  EXPECT_EQ(field(s, "Cykle", cycle, "okres1"), "0");
  EXPECT_EQ(added_all(diff(start, s), "Cykle"), std::vector<std::string>{cycle});
  EXPECT_EQ(added_all(diff(start, s), "Serwis").size(), 1u);
}

// Every file of the install directory, whatever its name.
std::string every_file(const std::string& dir) {
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

// A password typed into the users' form: made, corrected after Back, set
// on the edit page; no file of the install directory holds it as typed
// (session files included).
TEST(ActsOnceCorrections, NoFileHoldsAPasswordAsTyped) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  const std::string kFirst = "Pierwsze-Haslo-71", kSecond = "Drugie-Haslo-72";
  t.open("p.htm", {{"n_233", "l"}});
  t.press("Dodaj");
  t.press("Wybierz użytkownika", {{"Users_user_name", "nowy"}, {"Users_user_passwd", kFirst}, {"Users_Id_User_types", "2"}});
  t.follow("n_235=n&Users_Id=3&");
  Tab back = t;
  t.press("Zatwierdź");
  EXPECT_FALSE(t.refused()) << t.body();
  back.press("Zatwierdź", {{"Users_user_name", "nowy2"}, {"Users_user_passwd", kSecond}});
  EXPECT_FALSE(back.refused()) << back.body();
  const std::string files = every_file(shop.server().install_dir());
  EXPECT_EQ(files.find(kFirst), std::string::npos);
  EXPECT_EQ(files.find(kSecond), std::string::npos);
}

}  // namespace
