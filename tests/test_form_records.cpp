// Every form acts on its own record: forms posted exactly as the browser
// holds them, after another tab or another user opened or changed another
// record, with every table file before and after as the oracle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::shop::add_goods;
using kal::shop::document_lines;
using kal::shop::new_owner_and_item;
using kal::shop::new_repair;
using kal::shop::open_repair;
using kal::shop::parts_page;
using kal::shop::Shop;
using kal::shop::Tables;
using kal::shop::without_stock;
using kal::tabs::about;
using kal::tabs::added;
using kal::tabs::changed;
using kal::tabs::diff;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Tab;

// An acceptance form filled in one tab while another tab shows an older
// repair: the new repair is the typed owner's, with the typed equipment.
TEST(FormRecords, AnAcceptanceTakesWhatItsFormTyped) {
  struct Case {
    const char* what;
    bool accepted_here;  // the open repair is the last one accepted
  } cases[] = {{"a stored repair open", false}, {"the repair accepted last open", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shop shop;
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    std::string open_id = "1";
    if (c.accepted_here) {
      new_repair(t1);
      t1.press("Przyjmij", new_owner_and_item("Delta", "DD 444", "RD4"));
      open_id = "3";
      ASSERT_EQ(shop.snapshot().at("Naprawy").count("3"), 1u) << t1.page();
    }
    new_repair(t1);
    open_repair(t2, open_id);
    const auto before = shop.snapshot();
    t1.press("Przyjmij", new_owner_and_item("Nowy Klient", "NN 999", "RN9"));
    const auto after = shop.snapshot();
    const Lines changes = diff(before, after);
    const std::string made = c.accepted_here ? "4" : "3";
    if (!after.at("Naprawy").count(made)) {
      ADD_FAILURE() << "no repair made: " << testing::PrintToString(changes) << "\n" << t1.page();
      continue;
    }
    const auto& r = after.at("Naprawy").at(made);
    const std::string owner = c.accepted_here ? "8" : "7";
    EXPECT_EQ(after.at("Firmy").count(owner) ? after.at("Firmy").at(owner).at("nazwa") : "", "Nowy Klient")
        << testing::PrintToString(changes);
    EXPECT_EQ(r.at("Id_Firmy__klient"), owner);
    EXPECT_EQ(r.at("nr_rej"), "NN 999");
    EXPECT_EQ(r.at("nr_ramy"), "RN9");
    EXPECT_EQ(r.at("flags"), "0");
    EXPECT_EQ(r.at("Id_Naprawy_stany"), "2");
    // Nothing stored before is changed: the open repair and its equipment
    // are as they were.
    EXPECT_EQ(changed(changes), Lines{});
  }
}

// A recalculation on the parts page of a repair without parts, after
// another repair's parts were added in the same tab.
TEST(FormRecords, ARecalculationKeepsEachRepairsOwnDocument) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  parts_page(t, "1");
  add_goods(t, "2");
  add_goods(t, "3");
  const auto with_parts = shop.snapshot();
  const std::string a_doc = with_parts.at("Naprawy").at("1").at("Id_Transakcje");
  ASSERT_NE(a_doc, "0") << t.page();

  // B keeps no document, or gets a new one of its own; A's is as it was.
  parts_page(t, "2");
  t.press("Przelicz");
  const auto recalculated = shop.snapshot();
  const std::string b_own = recalculated.at("Naprawy").at("2").at("Id_Transakcje");
  EXPECT_EQ(changed(diff(with_parts, recalculated)),
            b_own == "0" || with_parts.at("Transakcje").count(b_own) ? Lines{}
                                                                      : Lines{"Naprawy[2].Id_Transakcje: '0' -> '" + b_own + "'"});

  // A part added on B's page goes into a document of B's own.
  add_goods(t, "2");
  const auto after = shop.snapshot();
  const Lines changes = diff(recalculated, after);
  const std::string b_doc = after.at("Naprawy").at("2").at("Id_Transakcje");
  EXPECT_NE(b_doc, "0");
  EXPECT_NE(b_doc, a_doc);
  const std::string line = added(changes, "Towary_transakcje");
  ASSERT_FALSE(line.empty()) << testing::PrintToString(changes);
  EXPECT_EQ(after.at("Towary_transakcje").at(line).at("Id_Transakcje"), b_doc);
  EXPECT_EQ(about(changes, "Transakcje", a_doc), Lines{});
  EXPECT_EQ(about(changes, "Naprawy", "1"), Lines{});
}

