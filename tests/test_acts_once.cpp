// Every action acts once, on the record as its page showed it.  Each button
// that changes a record is posted twice (a double click, a reload, Back),
// posted from a page shown before a colleague's change, and posted after its
// record was deleted; the table files before and after are the oracle.  One
// server per variant, each row on records of its own.  Then the ways a busy
// workshop reached another record than its page showed: a firm saved in
// another tab, a planned repair re-keyed, a line removed by a colleague, the
// lines of a draft, two deliveries at once, a second repair of one car on one
// day, a new firm from a document, the lists whose stored value is none.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::shop::add_goods;
using kal::shop::document_lines;
using kal::shop::new_owner_and_item;
using kal::shop::new_repair;
using kal::shop::open_purchase;
using kal::shop::open_repair;
using kal::shop::open_sale;
using kal::shop::parts_page;
using kal::shop::Shop;
using kal::shop::Tables;
using kal::tabs::added;
using kal::tabs::diff;
using kal::tabs::field;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Snapshot;
using kal::tabs::Tab;

// The goods of that Id picked on the list the pick button opens: the page
// then shows the button that adds it.
void pick(Tab& t, const std::string& button, const std::string& goods) {
  t.press(button);
  t.follow("Towary_transakcje_Id_Towary=" + goods + "&");
}

// --- the workshop ---------------------------------------------------------------------------
//
// Beside the shop's records (kal_form_shop.hpp): repairs in work (state 3)
// from 10, accepted repairs (state 2) from 80, sales from 10 and purchases
// from 60, each document with a line of Filtr F (3), Pasek (6) and Olej (7)
// in that order; a thousand of each goods in stock; a cycle of equipment 1
// whose service is due; service cards 3 to 5 without a repair, 3 and 4 with
// two trips each (31, 32 and 41, 42); a unit of measure (9) no goods use.

constexpr int kWorkFrom = 10, kAcceptedFrom = 80, kSalesFrom = 10, kPurchasesFrom = 60;
constexpr int kWork = 60, kAccepted = 10, kSales = 40, kPurchases = 10;

Tables workshop() {
  Tables t;
  for (int i = 0; i < kWork + kAccepted; ++i) {
    const int id = i < kWork ? kWorkFrom + i : kAcceptedFrom + i - kWork;
    Naprawy r = kal::shop::repair(static_cast<std::uint32_t>(id), 3, t.equipment[0], 0);
    if (i >= kWork) r.Id_Naprawy_stany = 2;
    t.repairs.push_back(r);
  }
  std::uint32_t line = 10;
  auto add_document = [&](int id, const std::string& number, std::uint32_t type, std::uint32_t firm) {
    Transakcje d = kal::shop::document(static_cast<std::uint32_t>(id), "", type, firm);
    d.numer = number;
    t.documents.push_back(d);
    for (std::uint32_t goods : {3u, 6u, 7u}) t.lines.push_back(kal::shop::line(line++, goods, d.Id, 10.0));
  };
  for (int i = 0; i < kSales; ++i) add_document(kSalesFrom + i, std::to_string(10 + i) + "/FV/2020", 1, 4);
  for (int i = 0; i < kPurchases; ++i) add_document(kPurchasesFrom + i, std::to_string(10 + i) + "/Z/2020", 2, 6);

  std::vector<Towary> goods = {kal::shop::good(1, "Skuter Sirion", 3, 0, 0), kal::shop::good(2, "Klocki P", 1, 10, 1000),
                               kal::shop::good(3, "Filtr F", 1, 20, 1000), kal::shop::good(4, "Wymiana oleju", 2, 81.30, 0),
                               kal::shop::good(5, "Regulacja", 2, 40.65, 0), kal::shop::good(6, "Pasek", 1, 10, 1000),
                               kal::shop::good(7, "Olej", 1, 10, 1000)};
  std::vector<Towary_magazyn> stock;
  for (std::uint32_t g : {2u, 3u, 6u, 7u}) {
    Towary_magazyn m = kal::tables::blank<Towary_magazyn>();
    m.Id = g, m.liczba_sztuk = 1000, m.Id_Towary = g, m.Id_Magazyny = 1;
    stock.push_back(m);
  }
  Cykle cycle = kal::tables::blank<Cykle>();
  const std::int64_t due = static_cast<std::int64_t>(std::time(nullptr)) - 31 * 86400;
  cycle.Id = 1, cycle.Id_Serwis = 1, cycle.data_start = due, cycle.data_aktualna = due, cycle.okres1 = 30;
  std::vector<Karty> cards;
  std::vector<Dojazdy> trips;
  for (std::uint32_t c = 3; c <= 5; ++c) {
    Karty k = kal::tables::blank<Karty>();
    k.Id = c, k.numer = "K/" + std::to_string(c) + "/2026", k.Id_Karty_stany = 1;
    k.data = k.data2 = kal::shop::kAccepted;
    cards.push_back(k);
    for (std::uint32_t n = 1; c < 5 && n <= 2; ++n) {
      Dojazdy d = kal::tables::blank<Dojazdy>();
      d.Id = c * 10 + n, d.Id_Karty = c;
      trips.push_back(d);
    }
  }
  Jednostki_metryczne unit = kal::tables::blank<Jednostki_metryczne>(), spare = unit;
  unit.Id = 1, unit.nazwa = "szt.";
  spare.Id = 9, spare.nazwa = "kpl.";
  t.extra = {{"dat/Towary.dat", kal::tables::table_file(goods)},
             {"dat/Towary_magazyn.dat", kal::tables::table_file(stock)},
             {"dat/Cykle.dat", kal::tables::table_file(std::vector<Cykle>{cycle})},
             {"dat/Karty.dat", kal::tables::table_file(cards)},
             {"dat/Dojazdy.dat", kal::tables::table_file(trips)},
             {"dat/Jednostki_metryczne.dat", kal::tables::table_file(std::vector<Jednostki_metryczne>{unit, spare})}};
  return t;
}

// --- the table of buttons ---------------------------------------------------------------------

enum class Kind { none, work, accepted, sale, purchase };

using Step = std::function<void(Tab&, const std::string& id)>;

struct Row {
  std::string name;
  Kind kind;                          // the record the row takes (its Id is given to the steps)
  Step open;                          // the page with the button, as a user reaches it
  Step press;                         // the button pressed (or the link followed)
  std::vector<std::string> wanted;    // patterns ("{id}": the record) of changes the first post makes
  Step colleague;                     // a colleague's change after which the page is outdated
  Step leave;                         // the record leaves
};

