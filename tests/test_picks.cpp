// A pick (an owner, a client, a supplier, a part, goods, a service) lands on
// the record whose button started it, whatever the other tabs of the session
// opened meanwhile and whatever the tab itself showed by a link and the
// browser's Back; a save and "Powrót" return to the page of the tab; a form
// stays acceptable after its tab looked at its record's owner or equipment.
// Forms are posted as the browser holds them, every table file before and
// after is the oracle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::shop::document_lines;
using kal::shop::new_repair;
using kal::shop::open_purchase;
using kal::shop::open_repair;
using kal::shop::open_sale;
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
using kal::tabs::Snapshot;
using kal::tabs::Tab;

// The shop with a second sale (3, to Alfa) and a second purchase (4, from
// Gamma), each with a line of goods 3.
Tables two_of_each() {
  Tables t;
  t.documents.push_back(kal::shop::document(3, "2/FV/2026", 1, 3));
  t.documents.push_back(kal::shop::document(4, "2/Z/2026", 2, 6));
  t.lines.push_back(kal::shop::line(3, 3, 3, 24.60));
  t.lines.push_back(kal::shop::line(4, 3, 4, 12.30));
  return t;
}

void open_equipment(Tab& t, const std::string& id) { t.open("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", id}}); }
void open_firm(Tab& t, const std::string& id) { t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", id}}); }
void open_goods(Tab& t, const std::string& id) { t.open("towar.htm", {{"n_17", "e"}, {"Towary_Id", id}}); }
void open_card(Tab& t, const std::string& id) { t.open("Karty.htm", {{"n_212", "e"}, {"id", id}}); }
// The menu's "Nowa sprzedaż", from the list of repairs.
void new_sale(Tab& t) {
  t.open("naprawy.htm", {{"n_6", "l"}});
  t.follow("n_3=Nowa");
}
// The list's button of new equipment.
void new_equipment(Tab& t) {
  t.open("sprzet.htm", {{"n_22", "l"}});
  t.press("Nowy sprzęt");
}
// A card without a repair, from the button of the card list.
void new_card(Tab& t) {
  t.open("karty.htm", {{"n_211", "l"}});
  t.press("Dodaj");
}

// The browser's Back after following a link: the tab shows the page it
// showed before, and the program hears nothing of it.
void link_and_back(Tab& t, const std::string& link) {
  const Tab before = t;
  t.follow(link);
  t = before;
}

// The goods of that Id picked on the goods list the button opened, then the
// button that adds it pressed.
std::function<void(Tab&)> add_picked(const std::string& goods, const std::string& add) {
  return [=](Tab& t) {
    t.follow("Towary_transakcje_Id_Towary=" + goods + "&");
    t.press(add);
  };
}

// --- every pick source, with a page of another kind opened between ---------------------------

struct Source {
  std::string name;
  std::function<void(Tab&)> open;  // the page of the record with the pick button
  std::string link;                // a link of that page to a page of another kind
  std::string button;              // the pick button
  std::function<void(Tab&)> pick;  // the choice on the list, and what completes it
  Lines wanted;                    // the changes of stored records, apart from the stock
  std::string line;                // "document x goods" of the one new document line ("new": of
                                   // a new document); "" for none
};

const std::vector<Source>& sources() {
  static const std::vector<Source> all = {
      {"RepairOwner", [](Tab& t) { open_repair(t, "1"); }, "n_19=n&Firmy_Id=3", "Zmień",
       [](Tab& t) { t.click("Hurtownia Gamma"); }, {"Naprawy[1].Id_Firmy__klient: '3' -> '6'"}, ""},
      {"EquipmentOwner", [](Tab& t) { open_equipment(t, "1"); }, "n_31=e&Naprawy_Id=1", "Zmień",
       [](Tab& t) { t.click("Hurtownia Gamma"); }, {"Serwis[1].Id_Firmy__klient: '3' -> '6'"}, ""},
      {"CardClient",
       [](Tab& t) {
         new_card(t);
         open_card(t, "3");
       },
       "n_211=l", "Zmień", [](Tab& t) { t.click("Hurtownia Gamma"); }, {"Karty[3].Id_Zleceniodawca: '0' -> '6'"}, ""},
      {"SaleClient", [](Tab& t) { open_sale(t, "1"); }, "n_19=n&Firmy_Id=4", "Zmień klienta",
       [](Tab& t) {
         t.click("Hurtownia Gamma");
         t.press("Zatwierdź");
       },
       {"Transakcje[1].Id_Firmy: '4' -> '6'"}, ""},
      {"PurchaseSupplier", [](Tab& t) { open_purchase(t, "2"); }, "n_17=e&Towary_Id=3", "Wybierz dostawcę",
       [](Tab& t) {
         t.click("Alfa");
         t.press("Zatwierdź");
       },
       {"Transakcje[2].Id_Firmy: '6' -> '3'"}, ""},
      {"NewSaleClient", [](Tab& t) { new_sale(t); }, "n_10=l", "Wybierz klienta",
       [](Tab& t) {
         t.click("Alfa");
         t.press("Wybierz towar");
         add_picked("2", "Dodaj")(t);
         t.press("Zatwierdź");
       },
       {}, "new x 2"},
      {"RepairPart", [](Tab& t) { parts_page(t, "1"); }, "n_10=l", "Wybierz część",
       add_picked("2", "Dodaj towar/usługę"),
       {"Naprawy[1].Id_Transakcje: '0' -> '5'", "Naprawy[1].koszt_naprawy: '0.00' -> '12.30'"}, "new x 2"},
      {"RepairService", [](Tab& t) { parts_page(t, "1"); }, "n_10=l", "Wybierz usługę",
       add_picked("4", "Dodaj towar/usługę"),
       {"Naprawy[1].Id_Transakcje: '0' -> '5'", "Naprawy[1].koszt_naprawy: '0.00' -> '100.00'"}, "new x 4"},
      {"SaleGoods", [](Tab& t) { open_sale(t, "1"); }, "n_17=e&Towary_Id=3", "Wybierz część",
       add_picked("2", "Dodaj towar/usługę"), {"Transakcje[1].laczna_wartosc: '24.60' -> '36.90'"}, "1 x 2"},
      {"PurchaseGoods", [](Tab& t) { open_purchase(t, "2"); }, "n_17=e&Towary_Id=3", "Wybierz część",
       add_picked("2", "Dodaj towar/usługę"), {"Transakcje[2].laczna_wartosc: '12.30' -> '24.60'"}, "2 x 2"},
  };
  return all;
}

struct Between {
  std::string name;
  std::function<void(Tab&)> open;  // what another tab opens
};

const std::vector<Between>& betweens() {
  static const std::vector<Between> all = {
      {"Repair2", [](Tab& t) { open_repair(t, "2"); }},
      {"PartsOfRepair2", [](Tab& t) { parts_page(t, "2"); }},
      {"Sale3", [](Tab& t) { open_sale(t, "3"); }},
      {"Purchase4", [](Tab& t) { open_purchase(t, "4"); }},
      {"Firm4", [](Tab& t) { open_firm(t, "4"); }},
      {"Equipment2", [](Tab& t) { open_equipment(t, "2"); }},
      {"Goods3", [](Tab& t) { open_goods(t, "3"); }},
      {"Card2", [](Tab& t) { open_card(t, "2"); }},
      {"NewSale", new_sale},
      {"NewRepair", new_repair},
      {"NewEquipment", new_equipment},
  };
  return all;
}

// The new line of the changes as "document x goods", with "new" for the
// document of a new one; "" when there is not exactly one.
std::string new_line(const Snapshot& before, const Snapshot& after, const Lines& changes) {
  const std::string key = added(changes, "Towary_transakcje");
  if (key.empty()) return "";
  const auto& l = after.at("Towary_transakcje").at(key);
  const std::string doc = l.at("Id_Transakcje");
  return (before.at("Transakcje").count(doc) ? doc : "new") + " x " + l.at("Id_Towary");
}

// The page of another kind opened between showing the record's page and
// picking: in the tab itself by a link of the record's page and the
// browser's Back; or in another tab of the session, before the pick button
// is pressed and again while the list is shown.
class PickLands : public testing::TestWithParam<std::size_t> {};

TEST_P(PickLands, OnTheRecordThatStartedItAndChangesNothingElse) {
  const Source& s = sources()[GetParam()];
  std::vector<const Between*> ways = {nullptr};  // none: the link and Back
  for (const Between& b : betweens()) ways.push_back(&b);
  for (const Between* between : ways) {
    SCOPED_TRACE(between ? between->name + " in another tab" : "a link to " + s.link + " and Back");
    Shop shop(two_of_each());
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    s.open(t1);
    if (between)
      between->open(t2);
    else
      link_and_back(t1, s.link);
    const Snapshot before = shop.snapshot();
    t1.press(s.button);
    // The list offers the pick: its rows link back to the record's page,
    // not to the firms' or goods' own pages.
    EXPECT_FALSE(t1.shows("n_19=e&Firmy_Id=") || t1.shows("n_17=e&Towary_Id=")) << t1.body();
    if (between) between->open(t2);
    s.pick(t1);
    const Snapshot after = shop.snapshot();
    const Lines changes = diff(before, after);
    EXPECT_EQ(changed(without_stock(changes)), s.wanted) << testing::PrintToString(changes) << "\n" << t1.body();
    EXPECT_EQ(new_line(before, after, changes), s.line) << testing::PrintToString(changes);
    EXPECT_FALSE(t1.refused()) << t1.body();
  }
}

INSTANTIATE_TEST_SUITE_P(EverySource, PickLands, testing::Range<std::size_t>(0, sources().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return sources()[info.param].name; });

// A list opened from the menu while another tab shows a list in pick mode
// offers no pick: its rows lead to the firms' and goods' own pages.  The
// list's own search keeps its pick, and leaves none behind.
TEST(Picks, AListOpenedWithoutAPickOffersNone) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();
  open_repair(t1, "1");
  t1.press("Zmień");
  ASSERT_TRUE(t1.shows("n_31=WlascE&Naprawy_Id=1&Id_Firmy=6&")) << t1.body();
  t1.press("Szukaj");
  ASSERT_TRUE(t1.shows("n_31=WlascE&Naprawy_Id=1&Id_Firmy=6&")) << t1.body();
  t2.open("firmy.htm", {{"n_10", "l"}});
  EXPECT_TRUE(t2.shows("n_19=e&Firmy_Id=6&")) << t2.body();
  EXPECT_FALSE(t2.shows("WlascE")) << t2.body();

  parts_page(t1, "1");
  t1.press("Wybierz część");
  ASSERT_TRUE(t1.shows("Towary_transakcje_Id_Towary=2&")) << t1.body();
  t1.press("Szukaj");
  ASSERT_TRUE(t1.shows("Towary_transakcje_Id_Towary=2&")) << t1.body();
  t2.open("towary.htm", {{"n_8", "l"}});
  EXPECT_TRUE(t2.shows("n_17=e&Towary_Id=2&")) << t2.body();
  EXPECT_FALSE(t2.shows("Towary_transakcje_Id_Towary=")) << t2.body();
}

