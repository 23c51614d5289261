// Enter in a filter field searches, on every list with a filter, in
// headless Chromium against the real program, typed with real key events:
// the list comes back filtered by what was typed, on the same page, with no
// red message, and the buttons shown keep their captions and order.  Enter
// in the repair's "Wybierz część" list searches too, and leaves the next
// goods pick of a sale as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kal_browser_site.hpp"
#include "tests/kal_cdp.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_workshop.hpp"

namespace {

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }

kal::e2e::Server::Options workshop() {
  kal::e2e::Server::Options o;
  o.files = kal::workshop::shop();
  return o;
}

class EnterSearches : public kal::test::LoggedInBrowser {
 protected:
  EnterSearches() : LoggedInBrowser(workshop()) {}

  // Types the text into the field with key presses and presses Enter; false
  // when no page came.
  bool type_and_enter(const std::string& field, const std::string& text) {
    type_keys(field, text);
    return browser_.press_enter();
  }
  bool shows(const std::string& text) {
    return browser_.eval("String(document.body.innerText.indexOf(" + kal::cdp::quote(text) + ") >= 0)") == "true";
  }
  // The captions of the submit buttons a person sees, in their order.
  std::string visible_buttons() {
    return browser_.eval(
        "Array.from(document.querySelectorAll('input[type=submit],button')).filter(b => { const r = "
        "b.getBoundingClientRect(); return r.width > 1 && r.right > 0; }).map(b => b.value || "
        "b.textContent).join('|')");
  }
  bool red() { return browser_.eval("String(!!document.querySelector('font[color=red i]'))") == "true"; }
};

TEST_F(EnterSearches, OnEveryListWithAFilter) {
  const struct Case {
    const char* page;
    const char* field;
    std::string typed, found, not_found;
  } cases[] = {
      {"towary.htm?n_8=l", "Towary_l", "filtr", "Filtr oleju", str(u8"Uszczelka")},
      // Opened with its filter cleared ("Wyczyść").
      {"towary.htm?n_8=Wyczy%C5%9B%C4%87", "Towary_k", "1234567890123", str(u8"Uszczelka"), "Filtr oleju"},
      {"firmy.htm?n_10=l", "Firmy_l", "nowak", "Nowak Anna", "Jan Serwisant"},
      // The repair list's first button is the code's "Przejdź": Enter
      // without a code searches.
      {"naprawy.htm?n_6=l", "Nnr_rej", "WX 12345", "", ""},
      {"naprawy.htm?n_6=l", "Numer_l", "9999", "", "1234/2026"},
      {"sprzet.htm?n_22=l", "Nnr_rej", "wx 1", "WX 12345", ""},
      {"sprzet.htm?n_22=l", "Nnr_rej", "wx 9", "", "WX 12345"},
      {"sprzedaz.htm?n_4=l", "Transakcje_numer_l", "2/FV", "", "1/FV/2026"},
      {"dostawy.htm?n_2=l", "Transakcje_numer_l", "1/FZ", "", ""},
      {"raporty.htm?n_5=l", "Rnazwa", "uszcz", "", "Filtr oleju"},
      {"karty.htm?n_211=l", "Kwlasciciel", "zzz", "", "K/12/2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.field);
    ASSERT_TRUE(browser_.open(url(c.page)));
    const std::string title = this->title(), buttons = visible_buttons();
    ASSERT_TRUE(type_and_enter(c.field, c.typed)) << "Enter loaded no page";
    EXPECT_EQ(this->title(), title);
    EXPECT_EQ(field(c.field), c.typed);
    EXPECT_FALSE(red()) << browser_.eval("document.body.innerText");
    if (!c.found.empty()) {
      EXPECT_TRUE(shows(c.found)) << browser_.eval("document.body.innerText");
    }
    if (!c.not_found.empty()) {
      EXPECT_FALSE(shows(c.not_found)) << browser_.eval("document.body.innerText");
    }
    EXPECT_EQ(visible_buttons(), buttons);
  }
  EXPECT_TRUE(browser_.errors().empty());
}

TEST_F(EnterSearches, InTheRepairsPartPickAndTheNextPickOfASaleShowsGoods) {
  ASSERT_TRUE(browser_.open(url("czesci_uslugi.htm?n_25=e&Naprawy_Id=1")));
  ASSERT_TRUE(press(str(u8"input[value=\"Wybierz część\"]")));
  const std::string title = this->title();
  const std::string only_marked = "input[value=\"Tylko oznaczone\"]";
  ASSERT_EQ(browser_.eval("String(!!document.querySelector('" + only_marked + "'))"), "true");
  ASSERT_TRUE(type_and_enter("Towary_lCZESCI", "uszcz"));
  EXPECT_EQ(this->title(), title);
  EXPECT_TRUE(shows(str(u8"Uszczelka głowicy")));
  EXPECT_FALSE(shows("Filtr oleju"));
  // Still picking for the repair, and still every goods, not the marked only.
  EXPECT_EQ(browser_.eval("String(!!document.querySelector('input[name=\"suffix\"][value=\"CZESCI\"]'))"), "true");
  EXPECT_EQ(browser_.eval("String(!!document.querySelector('" + only_marked + "'))"), "true");

  // The goods pick of a new sale lists the goods.
  ASSERT_TRUE(browser_.open(url(str(u8"sprzedaz.htm?n_3=Nowa%20Sprzeda%C5%BC&s=1"))));
  ASSERT_TRUE(press("input[value=\"Wybierz towar\"]"));
  EXPECT_TRUE(shows("Filtr oleju"));
  EXPECT_TRUE(shows(str(u8"Uszczelka głowicy")));
  EXPECT_EQ(browser_.eval("String(!!document.querySelector('" + only_marked + "'))"), "true");
  EXPECT_TRUE(browser_.errors().empty());
}

}  // namespace
