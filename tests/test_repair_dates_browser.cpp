// Dates on the new-repair form in every UI language, in headless Chromium
// against the real program: a day picked in the calendar is written in the
// order the program reads dates in that language, and the repair taken in is
// stored with that day; a date that is no date is refused in the language's
// words, naming the field by its label, and what else was typed stays on the
// form.  Screenshots go to <build directory>/browser/.
//
// Plain literals of this file are Windows-1250, the program's text (the
// table files and the settings); what the browser shows is UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>

#include "db/Naprawy.hpp"
#include "tests/kal_browser_site.hpp"
#include "tests/kal_cdp.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_records.hpp"
#include "tests/kal_testutil.hpp"

namespace {

struct Language {
  const char* code;
  int setting;            // the setting "lang"
  bool month_first;       // how the program reads dates in the language
  const char8_t* refusal;  // the refusal of an impossible date, up to the field's label
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.code; }

const Language kLanguages[] = {
    {"pl", 0, false, u8"Niemożliwa data '31.02.2026' w polu "},
    {"en", 1, true, u8"Impossible date '31.02.2026' in the field "},
    {"de", 2, false, u8"Unmögliches Datum '31.02.2026' im Feld "},
    {"cs", 3, false, u8"Nemožné datum '31.02.2026' v poli "},
    {"fr", 4, false, u8"Date impossible '31.02.2026' dans le champ "},
    {"it", 5, false, u8"Data impossibile '31.02.2026' nel campo "},
    {"es", 6, false, u8"Fecha imposible '31.02.2026' en el campo "},
    {"ru", 7, false, u8"Невозможная дата '31.02.2026' в поле "},
};

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string utf8(const std::string& win1250) { return kaltest::utf8_of(win1250); }

kal::e2e::Server::Options options(const Language& l) {
  kal::e2e::Server::Options o;
  o.files = {{"ustawienia.txt", kal::test::settings_with_language(l.setting)}};
  return o;
}

// Local midnight of a "yyyy-mm-dd" day, as the program stores a date typed
// without a time.
long midnight(const std::string& ymd) {
  std::tm tm{};
  tm.tm_year = std::stoi(ymd.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(ymd.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(ymd.substr(8, 2));
  tm.tm_isdst = -1;
  return static_cast<long>(std::mktime(&tm));
}

class RepairDatesBrowser : public kal::test::LoggedInBrowser, public ::testing::WithParamInterface<Language> {
 protected:
  RepairDatesBrowser() : LoggedInBrowser(options(GetParam())) {}
  std::string shot(const std::string& page) {
    return kShots + "/repair_dates_" + GetParam().code + "_" + page + ".png";
  }
  std::string setting(const std::string& key) { return kal::pages::setting_of(srv_.file("ustawienia.txt"), key); }
  bool accept() { return press("input[name=\"n_30\"][value=\"" + utf8(setting("Przyjmij_towar_button")) + "\"]"); }
  void fill_owner_and_fault() {
    type("Wlasciciel.Firmy_nazwa", str(u8"Jan Kowalski"));
    type("Wlasciciel.Firmy_telefon", "600 100 200");
    type("SerwisNew_Serwis_nr_rej", "WX 1234");
    type("NaprawyNew_Naprawy_Id_Towary__przyjety", "1");
    type("NaprawyNew_Naprawy_opis_uszkodzenia", str(u8"Stuki w zawieszeniu, ślizga się sprzęgło"));
  }
  std::string text() { return browser_.eval("document.body.innerText"); }
};

constexpr const char* kDue = "NaprawyNew_Naprawy_data_naprawienia_szacunkowa";

TEST_P(RepairDatesBrowser, ARefusedDateKeepsTheFormAndNamesItsField) {
  const Language& l = GetParam();
  ASSERT_TRUE(browser_.open(url("zlecenie.htm?n_30=Nowa%20Naprawa")));
  fill_owner_and_fault();
  type(kDue, "31.02.2026");
  ASSERT_TRUE(accept());
  EXPECT_TRUE(browser_.screenshot(shot("refused")));
  // Said in red, in the language, by the field's label.
  const std::string red = browser_.eval("document.querySelector('center big font[color=\"RED\"]').textContent");
  EXPECT_NE(red.find(str(l.refusal) + utf8(setting("Szacunkowa_data_naprawienia_text"))), std::string::npos) << red;
  EXPECT_EQ(red.find(kDue), std::string::npos) << red;
  // Nothing stored; the rest of the form as it was typed.
  EXPECT_TRUE(kal::records<Naprawy>(srv_.file("dat/Naprawy.dat")).empty());
  EXPECT_EQ(field("Wlasciciel.Firmy_nazwa"), str(u8"Jan Kowalski"));
  EXPECT_EQ(field("Wlasciciel.Firmy_telefon"), "600 100 200");
  EXPECT_EQ(field("SerwisNew_Serwis_nr_rej"), "WX 1234");
  EXPECT_EQ(field("NaprawyNew_Naprawy_opis_uszkodzenia"), str(u8"Stuki w zawieszeniu, ślizga się sprzęgło"));
  EXPECT_TRUE(browser_.dialogs().empty()) << browser_.dialogs().front();
  EXPECT_TRUE(browser_.errors().empty()) << browser_.errors().front();
}

TEST_P(RepairDatesBrowser, TheDayPickedInTheCalendarIsStoredWithTheRepair) {
  const Language& l = GetParam();
  ASSERT_TRUE(browser_.open(url("zlecenie.htm?n_30=Nowa%20Naprawa")));
  fill_owner_and_fault();
  // The calendar of the estimated date, at the month the field holds; the
  // 25th of that month picked.
  browser_.eval("document.querySelector('a[href*=\"" + std::string(kDue) + "\"]').click(); 'ok'");
  // The link's script runs after the click returns.
  for (int i = 0; i < 100 && browser_.eval("String(!!document.querySelector('.kcal'))") != "true"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(browser_.eval("String(!!document.querySelector('.kcal'))"), "true");
  const std::string day = browser_.eval("document.querySelector('.kcal button.kcal-day:not(.out)[data-date$=\"-25\"]')"
                                        ".getAttribute('data-date')");
  ASSERT_EQ(day.size(), 10u) << day;
  browser_.eval("document.querySelector('.kcal button.kcal-day[data-date=\"" + day + "\"]').click(); 'ok'");
  const std::string y = day.substr(0, 4), m = day.substr(5, 2), d = day.substr(8, 2);
  EXPECT_EQ(field(kDue), l.month_first ? m + "/" + d + "/" + y : d + "." + m + "." + y);
  EXPECT_TRUE(browser_.screenshot(shot("picked")));

  ASSERT_TRUE(accept());
  EXPECT_EQ(browser_.eval("String(document.querySelectorAll('center big font[color=\"RED\"]').length)"), "0")
      << text();
  const auto repairs = kal::records<Naprawy>(srv_.file("dat/Naprawy.dat"));
  ASSERT_EQ(repairs.size(), 1u) << text();
  EXPECT_EQ(std::stol(repairs[0].at("data_naprawienia_szacunkowa")), midnight(day));
  EXPECT_TRUE(browser_.dialogs().empty()) << browser_.dialogs().front();
  EXPECT_TRUE(browser_.errors().empty()) << browser_.errors().front();
}

INSTANTIATE_TEST_SUITE_P(EveryUiLanguage, RepairDatesBrowser, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.code); });

}  // namespace
