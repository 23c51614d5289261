// Values typed into forms beyond what they hold: a text longer than its form
// allows, a number that is none or that its field cannot hold, an Id of a
// warehouse, unit, VAT rate or goods that does not exist, a value holding a
// NUL byte.  The screen's rules
// on their own, then the real program: such a request is refused in red with
// the field's name and stores nothing, the same form with a proper value
// stores it, and a page never loses its buttons to one long value, not even
// to one stored before.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "db/all_tables.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"

namespace {

using kal::pages::has;
using kal::pages::Params;
using kal::pages::Site;
using kal::tables::blank;
using kal::tables::table_file;

// --- the rules ---------------------------------------------------------------------

TEST(FormValueRules, NumbersAreTakenAsTheyAreWritten) {
  const std::pair<const char*, double> numbers[] = {
      {"", 0.0},       {"12", 12.0},     {"12,50", 12.5},   {"12.50", 12.5},   {" -3 ", -3.0},
      {"+7", 7.0},     {"0,05", 0.05},   {"1e5", 100000.0}, {"2,5E-1", 0.25},
  };
  for (const auto& [text, value] : numbers) {
    double v = -1;
    EXPECT_TRUE(kal::form_number_text(text, &v)) << text;
    EXPECT_DOUBLE_EQ(v, value) << text;
  }
  for (const char* text : {"12,345,67", "1.234,56", "12 345", ",5", "5,", "-", "abc", "12zł", "1e", "0x10", "--1",
                           "nan", "inf"})
    EXPECT_FALSE(kal::form_number_text(text, nullptr)) << text;
}

TEST(FormValueRules, RulesSayWhyAndTakeWhatTheFieldHolds) {
  const kal::form_rule days = kal::form_integer_rule(0, 36500);
  const kal::form_rule amount = kal::form_amount_rule([](double v) { return v >= -100 && v <= 100; },
                                                      [] { return std::string("od -100 do 100"); });
  const kal::form_rule goods =
      kal::form_reference_rule("Towary", [](std::uint32_t id) { return id == 4 || id == 4000000000u; });
  const std::string sevens(50, '7');
  struct Case {
    const kal::form_rule* rule;
    const char* text;
    const char* why;  // "" when taken
  };
  const Case cases[] = {
      {&days, "30", ""},
      {&days, " 36500 ", ""},
      {&days, "", ""},
      {&days, "36501", "to nie jest liczba całkowita od 0 do 36500 ('36501')"},
      {&days, "-1", "to nie jest liczba całkowita od 0 do 36500 ('-1')"},
      {&days, "30x", "to nie jest liczba całkowita od 0 do 36500 ('30x')"},
      {&days, "99999999999999999999", "to nie jest liczba całkowita od 0 do 36500 ('99999999999999999999')"},
      {&amount, "99,99", ""},
      {&amount, "1e999", "to nie jest liczba ('1e999')"},
      {&amount, "100,01", "liczba '100,01' jest poza zakresem (od -100 do 100)"},
      {&amount, "<b>", "to nie jest liczba ('&lt;b&gt;')"},
      {&amount, sevens.c_str(), nullptr},
      {&goods, "4", ""},
      {&goods, "0", ""},
      {&goods, "4000000000", ""},
      {&goods, "5", "nie ma rekordu Id=5 w tabeli Towary"},
      {&goods, "4294967296", "'4294967296' nie jest numerem Id"},
      {&goods, "x", "'x' nie jest numerem Id"},
  };
  for (const Case& c : cases) {
    const std::string why = (*c.rule)(c.text);
    if (c.why)
      EXPECT_EQ(why, c.why) << c.text;
    else  // a long text is shown cut
      EXPECT_EQ(why, "liczba '" + std::string(40, '7') + "...' jest poza zakresem (od -100 do 100)");
  }
}

// A number typed with more decimals than its table file keeps is stored as
// typed and read back rounded after a restart: the screen refuses it,
// wherever a form types it (the line of a document, a new sale's row, a
// stored document's row, a complaint's row, the goods, a card, a trip, a
// protocol's row), whatever kind of number its field holds.
TEST(FormValueRules, NumbersHaveNoMoreDecimalsThanTheirFilesKeep) {
  const std::pair<const char*, int> decimals[] = {
      {"0,33", 2}, {"0,330", 2}, {"0,333", 3}, {" 12 ", 0},   {"1e-3", 3},   {"1500e-3", 1},
      {"12,3456e2", 2}, {"-0,005", 3}, {"0,000", 0}, {"", 0}, {"12,5x", -1},
  };
  for (const auto& [text, n] : decimals) EXPECT_EQ(kal::form_number_decimals(text), n) << text;

  struct Case {
    const char* name;
    const char* value;
    bool refused;
  };
  const Case cases[] = {
      {"Towary_transakcje_liczba_sztuk", "0,333", true},
      {"Towary_transakcje_liczba_sztuk", "0,33", false},
      {"Towary_transakcje_liczba_sztuk", "1e-3", true},
      {"Towary_transakcje_liczba_sztuk", "1500e-3", false},
      {"Towary_transakcje_cena", "99,999", true},
      {"Towary_transakcje_liczba_sztuk.2s", "0,333", true},
      {"Towary_transakcje_cena.0s", "99,990", false},
      {"Towary_transakcje_liczba_sztuk.0r", "1,005", true},
      {"Towary_transakcje_sztuk.2", "2,255", true},
      {"Towary_transakcje_sztuk.2", "2,25", false},
      {"Towary_transakcje_brutto.1", "10,805", true},
      {"Towary_transakcje_brutto", "12,30", false},
      {"Towary_brutto", "12,345", true},
      {"Towary_cena_sprzedazy", "10,001", true},
      {"Towary_marza", "33,333", true},
      {"Towary_liczba_sztuk", "3,125", true},
      {"Towary_liczba_sztuk", "3,5", false},
      {"Karty_koszt_brutto", "10,055", true},
      {"Dojazdy_dojazd_w_km.0", "12,345", true},
      {"Dojazdy_dojazd_w_km.0", "12,5", false},
      {"Serwis_zewnetrzny_liczba_sztuk", "0,125", true},
      {"Srodki_transportu_stawka_za_km_brutto", "1,755", true},
      {"NaprawyNew_Naprawy_szacunkowa_wycena", "150,005", true},
      // Whole numbers and texts as before.
      {"Cykle_okres1", "30", false},
      {"Towary_nazwa", "0,333", false},
  };
  hashtbl* request = hashtbl_new(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    hashtbl_clear(request);
    hashtbl_put(request, c.name, c.value);
    EXPECT_EQ(kal::form_values_screen(request), c.refused);
    if (c.refused && !kal::form_values_refused().empty()) {
      EXPECT_EQ(kal::form_values_refused()[0].why,
                "liczba '" + std::string(c.value) + "' ma za dużo miejsc po przecinku (najwyżej 2)");
    }
  }
  hashtbl_delete(&request);
}

TEST(FormValueRules, VariablesFindTheLimitsOfTheirForms) {
  // The limits the tables' declarations and the page shapes give, found
  // under every prefix, line number and role the forms use.
  const std::pair<const char*, std::size_t> limits[] = {
      {"Towary_nazwa", 64},
      {"InnyKlienta.Towary_nazwa", 64},
      {"Towary_nazwa__przyjety", 64},
      {"Towary_rfid", 128},
      {"Towary_kod", 100},
      {"Firmy_nazwa", 255},
      {"Wlasciciel.Firmy_kod_pocztowy", 30},
      {"Karty_numer", 20},
      {"Transakcje_numer", 60},
      {"Users_user_name", 38},
      {"Jednostki_metryczne_nazwa", 40},
      {"Srodki_transportu_nr_rej", 40},
      {"SerwisNew_Sprzet_ext_s07", 200},
      {"Serwis_kolory_nazwa", 255},
      // No limit of their own: the general one.
      {"Towary_opis", 0},
      {"Firmy_opis", 0},
      {"Towary_l", 0},
      {"Towary_nazwa_l", 0},
  };
  for (const auto& [name, limit] : limits) EXPECT_EQ(kal::form_text_limit(name), limit) << name;
  // The forms never offer more than that, whatever a page asks for.
  EXPECT_TRUE(has(form_input_text2("InnyKlienta.Towary_nazwa", "", 255, 40, ""), "MAXLENGTH=\"64\""));
  EXPECT_TRUE(has(form_input_text2("Towary_nazwa", "", 30, 40, ""), "MAXLENGTH=\"30\""));
  EXPECT_TRUE(has(form_input_text2("Towary_opis", "", 500, 40, ""), "MAXLENGTH=\"500\""));
  // Numeric character references count as the one letter a form shows.
  EXPECT_EQ(kal::form_text_length("a&#8364;b&#12354;"), 4u);
  EXPECT_EQ(kal::form_text_length("&#;&#x41;&amp;&#123456789;"), 26u);
}

TEST(FormValueRules, AnEscapedValueNeverTakesMoreThanItsShare) {
  const std::string legacy = "Model " + std::string(900000, '&');
  const std::string text = kal::html_text(legacy), attr = kal::html_attr(legacy);
  EXPECT_LE(text.size(), kal::html_value_max);
  EXPECT_GT(text.size(), kal::html_value_max - 5);
  EXPECT_EQ(text.substr(text.size() - 5), "&amp;") << "cut between entities";
  EXPECT_LE(attr.size(), kal::html_value_max);
  // The longest text a form takes comes out whole, every byte an entity.
  const std::string longest(kal::form_text_max, '"');
  EXPECT_EQ(kal::html_attr(longest).size(), 6 * kal::form_text_max);
}

// --- the real program ----------------------------------------------------------------------

const std::int64_t kNow = static_cast<std::int64_t>(std::time(nullptr));

// A role-3 user ("inny") and the administrator; goods 1 with stock in
// warehouse 1; equipment 7 with a cycle; a service card with one trip;
// means of transport 1; a plan; a cost item; a serviceman's cost rate.
std::vector<std::pair<std::string, std::string>> files() {
  Serwis equipment = blank<Serwis>();
  equipment.Id = 7, equipment.Id_Firmy__klient = 2, equipment.nr_rej = "WA 123";
  Cykle cycle = blank<Cykle>();
  cycle.Id = 1, cycle.Id_Serwis = 7, cycle.data_start = kNow - 86400, cycle.data_aktualna = kNow - 86400;
  cycle.okres1 = 30;
  Karty card = blank<Karty>();
  card.Id = 1, card.numer = "K1", card.data = kNow - 86400;
  Dojazdy trip = blank<Dojazdy>();
  trip.Id = 1, trip.Id_Karty = 1, trip.Id_Srodki_transportu = 1, trip.dojazd_w_km = 10;
  Srodki_transportu bus = blank<Srodki_transportu>();
  bus.Id = 1, bus.nazwa = "Bus", bus.nr_rej = "WA 1", bus.stawka_za_km_brutto = 1.2;
  Plany plan = blank<Plany>();
  plan.Id = 1, plan.Id_Serwis = 7, plan.data_rozpoczecia = kNow, plan.data_zakonczenia = kNow + 86400;
  Koszty cost = blank<Koszty>();
  cost.Id = 1, cost.Id_Karty = 1, cost.koszt_brutto = 5;
  Naprawy repair = blank<Naprawy>();
  repair.Id = 5, repair.numer = "5/2026", repair.Id_Naprawy_stany = 3, repair.Id_Firmy__klient = 2;
  repair.Id_Naprawy_typy = 1, repair.data_wplywu = kNow - 86400;
  Towary_magazyn stock = blank<Towary_magazyn>();
  stock.Id = 1, stock.liczba_sztuk = 10, stock.Id_Towary = 1, stock.Id_Magazyny = 1;
  Serwisanci_koszty rate = blank<Serwisanci_koszty>();
  rate.Id = 1, rate.Id_Firmy = 1, rate.Id_Koszty = 7, rate.koszt_brutto = 40;
  return {{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}, {2, "Klient detaliczny"}})},
          {"dat/Users.dat", kal::pages::users_file({{1, "szef", "tajne", 1}, {3, "inny", "haslo", 3}})},
          {"dat/User_types.dat", kal::tables::kUserTypes},
          {"dat/Serwis.dat", table_file(std::vector<Serwis>{equipment})},
          {"dat/Cykle.dat", table_file(std::vector<Cykle>{cycle})},
          {"dat/Karty.dat", table_file(std::vector<Karty>{card})},
          {"dat/Dojazdy.dat", table_file(std::vector<Dojazdy>{trip})},
          {"dat/Srodki_transportu.dat", table_file(std::vector<Srodki_transportu>{bus})},
          {"dat/Plany.dat", table_file(std::vector<Plany>{plan})},
          {"dat/Koszty.dat", table_file(std::vector<Koszty>{cost})},
          {"dat/Naprawy.dat", table_file(std::vector<Naprawy>{repair})},
          {"dat/Towary_magazyn.dat", table_file(std::vector<Towary_magazyn>{stock})},
          {"dat/Serwisanci_koszty.dat", table_file(std::vector<Serwisanci_koszty>{rate})}};
}

