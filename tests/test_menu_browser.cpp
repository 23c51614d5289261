// The main menu in every UI language, in headless Chromium against the real
// program, as a person uses it: every link clicked in turn opens its page
// with the action the link carries (no letter of it comes back as '?'), and
// the new sale the menu starts has its number and the retail customer, which
// confirming stores.  On a screen of 1280 x 800 no page of the menu, its
// lists filled with a busy workshop's records, scrolls sideways.
// Screenshots go to <build directory>/browser/.
//
// Plain literals of this file are Windows-1250, the program's text (the
// console and the table files); what the browser gets is UTF-8.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "db/Naprawy.hpp"
#include "db/Serwis.hpp"
#include "tests/kal_browser_site.hpp"
#include "tests/kal_cdp.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_testutil.hpp"
#include "tests/kal_workshop.hpp"

namespace {

struct Language {
  const char* code;
  int setting;  // the setting "lang"
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.code; }

const Language kLanguages[] = {{"pl", 0}, {"en", 1}, {"de", 2}, {"cs", 3},
                               {"fr", 4}, {"it", 5}, {"es", 6}, {"ru", 7}};

kal::e2e::Server::Options options(const Language& l) {
  kal::e2e::Server::Options o;
  o.files = {{"ustawienia.txt", kal::test::settings_with_language(l.setting)}};
  return o;
}

std::string utf8(const std::string& win1250) { return kaltest::utf8_of(win1250); }

std::string this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::to_string(tm.tm_year + 1900);
}

// A link's query value as the program reads it: percent-decoded, UTF-8 into
// the program's text.
std::string query_value(const std::string& raw) {
  std::string bytes;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size()) {
      bytes += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += raw[i] == '+' ? ' ' : raw[i];
    }
  }
  return kaltest::recode("UTF-8", "CP1250", bytes).value_or("?");
}

// How often the program said that a request value lost a letter.
int lost_letters(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find("stored as '?'"); at != std::string::npos; at = log.find("stored as '?'", at + 1)) ++n;
  return n;
}

// A menu link's address without what it carries of the page it is on (the
// tab's pages, the keys of the records shown: "&fk_..."), the same on every
// page.
const char* const kMenuAddress = "a.getAttribute('href').replace(/&fk_[A-Za-z]+=[^&]*/g, '')";

// The addresses of the menu's visible links on the page shown, in their
// order.
std::vector<std::string> menu_links(kal::cdp::Browser& b) {
  const std::string all = b.eval(
      std::string("Array.from(document.querySelectorAll('nav.menu a')).filter(a => a.offsetParent !== null)"
                  ".map(a => ") + kMenuAddress + ").join('\\n')");
  std::vector<std::string> out;
  for (std::size_t start = 0, end; start < all.size(); start = end + 1) {
    end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
  }
  return out;
}

// Clicks the menu's link with that address on the page shown and waits for
// the page it opens.
bool click_menu(kal::cdp::Browser& b, const std::string& href) {
  return b.submit(std::string("Array.from(document.querySelectorAll('nav.menu a')).find(a => ") + kMenuAddress +
                  " === " + kal::cdp::quote(href) + ").click()");
}

class MenuBrowser : public kal::test::LoggedInBrowser, public ::testing::WithParamInterface<Language> {
 protected:
  MenuBrowser() : LoggedInBrowser(options(GetParam())) {}
  std::string shot(const std::string& page) { return kShots + "/menu_" + GetParam().code + "_" + page + ".png"; }
  std::string setting(const std::string& key) { return kal::pages::setting_of(srv_.file("ustawienia.txt"), key); }
};