Step button(const std::string& caption, const Params& typed = {}, const std::string& name = "") {
  return [=](Tab& t, const std::string&) { t.press(caption, typed, name); };
}
// The record's page, then the button.
Step on_repair(const std::string& caption) {
  return [=](Tab& t, const std::string& id) {
    open_repair(t, id);
    t.press(caption);
  };
}
Step on_sale(const std::string& caption) {
  return [=](Tab& t, const std::string& id) {
    open_sale(t, id);
    t.press(caption);
  };
}
Step on_purchase(const std::string& caption) {
  return [=](Tab& t, const std::string& id) {
    open_purchase(t, id);
    t.press(caption);
  };
}
Step repair_page = [](Tab& t, const std::string& id) { open_repair(t, id); };
// A service card's page; the same with a button pressed.
Step card_page(const char* card) {
  return [=](Tab& t, const std::string&) { t.open("Karta_uslug.htm", {{"n_212", "e"}, {"id", card}}); };
}
Step on_card(const char* card, const std::string& caption) {
  return [=](Tab& t, const std::string& id) {
    card_page(card)(t, id);
    t.press(caption);
  };
}
// A user's page; the same with "Usuń" pressed.
Step user_page = [](Tab& t, const std::string&) { t.open("p.htm", {{"n_234", "e"}, {"Users_Id", "5"}}); };
Step user_deleted = [](Tab& t, const std::string& id) {
  user_page(t, id);
  t.press("Usuń");
};
Step unit_page = [](Tab& t, const std::string&) {
  t.open("Jednostki_metryczne.htm", {{"n_65", "e"}, {"Jednostki_metryczne_Id", "9"}});
};
Step unit_deleted = [](Tab& t, const std::string& id) {
  unit_page(t, id);
  t.press("Usuń");
};

std::string state(const char* from, const char* to) {
  return std::string("Naprawy\\[{id}\\]\\.Id_Naprawy_stany: '") + from + "' -> '" + to + "'";
}
const char* const kLineAdded = "Towary_transakcje\\[\\d+\\] added";
const char* const kLineRemoved = "Towary_transakcje\\[\\d+\\] removed";

const std::vector<Row>& rows() {
  static const std::vector<Row> all = {
      {"RepairMissingParts", Kind::work, repair_page, button("Brak części"), {state("3", "8")},
       on_repair("Do wyjaśnienia"), on_repair("Usuń")},
      {"RepairToBeClarified", Kind::work, repair_page, button("Do wyjaśnienia"), {state("3", "9")},
       on_repair("Brak części"), on_repair("Usuń")},
      {"RepairFinished", Kind::work, repair_page, button("Zakończ naprawę"), {state("3", "6")},
       on_repair("Zakończ i wydaj"), on_repair("Usuń")},
      {"RepairFinishedAndHandedOver", Kind::work, repair_page, button("Zakończ i wydaj"), {state("3", "7")},
       on_repair("Brak części"), on_repair("Usuń")},
      {"RepairHandedOver", Kind::work, on_repair("Zakończ naprawę"), button("Wydaj sprzęt"), {state("6", "7")},
       on_repair("Wydaj sprzęt"), on_repair("Usuń")},
      // A colleague started the repair and handed it over meanwhile.
      {"RepairStarted", Kind::accepted, repair_page, button("Rozpocznij naprawę"), {state("2", "3")},
       [](Tab& t, const std::string& id) {
         open_repair(t, id);
         t.press("Rozpocznij naprawę");
         t.press("Zakończ i wydaj");
       },
       on_repair("Usuń")},
      {"RepairDeleted", Kind::work, repair_page, button("Usuń"), {"Naprawy\\[{id}\\]\\.flags: '0' -> '1'"}, nullptr,
       on_repair("Usuń")},
      {"RepairPartAdded", Kind::work,
       [](Tab& t, const std::string& id) {
         parts_page(t, id);
         pick(t, "Wybierz część", "3");
       },
       button("Dodaj towar/usługę"), {kLineAdded, "Towary\\[3\\]\\.liczba_sztuk: .*"},
       [](Tab& t, const std::string& id) {
         parts_page(t, id);
         add_goods(t, "6");
       },
       on_repair("Usuń")},
      {"RepairPartRemoved", Kind::work,
       [](Tab& t, const std::string& id) {
         parts_page(t, id);
         add_goods(t, "3");
       },
       button("Usuń 1."), {kLineRemoved, "Towary\\[3\\]\\.liczba_sztuk: .*"},
       [](Tab& t, const std::string& id) {
         parts_page(t, id);
         t.press("Usuń 1.");
       },
       on_repair("Usuń")},
      {"SaleLineAdded", Kind::sale,
       [](Tab& t, const std::string& id) {
         open_sale(t, id);
         pick(t, "Wybierz część", "2");
       },
       button("Dodaj towar/usługę"), {kLineAdded, "Towary\\[2\\]\\.liczba_sztuk: .*"}, on_sale("Usuń 1."),
       on_sale("Usuń")},
      {"SaleLineRemoved", Kind::sale, open_sale, button("Usuń 1."), {kLineRemoved, "Towary\\[3\\]\\.liczba_sztuk: .*"},
       on_sale("Usuń 1."), on_sale("Usuń")},
      // The count of Olej typed; a colleague removed Olej, or the sale.
      {"SaleSaved", Kind::sale, open_sale, button("Zatwierdź", {{"Towary_transakcje_sztuk.3", "7"}}),
       {"Towary_transakcje\\[\\d+\\]\\.liczba_sztuk: '1.00' -> '7.00'", "Towary\\[7\\]\\.liczba_sztuk: .*"},
       on_sale("Usuń 3."), on_sale("Usuń")},
      {"SaleDeleted", Kind::sale, open_sale, button("Usuń"), {"Transakcje\\[{id}\\]\\.flags: '0' -> '1'"}, nullptr,
       on_sale("Usuń")},
      {"PurchaseLineRemoved", Kind::purchase, open_purchase, button("Usuń 2."),
       {kLineRemoved, "Towary\\[6\\]\\.liczba_sztuk: .*"}, on_purchase("Usuń 2."), on_purchase("Usuń")},
      {"CycleConfirmed", Kind::none, [](Tab& t, const std::string&) { t.open("sprzet.htm", {{"n_22", "l"}}); },
       button("OK", {}, "cykle_id_1"), {"Cykle\\[1\\]\\.data_aktualna: .*"},
       [](Tab& t, const std::string&) {
         t.open("sprzet.htm", {{"n_22", "l"}});
         t.press("OK", {}, "cykle_id_1");
       },
       nullptr},
      {"RepairAccepted", Kind::none, [](Tab& t, const std::string&) { new_repair(t); },
       button("Przyjmij", new_owner_and_item("Zenon Nowy", "ZN 100", "RZ1")), {"Naprawy\\[\\d+\\] added"}, nullptr,
       nullptr},
      {"SaleConfirmed", Kind::none,
       [](Tab& t, const std::string&) { kal::shop::draft(t, "n_3=Nowa", "Wybierz klienta", "Alfa", "3"); },
       button("Zatwierdź"), {"Transakcje\\[\\d+\\] added", kLineAdded}, nullptr, nullptr},
      // A service card's trip removed; a distance typed into a trip a
      // colleague removed meanwhile; the card deleted.
      {"CardTripRemoved", Kind::none, card_page("3"), button("Usuń 1."), {"Dojazdy\\[31\\] removed"},
       on_card("3", "Usuń 1."), on_card("3", "Usuń")},
      {"CardTripSaved", Kind::none, card_page("4"), button("Zatwierdź", {{"Dojazdy_dojazd_w_km.0", "20"}}),
       {"Dojazdy\\[41\\]\\.dojazd_w_km: '0.00' -> '20.00'"}, on_card("4", "Usuń 1."), on_card("4", "Usuń")},
      {"CardDeleted", Kind::none, card_page("5"), button("Usuń"), {"Karty\\[5\\] removed"}, nullptr,
       on_card("5", "Usuń")},
      {"UnitDeleted", Kind::none, unit_page, button("Usuń"), {"Jednostki_metryczne\\[9\\] removed"}, nullptr,
       unit_deleted},
      {"UserAdded", Kind::none,
       [](Tab& t, const std::string&) {
         t.open("Uzytkownicy.htm", {{"n_233", "l"}});
         t.press("Dodaj");
         t.press("Wybierz użytkownika");
         t.click("Alfa");
       },
       button("Zatwierdź", {{"Users_user_name", "ola"}, {"Users_user_passwd", "ola-tajne"}}), {"Users\\[3\\] added"},
       nullptr, nullptr},
      {"UserDeleted", Kind::none, user_page, button("Usuń"), {"Users\\[5\\] removed"}, nullptr, user_deleted},
      // The list's link that plans a follow-up (the list shows the repair
      // by its number), followed again (a reload).
      {"RepairPlanned", Kind::work,
       [](Tab& t, const std::string& id) { t.open("naprawy.htm", {{"n_6", "l"}, {"Numer_l", id + "/2026"}}); },
       [](Tab& t, const std::string& id) { t.follow("n_31=plan&Naprawy_Id=" + id + "&"); },
       {"Naprawy\\[\\d+\\] added"}, nullptr, nullptr},
  };
  return all;
}