// A colleague changes what the repair form does not show while the
// administrator holds the form: the administrator's save changes the typed
// field and nothing else.
TEST(FormRecords, ARepairSaveKeepsWhatAColleagueChanged) {
  struct Case {
    const char* what;
    std::string repair;
    std::function<void(Tab&)> act;
    std::string field, value;  // what the colleague's action stored
  };
  const std::vector<Case> cases = {
      {"a part added", "1", [](Tab& w) { parts_page(w, "1"), add_goods(w, "2"); }, "Id_Transakcje", "3"},
      {"the cost of the part", "1", [](Tab& w) { parts_page(w, "1"), add_goods(w, "2"); }, "koszt_naprawy",
       "12.30"},
      {"the repair started", "2", [](Tab& w) { open_repair(w, "2"), w.press("Rozpocznij naprawę"); },
       "Id_Naprawy_stany", "3"},
      {"marked urgent", "2", [](Tab& w) { open_repair(w, "2"), w.press("Pilne"); }, "flags", "4"},
      {"the receipt printed", "2", [](Tab& w) { open_repair(w, "2"), w.follow("Dowod_Przyjecia_do_Naprawy_2.pdf"); },
       "flags", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tables tables;
    tables.repairs[1].Id_Naprawy_stany = 2;
    Shop shop(tables);
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab admin = shop.admin(), worker = shop.worker();
    open_repair(admin, c.repair);
    c.act(worker);
    const auto before = shop.snapshot();
    ASSERT_EQ(before.at("Naprawy").at(c.repair).at(c.field), c.value) << worker.page();
    admin.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_uszkodzenia", "poprawiony opis"}});
    EXPECT_EQ(diff(before, shop.snapshot()),
              Lines{"Naprawy[" + c.repair + "].opis_uszkodzenia: 'Opis " + (c.repair == "1" ? "A" : "B") +
                    "' -> 'poprawiony opis'"})
        << admin.page();
  }
}

// The receipt printed from the repair page, then the page's form
// submitted: the printed flag stays, and with the printout required the
// repair starts.
TEST(FormRecords, ThePrintedReceiptSurvivesTheFormShownBeforeIt) {
  struct Case {
    const char* button;
    const char* required;  // Wydruk_dowodu_przyjecia_wymagany
    const char* state;     // afterwards
  } cases[] = {{"Zatwierdź", "0", "2"}, {"Rozpocznij naprawę", "1", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Tables tables;
    tables.repairs[1].Id_Naprawy_stany = 2;
    tables.settings = {{"Wydruk_dowodu_przyjecia_wymagany", c.required}};
    Shop shop(tables);
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t = shop.admin();
    open_repair(t, "2");
    for (int print = 0; print < 2; ++print) {
      Tab pdf = t;  // the receipt opens in a window of its own
      pdf.follow("Dowod_Przyjecia_do_Naprawy_2.pdf");
    }
    ASSERT_EQ(shop.snapshot().at("Naprawy").at("2").at("flags"), "2");
    t.press(c.button);
    const auto r = shop.snapshot().at("Naprawy").at("2");
    EXPECT_EQ(r.at("flags"), "2");
    EXPECT_EQ(r.at("Id_Naprawy_stany"), c.state) << t.page();
  }
}

// A button pressed on the repair page is not pressed again by a later
// save of another page that returns to it.
TEST(FormRecords, AButtonActsOnceAndOnlyInItsOwnRequest) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab admin = shop.admin(), worker = shop.worker();
  open_repair(worker, "1");
  worker.press("Brak części");
  open_repair(admin, "1");
  admin.press("Zakończ naprawę");
  const auto before = shop.snapshot();
  ASSERT_EQ(before.at("Naprawy").at("1").at("Id_Naprawy_stany"), "6");
  worker.follow("firma.htm?n_19=n&Firmy_Id=3");
  worker.press("Zatwierdź", {{"Firmy_telefon", "600 700 800"}});
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{"Firmy[3].telefon: '48 100 00 03' -> '600 700 800'"})
      << worker.page();
}

