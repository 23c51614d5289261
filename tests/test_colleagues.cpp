// Two colleagues on one record: each changes a field of his own and saves;
// both changes stay, whatever the other saved first and however many records
// either opened in between.  Every form that edits a stored record, posted as
// the browser holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::tabs::diff;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Snapshot;
using kal::tabs::Tab;

// A form of a stored record: how it is opened, what the first colleague
// types and presses, what the second does on the same form (shown before
// the first saved), and the changes both make together.
struct Row {
  std::string name;
  std::function<void(Tab&)> open;
  Params first;
  std::string first_button;
  Params second;
  std::string second_button;
  Lines both;
};

std::function<void(Tab&)> page(const std::string& path, const Params& fields) {
  return [=](Tab& t) { t.open(path, fields); };
}

// The card's page after a trip was entered, the trip's row 0 of it.
void card_with_trip(Tab& t) {
  t.open("Karta_uslug.htm", {{"n_212", "e"}, {"id", "1"}});
  if (!t.shows("Dojazdy_Id.0")) t.press("Wprowadź nowy dojazd");
}

const std::vector<Row>& rows() {
  static const std::vector<Row> all = {
      {"Repair", page("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}}),
       {{"NaprawyNew_Naprawy_opis_naprawy", "wymiana klocków"}}, "Zatwierdź",
       {{"NaprawyNew_Naprawy_opis_uszkodzenia", "piszczy przy hamowaniu"}}, "Zatwierdź",
       {"Naprawy[1].opis_naprawy: '' -> 'wymiana klocków'",
        "Naprawy[1].opis_uszkodzenia: 'Opis A' -> 'piszczy przy hamowaniu'"}},
      {"Equipment", page("sprzet.htm", {{"n_23", "e"}, {"Serwis_Id", "1"}}), {{"SerwisNew_Serwis_kolor", "zielony"}},
       "Zatwierdź", {{"SerwisNew_Serwis_nr_silnika", "S-77"}}, "Zatwierdź",
       {"Serwis[1].kolor: 'czerwony' -> 'zielony'", "Serwis[1].nr_silnika: '' -> 'S-77'"}},
      {"Firm", page("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "3"}}), {{"Firmy_telefon", "600 111 222"}},
       "Zatwierdź", {{"Firmy_email", "alfa@example.pl"}}, "Zatwierdź",
       {"Firmy[3].telefon: '48 100 00 03' -> '600 111 222'", "Firmy[3].email: '' -> 'alfa@example.pl'"}},
      {"Goods", page("p.htm", {{"n_17", "e"}, {"Towary_Id", "2"}}), {{"Towary_PKWiU", "29.32.30"}}, "Zatwierdź",
       {{"Towary_opis", "przednie"}}, "Zatwierdź",
       {"Towary[2].PKWiU: '' -> '29.32.30'", "Towary[2].opis: '' -> 'przednie'"}},
      {"SaleHeader", page("p.htm", {{"n_84", "e"}, {"Transakcje_Id", "1"}}),
       {{"Transakcje_Id_Formy_platnosci", "2"}}, "Zatwierdź", {{"Transakcje_uwagi", "odbiór osobisty"}}, "Zatwierdź",
       {"Transakcje[1].Id_Formy_platnosci: '1' -> '2'", "Transakcje[1].uwagi: '' -> 'odbiór osobisty'"}},
      // The count of the sale's line moves the stock once, and a header
      // saved from a form that showed the old count moves it no more.
      {"SaleLine", page("p.htm", {{"n_84", "e"}, {"Transakcje_Id", "1"}}), {{"Towary_transakcje_sztuk.1", "3"}},
       "Zatwierdź", {{"Transakcje_uwagi", "odbiór osobisty"}}, "Zatwierdź",
       {"Towary_transakcje[1].liczba_sztuk: '1.00' -> '3.00'", "Towary[3].liczba_sztuk: '10.00' -> '8.00'",
        "Towary_magazyn[2].liczba_sztuk: '10.00' -> '8.00'", "Transakcje[1].uwagi: '' -> 'odbiór osobisty'"}},
      {"PurchaseLine", page("p.htm", {{"n_83", "e"}, {"Transakcje_Id", "2"}}), {{"Towary_transakcje_sztuk.1", "4"}},
       "Zatwierdź", {{"Transakcje_uwagi", "dostawa kurierem"}}, "Zatwierdź",
       {"Towary_transakcje[2].liczba_sztuk: '1.00' -> '4.00'", "Towary[3].liczba_sztuk: '10.00' -> '13.00'",
        "Towary_magazyn[2].liczba_sztuk: '10.00' -> '13.00'", "Transakcje[2].uwagi: '' -> 'dostawa kurierem'"}},
      {"Card", page("Karta_uslug.htm", {{"n_212", "e"}, {"id", "1"}}), {{"Karty_text1", "zlecenie telefoniczne"}},
       "Zatwierdź", {{"Karty_uwagi", "klient czeka"}}, "Zatwierdź",
       {"Karty[1].text1: '' -> 'zlecenie telefoniczne'", "Karty[1].uwagi: 'Karta A' -> 'klient czeka'"}},
      {"Trip", card_with_trip, {{"Dojazdy_dojazd_w_km.0", "42"}}, "Zatwierdź",
       {{"Dojazdy_godz_rozpoczecia.0", "8:30"}}, "Zatwierdź",
       {"Dojazdy[1].dojazd_w_km: '0.00' -> '42.00'", "Dojazdy[1].godz_rozpoczecia: '0' -> '510'"}},
      {"User", page("p.htm", {{"n_234", "e"}, {"Users_Id", "5"}}), {{"Users_user_name", "janek"}}, "Zatwierdź",
       {{"Users_Id_User_types", "3"}}, "Zatwierdź",
       {"Users[5].user_name: 'jan' -> 'janek'", "Users[5].Id_User_types: '2' -> '3'"}},
      {"Dictionary", page("p.htm", {{"n_77", "e"}, {"Towary_typy_Id", "1"}}), {{"Towary_typy_nazwa", "Części zamienne"}},
       "Zatwierdź", {{"Towary_typy_uwagi", "do napraw"}}, "Zatwierdź",
       {"Towary_typy[1].nazwa: 'Części' -> 'Części zamienne'", "Towary_typy[1].uwagi: '' -> 'do napraw'"}},
      {"Transport", page("Srodki_transportu.htm", {{"n_221", "e"}, {"Srodki_transportu_Id", "1"}}),
       {{"Srodki_transportu_nr_rej", "WA 101"}}, "Zatwierdź", {{"Srodki_transportu_stawka_za_km_brutto", "2,00"}},
       "Zatwierdź",
       {"Srodki_transportu[1].nr_rej: 'WA 1' -> 'WA 101'",
        "Srodki_transportu[1].stawka_za_km_brutto: '1.50' -> '2.00'"}},
      {"ServicemanRate", page("Serwisanci_koszty.htm", {{"n_230", "e"}, {"Serwisanci_koszty_Id", "1"}}),
       {{"Serwisanci_koszty_koszt_brutto", "55,00"}}, "Zatwierdź", {{"Serwisanci_koszty_Id_Koszty", "3"}}, "Zatwierdź",
       {"Serwisanci_koszty[1].koszt_brutto: '50.00' -> '55.00'", "Serwisanci_koszty[1].Id_Koszty: '0' -> '3'"}},
  };
  return all;
}

// The lines of want that the changes lack.
Lines missing(const Lines& changes, const Lines& want) {
  Lines out;
  for (const std::string& l : want)
    if (std::find(changes.begin(), changes.end(), l) == changes.end()) out.push_back(l);
  return out;
}

struct Case {
  std::size_t row;
  bool between;  // each colleague opens seventeen other records before saving
};

std::string case_name(const Case& c) { return rows()[c.row].name + (c.between ? "_OthersOpenedBetween" : ""); }
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

// The shop with twenty more repairs (3 to 22), goods (6 to 25) and firms (7
// to 26), so that a user can open more records than the session keeps.
kal::shop::Tables many() {
  kal::shop::Tables t;
  std::vector<Towary> goods = {kal::shop::good(1, "Skuter Sirion", 3, 0, 0), kal::shop::good(2, "Klocki P", 1, 10, 10),
                               kal::shop::good(3, "Filtr F", 1, 20, 10), kal::shop::good(4, "Wymiana oleju", 2, 81.30, 0),
                               kal::shop::good(5, "Regulacja", 2, 40.65, 0)};
  std::vector<Firmy> firms = {kal::shop::firm(1, "Nasz serwis", "Radom"), kal::shop::firm(2, "Klient detaliczny", "Radom"),
                              kal::shop::firm(3, "Alfa", "Kielce"),       kal::shop::firm(4, "Beta", "Lublin"),
                              kal::shop::firm(5, "Jan Monter", "Radom"),  kal::shop::firm(6, "Hurtownia Gamma", "Warszawa")};
  for (std::uint32_t i = 0; i < 20; ++i) {
    t.repairs.push_back(kal::shop::repair(3 + i, 3, t.equipment[0], 0));
    static const char* const kNames[] = {"Linka", "Dętka", "Opona", "Świeca", "Pasek"};
    goods.push_back(kal::shop::good(6 + i, kNames[i % 5], 1, 5, 5));
    firms.push_back(kal::shop::firm(7 + i, "Klient", "Radom"));
  }
  // Letters Windows-1250 lacks (kept as references) and a line break in a
  // text area.
  firms[3].opis = "Cr&#232;me br&#251;l&#233;e\nza 5 zł";
  t.extra = {{"dat/Towary.dat", kal::tables::table_file(goods)}, {"dat/Firmy.dat", kal::tables::table_file(firms)}};
  return t;
}

// Seventeen other records of the form's kind, opened in another tab as a
// user looks them up (repairs for the kinds the workshop has few of).
void open_others(Tab& t, const std::string& row) {
  for (int i = 0; i < 17; ++i) {
    if (row == "Goods") t.open("p.htm", {{"n_17", "e"}, {"Towary_Id", std::to_string(6 + i)}});
    else if (row == "Firm") t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", std::to_string(7 + i)}});
    else t.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", std::to_string(3 + i)}});
  }
}

class Colleagues : public ::testing::TestWithParam<Case> {};

TEST_P(Colleagues, BothChangesOfDifferentFieldsStay) {
  const Row& row = rows()[GetParam().row];
  kal::shop::Shop shop(many());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  row.open(a);
  row.open(b);
  const Snapshot before = shop.snapshot();
  if (GetParam().between) {
    Tab a2 = a.another(), b2 = b.another();
    open_others(a2, row.name);
    open_others(b2, row.name);
  }
  b.press(row.first_button, row.first);
  a.press(row.second_button, row.second);
  const Lines changes = diff(before, shop.snapshot());
  EXPECT_EQ(missing(changes, row.both), Lines{}) << "what changed: " << testing::PrintToString(changes);
}

// A text area holding letters beyond the page's code page and a line
// break, shown to a colleague and not changed by him, is no change of his:
// the other colleague's new text stays.
TEST(ColleaguesShown, LettersBeyondTheCodePageAndLineBreaksCountAsShown) {
  kal::shop::Shop shop(many());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) t->open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "4"}});
  b.press("Zatwierdź", {{"Firmy_opis", "nowy opis"}});
  a.press("Zatwierdź", {{"Firmy_telefon", "600 444 555"}});
  const Snapshot after = shop.snapshot();
  EXPECT_EQ(after.at("Firmy").at("4").at("opis"), "nowy opis");
  EXPECT_EQ(after.at("Firmy").at("4").at("telefon"), "600 444 555");
}