bool any_matches(const Lines& changes, const std::string& pattern, const std::string& id) {
  std::string p = pattern;
  for (std::size_t at = p.find("{id}"); at != std::string::npos; at = p.find("{id}")) p.replace(at, 4, id);
  const std::regex re(p);
  for (const std::string& l : changes)
    if (std::regex_match(l, re)) return true;
  return false;
}

enum class Variant { twice, after_colleague, after_leaving };

void run(Variant v) {
  Shop shop(workshop());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  std::map<Kind, int> next = {{Kind::work, kWorkFrom},
                              {Kind::accepted, kAcceptedFrom},
                              {Kind::sale, kSalesFrom},
                              {Kind::purchase, kPurchasesFrom}};
  for (const Row& r : rows()) {
    if ((v == Variant::after_colleague && !r.colleague) || (v == Variant::after_leaving && !r.leave)) continue;
    SCOPED_TRACE(r.name);
    const std::string id = r.kind == Kind::none ? "" : std::to_string(next[r.kind]++);
    r.open(a, id);
    if (v == Variant::twice) {
      Tab again = a;
      const Snapshot before = shop.snapshot();
      r.press(a, id);
      const Snapshot first = shop.snapshot();
      const Lines made = diff(before, first);
      for (const std::string& w : r.wanted)
        EXPECT_TRUE(any_matches(made, w, id)) << w << " in " << testing::PrintToString(made) << a.body();
      r.press(again, id);
      EXPECT_EQ(diff(first, shop.snapshot()), Lines{}) << again.body();
      EXPECT_FALSE(again.refused()) << again.body();
      continue;
    }
    Tab other = b.another();
    (v == Variant::after_colleague ? r.colleague : r.leave)(other, id);
    const Snapshot before = shop.snapshot();
    r.press(a, id);
    EXPECT_EQ(diff(before, shop.snapshot()), Lines{}) << a.body();
    EXPECT_TRUE(a.refused()) << a.body();
  }
}

// A second post of the same rendered form makes nothing a second time, and
// says no refusal.
TEST(ActsOnce, PostedTwiceActsOnce) { run(Variant::twice); }

// A page shown before a colleague's change acts on nothing and says so in
// red.
TEST(ActsOnce, PostedAfterAColleaguesChangeActsOnNothing) { run(Variant::after_colleague); }

// A page of a record deleted meanwhile acts on nothing and says so in red.
TEST(ActsOnce, PostedAfterTheRecordLeftActsOnNothing) { run(Variant::after_leaving); }

// --- firms and drafts -------------------------------------------------------------------------

// A new sale and a new delivery: the menu's link, the buttons that pick and
// make their firm, a firm to pick and the type of a firm made for them.
struct DocumentKind {
  const char* name;
  const char* menu;
  const char* pick_firm;
  const char* firm;
  const char* new_firm;
  const char* type;
};
constexpr DocumentKind kDocumentKinds[] = {{"Sale", "n_3=Nowa", "Wybierz klienta", "Alfa", "Nowy Klient", "1"},
                                           {"Delivery", "n_1=Nowa", "Wybierz dostawcę", "Hurtownia Gamma",
                                            "Nowy Dostawca", "2"}};

// A firm saved in another tab is no new sale's customer.
TEST(ActsOnceFirms, AFirmSavedInAnotherTabStaysOutOfTheDraft) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();
  t1.open("naprawy.htm", {{"n_6", "l"}});
  t1.follow("n_3=Nowa");
  t1.press("Wybierz towar");
  t2.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "3"}});
  t2.press("Zatwierdź", {{"Firmy_telefon", "600 300 300"}});
  t1.follow("Towary_transakcje_Id_Towary=3&");
  t1.press("Dodaj");
  const Snapshot before = shop.snapshot();
  t1.press("Zatwierdź");
  const Snapshot after = shop.snapshot();
  const std::string doc = added(diff(before, after), "Transakcje");
  ASSERT_FALSE(doc.empty()) << t1.body();
  EXPECT_EQ(after.at("Transakcje").at(doc).at("Id_Firmy"), "2");
}

// A new firm saved in another tab is no new repair's owner: the owner typed
// is made.
TEST(ActsOnceFirms, ANewFirmOfAnotherTabIsNoNewRepairsOwner) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t1 = shop.admin(), t2 = t1.another();
  new_repair(t1);
  t2.open("firmy.htm", {{"n_10", "l"}});
  t2.press("Nowy Kontrahent");
  t2.press("Zatwierdź", {{"Firmy_nazwa", "Hurtownia Beta"}});
  const Snapshot before = shop.snapshot();
  t1.press("Przyjmij", new_owner_and_item("Zenon Typed", "ZT 100", "RZ1"));
  const Snapshot after = shop.snapshot();
  const Lines changes = diff(before, after);
  const std::string repair = added(changes, "Naprawy"), owner = added(changes, "Firmy");
  ASSERT_FALSE(repair.empty()) << testing::PrintToString(changes) << t1.body();
  ASSERT_FALSE(owner.empty()) << testing::PrintToString(changes);
  EXPECT_EQ(after.at("Firmy").at(owner).at("nazwa"), "Zenon Typed");
  EXPECT_EQ(after.at("Naprawy").at(repair).at("Id_Firmy__klient"), owner);
  const std::string item = added(changes, "Serwis");
  ASSERT_FALSE(item.empty());
  EXPECT_EQ(after.at("Serwis").at(item).at("Id_Firmy__klient"), owner);
}