// A pick in one tab while another tab opened another record, before the
// pick list was shown or while it was: the pick lands on the record of the
// tab that made it.
TEST(FormRecords, APickLandsOnTheRecordItStartedFrom) {
  struct Road {
    const char* what;
    std::function<void(Tab&, const char*)> open;
    std::function<void(Tab&)> start, pick;
    Lines wanted;  // the changes, apart from new records
  };
  const std::vector<Road> roads = {
      {"the owner of equipment", [](Tab& t, const char* id) { t.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", id}}); },
       [](Tab& t) { t.press("Zmień"); }, [](Tab& t) { t.click("Hurtownia Gamma"); },
       {"Serwis[1].Id_Firmy__klient: '3' -> '6'"}},
      {"the client of a repair", [](Tab& t, const char* id) { open_repair(t, id); }, [](Tab& t) { t.press("Zmień"); },
       [](Tab& t) { t.click("Hurtownia Gamma"); }, {"Naprawy[1].Id_Firmy__klient: '3' -> '6'"}},
      {"a part of a repair", [](Tab& t, const char* id) { parts_page(t, id); },
       [](Tab& t) { t.press("Wybierz część"); },
       [](Tab& t) {
         t.follow("Towary_transakcje_Id_Towary=2&");
         t.press("Dodaj towar/usługę");
       },
       {"Naprawy[1].Id_Transakcje: '0' -> '3'", "Naprawy[1].koszt_naprawy: '0.00' -> '12.30'"}},
  };
  for (const Road& road : roads)
    for (const bool list_first : {false, true}) {
      SCOPED_TRACE(std::string(road.what) + (list_first ? ", the list shown before" : ", the list shown after") +
                   " the other record was opened");
      Shop shop;
      ASSERT_TRUE(shop.start()) << shop.log();
      Tab t1 = shop.admin(), t2 = t1.another();
      road.open(t1, "1");
      if (list_first) road.start(t1);
      road.open(t2, "2");
      if (!list_first) road.start(t1);
      const auto before = shop.snapshot();
      road.pick(t1);
      const Lines changes = diff(before, shop.snapshot());
      EXPECT_EQ(changed(without_stock(changes)), road.wanted) << testing::PrintToString(changes);
    }
}

// "Usuń" on an equipment page while another tab shows other equipment.
TEST(FormRecords, ADeleteActsOnTheItemOfItsPage) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();
  t1.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}});
  t2.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "2"}});
  const auto before = shop.snapshot();
  t1.press("Usuń");
  const Lines changes = diff(before, shop.snapshot());
  EXPECT_EQ(about(changes, "Serwis", "2"), Lines{}) << t1.page();
  // Either item 1 is gone or the page says in red why not.
  if (about(changes, "Serwis", "1").empty()) {
    EXPECT_TRUE(t1.red()) << t1.page();
  }
}


// Every table file of the install directory, byte for byte.
std::map<std::string, std::string> table_files(const kal::e2e::Server& srv) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(srv.file("dat")))
    if (e.is_regular_file() && e.path().extension() == ".dat") {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out[e.path().filename().string()] = bytes.str();
    }
  return out;
}

// The form's "form_shown" with the entry of the record's stamp ("%23" +
// table + "." + Id) changed: its value replaced by value, or the entry
// left out when value is null.  Empty when the form carries no such entry.
std::string with_stamp(const std::string& shown, const std::string& record, const char* value) {
  const std::string name = "%23" + record + ":";
  std::string out;
  bool found = false;
  std::istringstream entries(shown);
  for (std::string entry; std::getline(entries, entry, ',');) {
    if (entry.compare(0, name.size(), name) == 0) {
      found = true;
      if (!value) continue;
      entry = name + value;
    }
    out += (out.empty() ? "" : ",") + entry;
  }
  return found ? out : "";
}