const char* const kTables[] = {"Towary",  "Towary_transakcje", "Towary_magazyn", "Transakcje", "Firmy",
                               "Karty",   "Dojazdy",           "Srodki_transportu", "Plany",    "Koszty",
                               "Cykle",   "Serwis",            "Jednostki_metryczne", "Naprawy",
                               "Serwisanci_koszty", "Users"};

std::map<std::string, std::string> tables(const Site& site) {
  std::map<std::string, std::string> out;
  for (const char* t : kTables) out[t] = site.dat(t);
  return out;
}

// The page ends as every page does, after the buttons of its form.
bool whole(const std::string& page) {
  return page.size() > 14 && page.compare(page.size() - 15, 15, "</BODY></HTML>\n") == 0;
}

// The start of a refusal of the field's value, which names the field by the
// label its form shows ("in the form" for a field the form does not show).
std::string refusal(const std::string& field) {
  static const std::map<std::string, std::string> labels = {
      {"Towary_nazwa", "Nazwa towaru/usługi"},
      {"Towary_rfid", "RFID"},
      {"Towary_opis", "Opis"},
      {"Towary_ostatnia_cena_kupna", "Cena netto zakupu"},
      {"Towary_marza", "Narzut [%]"},
      {"Towary_cena_sprzedazy", "Cena netto sprzedaży"},
      {"Towary_brutto", "Cena brutto sprzedaży"},
      {"Towary_liczba_sztuk", "Ilość"},
      {"Towary_Id_Jednostki_metryczne", "Jednostka"},
      {"Towary_Id_Stawki_VAT", "VAT"},
      {"Firmy_kod_pocztowy", "Kod pocztowy"},
      {"Karty_numer", "Karta usług numer"},
      {"Karty_koszt_brutto", "Dodatkowy koszt"},
      {"Jednostki_metryczne_nazwa", "Nazwa"},
      {"Srodki_transportu_nr_rej", "Nr rejestracyjny"},
      {"Srodki_transportu_stawka_za_km_brutto", "Stawka za km"},
      {"Dojazdy_dojazd_w_km.0", "Dojazd (w km), wiersz 1"},
      {"Plany_koszt", "Planowany koszt"},
      {"Cykle_okres1", "Przegląd co ... dni"},
      {"Serwisanci_koszty_Id_Koszty", "Id_Koszty"},
      {"Dojazdy_Id_Koszty.0", "Koszt zł/godz, wiersz 1"},
      {"Dojazdy_Id_Srodki_transportu.0", "Środek transportu, wiersz 1"},
      {"Karty_Id_Karty_stany", "Status"},
      {"Users_Id_User_types", "Rola"},
      // Hidden on the parts' page.
      {"Towary_transakcje_Id_Magazyny", ""},
      {"Towary_transakcje_Id_Towary", ""},
      // The firm a pick of the firm list hands back.
      {"Id_Firmy", ""},
  };
  const auto label = labels.find(field);
  EXPECT_NE(label, labels.end()) << field << " has no label here";
  if (label == labels.end() || label->second.empty()) return "<FONT COLOR=\"RED\">\nW formularzu: ";
  return "<FONT COLOR=\"RED\">\nW polu " + label->second + ": ";
}