// "Nowy Klient" of a new sale and "Nowy Dostawca" of a new delivery, after
// another customer's page: an empty new-firm form with the type preset,
// and the firm saved is the document's.
TEST(ActsOnceFirms, ADocumentsNewFirmIsAnEmptyFormAndBecomesItsFirm) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  for (const DocumentKind& c : kDocumentKinds) {
    SCOPED_TRACE(c.name);
    t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "3"}});
    t.open("naprawy.htm", {{"n_6", "l"}});
    t.follow(c.menu);
    t.press(c.new_firm);
    EXPECT_TRUE(t.shows("Wprowadzanie nowego kontrahenta")) << t.body();
    for (const char* field : {"Firmy_nazwa", "Firmy_ulica", "Firmy_kod_pocztowy", "Firmy_telefon", "Firmy_opis"})
      EXPECT_EQ(t.value(field), "") << field;
    EXPECT_EQ(t.value("Firmy_Id_Firmy_typy"), c.type);
    EXPECT_FALSE(t.shows("AA 111")) << "another customer's equipment";
    const std::string name = std::string("Hurtownia ") + c.name;
    t.press("Zatwierdź", {{"Firmy_nazwa", name}});
    EXPECT_TRUE(t.shows(name)) << t.body();
    pick(t, "Wybierz towar", "3");
    t.press("Dodaj");
    const Snapshot before = shop.snapshot();
    t.press("Zatwierdź");
    const Snapshot after = shop.snapshot();
    const Lines changes = diff(before, after);
    const std::string doc = added(changes, "Transakcje");
    ASSERT_FALSE(doc.empty()) << testing::PrintToString(changes) << t.body();
    const std::string firm = after.at("Transakcje").at(doc).at("Id_Firmy");
    EXPECT_EQ(after.at("Firmy").at(firm).at("nazwa"), name);
    EXPECT_EQ(after.at("Firmy").at(firm).at("ulica"), "");
    EXPECT_EQ(after.at("Firmy").at(firm).at("Id_Firmy_typy"), c.type);
  }
}

// A stored sale and a stored purchase: the page that opens one, the button
// that makes its firm, the type of a firm made for it; the document itself
// and another one of its kind.
struct StoredKind {
  const char* name;
  void (*open)(Tab&, const std::string&);
  const char* new_firm;
  const char* type;
  const char* id;
  const char* other;
};
const StoredKind kStoredKinds[] = {{"StoredSale", open_sale, "Nowy Klient", "1", "1", "3"},
                                   {"StoredPurchase", open_purchase, "Nowy Dostawca", "2", "2", "4"}};

// The shop with a second stored sale (3, to Alfa) and purchase (4, from
// Gamma).
Tables second_documents() {
  Tables t;
  t.documents.push_back(kal::shop::document(3, "2/FV/2026", 1, 3));
  t.documents.push_back(kal::shop::document(4, "2/Z/2026", 2, 6));
  return t;
}

// The firm form opened by a stored document's own button is empty with the
// type preset; the firm saved is shown on that document, and its
// "Zatwierdź" stores it, as a pick on the firm list would.  Another tab's
// document of the same kind, opened while the firm form was filled in,
// keeps its firm.
TEST(ActsOnceFirms, AStoredDocumentsNewFirmIsAnEmptyFormAndBecomesItsFirm) {
  Shop shop(second_documents());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  for (const StoredKind& c : kStoredKinds) {
    for (const bool other_tab : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (other_tab ? ", another document in another tab" : ""));
      Tab other = t.another();
      c.open(t, c.id);
      t.press(c.new_firm);
      EXPECT_TRUE(t.shows("Wprowadzanie nowego kontrahenta")) << t.body();
      for (const char* field : {"Firmy_nazwa", "Firmy_ulica", "Firmy_kod_pocztowy", "Firmy_telefon", "Firmy_opis"})
        EXPECT_EQ(t.value(field), "") << field;
      EXPECT_EQ(t.value("Firmy_Id_Firmy_typy"), c.type);
      if (other_tab) c.open(other, c.other);

      const std::string name = std::string("Hurtownia ") + c.name + (other_tab ? " 2" : "");
      const Snapshot before = shop.snapshot();
      t.press("Zatwierdź", {{"Firmy_nazwa", name}});
      const Snapshot made = shop.snapshot();
      const std::string firm = added(diff(before, made), "Firmy");
      ASSERT_FALSE(firm.empty()) << t.body();
      EXPECT_EQ(diff(before, made), Lines{"Firmy[" + firm + "] added"});
      EXPECT_EQ(made.at("Firmy").at(firm).at("Id_Firmy_typy"), c.type);
      EXPECT_EQ(t.value("Transakcje_Id"), c.id) << t.body();
      EXPECT_EQ(t.value("Transakcje_Id_Firmy"), firm);
      EXPECT_TRUE(t.shows(name)) << t.body();

      if (other_tab) {
        other.press("Zatwierdź");
        EXPECT_EQ(diff(made, shop.snapshot()), Lines{}) << other.body();
        EXPECT_FALSE(other.shows(name)) << other.body();
      }
      const std::string was = made.at("Transakcje").at(c.id).at("Id_Firmy");
      t.press("Zatwierdź");
      EXPECT_EQ(diff(made, shop.snapshot()),
                Lines{"Transakcje[" + std::string(c.id) + "].Id_Firmy: '" + was + "' -> '" + firm + "'"})
          << t.body();
      EXPECT_FALSE(t.refused()) << t.body();
    }
  }
}

// The firm form of a stored document posted twice makes one firm; posted
// after its document was deleted, it stores nothing and says so.
TEST(ActsOnceFirms, AStoredDocumentsNewFirmActsOnceAndNotAfterTheDocumentLeft) {
  Shop shop(second_documents());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  for (const StoredKind& c : kStoredKinds) {
    SCOPED_TRACE(c.name);
    c.open(t, c.id);
    t.press(c.new_firm);
    const Params typed = {{"Firmy_nazwa", std::string("Hurtownia ") + c.name}};
    Tab again = t;
    t.press("Zatwierdź", typed);
    const Snapshot once = shop.snapshot();
    again.press("Zatwierdź", typed);
    EXPECT_EQ(diff(once, shop.snapshot()), Lines{}) << again.body();
    EXPECT_FALSE(again.refused()) << again.body();

    c.open(t, c.other);
    t.press(c.new_firm);
    Tab colleague = shop.other_admin();
    c.open(colleague, c.other);
    colleague.press("Usuń");
    const Snapshot before = shop.snapshot();
    t.press("Zatwierdź", {{"Firmy_nazwa", std::string("Hurtownia Za Późno ") + c.name}});
    EXPECT_EQ(diff(before, shop.snapshot()), Lines{}) << t.body();
    EXPECT_TRUE(t.refused()) << t.body();
  }
}

