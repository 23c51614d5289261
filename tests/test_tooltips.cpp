// The tooltips of the program's own pages speak the UI's language: the
// lists' sort buttons, the calendar icon (from a template and from the
// code) and the equipment list's inspection date field; Polish as it always
// was.  A calendar text a workshop set in the settings stays theirs.
// Against the real program in each of the eight languages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "tests/kal_languages.hpp"
#include "tests/kal_pages.hpp"

namespace {

using kal::pages::has;

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A message as a page of the language carries it in an attribute (UTF-8).
std::string shown(int lang, kal::m::id id) {
  kal::test::UiLanguage ui(lang);
  return win2utf8(kal::html_attr(kal::msg(id)));
}

class TooltipSite : public ::testing::Test {
 protected:
  void start(const std::vector<std::pair<std::string, std::string>>& settings) {
    site_ = std::make_unique<kal::pages::Site>(
        std::vector<std::pair<std::string, std::string>>{{"ustawienia.txt", kal::pages::settings_with(settings)}});
    ASSERT_TRUE(site_->start()) << site_->log();
  }
  // The page (UTF-8) of a list.
  std::string get(const std::string& path) {
    const auto r = site_->server().get(path + "&sess_code=" + site_->code());
    EXPECT_EQ(r.status, 200) << path;
    return r.body;
  }
  std::unique_ptr<kal::pages::Site> site_;
};

class Tooltips : public TooltipSite, public ::testing::WithParamInterface<int> {};

TEST_P(Tooltips, AreSaidInTheUiLanguage) {
  const int lang = GetParam();
  start({{"lang", std::to_string(lang)}});
  const std::string up = "title=\"" + shown(lang, kal::m::sort_ascending) + "\"";
  const std::string down = "title=\"" + shown(lang, kal::m::sort_descending) + "\"";
  const std::string calendar = "alt=\"" + shown(lang, kal::m::calendar_pick) + "\"";
  const std::string inspection = "title=\"" + shown(lang, kal::m::inspection_date_empty) + "\"";
  const struct Page {
    const char* path;
    std::vector<std::string> parts;
  } pages[] = {
      {"/towary.htm?n_8=l", {up, down}},
      {"/firmy.htm?n_10=l", {up, down}},
      {"/sprzet.htm?n_22=l", {up, down, inspection}},
      {"/raporty.htm?n_5=l", {up, down, calendar}},      // the calendar of a template
      {"/sprzedaz.htm?n_4=l", {calendar}},               // the calendar of the code
  };
  for (const Page& p : pages) {
    const std::string page = get(p.path);
    for (const std::string& part : p.parts) EXPECT_TRUE(has(page, part)) << p.path << ": " << part;
    // No Polish tooltip is left in another language.
    if (lang == 0) continue;
    for (const std::string& polish :
         {str(u8"rosnąco"), str(u8"malejąco"), str(u8"Kliknij, aby"), str(u8"Data przeglądu (pusta")})
      EXPECT_FALSE(has(page, polish)) << p.path << ": " << polish;
  }
  if (lang == 0) {
    // Polish as it always was.
    const std::string page = get("/sprzet.htm?n_22=l");
    EXPECT_TRUE(has(page, str(u8"title=\"rosnąco\""))) << page;
    EXPECT_TRUE(has(page, str(u8"title=\"malejąco\""))) << page;
    EXPECT_TRUE(has(page, str(u8"title=\"Data przeglądu (pusta: data planowa)\""))) << page;
    EXPECT_TRUE(has(get("/raporty.htm?n_5=l"), str(u8"alt=\"Kliknij, aby wybrać datę z kalendarza\"")));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Tooltips, ::testing::Range(0, 8));

TEST_F(TooltipSite, ACalendarTextOfTheWorkshopStaysTheirs) {
  start({{"lang", "1"}, {"Kliknij_tu_aby_wybrac_date_z_kalendarza_text", "Datum <w\xE4hlen>"}});
  const std::string want = str(u8"alt=\"Datum &lt;wählen&gt;\"");
  EXPECT_TRUE(has(get("/raporty.htm?n_5=l"), want));
  EXPECT_TRUE(has(get("/sprzedaz.htm?n_4=l"), want));
}

}  // namespace