// A form whose "form_shown" does not say which record it showed (the stamp
// of the record it edits garbled, or left out) stores nothing and says so
// in red, on a dictionary's entry, a repair and a document alike; the same
// form as the page gave it stores what was typed.
TEST(FormRecords, AFormThatDoesNotSayWhichRecordItShowedStoresNothing) {
  struct Form {
    const char* what;
    std::function<void(Tab&)> open;
    std::string button, record;  // the record its stamp names ("Naprawy_typy.4")
    Params typed;
    std::string file, stored;  // the table file, and what it then holds
  };
  const std::vector<Form> forms = {
      {"a repair kind", [](Tab& t) { t.open("p.htm", {{"n_71", "e"}, {"Naprawy_typy_Id", "4"}}); }, "Zatwierdź",
       "Naprawy_typy.4", {{"Naprawy_typy_nazwa_firmy", "Firma Y"}}, "Naprawy_typy.dat", "'Firma Y'"},
      {"a repair", [](Tab& t) { open_repair(t, "1"); }, "Zatwierdź", "Naprawy.1",
       {{"NaprawyNew_Naprawy_opis_uszkodzenia", "poprawiony opis"}}, "Naprawy.dat", "'poprawiony opis'"},
      {"a sale", [](Tab& t) { kal::shop::open_sale(t, "1"); }, "Zatwierdź", "Transakcje.1",
       {{"Transakcje_uwagi", "nowa uwaga"}}, "Transakcje.dat", "'nowa uwaga'"},
  };
  struct Change {
    const char* what;
    const char* value;  // the stamp's new value; null: the entry left out
    bool stores;
  } changes[] = {
      {"the stamp garbled past reading", "zz.-1", false},
      {"the stamp readable, but no stamp", "zz.0", false},
      {"the stamp left out", nullptr, false},
      {"as the page gave it", "", true},
  };
  // The shipped kinds, and a warranty kind of a firm's own.
  std::vector<Naprawy_typy> kinds;
  for (const char* name : {"usługowa", "gwarancyjna", "przegląd", "gwarancyjna"}) {
    Naprawy_typy k = kal::tables::blank<Naprawy_typy>();
    k.Id = static_cast<std::uint32_t>(kinds.size() + 1), k.nazwa_typu = name;
    kinds.push_back(k);
  }
  kinds.back().nazwa_firmy = "Firma X";
  Tables tables;
  tables.extra = {{"dat/Naprawy_typy.dat", kal::tables::table_file(kinds)}};
  for (const Form& f : forms)
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(f.what) + ", " + c.what);
      Shop shop(tables);
      ASSERT_TRUE(shop.start()) << shop.log();
      Tab t = shop.admin();
      f.open(t);
      std::vector<kal::tabs::Form> all = kal::tabs::forms(t.page());
      kal::tabs::Form* form = nullptr;
      std::size_t button = 0;
      for (kal::tabs::Form& one : all)
        for (std::size_t i = 0; i < one.controls.size() && !form; ++i)
          if (one.controls[i].type == "submit" && one.controls[i].value == f.button) form = &one, button = i;
      ASSERT_NE(form, nullptr) << t.page();
      kal::tabs::Control* shown = nullptr;
      for (kal::tabs::Control& ctl : form->controls)
        if (ctl.name == "form_shown") shown = &ctl;
      ASSERT_NE(shown, nullptr) << t.page();
      if (!c.value || *c.value) {
        const std::string changed = with_stamp(shown->value, f.record, c.value);
        ASSERT_FALSE(changed.empty()) << "no stamp of " << f.record << " in " << shown->value;
        shown->value = changed;
      }
      const auto before = table_files(shop.server());
      t.submit(*form, button, f.typed);
      const auto after = table_files(shop.server());
      if (c.stores) {
        EXPECT_NE(after.at(f.file).find(f.stored), std::string::npos) << t.page();
        EXPECT_FALSE(t.refused()) << t.page();
        continue;
      }
      EXPECT_TRUE(after == before) << t.page();
      EXPECT_TRUE(t.refused()) << t.page();
      EXPECT_TRUE(t.shows("Formularz nie mówi, który rekord pokazywał - nic nie zapisano.")) << t.page();
    }
}

bool about_now(const std::string& time) { return std::llabs(std::stoll(time) - std::time(nullptr)) < 2 * 86400; }

struct DocumentKind {
  const char* what;
  const char* menu;       // the menu's link to a new one
  const char* pick_firm;  // the button that picks its firm
  std::string type;       // Id_Transakcje_typy
  bool typed_number;      // a purchase takes the supplier's number
};
const DocumentKind kSale{"a sale", "n_3=Nowa", "Wybierz klienta", "1", false};
const DocumentKind kPurchase{"a purchase", "n_1=Nowa", "Wybierz dostawcę", "2", true};

// A new document of the kind from the menu, for the firm, with one line
// of the goods.
void draft(Tab& t, const DocumentKind& kind, const std::string& firm, const std::string& goods) {
  kal::shop::draft(t, kind.menu, kind.pick_firm, firm, goods, kind.typed_number ? "FZ/" + firm : "");
}

