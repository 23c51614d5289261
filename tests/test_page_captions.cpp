// Every link and button of the pages has a caption in every UI language,
// through the real kalmitor program: where a language has no text of its own
// the Polish one shows, so that nothing a page offers is out of reach (the
// repair's protocol and service card among them), and the button so
// captioned still does what it says.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_languages.hpp"
#include "tests/kal_tabs.hpp"

namespace {

using kal::tabs::Params;
using kal::tabs::Tab;
using kal::test::kLangCode;

// The links and buttons of a page that show nothing to click: a link whose
// text is empty (an image is a caption), a button without a caption.  The
// page is read by plain searches: regular expressions over whole pages take
// seconds in a sanitized build.
std::vector<std::string> uncaptioned(const std::string& page) {
  std::string low = page;
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> out;
  for (std::size_t at = low.find("<a "); at != std::string::npos; at = low.find("<a ", at + 1)) {
    const std::size_t open_end = low.find('>', at), close = low.find("</a>", at);
    if (open_end == std::string::npos || close == std::string::npos) break;
    if (low.find("href", at) > open_end) continue;  // an anchor, no link
    const std::string inner = low.substr(open_end + 1, close - open_end - 1);
    if (inner.find("<img") != std::string::npos) continue;
    std::string text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '<') i = inner.find('>', i);
      if (i == std::string::npos) break;
      if (inner[i] != '>' && !std::isspace(static_cast<unsigned char>(inner[i]))) text += inner[i];
    }
    for (const std::string blank : {"&nbsp;", "\xC2\xA0", "\xA0"})
      for (std::size_t b = text.find(blank); b != std::string::npos; b = text.find(blank)) text.erase(b, blank.size());
    if (text.empty()) out.push_back(page.substr(at, close + 4 - at));
  }
  for (std::size_t at = low.find("<input"); at != std::string::npos; at = low.find("<input", at + 1)) {
    const std::string tag = low.substr(at, low.find('>', at) - at);
    if (tag.find("type=\"submit\"") == std::string::npos && tag.find("type=submit") == std::string::npos) continue;
    const std::size_t value = tag.find("value=");
    const bool empty = value == std::string::npos || tag.compare(value, 8, "value=\"\"") == 0 ||
                       tag.compare(value, 8, "value=''") == 0;
    if (empty) out.push_back(page.substr(at, tag.size() + 1));
  }
  return out;
}

// The pages walked in each language: a repair in work with its service
// card, one without a card, the new-repair form, lists, a firm, a sale, the
// card, the protocol and the settings.
struct Page {
  const char* path;
  Params fields;
};
const std::vector<Page> kPages = {
    {"naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}}},
    {"naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "3"}}},
    {"zlecenie.htm", {{"n_30", "Nowa Naprawa"}}},
    {"naprawy.htm", {{"n_6", "l"}}},
    {"firma.htm", {{"n_19", "e"}, {"Firmy_Id", "3"}}},
    {"p.htm", {{"n_10", "l"}}},
    {"p.htm", {{"n_4", "l"}}},
    {"p.htm", {{"n_84", "e"}, {"Transakcje_Id", "1"}}},
    {"p.htm", {{"n_8", "l"}}},
    {"p.htm", {{"n_22", "l"}}},
    {"Karta_uslug.htm", {{"n_212", "e"}, {"id", "1"}}},
    {"protokol.htm", {{"n_13", "e"}, {"Naprawy_Id", "1"}}},
    {"ustawienia.htm", {{"n_12", "e"}}},
};

TEST(PageCaptions, EveryLinkAndButtonHasACaptionInEveryLanguage) {
  for (int language = kal::test::PL; language <= kal::test::RU; ++language) {
    SCOPED_TRACE(kLangCode[language]);
    kal::shop::Tables tables;
    tables.users = false;
    tables.settings = {{"lang", std::to_string(language)}};
    // Repair 3 has no service card yet.
    tables.repairs.push_back(kal::shop::repair(3, 3, tables.equipment[0], 0));
    kal::shop::Shop shop(tables);
    ASSERT_TRUE(shop.start()) << shop.log();
    Tab t = shop.admin();

    for (const Page& p : kPages) {
      SCOPED_TRACE(p.path + std::string(" ") + p.fields.front().first + "=" + p.fields.front().second);
      t.open(p.path, p.fields);
      ASSERT_EQ(t.status(), 200);
      EXPECT_EQ(uncaptioned(t.page()), std::vector<std::string>{});
    }

    // The repair's protocol and service cards are reached by their links.
    t.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
    t.follow("protokol.htm?n_13=e&Naprawy_Id=1&");
    EXPECT_TRUE(t.shows("NAME=\"Serwis_zewnetrzny_cechy_uszkodzenia\"")) << t.body();
    t.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
    t.follow("n_212=e&id=1");
    EXPECT_TRUE(t.shows("VALUE=\"K/1/2026\"")) << t.body();
    t.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "3"}});
    t.follow("n_213=n&Karty_Id_Naprawy=3&id=0");
    EXPECT_TRUE(t.shows("VALUE=\"3/2026\"")) << t.body();

    // The owner form's button that clears the owner, captioned in Polish in
    // every language, clears it.
    t.open("zlecenie.htm", {{"n_30", "Nowa Naprawa"}});
    const std::string page =
        shop.server()
            .post("/zlecenie.htm", "sess_code=" + t.code() + "&Wlasciciel.Firmy_nazwa=Jan+Kowalski&n_33=" +
                                       kal::pages::percent_encode(kaltest::utf8_of("Czyść właściciela")))
            .body;
    EXPECT_NE(page.find("NAME=\"Wlasciciel.Firmy_nazwa\" VALUE=\"\""), std::string::npos) << page;
  }
}

}  // namespace