const char kNothing[] = " - nic nie zostało zapisane !";

TEST(LongTexts, AnOversizedNameIsRefusedAndThePagesKeepTheirButtons) {
  Site site(files());
  ASSERT_TRUE(site.start("inny", "haslo")) << site.log();
  const std::string ok = site.setting("Zatwierdz_button");
  site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
  const auto before = tables(site);
  const std::string name = "Model " + std::string(900000, '&');
  std::string page = site.post_on_form({}, {{"n_17", ok}, {"Towary_Id", "1"}, {"Towary_nazwa", name}}, "/towar.htm");
  EXPECT_TRUE(has(page, refusal("Towary_nazwa") + "tekst ma 900006 znaków, najwyżej 64" + kNothing))
      << page.substr(0, 2000);
  EXPECT_LT(page.size(), 100000u) << "the refusal does not repeat the text";
  EXPECT_EQ(tables(site), before);
  // The start page, the equipment page and the goods' page are whole, also
  // after a restart; the goods can still be deleted from its page.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(whole(site.post({{"n_30", "n"}}))) << site.last().substr(0, 500);
    EXPECT_TRUE(whole(site.post({{"n_86", "n"}}, "/sprzet.htm")));
    page = site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
    EXPECT_TRUE(whole(page));
    EXPECT_TRUE(has(page, "VALUE=\"" + site.setting("Usun_button") + "\""));
    ASSERT_EQ(site.stop(), 0);
    ASSERT_TRUE(site.start("inny", "haslo")) << site.log();
  }
  site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
  site.post_on_form({}, {{"n_17", site.setting("Usun_button")}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}},
                    "/towar.htm");
  EXPECT_EQ(kal::pages::records(site.dat("Towary"))[1].back(), "1") << "deleted";
}