// The lines of a draft (a new sale, a new delivery) are named by their own
// Ids: a double click adds or removes one line, and a delete button of a
// page before Back removes the line it showed.
TEST(ActsOnceDrafts, ALineActsOnceOnTheLineItShowed) {
  Shop shop(workshop());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  auto start = [&](const DocumentKind& c, std::vector<const char*> goods) {
    t.open("naprawy.htm", {{"n_6", "l"}});
    t.follow(c.menu);
    t.press(c.pick_firm);
    t.click(c.firm);
    for (const char* g : goods) {
      pick(t, "Wybierz towar", g);
      t.press("Dodaj");
    }
  };
  auto confirmed = [&]() {
    const Snapshot before = shop.snapshot();
    t.press("Zatwierdź");
    const Snapshot after = shop.snapshot();
    const std::string doc = added(diff(before, after), "Transakcje");
    EXPECT_FALSE(doc.empty()) << t.body();
    return doc.empty() ? Lines{} : document_lines(after, doc);
  };
  for (const DocumentKind& c : kDocumentKinds) {
    SCOPED_TRACE(c.name);
    // "Dodaj" clicked twice.
    start(c, {});
    pick(t, "Wybierz towar", "3");
    Tab again = t;
    t.press("Dodaj");
    again.press("Dodaj");
    EXPECT_FALSE(again.refused()) << again.body();
    t = again;
    const Snapshot before = shop.snapshot();
    EXPECT_EQ(confirmed(), Lines{"3 x 1.00"});
    EXPECT_EQ(kal::tabs::about(diff(before, shop.snapshot()), "Towary", "3").size(), 1u);

    // "Usuń 1." clicked twice on three lines.
    start(c, {"3", "6", "7"});
    again = t;
    t.press("Usuń 1.");
    again.press("Usuń 1.");
    t = again;
    EXPECT_EQ(confirmed(), (Lines{"6 x 1.00", "7 x 1.00"}));

    // "Usuń 2." of the page before Back, after "Usuń 1.": Pasek goes, as
    // that page showed it.
    start(c, {"3", "6", "7"});
    Tab back = t;
    t.press("Usuń 1.");
    back.press("Usuń 2.");
    EXPECT_FALSE(back.refused()) << back.body();
    t = back;
    EXPECT_EQ(confirmed(), Lines{"7 x 1.00"});

    // The line the page showed was removed in another tab meanwhile:
    // nothing goes, and the page says so.
    start(c, {"3", "6"});
    Tab other = t;
    other.press("Wybierz towar");
    other.click("Powrót");
    other.press("Usuń 2.");
    t.press("Usuń 2.");
    EXPECT_TRUE(t.refused()) << t.body();
    EXPECT_EQ(confirmed(), Lines{"3 x 1.00"});
  }
}

// A new document stored with two lines (Filtr F, then Pasek), and its
// draft's page as Back shows it, where "Usuń 1." is pressed with a remark
// typed: it is a correction of the stored document that removes the line
// of Filtr F, its stock given back, and stores the remark; also after a
// restart.  Where that line is no longer as the page showed it (a
// colleague changed its count), is gone (a colleague removed it), or the
// document is (a colleague deleted it), it stores nothing and says which.
enum class Meanwhile { nothing, restart, count_changed, line_removed, document_deleted };
struct StoredLine {
  const char* name;
  std::size_t kind;  // of kDocumentKinds
  Meanwhile meanwhile;
};
void PrintTo(const StoredLine& c, std::ostream* os) { *os << c.name; }

class DraftLineAfterBack : public ::testing::TestWithParam<StoredLine> {};

TEST_P(DraftLineAfterBack, ActsOnTheStoredDocumentsLineOrSaysWhyNot) {
  const StoredLine& c = GetParam();
  const DocumentKind& k = kDocumentKinds[c.kind];
  Shop shop(workshop());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  t.open("naprawy.htm", {{"n_6", "l"}});
  t.follow(k.menu);
  t.press(k.pick_firm);
  t.click(k.firm);
  for (const char* g : {"3", "6"}) {
    pick(t, "Wybierz towar", g);
    t.press("Dodaj");
  }
  Tab back = t;
  const Snapshot start = shop.snapshot();
  t.press("Zatwierdź", {{"Transakcje_uwagi", "pierwsza"}});
  const Snapshot made = shop.snapshot();
  const std::string doc = added(diff(start, made), "Transakcje");
  ASSERT_FALSE(doc.empty()) << t.body();
  ASSERT_EQ(document_lines(made, doc), (Lines{"3 x 1.00", "6 x 1.00"}));
  std::string filtr;
  for (const auto& [key, l] : made.at("Towary_transakcje"))
    if (l.at("Id_Transakcje") == doc && l.at("Id_Towary") == "3") filtr = key;

  Tab b = shop.other_admin();
  const std::string edit = std::string(c.kind == 0 ? "n_84" : "n_83");
  switch (c.meanwhile) {
    case Meanwhile::nothing: break;
    case Meanwhile::restart:
      shop.server().kill();
      ASSERT_TRUE(shop.server().restart()) << shop.log();
      break;
    case Meanwhile::count_changed:
      b.open("p.htm", {{edit, "e"}, {"Transakcje_Id", doc}});
      b.press("Zatwierdź", {{"Towary_transakcje_sztuk.1", "2"}});
      break;
    case Meanwhile::line_removed:
      b.open("p.htm", {{edit, "e"}, {"Transakcje_Id", doc}});
      b.press("Usuń 1.");
      break;
    case Meanwhile::document_deleted:
      b.open("p.htm", {{edit, "e"}, {"Transakcje_Id", doc}});
      b.press("Usuń");
      ASSERT_EQ(field(shop.snapshot(), "Transakcje", doc, "flags"), "1") << b.body();
      break;
  }
  const Snapshot before = shop.snapshot();
  Tab again = back;
  back.press("Usuń 1.", {{"Transakcje_uwagi", "po powrocie"}});
  const Snapshot after = shop.snapshot();
  const Lines changes = diff(before, after);
  switch (c.meanwhile) {
    case Meanwhile::nothing:
    case Meanwhile::restart: {
      EXPECT_FALSE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("poprawiono")) << back.body();
      EXPECT_EQ(document_lines(after, doc), Lines{"6 x 1.00"}) << testing::PrintToString(changes);
      EXPECT_EQ(field(after, "Towary_transakcje", filtr, "Id_Towary"), "(none)");
      // Filtr's stock as before the document.
      EXPECT_EQ(field(after, "Towary", "3", "liczba_sztuk"), field(start, "Towary", "3", "liczba_sztuk"));
      EXPECT_EQ(field(after, "Towary_magazyn", "3", "liczba_sztuk"), field(start, "Towary_magazyn", "3", "liczba_sztuk"));
      EXPECT_EQ(field(after, "Transakcje", doc, "uwagi"), "po powrocie");
      // The total is what is left: one Pasek (sold at 12,30 gross, bought
      // at 6,15).
      EXPECT_EQ(field(after, "Transakcje", doc, "laczna_wartosc"), c.kind == 0 ? "12.30" : "6.15");
      // The same page sent again as it was removes nothing more.
      const Snapshot once = shop.snapshot();
      again.press("Usuń 1.", {{"Transakcje_uwagi", "po powrocie"}});
      EXPECT_EQ(diff(once, shop.snapshot()), Lines{}) << again.body();
      EXPECT_FALSE(again.refused()) << again.body();
      break;
    }
    case Meanwhile::count_changed:
      EXPECT_EQ(changes, Lines{}) << back.body();
      EXPECT_TRUE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("Ta strona została już wysłana")) << back.body();
      EXPECT_FALSE(back.shows("w międzyczasie usunięta")) << back.body();
      break;
    case Meanwhile::line_removed:
      EXPECT_EQ(changes, Lines{}) << back.body();
      EXPECT_TRUE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("Pozycja 1 została w międzyczasie usunięta")) << back.body();
      break;
    case Meanwhile::document_deleted:
      EXPECT_EQ(changes, Lines{}) << back.body();
      EXPECT_TRUE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("został w międzyczasie usunięty")) << back.body();
      EXPECT_FALSE(back.shows("Pozycja 1")) << back.body();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, DraftLineAfterBack,
                         ::testing::Values(StoredLine{"Sale", 0, Meanwhile::nothing},
                                           StoredLine{"Delivery", 1, Meanwhile::nothing},
                                           StoredLine{"SaleAfterARestart", 0, Meanwhile::restart},
                                           StoredLine{"DeliveryAfterARestart", 1, Meanwhile::restart},
                                           StoredLine{"SaleLineCountChanged", 0, Meanwhile::count_changed},
                                           StoredLine{"DeliveryLineRemoved", 1, Meanwhile::line_removed},
                                           StoredLine{"SaleDeleted", 0, Meanwhile::document_deleted}),
                         [](const ::testing::TestParamInfo<StoredLine>& info) { return info.param.name; });

