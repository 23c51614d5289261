// The name filters of the lists ignore the case of every letter, in every UI
// language: Cyrillic kept as UTF-8 (the Russian UI) or as character
// references (typed on a Polish page), the Latin letters of the other
// languages, and a letter kept one way in the data and another in the
// filter.  Against the real program: the Russian UI's goods and firm lists.
//
// Plain literals of this file are compiled as Windows-1250; what a browser
// types and what the Russian UI keeps is written as u8 literals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "lib/vtab_lang.hpp"
#include "tests/kal_languages.hpp"
#include "tests/kal_pages.hpp"

namespace {

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }

int like_ic(const std::string& value, const std::string& pattern) {
  return vtab_chkpatrnic(value.c_str(), pattern.c_str(), static_cast<long>(pattern.size()), vtab_to_lowlang_cp1250);
}

TEST(NameFilters, IgnoreTheCaseOfEveryLetterHoweverItIsKept) {
  const struct Case {
    const char* what;
    int lang;
    std::string value, pattern;
    int hit;
  } cases[] = {
      // The Russian UI keeps Russian letters as UTF-8.
      {"ru lower", 7, str(u8"Кабель медный"), str(u8"кабель*"), 1},
      {"ru upper", 7, str(u8"Кабель медный"), str(u8"КАБЕЛЬ*"), 1},
      {"ru inside", 7, str(u8"Кабель медный"), str(u8"*МЕДН*"), 1},
      {"ru name", 7, str(u8"Иван Петров"), str(u8"иван*"), 1},
      {"ru yo", 7, str(u8"Ёлка"), str(u8"ёл*"), 1},
      {"ru other word", 7, str(u8"Кабель медный"), str(u8"провод*"), 0},
      // Х (D0 A5) and й (D0 B9) differ only where Windows-1250 folds A5 to B9.
      {"ru no false fold", 7, str(u8"Хлеб"), str(u8"йлеб*"), 0},
      {"ru Polish beside", 7, str(u8"Кабель ") + "\xA3\xF3" "d\x9F", str(u8"*КАБЕЛЬ ") + "\xB3\xD3*", 1},
      // Typed on a Polish page: references, found by either case and by
      // the UTF-8 a Russian page keeps.
      {"pl refs", 0, "&#1050;&#1072;&#1073;&#1077;&#1083;&#1100;", "&#1082;&#1040;&#1041;*", 1},
      {"ru refs in data", 7, "&#1050;&#1072;&#1073;&#1077;&#1083;&#1100;", str(u8"кабель*"), 1},
      // Polish, Czech and the Western letters of the other languages.
      {"pl", 0, "\xA3\xF3" "d\x9F", "\xB3\xD3*", 1},
      {"cs", 3, "\x8A" "koda", "\x9A" "KO*", 1},
      {"de", 1, "\xC4rger", "\xE4rg*", 1},
      {"es", 6, str(u8"MUÑOZ"), str(u8"muñ*"), 1},
      {"fr ref", 4, "CR&#200;ME", "cr&#232;*", 1},
      {"fr other letter", 4, "CR&#200;ME", "cre*", 0},
  };
  for (const Case& c : cases) {
    kal::test::UiLanguage ui(c.lang);
    EXPECT_EQ(like_ic(c.value, c.pattern), c.hit) << c.what;
  }
}

// The Russian UI's goods list and firm list, filtered as a browser posts the
// filter (UTF-8).
std::string goods_line(int id, const std::string& name) {
  return " " + std::to_string(id) + " '" + name +
         "' '' '' '' '' 10.00 10.00 20.00 12.00 3.00 '' 1 1 1 0.00 0.00 1700000000 1700000000 1700000000 0\r\n";
}

class RussianLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.start()) << site_.log(); }
  kal::pages::Site site_{
      {{"ustawienia.txt", kal::pages::settings_with({{"lang", "7"}})},
       {"dat/Towary.dat", kal::pages::kHead + goods_line(1, str(u8"Кабель медный")) +
                              goods_line(2, str(u8"Провод алюминиевый"))},
       {"dat/Firmy.dat",
        kal::pages::firms_file({{1, "Nasz serwis"}, {2, str(u8"Иван Петров")}, {3, str(u8"Пётр Иванов")}})}}};
};

TEST_F(RussianLists, FindNamesByEitherCase) {
  const struct Case {
    const char* what;
    std::string path, page, var, typed, found, not_found;
  } cases[] = {
      {"goods lower", "/towary.htm", "8", "Towary_l", str(u8"кабель"), str(u8"Кабель медный"), str(u8"Провод")},
      {"goods upper", "/towary.htm", "8", "Towary_l", str(u8"КАБЕЛЬ"), str(u8"Кабель медный"), str(u8"Провод")},
      {"goods mixed", "/towary.htm", "8", "Towary_l", str(u8"пРОВОД"), str(u8"Провод алюминиевый"), str(u8"Кабель")},
      {"firm lower", "/firmy.htm", "10", "Firmy_l", str(u8"иван"), str(u8"Иван Петров"), str(u8"Пётр")},
      {"firm upper", "/firmy.htm", "10", "Firmy_l", str(u8"ПЁТР"), str(u8"Пётр Иванов"), str(u8"Иван Петров")},
  };
  for (const Case& c : cases) {
    const std::string page = site_.post_utf8({{"n_" + c.page, "l"}, {c.var, c.typed}}, c.path);
    EXPECT_EQ(site_.last_status(), 200) << c.what;
    EXPECT_NE(page.find(c.found), std::string::npos) << c.what;
    EXPECT_EQ(page.find(c.not_found), std::string::npos) << c.what;
  }
}

}  // namespace
