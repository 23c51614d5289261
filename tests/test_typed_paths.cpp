// Names of files and directories typed on the settings page are the names
// on disk in UTF-8, whatever letters they hold and whatever the UI
// language: a backup into ".../kopie_è" makes that directory (never one
// named "kopie_&#232;") and says so only then, and an import file
// "kontr_ł.csv" that exists is read.  Against the real program, posting the
// form as a browser does (UTF-8).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "server/texts.hpp"
#include "tests/kal_languages.hpp"
#include "tests/kal_pages.hpp"

namespace {

namespace fs = std::filesystem;
using kal::pages::has;

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A text of the UI language as a page shows it (UTF-8).
std::string ui_text(int lang, int id) {
  kal::test::UiLanguage ui(lang);
  return win2utf8(tr(id));
}

TEST(TypedPaths, NamesOnDiskAreUtf8) {
  kal::test::UiLanguage polish(kal::test::PL);
  const struct Case {
    std::string text, disk;
  } cases[] = {
      {"kopie_&#232;", str(u8"kopie_è")},
      {"kopie_\xB3\xF3" "d\x9F", str(u8"kopie_łódź")},
      {"kontr_&#1078;.csv", str(u8"kontr_ж.csv")},
      {"&#60;b&#62;", "&#60;b&#62;"},  // the text of a reference of ASCII stays text
      {"plain/towary.csv", "plain/towary.csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_name(c.text), c.disk) << c.text;
    EXPECT_EQ(text_of_disk_name(c.disk), c.text) << c.text;
  }
}

struct Language {
  const char* what;
  int lang;
  std::string dir;   // the backup directory's last name, as typed (UTF-8)
  std::string file;  // the import file, as typed (UTF-8)
  bool goods;        // a goods import, else a firm import
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.what; }

class TypedPathsOnThePage : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.start()) << site_.log(); }
  // Presses the settings page's button (a text of the UI language) with the
  // fields typed (UTF-8); the page.
  std::string press(int caption, kal::pages::Params fields) {
    fields.insert(fields.begin(), {"n_12", ui_text(GetParam().lang, caption)});
    const std::string page = site_.post_utf8(fields, "/ustawienia.htm");
    EXPECT_EQ(site_.last_status(), 200);
    return page;
  }
  static std::string csv() {
    return GetParam().goods ? "nazwa;PKWiU;\r\nTowar z importu;;\r\n" : "nazwa;opis;\r\nFirma z importu;;\r\n";
  }
  kal::pages::Site site_{{{"ustawienia.txt", kal::pages::settings_with({{"lang", std::to_string(GetParam().lang)}})},
                          {GetParam().file, csv()}}};
};

TEST_P(TypedPathsOnThePage, BackupAndImportUseTheNamesTyped) {
  const Language& l = GetParam();
  const std::string install = site_.server().install_dir();
  const fs::path outside = fs::path(install).parent_path();
  const fs::path typed = outside / l.dir;
  const std::string page = press(284, {{"backup_path", typed.string()}});
  EXPECT_TRUE(has(page, ui_text(l.lang, 287))) << page;
  ASSERT_TRUE(fs::is_directory(typed)) << "no directory " << typed;
  int dated = 0;
  for (const auto& d : fs::directory_iterator(typed)) {
    ++dated;
    EXPECT_TRUE(fs::exists(d.path() / "Firmy.dat")) << d.path();
    EXPECT_TRUE(fs::exists(d.path() / "ustawienia.txt")) << d.path();
  }
  EXPECT_EQ(dated, 1);
  // Nothing went anywhere else: the only directories beside the install
  // directory are the one typed.
  for (const auto& e : fs::directory_iterator(outside)) {
    if (e.is_directory() && e.path() != fs::path(install)) {
      EXPECT_EQ(e.path(), typed);
    }
  }

  const std::string import = press(l.goods ? 95 : 5, {{l.goods ? "Towary_import_plik" : "Firmy_import_plik", l.file}});
  const std::string table = site_.dat(l.goods ? "Towary" : "Firmy");
  EXPECT_TRUE(has(table, l.goods ? "'Towar z importu'" : "'Firma z importu'")) << import;
  EXPECT_FALSE(has(import, "<FONT COLOR=\"RED\">")) << import;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TypedPathsOnThePage,
    ::testing::Values(Language{"PolishGrave", 0, str(u8"kopie_è"), str(u8"kontr_è.csv"), false},
                      Language{"PolishStroke", 0, str(u8"kopie_ł"), str(u8"towary_ł.csv"), true},
                      Language{"Spanish", 6, str(u8"copias_è_ñ"), str(u8"kontr_ł.csv"), false},
                      Language{"Russian", 7, str(u8"копии_ł"), str(u8"товары_è.csv"), true}),
    [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.what); });

}  // namespace