// The rows of a complaint: "Dodaj" and "Usuń 1." clicked twice.
TEST(ActsOnceDrafts, AComplaintsRowsActOnce) {
  Shop shop(workshop());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  t.open("p.htm", {{"n_27", "n"}, {"Naprawy_Id", "10"}});
  for (const char* g : {"3", "6"}) {
    pick(t, "Wybierz część", g);
    Tab again = t;
    t.press("Dodaj", {{"Serwis_zewnetrzny_cechy_uszkodzenia", "pęknięty"}});
    again.press("Dodaj", {{"Serwis_zewnetrzny_cechy_uszkodzenia", "pęknięty"}});
    t = again;
  }
  pick(t, "Wybierz część", "7");
  t.press("Dodaj");
  Tab again = t;
  t.press("Usuń 1.");
  again.press("Usuń 1.");
  t = again;
  const Snapshot before = shop.snapshot();
  t.press("Zapis i przygotowanie zgłoszenia");
  Lines rows;
  for (const std::string& l : diff(before, shop.snapshot()))
    if (l.rfind("Serwis_zewnetrzny[", 0) == 0) rows.push_back(l);
  ASSERT_EQ(rows.size(), 2u) << testing::PrintToString(rows) << t.body();
  Lines goods;
  const Snapshot after = shop.snapshot();
  for (const auto& [key, r] : after.at("Serwis_zewnetrzny"))
    if (r.at("Id_Naprawy") == "10") goods.push_back(r.at("Id_Towary__serwis_zewnetrzny"));
  EXPECT_EQ(goods, (Lines{"6", "7"}));
}

// A draft's line is named by the draft's own number, which is no line of
// the table: a colleague removing the stored line of another sale that has
// that Id leaves the draft's line as it is, and its "Usuń 1." removes it
// without a word in red.
TEST(ActsOnceDrafts, ADraftsLineIsNoStoredLineOfTheSameNumber) {
  Tables tables;
  for (std::uint32_t id = 3; id <= 40; ++id) tables.lines.push_back(kal::shop::line(id, 2, 1, 12.30));
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  const DocumentKind& c = kDocumentKinds[0];
  a.open("naprawy.htm", {{"n_6", "l"}});
  a.follow(c.menu);
  a.press(c.pick_firm);
  a.click(c.firm);
  pick(a, "Wybierz towar", "3");
  a.press("Dodaj");
  std::string number;
  for (const kal::tabs::Form& f : kal::tabs::forms(a.page()))
    for (const kal::tabs::Control& ctl : f.controls)
      if (ctl.name == "Usun_Nr_Towary_transakcje.1") number = ctl.value;
  ASSERT_FALSE(number.empty()) << a.body();
  ASSERT_LE(std::stoul(number), 40u) << "the draft's number names no stored line here";
  // B removes the stored line of that Id from sale 1.
  open_sale(b, "1");
  std::string row;
  for (const kal::tabs::Form& f : kal::tabs::forms(b.page()))
    for (const kal::tabs::Control& ctl : f.controls)
      if (ctl.name.rfind("Usun_Id_Towary_transakcje.", 0) == 0 && ctl.value == number) row = ctl.name.substr(26);
  ASSERT_FALSE(row.empty()) << b.body();
  b.press("Usuń " + row + ".");
  ASSERT_EQ(field(shop.snapshot(), "Towary_transakcje", number, "Id"), "(none)") << b.body();
  a.press("Usuń 1.");
  EXPECT_FALSE(a.refused()) << a.body();
  const Snapshot before = shop.snapshot();
  a.press("Zatwierdź");
  const std::string doc = added(diff(before, shop.snapshot()), "Transakcje");
  ASSERT_FALSE(doc.empty()) << a.body();
  EXPECT_EQ(document_lines(shop.snapshot(), doc), Lines{});
}