// A form of a page made before the forms said what they showed (no field
// "form_shown"), posted after a colleague changed another field of the
// goods: the colleague's change stays, whether or not the session still
// holds what the form showed; the user's own change is stored while it does.
struct Older {
  std::string name;
  bool put_away;  // seventeen other goods opened in another tab first
};
void PrintTo(const Older& o, std::ostream* os) { *os << o.name; }

class OlderPage : public ::testing::TestWithParam<Older> {};

TEST_P(OlderPage, AFormThatDoesNotSayWhatItShowedUndoesNoColleague) {
  kal::shop::Shop shop(many());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) t->open("p.htm", {{"n_17", "e"}, {"Towary_Id", "2"}});
  if (GetParam().put_away) {
    Tab a2 = a.another();
    open_others(a2, "Goods");
  }
  b.press("Zatwierdź", {{"Towary_PKWiU", "29.32.30"}});

  // The form as the older page had it: its fields and its button, no
  // field saying what it showed.
  const auto all = kal::tabs::forms(a.page());
  const auto form = std::find_if(all.begin(), all.end(), [](const kal::tabs::Form& f) {
    return f.has_button("", "Zatwierdź") && f.field("Towary_opis");
  });
  ASSERT_NE(form, all.end()) << a.body();
  ASSERT_NE(form->field("form_shown"), nullptr) << "the page no longer says what its form showed";
  Params fields;
  bool pressed = false;
  for (const kal::tabs::Control& c : form->controls) {
    if (c.name == "form_shown") continue;
    if (c.type == "submit" || c.type == "image") {
      if (c.value == "Zatwierdź" && !pressed) fields.emplace_back(c.name, c.value), pressed = true;
      continue;
    }
    if ((c.type == "checkbox" || c.type == "radio") && !c.checked) continue;
    fields.emplace_back(c.name, c.name == "Towary_opis" ? "przednie" : c.value);
  }
  shop.server().post(form->action.empty() ? "/p.htm" : "/" + form->action, kal::tabs::form_body(fields));

  const Snapshot after = shop.snapshot();
  EXPECT_EQ(after.at("Towary").at("2").at("PKWiU"), "29.32.30");
  if (!GetParam().put_away) {
    EXPECT_EQ(after.at("Towary").at("2").at("opis"), "przednie");
  }
}