// "Powrót" on a pick list, at once or after the list's own search, goes
// back to the record's page and changes nothing: no owner, client or
// goods set to none.
TEST(Picks, ThePowrotOfAPickListChangesNothing) {
  struct Road {
    const char* what;
    std::function<void(Tab&)> open;
    std::string button, field, value;  // a field of the record's page, and its value
  };
  const std::vector<Road> roads = {
      {"the owner of equipment", [](Tab& t) { open_equipment(t, "1"); }, "Zmień", "SerwisNew_Serwis_nr_rej",
       "AA 111"},
      {"the owner of a repair", [](Tab& t) { open_repair(t, "1"); }, "Zmień", "SerwisNew_Serwis_nr_rej", "AA 111"},
      {"the client of a sale", [](Tab& t) { open_sale(t, "1"); }, "Zmień klienta", "Transakcje_numer", "1/FV/2026"},
      {"goods for a sale", [](Tab& t) { open_sale(t, "1"); }, "Wybierz część", "Transakcje_numer", "1/FV/2026"},
  };
  for (const Road& r : roads) {
    for (const bool search : {false, true}) {
      SCOPED_TRACE(std::string(r.what) + (search ? ", after the list's search" : ""));
      Shop shop;
      ASSERT_TRUE(shop.start()) << shop.log();
      Tab t = shop.admin();
      r.open(t);
      const Snapshot before = shop.snapshot();
      t.press(r.button);
      if (search) t.press("Szukaj");
      t.click("Powrót");
      EXPECT_EQ(diff(before, shop.snapshot()), Lines{});
      EXPECT_FALSE(t.refused()) << t.body();
      EXPECT_EQ(t.value(r.field), r.value) << t.body();
    }
  }
}