// A new document saved while another tab shows a stored one: the new
// document is born with its own values, not the stored one's.
TEST(FormRecords, ANewDocumentTakesNothingFromAnOpenOne) {
  struct Case {
    const char* what;
    const DocumentKind& kind;
    std::string page, stored;  // the stored document's page and Id
  } cases[] = {
      {"with nothing else open", kSale, "", ""},
      {"after a printed invoice", kSale, "84", "1"},
      {"after a repair's parts document", kSale, "84", "3"},
      {"with nothing else open", kPurchase, "", ""},
      {"after a printed purchase", kPurchase, "83", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind.what) + " " + c.what);
    Tables tables;
    tables.documents[1].wydrukowano = 'T';
    Transakcje parts = kal::shop::document(3, "0/0000", 1, 4);
    parts.flags = 1;
    tables.documents.push_back(parts);
    Shop shop(tables);
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    draft(t1, c.kind, "Alfa", "2");
    if (!c.page.empty()) t2.open("p.htm", {{"n_" + c.page, "e"}, {"Transakcje_Id", c.stored}});
    const auto before = shop.snapshot();
    t1.press("Zatwierdź");
    const auto after = shop.snapshot();
    const Lines changes = diff(before, after);
    const std::string doc = added(changes, "Transakcje");
    if (doc.empty()) {
      ADD_FAILURE() << "no document made: " << testing::PrintToString(changes) << "\n" << t1.page();
      continue;
    }
    const auto& d = after.at("Transakcje").at(doc);
    EXPECT_EQ(d.at("Id_Transakcje_typy"), c.kind.type);
    EXPECT_EQ(d.at("Id_Firmy"), "3");
    EXPECT_EQ(d.at("wydrukowano"), "N");
    EXPECT_EQ(d.at("flags"), "0");
    EXPECT_TRUE(about_now(d.at("data_wystawienia"))) << d.at("data_wystawienia");
    EXPECT_EQ(document_lines(after, doc), Lines{"2 x 1.00"});
    // Besides new records, only the stock of the goods moved.
    EXPECT_EQ(changed(without_stock(changes)), Lines{});
    EXPECT_EQ(after.at("Towary").at("2").at("liczba_sztuk"), c.kind.type == "1" ? "9.00" : "11.00");
  }
}

// Two new documents drafted at once in two tabs keep their own lines.
TEST(FormRecords, TwoDraftsInTwoTabsKeepTheirOwnLines) {
  for (const DocumentKind* kind : {&kSale, &kPurchase}) {
    SCOPED_TRACE(kind->what);
    Shop shop;
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    draft(t1, *kind, "Alfa", "2");
    draft(t2, *kind, "Beta", "3");
    auto before = shop.snapshot();
    t1.press("Zatwierdź");
    auto after = shop.snapshot();
    const std::string first = added(diff(before, after), "Transakcje");
    before = after;
    t2.press("Zatwierdź");
    after = shop.snapshot();
    const std::string second = added(diff(before, after), "Transakcje");
    ASSERT_FALSE(first.empty() || second.empty()) << t1.page() << t2.page();
    EXPECT_EQ(after.at("Transakcje").at(first).at("Id_Firmy"), "3");
    EXPECT_EQ(document_lines(after, first), Lines{"2 x 1.00"});
    EXPECT_EQ(after.at("Transakcje").at(second).at("Id_Firmy"), "4");
    EXPECT_EQ(document_lines(after, second), Lines{"3 x 1.00"});
  }
}