// The rows of a complaint stored as the repair's by "Zapis i przygotowanie
// zgłoszenia", and the complaint's page as Back shows it: its "Usuń 1."
// removes the row the repair's page stored of that line, once; after a
// colleague changed that row's count it stores nothing and says that the
// page was sent already.
TEST(ActsOnceDrafts, AComplaintsLineButtonAfterItsRowsWereStoredActsOnTheStoredRow) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "the row changed meanwhile" : "the row as shown");
    Shop shop(workshop());
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t = shop.admin();
    t.open("p.htm", {{"n_27", "n"}, {"Naprawy_Id", "10"}});
    for (const char* g : {"3", "6"}) {
      pick(t, "Wybierz część", g);
      t.press("Dodaj", {{"Serwis_zewnetrzny_cechy_uszkodzenia", "pęknięty"}});
    }
    Tab back = t;
    const Snapshot start = shop.snapshot();
    t.press("Zapis i przygotowanie zgłoszenia");
    const Snapshot stored = shop.snapshot();
    std::string filtr;
    for (const std::string& l : diff(start, stored))
      if (l.rfind("Serwis_zewnetrzny[", 0) == 0 && l.find(" added") != std::string::npos) {
        const std::string key = l.substr(18, l.find(']') - 18);
        if (field(stored, "Serwis_zewnetrzny", key, "Id_Towary__serwis_zewnetrzny") == "3") filtr = key;
      }
    ASSERT_FALSE(filtr.empty()) << testing::PrintToString(diff(start, stored)) << t.body();
    if (changed) {
      Tab b = shop.other_admin();
      b.open("protokol.htm", {{"n_13", "e"}, {"Naprawy_Id", "10"}});
      std::string row;
      for (const kal::tabs::Form& f : kal::tabs::forms(b.page()))
        for (const kal::tabs::Control& c : f.controls)
          if (c.name.rfind("Usun_Id_Serwis_zewnetrzny.", 0) == 0 && c.value == filtr) row = c.name.substr(25);
      ASSERT_FALSE(row.empty()) << b.body();
      b.press("Zatwierdź", {{"Serwis_zewnetrzny_liczba_sztuk" + row, "4"}});
      ASSERT_EQ(field(shop.snapshot(), "Serwis_zewnetrzny", filtr, "liczba_sztuk"), "4.00") << b.body();
    }
    const Snapshot before = shop.snapshot();
    Tab again = back;
    back.press("Usuń 1.");
    const Lines changes = diff(before, shop.snapshot());
    if (changed) {
      EXPECT_EQ(changes, Lines{}) << back.body();
      EXPECT_TRUE(back.refused()) << back.body();
      EXPECT_TRUE(back.shows("Ta strona została już wysłana")) << back.body();
      continue;
    }
    EXPECT_EQ(changes, Lines{"Serwis_zewnetrzny[" + filtr + "] removed"}) << back.body();
    EXPECT_FALSE(back.refused()) << back.body();
    const Snapshot once = shop.snapshot();
    again.press("Usuń 1.");
    EXPECT_EQ(diff(once, shop.snapshot()), Lines{}) << again.body();
  }
}

// --- documents ------------------------------------------------------------------------------

// A colleague removes one line while another's page holds a count typed
// into a later line: that count is stored on its own line.
TEST(ActsOnceDocuments, ACountTypedStaysOnItsLineWhenAColleagueRemovesAnother) {
  Shop shop(workshop());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  // The repair's parts: Filtr, Pasek, Olej.
  parts_page(a, "10");
  for (const char* g : {"3", "6", "7"}) add_goods(a, g);
  struct Case {
    const char* name;
    std::function<void(Tab&)> open;
    const char* save;
  } cases[] = {{"Sale", [](Tab& t) { open_sale(t, "10"); }, "Zatwierdź"},
               {"Purchase", [](Tab& t) { open_purchase(t, "60"); }, "Zatwierdź"},
               {"RepairParts", [](Tab& t) { parts_page(t, "10"); }, "Przelicz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(a);
    c.open(b);
    a.press("Usuń 1.");
    const Snapshot before = shop.snapshot();
    b.press(c.save, {{"Towary_transakcje_sztuk.3", "5"}});
    const Lines changes = diff(before, shop.snapshot());
    bool olej = false;
    for (const std::string& l : changes)
      olej = olej || std::regex_match(l, std::regex("Towary_transakcje\\[\\d+\\]\\.liczba_sztuk: '1.00' -> '5.00'"));
    EXPECT_TRUE(olej) << testing::PrintToString(changes) << b.body();
    EXPECT_EQ(kal::tabs::about(changes, "Towary", "7").size(), 1u) << testing::PrintToString(changes);
    EXPECT_EQ(kal::tabs::about(changes, "Towary", "6").size(), 0u) << testing::PrintToString(changes);
    EXPECT_FALSE(b.refused()) << b.body();
  }
}

// Two deliveries entered at once, both offered the same number: both are
// stored, the second under the next free number, and its page says which.
TEST(ActsOnceDocuments, TwoDeliveriesAtOnceAreBothStored) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) {
    t->open("naprawy.htm", {{"n_6", "l"}});
    t->follow("n_1=Nowa");
    t->press("Wybierz dostawcę");
    t->click("Hurtownia Gamma");
    pick(*t, "Wybierz towar", t == &a ? "2" : "3");
    t->press("Dodaj");
  }
  const std::string offered = a.value("Transakcje_numer");
  ASSERT_EQ(b.value("Transakcje_numer"), offered);
  const Snapshot before = shop.snapshot();
  a.press("Zatwierdź");
  b.press("Zatwierdź");
  const Snapshot after = shop.snapshot();
  std::vector<std::string> numbers;
  for (const auto& [key, d] : after.at("Transakcje"))
    if (!before.at("Transakcje").count(key)) numbers.push_back(d.at("numer"));
  ASSERT_EQ(numbers.size(), 2u) << b.body();
  EXPECT_EQ(numbers[0], offered);
  EXPECT_NE(numbers[1], offered);
  EXPECT_TRUE(b.shows(numbers[1])) << b.body();
  EXPECT_TRUE(b.noted()) << b.body();
  EXPECT_FALSE(b.refused()) << b.body();
  // Both deliveries' goods came in.
  EXPECT_EQ(after.at("Towary").at("2").at("liczba_sztuk"), "11.00");
  EXPECT_EQ(after.at("Towary").at("3").at("liczba_sztuk"), "11.00");
}

// --- repairs --------------------------------------------------------------------------------

// A planned repair's held form does not write into the planned repair that
// took its Id after it was accepted (re-keyed).
TEST(ActsOnceRepairs, APlannedRepairsHeldFormStoresNothingAfterItsAcceptance) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  a.open("plan.htm", {{"n_31", "plan"}, {"Naprawy_Id", "1"}});
  ASSERT_EQ(shop.snapshot().at("Naprawy").count("1000001"), 1u) << a.body();
  open_repair(b, "1000001");
  open_repair(a, "1000001");
  a.press("Przyjmij");
  ASSERT_EQ(shop.snapshot().at("Naprawy").count("1000001"), 0u) << a.body();
  a.open("plan.htm", {{"n_31", "plan"}, {"Naprawy_Id", "2"}});
  ASSERT_EQ(shop.snapshot().at("Naprawy").count("1000001"), 1u) << a.body();
  const Snapshot before = shop.snapshot();
  b.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_uszkodzenia", "tekst kolegi"}});
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{});
  EXPECT_TRUE(b.refused()) << b.body();
}