// A value that holds a NUL byte (a client's "%00"; no browser's form sends
// one) would be held cut short at it: it is refused in red, in a form as in
// a query, in a field the form shows or in any other, and the request stores
// nothing; the text without it is stored.
TEST(NulBytes, AValueHoldingANulIsRefusedInRedAndNothingIsStored) {
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string ok = site.setting("Zatwierdz_button");
  const std::string nul(1, '\0');
  const std::string held = "tekst zawiera znak o kodzie 0, którego nie można zapisać";
  // The administrator's requests as he makes them; those of the user of
  // another role through the form of the page (a field no form shows, or
  // a query of his own making, is refused before anything else: the form
  // did not offer it).
  const std::string not_shown = "tego pola formularz nie pokazał";
  struct Case {
    const char* what;
    bool query;
    Params typed;
    std::string said, said_other;
  };
  const Case cases[] = {
      {"a name in a form", false, {{"Towary_nazwa", "Model" + nul + "X"}}, refusal("Towary_nazwa") + held + kNothing,
       refusal("Towary_nazwa") + held + kNothing},
      {"a description in a query", true, {{"Towary_opis", "opis" + nul}}, refusal("Towary_opis") + held + kNothing,
       not_shown},
      {"a value no form shows", false, {{"Towary_nazwa", "Model Y"}, {"zakladka", nul + "2"}},
       "<FONT COLOR=\"RED\">\nW formularzu: " + held + kNothing, not_shown},
  };
  for (const bool other : {false, true}) {
    if (other) {
      ASSERT_TRUE(site.log_in("inny", "haslo")) << site.log();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (other ? " (other)" : " (administrator)"));
      site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
      const auto before = tables(site);
      Params sent = {{"n_17", ok}, {"Towary_Id", "1"}};
      sent.insert(sent.end(), c.typed.begin(), c.typed.end());
      const std::string page = c.query ? site.get("/towar.htm", sent)
                               : other ? site.post_on_form({}, sent, "/towar.htm")
                                       : site.post(sent, "/towar.htm");
      EXPECT_TRUE(has(page, other ? c.said_other : c.said)) << page;
      EXPECT_EQ(tables(site), before);
    }
  }
  site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
  site.post_on_form({}, {{"n_17", ok}, {"Towary_Id", "1"}, {"Towary_nazwa", "Model X"}}, "/towar.htm");
  EXPECT_TRUE(has(site.dat("Towary"), " 1 'Model X' ")) << site.dat("Towary");
}

// The last field (the flags) of the first record of a table file, read
// without the regular expressions a field of megabytes would exhaust.
std::string first_flags(const std::string& file) {
  const std::size_t start = file.find('\n') + 1, end = file.find('\r', start);
  const std::string line = file.substr(start, end - start);
  return line.substr(line.rfind(' ') + 1);
}

