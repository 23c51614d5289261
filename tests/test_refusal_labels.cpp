// A refused value names its field as the form shows it beside the input: the
// label (a row's column heading with the row's number), in the UI's language,
// and never the name of a variable; a field the form does not show (a hidden
// one, a button) is never named, unless the visible field that feeds it is.
// The look-up on its own, then every form of the real program, and the
// fields whose refusals named variables before, in Polish and in English.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "server/form_labels.hpp"
#include "server/form_shown.hpp"
#include "server/form_values.hpp"
#include "server/oo_texts.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/kal_workshop.hpp"

namespace {

using kal::pages::has;
using kal::pages::Params;
using kal::pages::Site;
using kal::tables::blank;
using kal::tables::table_file;

// --- the look-up ----------------------------------------------------------------------

constexpr unsigned long kPage = 9001, kOtherPage = 9002;

const bool kTestLabels =
    kal::form_labels({{.name = "Proba_pole", .fixed = "Pole ogólne"},
                      {.name = "Proba_pole", .fixed = "Pole strony", .page = kPage},
                      {.name = "Proba_kwota", .fixed = "Kwota:"},
                      {.name = "Proba.Proba_kwota", .fixed = "Kwota całości"},
                      {.name = "Proba_opis", .fixed = "Opis<BR>(krótki)", .page = kPage},
                      {.name = "Proba_cena", .fixed = "Cena<br/>brutto", .page = kPage, .first_row = 1},
                      {.name = "Proba_od", .text = 91, .then_text = 92, .page = kPage},
                      {.name = "Proba_data", .fixed = "Data", .after = " od", .page = kPage},
                      {.name = "Proba_pusty", .caption = [] { return std::string(); }}}) &&
    kal::form_label_finder_of(kOtherPage, [](std::string_view name) {
      return name == "Proba_znaleziony" ? std::string("Znaleziony") : std::string();
    });

TEST(FormLabels, AVariableFindsTheLabelItsPageShows) {
  ASSERT_TRUE(kTestLabels);
  oo_texts_set_lang(0);
  struct Case {
    const char* name;
    unsigned long page;
    const char* label;  // "" when the page shows none
  };
  const Case cases[] = {
      // A page's own label before one of every page.
      {"Proba_pole", kPage, "Pole strony"},
      {"Proba_pole", kOtherPage, "Pole ogólne"},
      // A table field under a form's prefix; the whole name before it.
      {"NaprawyNew_Proba_pole", kOtherPage, "Pole ogólne"},
      {"Wlasciciel.Proba_kwota", kOtherPage, "Kwota"},
      {"Proba.Proba_kwota", kOtherPage, "Kwota całości"},
      {"XProba_kwota", kOtherPage, ""},
      // Line breaks of a heading are blanks, a trailing colon goes.
      {"Proba_opis", kPage, "Opis (krótki)"},
      // A row: the heading with the row's number as the form counts it.
      {"Proba_cena.1", kPage, "Cena brutto, wiersz 1"},
      {"Proba_cena.12", kPage, "Cena brutto, wiersz 12"},
      {"Proba_pole.0s", kPage, "Pole strony, wiersz 1"},
      {"Proba_pole.3d", kOtherPage, "Pole ogólne, wiersz 4"},
      {"Proba_cena.x", kPage, ""},
      // A pair's second field, a template's own word after the caption.
      {"Proba_od", kPage, "Cena od ... do"},
      {"Proba_data", kPage, "Data od"},
      // A page that reads its labels at the time.
      {"Proba_znaleziony", kOtherPage, "Znaleziony"},
      {"Proba_inny", kOtherPage, ""},
      // Nothing to show, nothing named.
      {"Proba_pusty", kPage, ""},
      {"Zupelnie_nieznany", kPage, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kal::form_label_of(c.name, c.page), c.label) << c.name << " " << c.page;
  // In the UI's language.
  oo_texts_set_lang(1);
  EXPECT_EQ(kal::form_label_of("Proba_cena.2", kPage), "Cena brutto, row 2");
  EXPECT_EQ(kal::form_label_of("Proba_od", kPage), "Price from ... to");
  oo_texts_set_lang(0);
}

// --- the real program ----------------------------------------------------------------------

// The busy workshop (kal_workshop.hpp) with a cycle, a plan, a cost, a
// repairer's rate, the value lists, a card's works and parts, a protocol's
// row and two users.
kal::workshop::Files workshop() {
  using kal::workshop::kAccepted;
  auto f = kal::workshop::shop();
  Cykle cycle = blank<Cykle>();
  cycle.Id = 1, cycle.Id_Serwis = 1, cycle.data_start = kAccepted, cycle.data_aktualna = kAccepted, cycle.okres1 = 30;
  Plany plan = blank<Plany>();
  plan.Id = 1, plan.Id_Serwis = 1, plan.data_rozpoczecia = kAccepted, plan.data_zakonczenia = kAccepted + 86400;
  Koszty cost = blank<Koszty>();
  cost.Id = 1, cost.Id_Karty = 1, cost.koszt_brutto = 5;
  Serwisanci_koszty rate = blank<Serwisanci_koszty>();
  rate.Id = 1, rate.Id_Firmy = 3, rate.koszt_brutto = 50;
  Serwis_typy kind = blank<Serwis_typy>();
  kind.Id = 1, kind.nazwa = "skuter";
  Serwis_ramy frame = blank<Serwis_ramy>();
  frame.Id = 1, frame.nazwa = "RAMA1";
  Serwis_kolory colour = blank<Serwis_kolory>();
  colour.Id = 1, colour.nazwa = "czerwony";
  Towary_rodzaje goods_kind = blank<Towary_rodzaje>();
  goods_kind.Id = 1, goods_kind.nazwa = "olej";
  Serwis_zewnetrzny outside = blank<Serwis_zewnetrzny>();
  outside.Id = 1, outside.Id_Naprawy = 1, outside.Id_Towary__serwis_zewnetrzny = 2, outside.liczba_sztuk = 1;
  outside.cechy_uszkodzenia = "pęknięte";
  f.emplace_back("dat/Cykle.dat", table_file(std::vector<Cykle>{cycle}));
  f.emplace_back("dat/Plany.dat", table_file(std::vector<Plany>{plan}));
  f.emplace_back("dat/Koszty.dat", table_file(std::vector<Koszty>{cost}));
  f.emplace_back("dat/Serwisanci_koszty.dat", table_file(std::vector<Serwisanci_koszty>{rate}));
  f.emplace_back("dat/Serwis_typy.dat", table_file(std::vector<Serwis_typy>{kind}));
  f.emplace_back("dat/Serwis_ramy.dat", table_file(std::vector<Serwis_ramy>{frame}));
  f.emplace_back("dat/Serwis_kolory.dat", table_file(std::vector<Serwis_kolory>{colour}));
  f.emplace_back("dat/Towary_rodzaje.dat", table_file(std::vector<Towary_rodzaje>{goods_kind}));
  f.emplace_back("dat/Serwis_zewnetrzny.dat", table_file(std::vector<Serwis_zewnetrzny>{outside}));
  f.emplace_back("dat/Users.dat", kal::pages::users_file({{1, "szef", "tajne", 1}, {2, "jan", "tajne", 2}}));
  f.emplace_back("dat/User_types.dat", kal::tables::kUserTypes);
  return f;
}

using kal::tabs::Form;
using kal::tabs::lower;

// The text of a page's forms as a browser shows it: tags out, the captions
// of the buttons in, blanks squeezed.
std::string visible(const std::string& page) {
  const std::size_t from = lower(page).find("<form"), to = lower(page).rfind("</form>");
  const std::string html = page.substr(from == std::string::npos ? 0 : from,
                                       to == std::string::npos || to < from ? std::string::npos : to - from);
  static const std::regex button("<input[^>]*type=\"?submit\"?[^>]*value=\"([^\"]*)\"[^>]*>", std::regex::icase);
  static const std::regex tag("<[^>]*>"), blanks("[\\s\xA0]+");
  const std::string text = std::regex_replace(std::regex_replace(html, button, " $1 "), tag, " ");
  return std::regex_replace(kal::pages::html_unescape(text), blanks, " ");
}

// What a browser posts of the form when none of its buttons is pressed.
Params posted(const Form& f) {
  Params p;
  for (const kal::tabs::Control& c : f.controls)
    if (c.type == "text" || c.type == "hidden" || c.type == "textarea" || c.type == "select" || c.type == "password" ||
        ((c.type == "radio" || c.type == "checkbox") && c.checked))
      p.emplace_back(c.name, c.value);
  return p;
}

// The red lines of a reply.
std::vector<std::string> red_lines(const std::string& page) {
  std::vector<std::string> out;
  static const std::regex red("<FONT COLOR=\"RED\">\\n([^<]*)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), red); it != std::sregex_iterator(); ++it)
    out.push_back(kal::pages::html_unescape((*it)[1]));
  return out;
}

// The Polish refusals of a reply: the red lines that say nothing was saved.
std::vector<std::string> refusals(const std::string& page) {
  std::vector<std::string> out;
  for (const std::string& line : red_lines(page))
    if (has(line, "nic nie zosta")) out.push_back(line);
  return out;
}

// Whether the refusal names the variable: a name with "_" or "." anywhere in
// it, not inside a longer one (a plain word, such as the setting "Logowanie",
// may well be a word of its label), else the label being the name.
bool names(const std::string& refusal, std::string_view name, const std::string& label) {
  if (name.find_first_of("_.") == std::string_view::npos) return label == name;
  auto part_of_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  for (std::size_t at = refusal.find(name); at != std::string::npos; at = refusal.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !part_of_name(refusal[at - 1])) && (end == refusal.size() || !part_of_name(refusal[end]))) return true;
  }
  return false;
}

// The label a Polish refusal names ("" for one that names the form only).
std::string label_of(const std::string& refusal) {
  static const std::regex value("^W polu (.*?): "), date("' w polu (.*) - nic nie zosta");
  std::smatch m;
  if (std::regex_search(refusal, m, value) || std::regex_search(refusal, m, date)) return m[1];
  return "";
}

// A field the user sees (a file's field reads as a hidden one).
bool shown_to_the_user(const std::string& type) {
  return type == "text" || type == "textarea" || type == "select" || type == "password" || type == "radio";
}

// The forms of one area of the program, each opened as its menu or link does.
struct Area {
  const char* name;
  std::vector<std::pair<const char*, Params>> pages;
};

// An area as a test's parameter says it.
[[maybe_unused]] void PrintTo(const Area& area, std::ostream* os) { *os << area.name; }

const std::vector<Area>& areas() {
  static const std::vector<Area> all = {
      {"Goods",
       {{"goods new", {{"n_7", "n"}}},
        {"goods edit", {{"n_17", "e"}, {"Towary_Id", "2"}}},
        {"goods list", {{"n_8", "l"}}},
        {"reports", {{"n_5", "l"}}},
        {"monthly settlement", {{"n_91", "l"}}}}},
      {"Firms",
       {{"firm new", {{"n_9", "n"}}}, {"firm edit", {{"n_19", "e"}, {"Firmy_Id", "5"}}}, {"firm list", {{"n_10", "l"}}}}},
      {"Equipment",
       {{"equipment new", {{"n_86", "n"}}},
        {"equipment edit", {{"n_23", "e"}, {"Serwis_Id", "1"}}},
        {"equipment list", {{"n_22", "l"}}},
        {"frames", {{"n_93", "e"}, {"Serwis_ramy_Id", "1"}}},
        {"engines", {{"n_89", "e"}, {"Serwis_typy_Id", "1"}}},
        {"colours", {{"n_96", "e"}, {"Serwis_kolory_Id", "1"}}},
        {"goods kinds", {{"n_99", "e"}, {"Towary_rodzaje_Id", "1"}}}}},
      {"Repairs",
       {{"repair new", {{"n_30", "n"}}},
        {"repair edit", {{"n_31", "e"}, {"Naprawy_Id", "1"}}},
        {"repair list", {{"n_6", "l"}}},
        {"another client's name", {{"n_15", "e"}, {"Naprawy_Id", "1"}}},
        {"parts", {{"n_25", "e"}, {"Naprawy_Id", "1"}}},
        {"services", {{"n_26", "e"}, {"Naprawy_Id", "1"}}},
        {"complaint", {{"n_27", "e"}, {"Naprawy_Id", "1"}}},
        {"protocol", {{"n_13", "e"}, {"Naprawy_Id", "1"}}}}},
      {"Documents",
       {{"sale new", {{"n_3", "n"}}},
        {"purchase new", {{"n_1", "n"}}},
        {"sale edit", {{"n_84", "e"}, {"Transakcje_Id", "1"}}},
        {"sale list", {{"n_4", "l"}}},
        {"purchase list", {{"n_2", "l"}}}}},
      {"Cards",
       {{"card", {{"n_212", "e"}, {"id", "1"}}},
        {"card list", {{"n_211", "l"}}},
        {"plan", {{"n_103", "e"}, {"Plany_Id", "1"}}},
        {"plan new", {{"n_104", "n"}}},
        {"transport", {{"n_221", "e"}, {"Srodki_transportu_Id", "1"}}},
        {"repairer's rate", {{"n_230", "e"}, {"Serwisanci_koszty_Id", "1"}}}}},
      {"Admin",
       {{"settings", {{"n_12", "e"}}},
        {"user", {{"n_234", "e"}, {"Users_Id", "2"}}},
        {"user new", {{"n_235", "n"}}},
        {"repairer", {{"n_62", "e"}, {"Naprawy_wykonawcy_Id", "1"}}},
        {"receiving employee", {{"n_80", "e"}, {"Naprawy_przyjmujacy_Id", "1"}}},
        {"unit", {{"n_65", "e"}, {"Jednostki_metryczne_Id", "1"}}},
        {"payment form", {{"n_68", "e"}, {"Formy_platnosci_Id", "1"}}},
        {"repair kind", {{"n_70", "n"}}},
        {"VAT rate", {{"n_74", "e"}, {"Stawki_VAT_Id", "1"}}},
        {"goods type", {{"n_77", "e"}, {"Towary_typy_Id", "1"}}}}},
  };
  return all;
}

// Words of labels that a form does not show beside their fields: the firm
// form's city shares the postal code's row, the goods list's type the name's;
// the repair form shows the payment's form and term without a caption (named
// as the document's form names them), the simple repair list its repairers
// among the buttons (named as the other filter names them).
const std::set<std::string> kNotOnThePage = {"Miejscowość", "Typ", "Płatność", "Wykonawca"};

class EveryForm : public testing::TestWithParam<Area> {};

// Every input of every form, posted with a text beyond every limit: the
// refusal never names the variable; a field the user sees is named by a
// label whose words the page shows, a hidden field or a button by none but
// the visible field that feeds it.
TEST_P(EveryForm, NamesEachRefusedFieldAsTheFormShowsIt) {
  const Area& area = GetParam();
  Site site(workshop());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string beyond(kal::form_text_max + 1, 'x');
  for (const auto& [what, open] : area.pages) {
    SCOPED_TRACE(what);
    const std::string page = site.post(open);
    const std::vector<Form> forms = kal::tabs::forms(page);
    ASSERT_FALSE(forms.empty()) << page.substr(0, 3000);
    const std::string shown = visible(page);
    for (const Form& f : forms) {
      std::set<std::string> seen;
      for (const kal::tabs::Control& in : f.controls) {
        // The session's code and the values the form showed are the
        // program's own, not fields of the user's.
        if (in.name == "sess_code" || in.name == kal::form_shown_name || !seen.insert(in.name).second) continue;
        SCOPED_TRACE(in.type + " " + in.name);
        Params p;
        for (const auto& kv : posted(f))
          if (kv.first != in.name) p.push_back(kv);
        p.emplace_back(in.name, beyond);
        const std::string reply = site.post(p, "/" + (f.action.empty() ? std::string("p.htm") : f.action));
        const std::vector<std::string> said = refusals(reply);
        ASSERT_FALSE(said.empty()) << reply.substr(0, 3000);
        std::string_view base;
        long row = 0;
        const bool in_row = kal::form_row_of(in.name, &base, &row);
        static const std::regex word("[^ ]+"), row_part(", wiersz [0-9]+$");
        for (const std::string& r : said) {
          const std::string label = label_of(r);
          EXPECT_FALSE(names(r, in.name, label)) << r;
          if (in_row) {
            EXPECT_FALSE(names(r, base, label)) << r;
          }
          if (shown_to_the_user(in.type)) {
            EXPECT_FALSE(label.empty()) << r;
          }
          const std::string words = std::regex_replace(label, row_part, "");
          for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w) {
            if (w->str() == "..." || kNotOnThePage.count(w->str())) continue;
            EXPECT_TRUE(has(shown, w->str())) << "'" << w->str() << "' of '" << label << "' is not on the page";
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, EveryForm, testing::ValuesIn(areas()),
                         [](const testing::TestParamInfo<Area>& info) { return std::string(info.param.name); });

// The fields whose refusals named variables, and the shapes of label there
// are, in the Polish UI and in the English one (whose settings give some of
// the captions in English, as a workshop's would).
TEST(RefusalLabels, NameTheFieldInTheUiLanguage) {
  struct Case {
    const char* what;
    Params open;
    const char* field;
    std::string value;
    const char* polish;  // the start of the refusal
    const char* english;
  };
  const std::string long_name(256, 'n'), beyond(kal::form_text_max + 1, 'x');
  const Params sale = {{"n_84", "e"}, {"Transakcje_Id", "1"}}, card = {{"n_212", "e"}, {"id", "1"}},
               firm = {{"n_19", "e"}, {"Firmy_Id", "5"}}, goods = {{"n_17", "e"}, {"Towary_Id", "2"}};
  const std::vector<Case> cases = {
      {"a new sale's line", {{"n_3", "n"}}, "Towary_transakcje_liczba_sztuk", "abc",
       "W polu Ilość: to nie jest liczba ('abc')", "In the field Quantity: this is not a number ('abc')"},
      {"a new sale's line", {{"n_3", "n"}}, "Towary_transakcje_cena", "12,345,67",
       "W polu Brutto jedn.: to nie jest liczba", "In the field With tax price: this is not a number"},
      {"a stored document's row", sale, "Towary_transakcje_sztuk.2", "abc", "W polu Ilość, wiersz 2: ",
       "In the field Quantity, row 2: "},
      {"a stored document's row", sale, "Towary_transakcje_brutto.4", "12 zł",
       "W polu Cena brutto sprzedaży, wiersz 4: ", "In the field Cena brutto sprzedaży, row 4: "},
      {"the service card", card, "Karty_koszt_brutto", "abc", "W polu Dodatkowy koszt: ",
       "In the field Dodatkowy koszt: "},
      {"a trip's row", card, "Dojazdy_dojazd_w_km.1", "abc", "W polu Dojazd (w km), wiersz 2: ",
       "In the field Dojazd (w km), row 2: "},
      {"a trip's row", card, "Dojazdy_godz_zakonczenia.2", "25:00",
       "Niemożliwa godzina '25:00' w polu Godzina zakończenia, wiersz 3 - ",
       "Impossible time '25:00' in the field Godzina zakończenia, row 3 - "},
      {"the firm form", firm, "Firmy_nazwa", long_name,
       "W polu Nazwa firmy lub Nazwisko i imię: tekst ma 256 znaków, najwyżej 255",
       "In the field Company or Your name: the text has 256 characters, at most 255"},
      {"the firm form's hidden copy", firm, "Wlasciciel.Firmy_nazwa", long_name,
       "W polu Nazwa firmy lub Nazwisko i imię: ", "In the field Company or Your name: "},
      {"the repair form", {{"n_31", "e"}, {"Naprawy_Id", "1"}}, "NaprawyNew_Naprawy_szacunkowa_wycena", "abc",
       "W polu Szacunkowa wycena: ", "In the field Estimate: "},
      {"the repair form's owner", {{"n_30", "n"}}, "Wlasciciel.Firmy_nazwa", long_name, "W polu Właściciel: ",
       "In the field Owner: "},
      {"a cycle", {{"n_23", "e"}, {"Serwis_Id", "1"}}, "Cykle_okres1", "abc",
       "W polu Przegląd co ... dni: to nie jest liczba całkowita", "In the field Przegląd co ... dni: this is not a whole"},
      {"a range's upper end", {{"n_8", "l"}}, "cena_do_l", beyond, "W polu Cena od ... do: ",
       "In the field Price from ... to: "},
      {"a date filter", {{"n_4", "l"}}, "Transakcje_do", "31.02.2026", "Niemożliwa data '31.02.2026' w polu Data ... do - ",
       "Impossible date '31.02.2026' in the field Date ... to - "},
      {"a setting", {{"n_12", "e"}}, "main_email", beyond, "W polu Adres e-mail serwisu: ",
       "In the field Adres e-mail serwisu: "},
      {"a user's password", {{"n_234", "e"}, {"Users_Id", "2"}}, "Users_user_passwd", beyond, "W polu Hasło: ",
       "In the field Password: "},
      {"a hidden field", goods, "Towary_Id", beyond, "W formularzu: tekst ma 16001 znaków, najwyżej 16000 - ",
       "In the form: the text has 16001 characters, at most 16000 - "},
      {"a hidden date", goods, "Towary_czas_modyfikacji", "abc", "Niemożliwa data 'abc' w formularzu - ",
       "Impossible date 'abc' in the form - "},
  };
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Polish");
    auto files = workshop();
    if (english)
      files.emplace_back("ustawienia.txt", kal::pages::settings_with({{"lang", "1"},
                                                                      {"Sztuk_text", "Quantity"},
                                                                      {"szacunkowa_wycena_text", "Estimate"},
                                                                      {"Wlasciciel_text", "Owner"},
                                                                      {"Data_text", "Date"}}));
    Site site(files);
    ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + c.field);
      const std::string page = site.post(c.open);
      const std::vector<Form> forms = kal::tabs::forms(page);
      ASSERT_FALSE(forms.empty()) << page.substr(0, 2000);
      Params p = posted(forms[0]);
      bool found = false;
      for (auto& [k, v] : p)
        if (k == c.field) v = c.value, found = true;
      ASSERT_TRUE(found) << "the form has no " << c.field;
      // A hidden field changed is no browser's: the administrator's post of
      // his own making, whose list carries no seal (a sealed one would be
      // refused for a value its form did not offer).
      if (std::string_view(c.what).substr(0, 8) == "a hidden")
        for (auto& [k, v] : p)
          if (k == "form_shown") v = v.substr(0, v.rfind(",$"));
      const auto before = site.dat("Towary") + site.dat("Firmy") + site.dat("Karty") + site.dat("Dojazdy") +
                          site.dat("Towary_transakcje") + site.dat("Naprawy") + site.dat("Cykle");
      const std::string reply =
          site.post(p, "/" + (forms[0].action.empty() ? std::string("p.htm") : forms[0].action));
      EXPECT_TRUE(has(reply, "<FONT COLOR=\"RED\">\n" + std::string(english ? c.english : c.polish)))
          << reply.substr(0, 4000);
      EXPECT_FALSE(has(reply, english ? "W polu" : "In the field"));
      std::string_view base = c.field;
      long row = 0;
      kal::form_row_of(c.field, &base, &row);
      for (const std::string& r : red_lines(reply)) {
        EXPECT_FALSE(names(r, base, "")) << r;
      }
      EXPECT_EQ(site.dat("Towary") + site.dat("Firmy") + site.dat("Karty") + site.dat("Dojazdy") +
                    site.dat("Towary_transakcje") + site.dat("Naprawy") + site.dat("Cykle"),
                before);
    }
  }
}

}  // namespace