// A second repair of the same equipment on the same day, from the firm
// page's row of the item, is a repair of its own; the same form posted
// again makes none; a printout of a repair that does not exist is no PDF.
TEST(ActsOnceRepairs, ASecondRepairOfACarOnOneDayIsMadeOnce) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  const Params row = {{"n_30", "Serwis"}, {"SerwisNew_Serwis_Id", "1"}, {"NaprawyNew_Naprawy_Id_Firmy__klient", "3"}};
  std::vector<std::string> made;
  for (int i = 0; i < 2; ++i) {
    t.open("zlecenie.htm", row);
    Tab again = t;
    const Snapshot before = shop.snapshot();
    t.press("Przyjmij");
    const Snapshot after = shop.snapshot();
    made.push_back(added(diff(before, after), "Naprawy"));
    ASSERT_FALSE(made.back().empty()) << t.body();
    EXPECT_FALSE(t.refused()) << t.body();
    EXPECT_TRUE(t.shows(after.at("Naprawy").at(made.back()).at("numer"))) << t.body();
    again.press("Przyjmij");
    EXPECT_EQ(diff(after, shop.snapshot()), Lines{}) << again.body();
    EXPECT_FALSE(again.refused()) << again.body();
  }
  const Snapshot s = shop.snapshot();
  EXPECT_NE(s.at("Naprawy").at(made[0]).at("numer"), s.at("Naprawy").at(made[1]).at("numer"));
  EXPECT_EQ(s.at("Naprawy").at(made[1]).at("Id_Firmy__klient"), "3");

  const auto reply = shop.server().get("/Dowod_Przyjecia_do_Naprawy_0.pdf?sess_code=" + t.code());
  EXPECT_EQ(reply.body.find("%PDF"), std::string::npos);
  EXPECT_NE(kaltest::page_text(reply.body).find("Brak naprawy Id=0"), std::string::npos) << reply.body;
}

// A services page shown before a colleague ticked a service keeps his tick
// when its own form is posted (a search, the way back to the repair): only
// the boxes its user changed change.
TEST(ActsOnceRepairs, AServicesPageKeepsTheTicksItsUserLeftAsShown) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) t->open("uslugi_do_naprawy.htm", {{"n_26", "n"}, {"Naprawy_Id", "2"}});
  Tab again = a;
  b.press("Szukaj", {{"Naprawy_uslugi_Id_Towary.4", "4"}});
  ASSERT_EQ(shop.snapshot().at("Naprawy_ext").at("2").at("s2"), "4") << b.body();
  a.press("Szukaj");
  EXPECT_EQ(shop.snapshot().at("Naprawy_ext").at("2").at("s2"), "4") << a.body();
  again.press("Szukaj", {{"Naprawy_uslugi_Id_Towary.5", "5"}});
  EXPECT_EQ(shop.snapshot().at("Naprawy_ext").at("2").at("s2"), "4;5") << again.body();
}

// Two administrators on the settings page: each save stores the key its
// user changed, and keeps the other's.
TEST(ActsOnceSettings, ASettingsSaveKeepsAColleaguesChange) {
  Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) t->open("ustawienia.htm", {{"n_12", "l"}});
  b.press("Zatwierdź", {{"main_www", "www.kolega.pl"}});
  a.press("Zatwierdź", {{"main_email", "szef@serwis.pl"}});
  const std::string file = kal::pages::read_file(shop.server().file("ustawienia.txt"));
  EXPECT_NE(file.find("\nmain_www www.kolega.pl\r"), std::string::npos) << file;
  EXPECT_NE(file.find("\nmain_email szef@serwis.pl\r"), std::string::npos) << file;
  EXPECT_FALSE(a.refused()) << a.body();
}

// What a list shows where the stored value is none is what a save stores:
// the repairer and the receiver of a repair, a document's payment form, a
// goods' unit.  The repairer a repair without one shows is stored only
// while it has none: a colleague's choice meanwhile stays.
TEST(ActsOnceLists, AListShowingAChoiceStoresIt) {
  Tables tables;
  tables.repairs[0].Id_Naprawy_wykonawcy = 0;
  tables.repairs[1].Id_Naprawy_wykonawcy = 0;
  tables.repairs[1].Id_Naprawy_przyjmujacy = 0;
  tables.documents[0].Id_Formy_platnosci = 0;
  std::vector<Towary> goods = {kal::shop::good(1, "Skuter Sirion", 3, 0, 0), kal::shop::good(2, "Klocki P", 1, 10, 10),
                               kal::shop::good(3, "Filtr F", 1, 20, 10)};
  goods[1].Id_Jednostki_metryczne = 0;
  tables.extra = {{"dat/Towary.dat", kal::tables::table_file(goods)},
                  {"dat/Naprawy_wykonawcy.dat", std::string(kal::pages::kHead) + " 1 5\r\n 2 6\r\n"}};
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  struct Case {
    const char* name;
    std::function<void(Tab&)> open;
    const char* button;
    const char* field;
    const char* table;
    const char* key;
    const char* stored;
  } cases[] = {
      {"Repairer", [](Tab& x) { open_repair(x, "2"); }, "Zakończ naprawę", "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy",
       "Naprawy", "2", "Id_Naprawy_wykonawcy"},
      {"Receiver", [](Tab& x) { open_repair(x, "2"); }, "Zatwierdź", "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy",
       "Naprawy", "2", "Id_Naprawy_przyjmujacy"},
      {"PaymentForm", [](Tab& x) { open_sale(x, "1"); }, "Zatwierdź", "Transakcje_Id_Formy_platnosci", "Transakcje",
       "1", "Id_Formy_platnosci"},
      {"Unit", [](Tab& x) { x.open("towar.htm", {{"n_17", "e"}, {"Towary_Id", "2"}}); }, "Zatwierdź",
       "Towary_Id_Jednostki_metryczne", "Towary", "2", "Id_Jednostki_metryczne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(t);
    const std::string shown = t.value(c.field);
    ASSERT_NE(shown, "") << t.body();
    t.press(c.button);
    EXPECT_EQ(shop.snapshot().at(c.table).at(c.key).at(c.stored), shown) << t.body();
  }

  // Repair 1 shows its first repairer (Hurtownia Gamma, 2); a colleague
  // gives it the other one (Jan Monter, 1) meanwhile.
  const std::string kField = "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy";
  open_repair(t, "1");
  ASSERT_EQ(t.value(kField), "2") << t.body();
  Tab colleague = shop.other_admin();
  open_repair(colleague, "1");
  colleague.press("Zatwierdź", {{kField, "1"}});
  ASSERT_EQ(shop.snapshot().at("Naprawy").at("1").at("Id_Naprawy_wykonawcy"), "1") << colleague.body();
  t.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "wymiana klocków"}});
  EXPECT_EQ(shop.snapshot().at("Naprawy").at("1").at("Id_Naprawy_wykonawcy"), "1") << t.body();
  EXPECT_EQ(shop.snapshot().at("Naprawy").at("1").at("opis_naprawy"), "wymiana klocków") << t.body();
}

}  // namespace