TEST(LongTexts, AValueStoredBeforeIsCutOnThePagesNotThePages) {
  // An older goods file holds the name a form once let through.
  auto f = files();
  const std::string legacy = "Model " + std::string(900000, '&');
  Towary goods = blank<Towary>();
  goods.Id = 1, goods.nazwa = legacy, goods.Id_Stawki_VAT = 1, goods.Id_Towary_typy = 3, goods.Id_Jednostki_metryczne = 1;
  f.emplace_back("dat/Towary.dat", table_file(std::vector<Towary>{goods}));
  Site site(f);
  ASSERT_TRUE(site.start("inny", "haslo")) << site.log();
  EXPECT_TRUE(whole(site.post({{"n_30", "n"}})));
  EXPECT_TRUE(whole(site.post({{"n_86", "n"}}, "/sprzet.htm")));
  const std::string page = site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
  ASSERT_TRUE(whole(page));
  // The name as the form shows it, cut; posted back with the delete button
  // it is still too long and is refused; shortened, the goods goes.
  const std::string input = "NAME=\"Towary_nazwa\" VALUE=\"";
  const std::size_t at = page.find(input);
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = at + input.size();
  const std::string shown = kal::pages::html_unescape(page.substr(from, page.find('"', from) - from));
  EXPECT_GT(shown.size(), 20000u);
  EXPECT_LT(shown.size(), legacy.size());
  EXPECT_EQ(shown.substr(0, 8), "Model &&");
  Params form = {{"n_17", site.setting("Usun_button")}, {"Towary_Id", "1"}, {"Towary_nazwa", shown}};
  std::string reply = site.post_on_form({}, form, "/towar.htm");
  EXPECT_TRUE(has(reply, refusal("Towary_nazwa"))) << reply.substr(0, 3000);
  EXPECT_EQ(first_flags(site.dat("Towary")), "0");
  for (auto& [k, v] : form)
    if (k == "Towary_nazwa") v = "Model";
  site.post_on_form({}, form, "/towar.htm");
  EXPECT_EQ(first_flags(site.dat("Towary")), "1") << "deleted";
}

TEST(LongTexts, EveryFormTakesWhatItsMaxlengthOffersAndNoMore) {
  struct Form {
    std::string field;
    std::size_t limit;
    Params open;
    const char* path;
    Params confirm;  // without the field; "ok" is the confirm button's caption
    const char* stores;
  };
  const std::vector<Form> forms = {
      {"Towary_nazwa", 64, {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm", {{"n_17", "ok"}, {"Towary_Id", "1"}},
       "Towary"},
      {"Towary_rfid", 128, {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "ok"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}}, "Towary"},
      {"Firmy_kod_pocztowy", 30, {{"n_19", "e"}, {"Firmy_Id", "2"}}, "/firma.htm",
       {{"n_19", "ok"}, {"Firmy_Id", "2"}, {"Firmy_nazwa", "Klient detaliczny"}}, "Firmy"},
      {"Karty_numer", 20, {{"n_212", "e"}, {"id", "1"}}, "/p.htm", {{"n_212", "ok"}, {"Karty_Id", "1"}}, "Karty"},
      {"Jednostki_metryczne_nazwa", 40, {{"n_65", "e"}, {"Jednostki_metryczne_Id", "1"}}, "/p.htm",
       {{"n_65", "ok"}, {"Jednostki_metryczne_Id", "1"}}, "Jednostki_metryczne"},
      {"Srodki_transportu_nr_rej", 40, {{"n_221", "e"}, {"Srodki_transportu_Id", "1"}}, "/p.htm",
       {{"n_221", "ok"}, {"Srodki_transportu_Id", "1"}, {"Srodki_transportu_nazwa", "Bus"}}, "Srodki_transportu"},
  };
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string ok = site.setting("Zatwierdz_button");
  for (const Form& f : forms) {
    SCOPED_TRACE(f.field);
    const std::string page = site.post(f.open, f.path);
    EXPECT_TRUE(std::regex_search(page, std::regex("NAME=\"" + f.field + "\" VALUE=\"[^\"]*\"  MAXLENGTH=\"" +
                                                       std::to_string(f.limit) + "\"")))
        << page;
    auto confirm = [&](const std::string& text) {
      Params p = f.confirm;
      for (auto& [k, v] : p)
        if (v == "ok") v = ok;
      p.emplace_back(f.field, text);
      return site.post(p, f.path);
    };
    const auto before = tables(site);
    std::string reply = confirm(std::string(f.limit + 1, 'x'));
    EXPECT_TRUE(has(reply, refusal(f.field) + "tekst ma " + std::to_string(f.limit + 1) + " znaków, najwyżej " +
                               std::to_string(f.limit) + kNothing))
        << reply;
    EXPECT_EQ(tables(site), before);
    site.post(f.open, f.path);
    reply = confirm(std::string(f.limit - 1, 'y') + "ł");
    EXPECT_FALSE(has(reply, "W polu ")) << reply;
    EXPECT_TRUE(has(site.dat(f.stores), std::string(f.limit - 1, 'y') + "\xB3")) << f.stores;
  }
  // A text area: the general limit.
  const auto before = tables(site);
  const std::string reply = site.post({{"n_17", ok},
                                       {"Towary_Id", "1"},
                                       {"Towary_nazwa", "Samochód osobowy"},
                                       {"Towary_opis", std::string(kal::form_text_max + 1, 'o')}},
                                      "/towar.htm");
  EXPECT_TRUE(has(reply, refusal("Towary_opis") + "tekst ma " + std::to_string(kal::form_text_max + 1) +
                             " znaków, najwyżej " + std::to_string(kal::form_text_max)))
      << reply.substr(0, 2000);
  EXPECT_EQ(tables(site), before);
}