INSTANTIATE_TEST_SUITE_P(Goods, OlderPage,
                         ::testing::Values(Older{"HeldBySession", false}, Older{"PutAwayBySession", true}),
                         [](const ::testing::TestParamInfo<Older>& info) { return info.param.name; });

// Goods 2 bought at 8,00 and sold at 10,00 net (margin 25 %, VAT 23 %), as
// both colleagues' pages show it.
kal::shop::Tables goods_at_ten() {
  kal::shop::Tables t;
  Towary g = kal::shop::good(2, "Klocki P", 1, 10, 10);
  g.ostatnia_cena_kupna = 8, g.marza = 25;
  t.extra = {{"dat/Towary.dat", kal::tables::table_file(std::vector<Towary>{
                                    kal::shop::good(1, "Skuter Sirion", 3, 0, 0), g, kal::shop::good(3, "Filtr F", 1, 20, 10),
                                    kal::shop::good(4, "Wymiana oleju", 2, 81.30, 0),
                                    kal::shop::good(5, "Regulacja", 2, 40.65, 0)})}};
  return t;
}

// A button of the goods page that computes the price and stores it, pressed
// by A on the page shown before B stored the goods with another price or
// margin: it computes from the goods as stored now, with only what A typed
// over them.
struct Computed {
  std::string name;
  Params colleague;  // B's "Zatwierdź"
  std::string button;
  Params typed;  // what A typed before pressing it
  std::string purchase, margin, price;
};
void PrintTo(const Computed& c, std::ostream* os) { *os << c.name; }

