// The program's own messages: every message in every UI language, in that
// language's bytes and with the Polish text's arguments, and said in the
// language the UI speaks.
//
// Plain literals of this file are compiled as Windows-1250, the program's
// text; UTF-8 bytes are written as u8 literals.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/msgs.hpp"
#include "tests/kal_languages.hpp"

namespace {

using namespace kal::test;
namespace m = kal::m;

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// "%1" ... "%9" of a text, and whether it holds any other '%'.
std::set<std::string> arguments(const std::string& t, bool* other_percent) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') continue;
    if (i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9')
      out.insert(t.substr(i, 2));
    else
      *other_percent = true;
  }
  return out;
}

bool ends_with_newline(const std::string& t) { return !t.empty() && t.back() == '\n'; }

}  // namespace

TEST(Messages, EveryLanguageHasEveryMessageInItsBytesWithThePolishArguments) {
  for (int id = 0; id < m::count_; ++id) {
    const char* polish = kal::msg_of(PL, m::id(id));
    ASSERT_NE(polish, nullptr) << id;
    bool stray = false;
    const std::set<std::string> want = arguments(polish, &stray);
    EXPECT_FALSE(stray) << polish;
    for (int language = PL; language <= RU; ++language) {
      const char* text = kal::msg_of(language, m::id(id));
      ASSERT_NE(text, nullptr) << kLangCode[language] << " " << id;
      SCOPED_TRACE(std::string(kLangCode[language]) + ": " + text);
      EXPECT_NE(std::string(text), "");
      expect_language_bytes(language, text);
      bool other = false;
      EXPECT_EQ(arguments(text, &other), want);
      EXPECT_FALSE(other) << "a '%' that is no argument";
      EXPECT_EQ(ends_with_newline(text), ends_with_newline(polish));
    }
  }
}

TEST(Messages, AreSaidInTheUiLanguageAsTheProgramsText) {
  const struct {
    int language;
    m::id id;
    std::string arg;
    std::string said;  // the program's text
  } cases[] = {
      {PL, m::date_impossible, "31.02.2025", "Niemożliwa data '31.02.2025' w polu X - nic nie zostało zapisane !"},
      {EN, m::page_not_for_role, "", "You have no rights to this page !"},
      {DE, m::file_not_saved, "a.dat", "Die Datei a.dat kann nicht gespeichert werden !"},
      {CS, m::file_not_saved, "a.dat", "Soubor a.dat nelze uložit !"},
      {FR, m::not_a_number, "Prix", "Prix: ce n'est pas un nombre !"},
      {IT, m::repair_not_planned, "", "Questo ordine non e' pianificato."},
      // ñ, which Windows-1250 lacks, as UTF-8; ú, which it holds, as its byte.
      {ES, m::record_not_added, "T", "No se puede a" + u8(u8"ñ") + "adir un registro a la tabla T !"},
      {ES, m::not_a_number, "x", "x: no es un n\xFAmero !"},
      {RU, m::user_role_missing, "", u8(u8"Выберите роль пользователя !")},
  };
  for (const auto& c : cases) {
    UiLanguage ui(c.language);
    const std::string said = c.id == m::date_impossible ? kal::msg(c.id, {c.arg, "X"}) : kal::msg(c.id, {c.arg});
    EXPECT_EQ(said, c.said) << kLangCode[c.language];
    if (c.arg.empty()) {
      EXPECT_EQ(std::string(kal::msg(c.id)), c.said);
    }
  }
}

TEST(Messages, ArgumentsGoWhereTheTranslationPutsThemAndAreNotReadAgain) {
  {
    UiLanguage ui(FR);  // the French text names the range before the value
    EXPECT_EQ(kal::msg(m::setting_out_of_range, {"Okres", "abc", "1", "9"}),
              "Le réglage \"Okres\" n'a pas été enregistré: il faut un nombre entre 1 et 9, pas 'abc'");
  }
  UiLanguage ui(PL);
  // An argument that looks like a placeholder stays as it is; a missing one
  // is empty; an id out of range says nothing.
  EXPECT_EQ(kal::msg(m::file_not_saved, {"50%1%2"}), "Nie można zapisać pliku 50%1%2 !");
  EXPECT_EQ(kal::msg(m::repair_foreign_form, {"7"}),
            "Zlecenie 7 nie zostało zapisane: formularz zawiera inne zlecenie (). Otwórz zlecenie ponownie !");
  EXPECT_STREQ(kal::msg(m::count_), "");
  EXPECT_EQ(kal::msg_of(8, m::file_not_saved), nullptr);
}