TEST(Numbers, EveryNumberAFormStoresIsRefusedBeyondItsFormat) {
  struct Form {
    std::string field;
    Params open;
    const char* path;
    Params confirm;  // without the field; "ok" / "calc" are captions
    const char* good;
    const char* stores;
  };
  const std::vector<Form> forms = {
      {"Towary_cena_sprzedazy", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "ok"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}}, "12,50", "Towary"},
      {"Towary_ostatnia_cena_kupna", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "ok"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}}, "7.25", "Towary"},
      {"Towary_liczba_sztuk", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "ok"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}}, "3", "Towary"},
      {"Towary_marza", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "calc"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}, {"Towary_ostatnia_cena_kupna", "10"}},
       "12,5", "Towary"},
      {"Towary_brutto", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm",
       {{"n_17", "net"}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}, {"Towary_Id_Stawki_VAT", "1"}},
       "123", "Towary"},
      {"Srodki_transportu_stawka_za_km_brutto", {{"n_221", "e"}, {"Srodki_transportu_Id", "1"}}, "/p.htm",
       {{"n_221", "ok"}, {"Srodki_transportu_Id", "1"}, {"Srodki_transportu_nazwa", "Bus"}}, "1,75",
       "Srodki_transportu"},
      {"Dojazdy_dojazd_w_km.0", {{"n_212", "e"}, {"id", "1"}}, "/p.htm",
       {{"n_212", "ok"}, {"Karty_Id", "1"}, {"Dojazdy_Id.0", "1"}}, "12,5", "Dojazdy"},
      {"Karty_koszt_brutto", {{"n_212", "e"}, {"id", "1"}}, "/p.htm", {{"n_212", "ok"}, {"Karty_Id", "1"}}, "10,05",
       "Karty"},
      {"Plany_koszt", {{"n_103", "e"}, {"Plany_Id", "1"}}, "/p.htm",
       {{"n_103", "ok"}, {"Plany_Id", "1"}, {"Plany_Id_Serwis", "7"}}, "200", "Plany"},
      {"Cykle_okres1", {{"n_23", "e"}, {"Serwis_Id", "7"}}, "/sprzet.htm",
       {{"n_23", "ok"}, {"SerwisNew_Serwis_Id", "7"}}, "45", "Cykle"},
  };
  const char* const bad[] = {"1e308", "12,345,67", "99999999999999999", "abc", "1 234", "12,345"};
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::map<std::string, std::string> captions = {{"ok", site.setting("Zatwierdz_button")},
                                                       {"calc", site.setting("Przelicz_button")},
                                                       {"net", site.setting("Na_netto_button")}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.field);
    auto confirm = [&](const std::string& text) {
      Params p = f.confirm;
      for (auto& [k, v] : p)
        if (captions.count(v)) v = captions.at(v);
      p.emplace_back(f.field, text);
      return site.post(p, f.path);
    };
    site.post(f.open, f.path);
    const auto before = tables(site);
    for (const char* text : bad) {
      SCOPED_TRACE(text);
      const std::string reply = confirm(text);
      EXPECT_TRUE(has(reply, refusal(f.field))) << reply;
      EXPECT_TRUE(has(reply, kNothing));
      EXPECT_EQ(tables(site), before);
    }
    site.post(f.open, f.path);
    const std::string reply = confirm(f.good);
    EXPECT_FALSE(has(reply, "W polu ")) << reply;
    EXPECT_NE(site.dat(f.stores), before.at(f.stores)) << reply;
  }
}

// A whole number typed into a form that its field cannot hold (below 0 for
// an unsigned Id or number, beyond 32 bits, beyond its range, no number) is
// refused in red with the field's label and nothing is stored: never
// wrapped or clamped into another number (the servicemen's cost rates took
// -1 as 4294967295).  An Id that must name a record and names none is
// refused the same way.  What the field holds is stored as typed.
TEST(Numbers, EveryWholeNumberAFormStoresIsRefusedBeyondItsField) {
  struct Form {
    std::string field;
    Params open;
    const char* path;
    Params confirm;  // without the field; "ok" is the confirm button's caption
    bool int32;      // a signed field: 2147483648 is beyond it too
    const char* good;
    const char* stores;
    const char* stored;  // what its file then holds
  };
  const std::vector<Form> forms = {
      // "Koszty serwisantów" -> "Dodaj", and a stored rate's form.
      {"Serwisanci_koszty_Id_Koszty", {{"n_231", "n"}}, "/Serwisanci_koszty.htm",
       {{"n_231", "ok"}, {"Serwisanci_koszty_koszt_brutto", "12,00"}}, false, "4294967295", "Serwisanci_koszty",
       " 2 0 0 4294967295 12.00 "},
      {"Serwisanci_koszty_Id_Koszty", {{"n_230", "e"}, {"Serwisanci_koszty_Id", "1"}}, "/Serwisanci_koszty.htm",
       {{"n_230", "ok"}, {"Serwisanci_koszty_Id", "1"}}, false, "2147483648", "Serwisanci_koszty",
       " 1 1 0 2147483648 40.00 "},
      // A trip's hourly rate on its card.
      {"Dojazdy_Id_Koszty.0", {{"n_212", "e"}, {"id", "1"}}, "/p.htm",
       {{"n_212", "ok"}, {"Karty_Id", "1"}, {"Dojazdy_Id.0", "1"}}, false, "85", "Dojazdy", " 85 "},
      // A card's state, a fixed list.
      {"Karty_Id_Karty_stany", {{"n_212", "e"}, {"id", "1"}}, "/p.htm", {{"n_212", "ok"}, {"Karty_Id", "1"}}, false,
       "2", "Karty", nullptr},
      // A user's role.
      {"Users_Id_User_types", {{"n_234", "e"}, {"Users_Id", "3"}}, "/p.htm",
       {{"n_234", "ok"}, {"Users_Id", "3"}, {"Users_user_name", "inny"}}, false, "2", "Users", nullptr},
      // An equipment item's inspection period, days within 0..36500.
      {"Cykle_okres1", {{"n_23", "e"}, {"Serwis_Id", "7"}}, "/sprzet.htm", {{"n_23", "ok"}, {"SerwisNew_Serwis_Id", "7"}},
       true, "36500", "Cykle", " 36500 "},
  };
  const char* const bad[] = {"-1", "-2147483649", "4294967296", "99999999999", "12abc", "1,5"};
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string ok = site.setting("Zatwierdz_button");
  for (const Form& f : forms) {
    SCOPED_TRACE(f.field + " " + f.open.front().first);
    auto confirm = [&](const std::string& text) {
      Params p = f.confirm;
      for (auto& [k, v] : p)
        if (v == "ok") v = ok;
      p.emplace_back(f.field, text);
      return site.post(p, f.path);
    };
    site.post(f.open, f.path);
    const auto before = tables(site);
    std::vector<std::string> values(std::begin(bad), std::end(bad));
    if (f.int32) values.push_back("2147483648");
    if (f.field == "Cykle_okres1") values.push_back("36501");
    for (const std::string& text : values) {
      SCOPED_TRACE(text);
      const std::string reply = confirm(text);
      EXPECT_TRUE(has(reply, refusal(f.field))) << reply;
      EXPECT_TRUE(has(reply, "'" + text + "')" + kNothing)) << reply;
      EXPECT_EQ(tables(site), before);
    }
    site.post(f.open, f.path);
    const std::string reply = confirm(f.good);
    EXPECT_FALSE(has(reply, "W polu ")) << reply;
    EXPECT_NE(site.dat(f.stores), before.at(f.stores)) << reply;
    if (f.stored) {
      EXPECT_TRUE(has(site.dat(f.stores), f.stored)) << site.dat(f.stores);
    }
  }
}