const std::vector<Computed>& computed() {
  static const std::vector<Computed> all = {
      // B's net price 15,00 (margin 87,50); A types nothing.
      {"PrzeliczAfterANetPrice", {{"Towary_cena_sprzedazy", "15,00"}}, "Przelicz", {}, "8.00", "87.50", "15.00"},
      {"NaNettoAfterANetPrice", {{"Towary_cena_sprzedazy", "15,00"}}, "Na netto", {}, "8.00", "87.50", "15.00"},
      {"NaBruttoAfterANetPrice", {{"Towary_cena_sprzedazy", "15,00"}}, "Na brutto", {}, "8.00", "87.50", "15.00"},
      {"ZatwierdzAfterANetPrice", {{"Towary_cena_sprzedazy", "15,00"}}, "Zatwierdź", {}, "8.00", "87.50", "15.00"},
      // B's margin 50 (12,00); A types only the purchase price 9,00: the
      // price from it and B's margin, or B's price with the margin they give.
      {"PrzeliczAfterAMargin", {{"Towary_marza", "50"}}, "Przelicz", {{"Towary_ostatnia_cena_kupna", "9,00"}}, "9.00",
       "50.00", "13.50"},
      {"NaNettoAfterAMargin", {{"Towary_marza", "50"}}, "Na netto", {{"Towary_ostatnia_cena_kupna", "9,00"}}, "9.00",
       "33.33", "12.00"},
      {"ZatwierdzAfterAMargin", {{"Towary_marza", "50"}}, "Zatwierdź", {{"Towary_ostatnia_cena_kupna", "9,00"}},
       "9.00", "33.33", "12.00"},
      // What A typed is computed with what B stored: A's margin over B's
      // purchase price, A's gross over B's rate.
      {"PrzeliczOfATypedMarginAfterAPurchasePrice", {{"Towary_ostatnia_cena_kupna", "6,00"}}, "Przelicz",
       {{"Towary_marza", "50"}}, "6.00", "50.00", "9.00"},
      {"NaNettoOfATypedGrossAfterARate", {{"Towary_Id_Stawki_VAT", "2"}}, "Na netto", {{"Towary_brutto", "21,60"}},
       "8.00", "150.00", "20.00"},
  };
  return all;
}