// --- the cases of the issue -------------------------------------------------------------------

// The owner pick after the repair's tab looked at its equipment, or with
// another item's page in another tab: the repair's owner changes, and only
// it.
TEST(Picks, TheOwnerPickChangesTheOwnerOfTheRecordThatStartedIt) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();

  open_repair(t1, "1");
  link_and_back(t1, "n_23=e&Serwis_Id=1");
  auto before = shop.snapshot();
  t1.press("Zmień");
  t1.click("Hurtownia Gamma");
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{"Naprawy[1].Id_Firmy__klient: '3' -> '6'"}) << t1.page();

  open_repair(t1, "2");
  open_equipment(t2, "1");
  before = shop.snapshot();
  t1.press("Zmień");
  t1.click("Hurtownia Gamma");
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{"Naprawy[2].Id_Firmy__klient: '4' -> '6'"}) << t1.page();
}

// The repair form after its tab looked at the repair's own owner or
// equipment, by a link and Back or in a second tab, or after the page of
// new equipment was opened: the form saves what was typed into its repair.
TEST(Picks, ARepairFormStaysAcceptableAfterLookingAtItsOwnerOrEquipment) {
  struct Way {
    const char* what;
    std::function<void(Tab& t1, Tab& t2)> look;
  };
  const std::vector<Way> ways = {
      {"the owner by a link and Back", [](Tab& t1, Tab&) { link_and_back(t1, "n_19=n&Firmy_Id=3"); }},
      {"the equipment by a link and Back", [](Tab& t1, Tab&) { link_and_back(t1, "n_23=e&Serwis_Id=1"); }},
      {"the owner in a second tab",
       [](Tab& t1, Tab& t2) {
         t2 = t1;
         t2.follow("n_19=n&Firmy_Id=3");
       }},
      {"the equipment in a second tab",
       [](Tab& t1, Tab& t2) {
         t2 = t1;
         t2.follow("n_23=e&Serwis_Id=1");
       }},
      {"the new-equipment page in a second tab", [](Tab&, Tab& t2) { new_equipment(t2); }},
      {"the new-equipment page from the owner's page",
       [](Tab& t1, Tab& t2) {
         t2 = t1;
         t2.follow("n_19=n&Firmy_Id=3");
         t2.press("Nowy sprzęt");
       }},
      {"a new repair of the owner from the owner's page",
       [](Tab& t1, Tab& t2) {
         t2 = t1;
         t2.follow("n_19=n&Firmy_Id=3");
         t2.press("Nowe zlecenie");
         // A fresh form with the firm as its owner.
         EXPECT_EQ(t2.value("Wlasciciel.Firmy_nazwa"), "Alfa") << t2.body();
         EXPECT_EQ(t2.value("NaprawyNew_Naprawy_opis_uszkodzenia"), "");
         EXPECT_NE(t2.value("NaprawyNew_Naprawy_data_wplywu"), "");
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    Shop shop;
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    open_repair(t1, "1");
    w.look(t1, t2);
    const Snapshot before = shop.snapshot();
    t1.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_uszkodzenia", "poprawiony opis"}});
    EXPECT_EQ(diff(before, shop.snapshot()), Lines{"Naprawy[1].opis_uszkodzenia: 'Opis A' -> 'poprawiony opis'"})
        << t1.body();
    EXPECT_FALSE(t1.refused()) << t1.body();
    EXPECT_EQ(t1.value("NaprawyNew_Naprawy_opis_uszkodzenia"), "poprawiony opis");
  }
}

// A part picked for a repair while another tab opened a sale or a firm:
// the pick opens the repair's parts page, and the part goes into the
// repair's document.
TEST(Picks, APartPickedForARepairLandsOnTheRepair) {
  for (const bool firm : {false, true}) {
    SCOPED_TRACE(firm ? "a firm in the other tab" : "a sale in the other tab");
    Shop shop(two_of_each());
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    parts_page(t1, "1");
    if (firm)
      open_firm(t2, "4");
    else
      open_sale(t2, "3");
    t1.press("Wybierz część");
    t1.follow("Towary_transakcje_Id_Towary=2&");
    EXPECT_FALSE(t1.shows("Brak naprawy")) << t1.body();
    EXPECT_TRUE(t1.shows("1/2026")) << t1.body();
    const Snapshot before = shop.snapshot();
    t1.press("Dodaj towar/usługę");
    const Snapshot after = shop.snapshot();
    const Lines changes = diff(before, after);
    EXPECT_EQ(about(changes, "Transakcje", "3"), Lines{});
    EXPECT_EQ(after.at("Naprawy").at("1").at("Id_Transakcje"), "5") << testing::PrintToString(changes);
    EXPECT_EQ(document_lines(after, "5"), Lines{"2 x 1.00"});
    EXPECT_EQ(document_lines(after, "3"), Lines{"3 x 1.00"});
  }
}

// A new card, made by the card list's button or by the link of a repair
// without one: its page names the stored card, so that its buttons act on
// it after another card was opened in another tab.
TEST(Picks, ANewCardsPageActsOnTheStoredCard) {
  struct Way {
    const char* what;
    std::function<void(Tab&)> make;
    std::string repair;  // the new card's
  };
  const std::vector<Way> ways = {
      {"the card list's button", new_card, "0"},
      {"the link of a repair without a card",
       [](Tab& t) {
         open_repair(t, "3");
         t.follow("n_213=n&Karty_Id_Naprawy=3");
       },
       "3"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    Tables tables;
    tables.repairs.push_back(kal::shop::repair(3, 3, tables.equipment[0], 0));
    Shop shop(tables);
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    Snapshot before = shop.snapshot();
    w.make(t1);
    Snapshot after = shop.snapshot();
    ASSERT_EQ(added(diff(before, after), "Karty"), "3") << t1.body();
    EXPECT_EQ(after.at("Karty").at("3").at("Id_Naprawy"), w.repair);
    EXPECT_EQ(t1.value("fk_K"), "r3");

    open_card(t2, "2");
    before = shop.snapshot();
    t1.press("Wprowadź nowy dojazd");
    EXPECT_FALSE(t1.refused()) << t1.body();
    after = shop.snapshot();
    const std::string trip = added(diff(before, after), "Dojazdy");
    ASSERT_FALSE(trip.empty()) << testing::PrintToString(diff(before, after)) << t1.body();
    EXPECT_EQ(after.at("Dojazdy").at(trip).at("Id_Karty"), "3");

    before = after;
    t1.press("Zatwierdź", {{"Karty_text1", "zlecenie 77"}});
    EXPECT_FALSE(t1.refused()) << t1.body();
    after = shop.snapshot();
    EXPECT_EQ(after.at("Karty").at("3").at("text1"), "zlecenie 77");
    EXPECT_EQ(about(diff(before, after), "Karty", "2"), Lines{});
  }
}

// Goods opened from sale 1's page, then repair 2 opened in another tab:
// saving the goods, or "Powrót", returns to sale 1's page.
TEST(Picks, ASaveReturnsToThePageOfItsTab) {
  for (const char* button : {"Zatwierdź", "Powrót"}) {
    SCOPED_TRACE(button);
    Shop shop;
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t1 = shop.admin(), t2 = t1.another();
    open_sale(t1, "1");
    t1.follow("n_17=e&Towary_Id=3");
    open_repair(t2, "2");
    const Snapshot before = shop.snapshot();
    t1.press(button, {{"Towary_opis", "nowy opis"}});
    const Lines changes = diff(before, shop.snapshot());
    EXPECT_EQ(changes, std::string(button) == "Powrót" ? Lines{} : Lines{"Towary[3].opis: '' -> 'nowy opis'"});
    EXPECT_EQ(t1.value("Transakcje_Id"), "1") << t1.body();
    EXPECT_EQ(t1.value("Transakcje_numer"), "1/FV/2026");
    EXPECT_FALSE(t1.shows("NaprawyNew_Naprawy_opis_uszkodzenia"));
  }
}

// A sale's page carries no repair's Id, whatever repair the session opened
// before it.
TEST(Picks, ASalesPageCarriesNoRepairOfAnotherPage) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin();
  open_repair(t1, "2");
  parts_page(t1, "2");
  open_sale(t1, "1");
  for (const auto& form : kal::tabs::forms(t1.page()))
    EXPECT_EQ(form.field("Naprawy_Id"), nullptr) << t1.body();
}

// A repair form whose copy the session dropped (sixteen other repairs were
// opened since) never says it holds another repair: it saves what was
// typed, or says in red that the form is too old, storing nothing.
TEST(Picks, ARepairFormTooOldSaysSo) {
  Tables tables;
  for (std::uint32_t id = 3; id <= 20; ++id) tables.repairs.push_back(kal::shop::repair(id, 3, tables.equipment[0], 0));
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();
  open_repair(t1, "1");
  for (int id = 3; id <= 20; ++id) open_repair(t2, std::to_string(id));
  const Snapshot before = shop.snapshot();
  t1.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_uszkodzenia", "poprawiony opis"}});
  const Lines changes = diff(before, shop.snapshot());
  EXPECT_FALSE(t1.shows("inne zlecenie")) << t1.body();
  if (!changes.empty()) {
    EXPECT_EQ(changes, Lines{"Naprawy[1].opis_uszkodzenia: 'Opis A' -> 'poprawiony opis'"});
  } else {
    EXPECT_TRUE(t1.refused());
    EXPECT_TRUE(t1.shows("nic nie zapisano")) << t1.body();
  }
}

// --- targets from outside ---------------------------------------------------------------------

// The form targets and links of a page that lead off the program: any that
// names the planted site or runs script.
std::vector<std::string> off_the_program(const std::string& page) {
  std::vector<std::string> out;
  const auto off = [](const std::string& target) {
    return target.find("evil") != std::string::npos || target.find("alert") != std::string::npos;
  };
  for (const kal::tabs::Form& f : kal::tabs::forms(page))
    if (off(f.action)) out.push_back("form " + f.action);
  for (const kal::tabs::Link& l : kal::tabs::links(page))
    if (off(l.href)) out.push_back("link " + l.href);
  return out;
}

// A target planted in a request leads no form or link off the program,
// whichever way it comes (the query, the form, the session) and however it
// is written (character references, percent escapes, a scheme, "//").
TEST(Picks, APlantedTargetNeverLeavesTheProgram) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  const std::string client = kal::pages::setting_of(shop.server().file("ustawienia.txt"), "Wybierz_klienta_button");
  const std::string part = kal::pages::setting_of(shop.server().file("ustawienia.txt"), "Wybierz_czesc_button");
  const std::vector<std::string> targets = {
      "&#47;&#47;evil.example/steal?id=", "&#x2F;&#x2f;evil.example/steal?id=", "&#47&#47evil.example/steal?id=",
      "//evil.example/steal?id=",         "%2F%2Fevil.example/steal?id=",       "/&bsol;evil.example/steal?id=",
      "javascript&colon;alert(1)//",      "javascript:alert(1)//",              "java&#9;script&#58;alert(1)//"};
  struct Way {
    const char* what;
    const char* path;
    Params fields;  // the target goes into the last one
    bool post = false;
    bool later = false;  // the page is opened again without it: the session keeps it
  };
  const std::vector<Way> ways = {
      {"a form target in the query", "p.htm", {{"n_6", "l"}, {"href", ""}}},
      {"a form target in the form", "p.htm", {{"n_6", "l"}, {"href", ""}}, true},
      {"a form target kept in the session", "p.htm", {{"n_6", "l"}, {"href", ""}}, false, true},
      {"a client pick's link", "firmy.htm", {{"n_10", client}, {"SPRZEDAZ_href", ""}}},
      {"a firm list's own link", "firmy.htm", {{"n_10", "l"}, {"suffix", "SPRZEDAZ"}, {"backhref", ""}}, true},
      {"a part pick's link", "towary.htm", {{"n_8", part}, {"NAPRAWA_CZESCI_href", ""}}, true},
      {"a goods list's own link", "towary.htm", {{"n_8", "l"}, {"suffix", "CZESCI"}, {"backhref", ""}}},
  };
  for (const Way& w : ways)
    for (const std::string& target : targets) {
      SCOPED_TRACE(std::string(w.what) + ": " + target);
      Params fields = w.fields;
      fields.back().second = target;
      if (w.post) {
        fields.emplace_back("sess_code", t.code());
        const kal::e2e::HttpReply r = shop.server().post("/" + std::string(w.path), kal::tabs::form_body(fields));
        EXPECT_EQ(off_the_program(kaltest::page_text(r.body)), std::vector<std::string>{});
      } else {
        t.open(w.path, fields);
        EXPECT_EQ(off_the_program(t.page()), std::vector<std::string>{});
      }
      if (w.later) {
        t.open(w.path, {w.fields.front()});
        EXPECT_EQ(off_the_program(t.page()), std::vector<std::string>{});
      }
    }
  // A target inside the program is followed, written as the program holds it.
  t.open("p.htm", {{"n_6", "l"}, {"href", "naprawy.htm?n_6=l&x=&#47;"}});
  EXPECT_TRUE(t.shows("ACTION=\"naprawy.htm?n_6=l&x=&amp;#47;\"")) << t.body();
  t.open("p.htm", {{"n_6", "l"}, {"href", ""}});
}

// A user of the lowest role plants a form target in its session, logs out,
// and the log-in page, which shows that session's code, is where the
// administrator logs in: the administrator's session holds nothing of it,
// and no form or link of its pages leads off the program.
TEST(Picks, ATargetPlantedByOneUserNeverReachesAnothersPages) {
  Tables tables;
  tables.extra = {{"dat/Users.dat", kal::pages::users_file({{1, "szef", "tajne", 1},
                                                             {5, "jan", "tajne", 2},
                                                             {7, "oth", "inne", 3},
                                                             {9, "druga", "tajne", 1}})}};
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  kal::e2e::Server& srv = shop.server();
  // (Planted by a typed address: an administrator's, as ever taken; a user
  // of another role may type only an address's parts.)
  Tab oth(srv, kal::tabs::log_in(srv, "druga", "tajne"));
  ASSERT_FALSE(oth.code().empty());
  oth.open("p.htm", {{"n_6", "l"}, {"href", "planted.htm?n_6=l"}});
  ASSERT_TRUE(oth.shows("ACTION=\"planted.htm?n_6=l\"")) << "the session keeps a local target";
  srv.get("/p.htm?n_6=l&sess_code=" + oth.code() + "&href=%26%2347;%26%2347;evil.example/steal");
  const std::string login = kaltest::page_text(srv.get("/wyloguj.htm?sess_code=" + oth.code()).body);
  ASSERT_NE(login.find("value=\"" + oth.code() + "\""), std::string::npos) << "the log-in page shows the code";

  const std::string code = kal::tabs::code_of(
      srv.post("/login.htm", "sess_code=" + oth.code() + "&user_name=szef&user_pass=tajne").body);
  ASSERT_FALSE(code.empty()) << srv.log().substr(0, 3000);
  EXPECT_NE(code, oth.code()) << "a session of its own";
  Tab adm(srv, code);
  adm.open("p.htm", {{"n_6", "l"}});
  for (const char* page : {"naprawy.htm", "zlecenie.htm", "Uzytkownicy.htm", "ustawienia.htm", "firmy.htm"}) {
    SCOPED_TRACE(page);
    adm.follow(page);
    EXPECT_FALSE(adm.shows("planted.htm")) << "nothing of the other session";
    EXPECT_EQ(off_the_program(adm.page()), std::vector<std::string>{});
  }
  // The other session is gone with its code.
  Tab old(srv, oth.code());
  old.open("p.htm", {{"n_6", "l"}});
  EXPECT_TRUE(old.shows("user_pass")) << "its code names no session";
}

}  // namespace