// Complaint lines typed for one warranty repair stay that repair's
// when another repair's complaint page is opened and saved.
TEST(FormRecords, ComplaintLinesBelongToTheirRepair) {
  Tables tables;
  for (std::uint32_t id : {3u, 4u}) {
    Naprawy r = kal::shop::repair(id, id, tables.equipment[id - 3], 0);
    r.Id_Naprawy_typy = 2;  // warranty
    tables.repairs.push_back(r);
  }
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab f = shop.admin(), g = f.another();
  open_repair(f, "3");
  f.press("Części do reklamacji");
  f.press("Wybierz część");
  f.follow("Towary_transakcje_Id_Towary=2&");
  f.press("Dodaj", {{"Serwis_zewnetrzny_cechy_uszkodzenia", "pęknięta obudowa"}});
  ASSERT_TRUE(f.shows("pęknięta obudowa")) << f.page();

  open_repair(g, "4");
  g.press("Części do reklamacji");
  EXPECT_FALSE(g.shows("pęknięta obudowa")) << g.page();
  auto before = shop.snapshot();
  g.press("Zapis i przygotowanie zgłoszenia");
  auto after = shop.snapshot();
  EXPECT_EQ(about(diff(before, after), "Serwis_zewnetrzny"), Lines{});

  before = after;
  f.press("Zapis i przygotowanie zgłoszenia");
  after = shop.snapshot();
  const std::string row = added(diff(before, after), "Serwis_zewnetrzny");
  ASSERT_FALSE(row.empty()) << f.page();
  const auto& r = after.at("Serwis_zewnetrzny").at(row);
  EXPECT_EQ(r.at("Id_Naprawy"), "3");
  EXPECT_EQ(r.at("Id_Towary__serwis_zewnetrzny"), "2");
  EXPECT_EQ(r.at("cechy_uszkodzenia"), "pęknięta obudowa");
}

// A service ticked for one repair is not taken by another repair
// finished after its services page was opened, and is not dropped by it.
TEST(FormRecords, TickedServicesBelongToTheirRepair) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab d = shop.admin(), e = d.another();
  d.open("p.htm", {{"n_26", "e"}, {"Naprawy_Id", "1"}});
  d.press("Części i usługi", {{"Naprawy_uslugi_Id_Towary.4", "4"}});
  e.open("p.htm", {{"n_26", "e"}, {"Naprawy_Id", "2"}});
  open_repair(e, "2");
  e.press("Zakończ naprawę");
  auto after = shop.snapshot();
  const std::string e_doc = after.at("Naprawy").at("2").at("Id_Transakcje");
  EXPECT_EQ(e_doc == "0" ? Lines{} : document_lines(after, e_doc), Lines{});

  open_repair(d, "1");
  d.press("Zakończ naprawę");
  after = shop.snapshot();
  const std::string d_doc = after.at("Naprawy").at("1").at("Id_Transakcje");
  EXPECT_EQ(d_doc == "0" ? Lines{} : document_lines(after, d_doc), Lines{"4 x 1.00"}) << d.page();
}

// The goods form held while a part is used on a repair: saving a
// description leaves the count the sale left, and the page the save
// returns to is the administrator's own, not the one the worker was on.
TEST(FormRecords, AGoodsSaveKeepsTheStockAColleagueMoved) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab admin = shop.admin(), worker = shop.worker();
  admin.open("p.htm", {{"n_17", "e"}, {"Towary_Id", "2"}});
  ASSERT_EQ(admin.value("Towary_liczba_sztuk"), "10");
  parts_page(worker, "1");
  add_goods(worker, "2");
  const auto before = shop.snapshot();
  ASSERT_EQ(before.at("Towary").at("2").at("liczba_sztuk"), "9.00") << worker.page();
  admin.press("Zatwierdź", {{"Towary_opis", "nowy opis"}});
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{"Towary[2].opis: '' -> 'nowy opis'"}) << admin.page();
  EXPECT_FALSE(admin.shows("Brak naprawy")) << admin.page();
}

// A colleague accepts the registered item another user accepted a moment
// ago: the colleague's form is no repeat of the other's, it makes a repair
// of its own.
TEST(FormRecords, AColleaguesAcceptanceOfTheSameItemIsNoRepeat) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab szef = shop.admin(), ewa = shop.other_admin();
  const Params item = {{"SerwisNew_Serwis_nr_rej", "AA 111"},
                       {"SerwisNew_Serwis_nr_ramy", "RA1"},
                       {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}};
  new_repair(szef);
  new_repair(ewa);
  szef.press("Przyjmij", item);
  auto after = shop.snapshot();
  ASSERT_EQ(after.at("Naprawy").count("3"), 1u) << szef.page();

  ewa.press("Przyjmij", item);
  after = shop.snapshot();
  ASSERT_EQ(after.at("Naprawy").count("4"), 1u) << ewa.page();
  EXPECT_EQ(after.at("Naprawy").at("4").at("Id_Firmy__klient"), "3");
  EXPECT_EQ(after.at("Naprawy").at("4").at("nr_rej"), "AA 111");
}

}  // namespace