class ComputingButtons : public ::testing::TestWithParam<Computed> {};

TEST_P(ComputingButtons, ComputeFromTheGoodsAsStoredNow) {
  const Computed& c = GetParam();
  kal::shop::Shop shop(goods_at_ten());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  for (Tab* t : {&a, &b}) t->open("p.htm", {{"n_17", "e"}, {"Towary_Id", "2"}});
  b.press("Zatwierdź", c.colleague);
  ASSERT_FALSE(b.refused()) << b.body();
  a.press(c.button, c.typed);
  EXPECT_FALSE(a.refused()) << a.body();
  const Snapshot after = shop.snapshot();
  const auto& goods = after.at("Towary").at("2");
  EXPECT_EQ(goods.at("ostatnia_cena_kupna"), c.purchase);
  EXPECT_EQ(goods.at("marza"), c.margin);
  EXPECT_EQ(goods.at("cena_sprzedazy"), c.price);
  // The page shows what is stored.
  if (a.value("Towary_cena_sprzedazy") != "") {
    EXPECT_EQ(a.value("Towary_cena_sprzedazy"), std::string(c.price).replace(c.price.find('.'), 1, ","));
  }
}

INSTANTIATE_TEST_SUITE_P(Goods, ComputingButtons, ::testing::ValuesIn(computed()),
                         [](const ::testing::TestParamInfo<Computed>& info) { return info.param.name; });

// Goods deleted by a colleague: a computing button of the page shown before
// stores nothing and says so in red.
TEST(ComputingButtonsDeleted, StoreNothingAndSaySo) {
  for (const char* button : {"Przelicz", "Na netto"}) {
    SCOPED_TRACE(button);
    kal::shop::Shop shop(goods_at_ten());
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab a = shop.admin(), b = shop.other_admin();
    for (Tab* t : {&a, &b}) t->open("p.htm", {{"n_17", "e"}, {"Towary_Id", "2"}});
    b.press("Usuń");
    const Snapshot before = shop.snapshot();
    ASSERT_EQ(before.at("Towary").at("2").at("flags"), "1") << b.body();
    a.press(button, {{"Towary_ostatnia_cena_kupna", "9,00"}});
    EXPECT_EQ(diff(before, shop.snapshot()), Lines{});
    EXPECT_TRUE(a.refused()) << a.body();
    EXPECT_TRUE(a.shows("nic nie zapisano")) << a.body();
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (std::size_t i = 0; i < rows().size(); ++i) {
    out.push_back({i, false});
    out.push_back({i, true});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Forms, Colleagues, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return case_name(info.param); });

}  // namespace