// A text typed with leading blanks or tabs loses them where it enters its
// table, as its file drops them: the page a save returns, the form opened
// again and, after a restart, the file read back all show the same text.
// The form posted back as it shows the text stores nothing new.
TEST(LeadingBlanks, ATextIsHeldAndShownAsARestartReadsItBack) {
  struct Form {
    std::string field;
    Params open;
    const char* path;
    Params confirm;  // without the field; "ok" is the confirm button's caption
    const char* stores;
    std::string typed, kept;
  };
  const std::vector<Form> forms = {
      {"Jednostki_metryczne_nazwa", {{"n_65", "e"}, {"Jednostki_metryczne_Id", "1"}}, "/p.htm",
       {{"n_65", "ok"}, {"Jednostki_metryczne_Id", "1"}}, "Jednostki_metryczne", "  lead sp", "lead sp"},
      {"Firmy_nazwa", {{"n_19", "e"}, {"Firmy_Id", "2"}}, "/firma.htm", {{"n_19", "ok"}, {"Firmy_Id", "2"}}, "Firmy",
       "\t lead firma", "lead firma"},
      {"NaprawyNew_Naprawy_opis_naprawy", {{"n_31", "e"}, {"Naprawy_Id", "5"}}, "/naprawa.htm",
       {{"n_31", "ok"}, {"Naprawy_Id", "5"}}, "Naprawy", " \t  lead opis naprawy", "lead opis naprawy"},
      {"Towary_nazwa", {{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm", {{"n_17", "ok"}, {"Towary_Id", "1"}},
       "Towary", "   lead towar", "lead towar"},
      {"Karty_numer", {{"n_212", "e"}, {"id", "1"}}, "/p.htm", {{"n_212", "ok"}, {"Karty_Id", "1"}}, "Karty",
       "  lead K1", "lead K1"},
  };
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  auto confirm = [&](const Form& f, const std::string& text) {
    Params p = f.confirm;
    for (auto& [k, v] : p)
      if (v == "ok") v = site.setting("Zatwierdz_button");
    p.emplace_back(f.field, text);
    return site.post(p, f.path);
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.field);
    site.post(f.open, f.path);
    std::string page = confirm(f, f.typed);
    EXPECT_FALSE(has(page, "COLOR=\"RED\"")) << page;
    EXPECT_FALSE(has(page, f.typed)) << "the page after the save shows the text as stored";
    EXPECT_TRUE(has(site.dat(f.stores), "'" + f.kept + "'")) << site.dat(f.stores);
    page = site.post(f.open, f.path);
    EXPECT_TRUE(has(page, f.kept)) << page;
    EXPECT_FALSE(has(page, f.typed)) << page;
  }
  const auto stored = tables(site);
  ASSERT_EQ(site.stop(), 0);
  ASSERT_TRUE(site.server().restart()) << site.log();
  ASSERT_TRUE(site.log_in("szef", "tajne")) << site.log();
  EXPECT_EQ(tables(site), stored);
  for (const Form& f : forms) {
    SCOPED_TRACE(f.field);
    const std::string page = site.post(f.open, f.path);
    EXPECT_TRUE(has(page, f.kept)) << page;
    EXPECT_FALSE(has(page, f.typed)) << page;
    // Sent back as shown, the text is no change.
    const std::string reply = confirm(f, f.kept);
    EXPECT_FALSE(has(reply, "COLOR=\"RED\"")) << reply;
    EXPECT_TRUE(has(site.dat(f.stores), "'" + f.kept + "'"));
  }
  EXPECT_EQ(tables(site).at("Jednostki_metryczne"), stored.at("Jednostki_metryczne"));
}

// An Id that must name a record and names none stores nothing, in red: the
// means of transport of a trip, the owner an equipment item's pick of the
// firm list hands back.
TEST(PhantomIds, ATripsTransportAndAPickedOwnerThatDoNotExistAreRefused) {
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string ok = site.setting("Zatwierdz_button");
  struct Case {
    const char* field;
    Params open;
    const char* path;
    Params press;
    const char* table;
  };
  const std::vector<Case> cases = {
      {"Dojazdy_Id_Srodki_transportu.0", {{"n_212", "e"}, {"id", "1"}}, "/p.htm",
       {{"n_212", ok}, {"Karty_Id", "1"}, {"Dojazdy_Id.0", "1"}, {"Dojazdy_Id_Srodki_transportu.0", "99"}},
       "Srodki_transportu"},
      {"Id_Firmy", {{"n_23", "e"}, {"Serwis_Id", "7"}}, "/sprzet.htm",
       {{"n_23", "WlascE"}, {"Serwis_Id", "7"}, {"Id_Firmy", "99"}}, "Firmy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    site.post(c.open, c.path);
    const auto before = tables(site);
    const std::string reply = site.post(c.press, c.path);
    EXPECT_TRUE(has(reply, refusal(c.field) + "nie ma rekordu Id=99 w tabeli " + c.table)) << reply;
    EXPECT_EQ(tables(site), before);
  }
  // The firm that exists is the item's owner.
  site.post({{"n_23", "e"}, {"Serwis_Id", "7"}}, "/sprzet.htm");
  site.post({{"n_23", "WlascE"}, {"Serwis_Id", "7"}, {"Id_Firmy", "1"}}, "/sprzet.htm");
  EXPECT_EQ(kal::pages::records(site.dat("Serwis")).at(7)[1], "1") << site.last();
}

// The refusals are said in the UI's language, as the date refusals are.
TEST(Numbers, TheRefusalIsSaidInTheUiLanguage) {
  auto f = files();
  f.emplace_back("ustawienia.txt", kal::pages::settings_with({{"lang", "1"}}));
  Site site(f);
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
  const auto before = tables(site);
  const std::string reply = site.post({{"n_17", site.setting("Zatwierdz_button")},
                                       {"Towary_Id", "1"},
                                       {"Towary_nazwa", "Car"},
                                       {"Towary_cena_sprzedazy", "12,345,67"}},
                                      "/towar.htm");
  EXPECT_TRUE(has(reply, "In the field " + site.setting("Cena_netto__sprzedazy_text") +
                             ": this is not a number ('12,345,67') - nothing was saved !"))
      << reply;
  EXPECT_FALSE(has(reply, "W polu")) << reply;
  EXPECT_EQ(tables(site), before);
}

TEST(PhantomIds, IdsOfWarehousesUnitsRatesAndGoodsThatDoNotExistAreRefused) {
  Site site(files());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  // A part added to the repair: its form's state, then the line.
  auto add = [&](const Params& line) {
    const std::string page = site.post({{"Naprawy_Id", "5"}, {"n_25", "e"}}, "/czesci_uslugi.htm");
    std::smatch m;
    std::regex_search(page, m, std::regex("NAME=\"Towary_transakcje_stan\" VALUE=\"([^\"]*)\""));
    Params p = {{"Naprawy_Id", "5"},
                {"n_25", site.setting("Dodaj_towar_usluge_button")},
                {"Towary_transakcje_stan", m[1]},
                {"Towary_transakcje_liczba_sztuk", "1"},
                {"Towary_transakcje_brutto", "12,30"}};
    p.insert(p.end(), line.begin(), line.end());
    return site.post(p, "/czesci_uslugi.htm");
  };
  const std::string ok = site.setting("Zatwierdz_button");
  const Params goods_form = {{"n_17", ok}, {"Towary_Id", "1"}, {"Towary_nazwa", "Samochód osobowy"}};
  struct Case {
    const char* field;
    const char* value;
    std::function<std::string()> post;
  };
  auto goods = [&](const char* field, const char* value) {
    return [&, field, value] {
      site.post({{"n_17", "e"}, {"Towary_Id", "1"}}, "/towar.htm");
      Params p = goods_form;
      p.emplace_back(field, value);
      return site.post(p, "/towar.htm");
    };
  };
  const std::vector<Case> cases = {
      {"Towary_transakcje_Id_Magazyny", "999",
       [&] { return add({{"Towary_transakcje_Id_Towary", "1"}, {"Towary_transakcje_Id_Magazyny", "999"}}); }},
      {"Towary_transakcje_Id_Towary", "999", [&] { return add({{"Towary_transakcje_Id_Towary", "999"}}); }},
      {"Towary_Id_Stawki_VAT", "99", goods("Towary_Id_Stawki_VAT", "99")},
      {"Towary_Id_Jednostki_metryczne", "99", goods("Towary_Id_Jednostki_metryczne", "99")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const auto before = tables(site);
    const std::string reply = c.post();
    EXPECT_TRUE(has(reply, refusal(c.field) + "nie ma rekordu Id=" + c.value + " w tabeli ")) << reply;
    EXPECT_EQ(tables(site), before);
  }
  // The warehouse that exists takes the line and its stock.
  add({{"Towary_transakcje_Id_Towary", "1"}, {"Towary_transakcje_Id_Magazyny", "1"}});
  const auto lines = kal::pages::records(site.dat("Towary_transakcje"));
  ASSERT_EQ(lines.size(), 1u) << site.last();
  EXPECT_EQ(lines.begin()->second[5], "1");
  const auto stock = kal::pages::records(site.dat("Towary_magazyn"));
  ASSERT_EQ(stock.size(), 1u);
  EXPECT_EQ(stock.at(1)[1], "9.00");
}

}  // namespace