TEST_P(MenuBrowser, EveryLinkOpensItsPageWithTheActionItCarries) {
  ASSERT_TRUE(browser_.open(url("pomoc.htm?n_20=l")));
  const std::vector<std::string> links = menu_links(browser_);
  ASSERT_GE(links.size(), 25u);
  const std::regex page_action("n_([0-9]+)=([^&]*)");
  for (const std::string& href : links) {
    SCOPED_TRACE(href);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(href, m, page_action));
    const std::string called = "call page_id=" + m[1].str() + " action=\"" + query_value(m[2]) + "\"";
    const std::string before = srv_.log();
    ASSERT_TRUE(click_menu(browser_, href));
    const std::string after = srv_.log().substr(before.size());
    EXPECT_EQ(lost_letters(after), 0) << after;
    // The dispatcher ran the link's page with the link's action, and the
    // page said nothing in red.
    EXPECT_NE(after.find(called), std::string::npos) << called << "\n" << after;
    EXPECT_EQ(browser_.eval("String(document.querySelectorAll('center big font[color=\"RED\"]').length)"), "0")
        << browser_.eval("document.body.innerText");
  }
  EXPECT_TRUE(browser_.dialogs().empty()) << browser_.dialogs().front();
  EXPECT_TRUE(browser_.errors().empty()) << browser_.errors().front();
}

TEST_P(MenuBrowser, TheNewSaleHasItsNumberAndTheRetailCustomerAndIsStoredSo) {
  ASSERT_TRUE(browser_.open(url("pomoc.htm?n_20=l")));
  ASSERT_TRUE(browser_.submit("document.querySelector('nav.menu a[href^=\"sprzedaz.htm?n_3=\"]').click()"));
  const std::string number = field("Transakcje_numer");
  EXPECT_EQ(number, "1/" + utf8(setting("Faktura_oznaczenie")) + this_year());
  EXPECT_EQ(field("Transakcje_Id_Firmy"), "2");
  EXPECT_NE(browser_.eval("document.body.innerText").find("Klient detaliczny"), std::string::npos);
  EXPECT_TRUE(browser_.screenshot(shot("new_sale")));

  ASSERT_TRUE(press("input[name=\"n_3\"][value=\"" + utf8(setting("Zatwierdz_button")) + "\"]"));
  const std::string docs = slurp(srv_.file("dat/Transakcje.dat"));
  EXPECT_NE(docs.find(" 1 '" + number + "' "), std::string::npos) << docs;
  const std::regex firm_and_type(" 1 '" + number + "' [0-9]+ [0-9]+ [0-9.]+ '[^']*' 2 1 ");
  EXPECT_TRUE(std::regex_search(docs, firm_and_type)) << docs;
}