namespace {

using kal::shop::document_lines;

// A new sale with its line, held in one tab while seventeen repairs are
// opened in another: confirmed, it is stored whole.
TEST(HeldForms, ANewSaleWithLinesOutlivesSeventeenRepairsOpenedInAnotherTab) {
  kal::shop::Shop shop(many());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin();
  Tab b = a.another();
  kal::shop::draft(a, "n_3=Nowa", "Wybierz klienta", "Alfa", "2");
  open_others(b, "Repair");
  const Snapshot before = shop.snapshot();
  a.press("Zatwierdź", {{"Transakcje_uwagi", "po siedemnastu naprawach"}});
  const Snapshot after = shop.snapshot();
  const std::string doc = kal::tabs::added(diff(before, after), "Transakcje");
  ASSERT_FALSE(doc.empty()) << "what changed: " << testing::PrintToString(diff(before, after)) << a.body();
  EXPECT_EQ(after.at("Transakcje").at(doc).at("uwagi"), "po siedemnastu naprawach");
  EXPECT_EQ(after.at("Transakcje").at(doc).at("Id_Firmy"), "3");
  EXPECT_EQ(document_lines(after, doc), Lines{"2 x 1.00"});
}

// A card's form held while a colleague deletes the card (and, in the
// second case, adds a card that takes its Id): saved, it stores nothing and
// says so in red.
struct Gone {
  std::string name;
  bool id_reused;
};
void PrintTo(const Gone& g, std::ostream* os) { *os << g.name; }

class DeletedCard : public ::testing::TestWithParam<Gone> {};

TEST_P(DeletedCard, AHeldFormStoresNothingAndSaysSo) {
  kal::shop::Shop shop;
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin(), b = shop.other_admin();
  b.open("karty.htm", {{"n_211", "l"}});
  b.press("Dodaj");
  const std::string card = b.value("Karty_Id");
  ASSERT_EQ(card, "3") << b.body();
  b.press("Zatwierdź", {{"Karty_uwagi", "karta kolegi"}});
  a.open("Karta_uslug.htm", {{"n_212", "e"}, {"id", card}});
  ASSERT_EQ(a.value("Karty_uwagi"), "karta kolegi");
  b.open("Karta_uslug.htm", {{"n_212", "e"}, {"id", card}});
  b.press("Usuń");
  if (GetParam().id_reused) {
    b.open("karty.htm", {{"n_211", "l"}});
    b.press("Dodaj");
    ASSERT_EQ(b.value("Karty_Id"), card) << "the new card did not take the Id";
    b.press("Zatwierdź", {{"Karty_uwagi", "nowa karta"}});
  }
  const Snapshot before = shop.snapshot();
  a.press("Zatwierdź", {{"Karty_uwagi", "stara uwaga"}, {"Karty_text1", "stary tekst"}});
  EXPECT_EQ(diff(before, shop.snapshot()), Lines{});
  EXPECT_TRUE(a.red());
  EXPECT_TRUE(a.shows("nic nie zapisano")) << a.body();
}

INSTANTIATE_TEST_SUITE_P(Cards, DeletedCard,
                         ::testing::Values(Gone{"Deleted", false}, Gone{"IdTakenByANewCard", true}),
                         [](const ::testing::TestParamInfo<Gone>& info) { return info.param.name; });

// Services ticked by one user on repair 2 (which has no document yet), and
// what happens before the repair is finished.
enum class Between { Colleague, SeventeenRepairs, Restart };
struct Ticked {
  std::string name;
  Between between;
};
void PrintTo(const Ticked& t, std::ostream* os) { *os << t.name; }

class TickedServices : public ::testing::TestWithParam<Ticked> {};

TEST_P(TickedServices, AreBilledOnceByWhoeverFinishesTheRepair) {
  kal::shop::Shop shop(many());
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab a = shop.admin();
  a.open("p.htm", {{"n_26", "e"}, {"Naprawy_Id", "2"}});
  a.press("Części i usługi", {{"Naprawy_uslugi_Id_Towary.4", "4"}});
  // The page shows the repair's ticks, in any tab.
  Tab other = a.another();
  other.open("p.htm", {{"n_26", "e"}, {"Naprawy_Id", "2"}});
  EXPECT_EQ(other.value("Naprawy_uslugi_Id_Towary.4"), "4");
  EXPECT_EQ(other.value("Naprawy_uslugi_Id_Towary.5"), "");

  Tab finisher = a.another();
  switch (GetParam().between) {
    case Between::Colleague: finisher = shop.other_admin(); break;
    case Between::SeventeenRepairs: open_others(other, "Repair"); break;
    case Between::Restart:
      shop.server().kill();
      ASSERT_TRUE(shop.server().restart()) << shop.log();
      break;
  }
  kal::shop::open_repair(finisher, "2");
  finisher.press("Zakończ naprawę");
  const Snapshot after = shop.snapshot();
  const std::string doc = after.at("Naprawy").at("2").at("Id_Transakcje");
  ASSERT_NE(doc, "0") << finisher.body();
  EXPECT_EQ(document_lines(after, doc), Lines{"4 x 1.00"});
  // One service at its gross price: the document's total and the repair's cost.
  EXPECT_EQ(after.at("Transakcje").at(doc).at("laczna_wartosc"), "100.00");
  EXPECT_EQ(after.at("Naprawy").at("2").at("koszt_naprawy"), "100.00");

  // Finished again, or the repair's page reloaded: nothing more is billed.
  kal::shop::open_repair(finisher, "2");
  if (finisher.page().find("Zakończ naprawę") != std::string::npos) finisher.press("Zakończ naprawę");
  kal::shop::open_repair(a, "2");
  EXPECT_EQ(document_lines(shop.snapshot(), doc), Lines{"4 x 1.00"});
}

INSTANTIATE_TEST_SUITE_P(Repairs, TickedServices,
                         ::testing::Values(Ticked{"FinishedByAColleague", Between::Colleague},
                                           Ticked{"AfterSeventeenOtherRepairs", Between::SeventeenRepairs},
                                           Ticked{"AfterARestart", Between::Restart}),
                         [](const ::testing::TestParamInfo<Ticked>& info) { return info.param.name; });

}  // namespace