// A busy workshop whose records have long names, addresses and texts.
kal::e2e::Server::Options busy_workshop(const Language& l) {
  using namespace kal::workshop;
  kal::e2e::Server::Options o = options(l);
  for (auto& f : shop()) o.files.push_back(f);
  Firmy big = firm(9, "Przedsiębiorstwo Handlowo-Usługowe Motoryzacja Kowalczyk, Wiśniewski i Wspólnicy sp. k.",
                   "ul. Generała Władysława Andersa 123/45 lok. 678", "Kędzierzyn-Koźle");
  big.email = "zamowienia.serwis@przedsiebiorstwo-kowalczyk-wisniewski.com.pl";
  big.telefon = "+48 77 123 45 67, +48 601 234 567";
  std::vector<Firmy> firms = firm_records();
  firms.push_back(firm(2, "Klient detaliczny", "", ""));
  firms.push_back(big);
  o.files.emplace_back("dat/Firmy.dat", kal::tables::table_file(firms));
  std::vector<Towary> goods = goods_records();
  Towary kit = good(5, "Zestaw naprawczy układu hamulcowego przedniego z klockami, tarczami i czujnikami zużycia",
                    "ZN-HAM-PRZ-2024-000123", 1);
  kit.PKWiU = "29.32.30-00.00";
  kit.cena_sprzedazy = 123456.78;
  kit.liczba_sztuk = 1234.5;
  goods.push_back(kit);
  o.files.emplace_back("dat/Towary.dat", kal::tables::table_file(goods));
  // Repairs and equipment of the firm with the long name, one repair deleted.
  Serwis bike = scooter();
  bike.Id = 2;
  bike.Id_Firmy__klient = 9;
  bike.model = "Piaggio Beverly 300 S ABS/ASR Police Edition";
  bike.kolor = "grafitowy matowy z pomarańczowymi dodatkami";
  bike.nr_rej = "DKL 12345AB";
  bike.nr_ramy = "ZAPM862000A123456";
  bike.numer = "PB-300-2023-SN-0000987654";
  o.files.emplace_back("dat/Serwis.dat", kal::tables::table_file(std::vector<Serwis>{scooter(), bike}));
  std::vector<Naprawy> repairs = {finished_repair()};
  for (std::uint32_t id : {2u, 3u}) {
    Naprawy r = finished_repair();
    r.Id = id;
    r.numer = std::to_string(id) + "/2026";
    r.Id_Firmy__klient = 9;
    r.Id_Naprawy_stany = 2;
    r.model = bike.model;
    r.kolor = bike.kolor;
    r.nr_rej = bike.nr_rej;
    r.nr_ramy = bike.nr_ramy;
    r.rodzaj = bike.numer;
    r.flags = id == 3 ? NAPRAWY_FLAG_USUNIETA : 0;
    repairs.push_back(r);
  }
  o.files.emplace_back("dat/Naprawy.dat", kal::tables::table_file(repairs));
  return o;
}

class MenuWidthBrowser : public kal::test::LoggedInBrowser, public ::testing::WithParamInterface<Language> {
 protected:
  MenuWidthBrowser() : LoggedInBrowser(busy_workshop(GetParam()), 1280, 800) {}
};

TEST_P(MenuWidthBrowser, NoPageScrollsSideways) {
  ASSERT_TRUE(browser_.open(url("pomoc.htm?n_20=l")));
  const std::vector<std::string> links = menu_links(browser_);
  ASSERT_GE(links.size(), 25u);
  std::string wide;
  for (const std::string& href : links) {
    ASSERT_TRUE(click_menu(browser_, href)) << href;
    const int width = std::stoi(browser_.eval("String(document.documentElement.scrollWidth)"));
    if (width <= 1280) continue;
    const std::string page = href.substr(0, href.find('&'));
    wide += "  " + page + ": " + std::to_string(width) + " px\n";
    const std::string shot = kShots + "/wide_" + GetParam().code + "_" + page.substr(0, page.find('.')) + ".png";
    EXPECT_TRUE(browser_.screenshot(shot));
  }
  EXPECT_EQ(wide, "") << "pages wider than the screen:\n" << wide;
}

TEST_P(MenuWidthBrowser, EachFileButtonOfTheSettingsStaysBesideItsField) {
  ASSERT_TRUE(browser_.open(url("ustawienia.htm?n_12=l")));
  // The import and export buttons, each on the line of its file's field.
  EXPECT_EQ(browser_.eval("Array.from(document.querySelectorAll('input[name$=\"_plik\"]')).filter(f => {"
                          "  let b = f.previousElementSibling;"
                          "  while (b && b.type !== 'submit') b = b.previousElementSibling;"
                          "  return !b || Math.abs(b.getBoundingClientRect().top - f.getBoundingClientRect().top) > 8;"
                          "}).map(f => f.name).join(' ')"),
            "");
  EXPECT_EQ(browser_.eval("String(document.querySelectorAll('input[name$=\"_plik\"]').length)"), "4");
  EXPECT_TRUE(browser_.screenshot(kShots + "/settings_" + GetParam().code + ".png"));
}

INSTANTIATE_TEST_SUITE_P(EveryUiLanguage, MenuWidthBrowser, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.code); });

INSTANTIATE_TEST_SUITE_P(EveryUiLanguage, MenuBrowser, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.code); });

}  // namespace
