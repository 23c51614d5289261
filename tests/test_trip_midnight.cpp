// A trip that ends at midnight is entered as "24:00": its end (and only its
// end) takes 24:00 with no minutes, stored as 1440 minutes, shown as 24:00,
// and a trip 22:00-24:00 counts 2 hours.  Against the real program's
// service card page, with the table files as the oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/convert.hpp"
#include "tests/kal_pages.hpp"

namespace {

using kal::pages::has;
using kal::pages::kHead;
using kal::pages::Site;

// Each case says whether clock_text_valid accepts the text as a start (one argument) and as an end
// (second argument true); texts meaning 24:00 with zero minutes pass only as an end, and "024:00",
// with its extra leading zero, is refused for both.
TEST(TripMidnight, OnlyAnEndTakesTheDaysEnd) {
  const struct Case {
    const char* text;
    bool start, end;
  } cases[] = {
      {"24:00", false, true}, {"24", false, true},     {"24.00", false, true},  {"24,00", false, true},
      {" 24:00 ", false, true}, {"24:0", false, true},  {"24:01", false, false}, {"24:30", false, false},
      {"24.5", false, false}, {"25:00", false, false}, {"23:59", true, true},   {"0:00", true, true},
      {"024:00", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kal::clock_text_valid(c.text), c.start) << c.text;
    EXPECT_EQ(kal::clock_text_valid(c.text, true), c.end) << c.text;
  }
  // 24:00 converts to 24 × 60 = 1440 minutes and back to the same text.
  EXPECT_EQ(to_tmin("24:00"), 1440);
  EXPECT_STREQ(from_tmin(1440), "24:00");
}

// Card 1 with its trip 1 (8:00 to 10:30 at 40 an hour).
std::vector<std::pair<std::string, std::string>> files() {
  return {{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}, {5, "Kowalski"}})},
          {"dat/Karty.dat", std::string(kHead) +
                                " 1 'K1' 0 0 5 0 '' 0 0 0 1765000000 '' '' '' '' 0 1 '' '' '' '' '' 1765000000 0.00 "
                                "0.00 0.00 1765000000\r\n"},
          {"dat/Dojazdy.dat", std::string(kHead) + " 1 1 480 630 0 2.50 0 0.00 0.00 40 0.00 '' '' 1700000000\r\n"}};
}

// The trip's start, end and hours as the table file holds them.
std::vector<std::string> trip(const std::string& file) {
  // The search text is seven characters long, so at + 7 is the first field after the two leading
  // 1s; for the row in files() the four fields read are 480, 630, 0 and 2.50.
  const std::size_t at = file.find("\r\n 1 1 ");
  // No such row gives an empty vector, which compares unequal to every expected triple below.
  if (at == std::string::npos) return {};
  std::vector<std::string> f;
  std::size_t i = at + 7;
  for (int k = 0; k < 4; ++k) {
    const std::size_t next = file.find(' ', i);
    f.push_back(file.substr(i, next - i));
    i = next + 1;
  }
  // The third field read is skipped: for the row in files() this returns 480, 630 and 2.50.
  return {f[0], f[1], f[3]};
}

// Each test gets its own site on the tables of files(); SetUp stops the test with the site's log
// if it does not start, then posts id 1 with n_212 "e" before any confirm.
class TripMidnightPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.start()) << site_.log();
    site_.post({{"n_212", "e"}, {"id", "1"}});
  }
  // Posts the button whose caption the site's setting Zatwierdz_button holds, for card 1 with only
  // trip row 0 filled: record 1, the given start and end, rate 40; returns the page the post
  // produced.
  std::string confirm(const std::string& start, const std::string& end) {
    return site_.post({{"n_212", site_.setting("Zatwierdz_button")}, {"Karty_Id", "1"}, {"Dojazdy_Id.0", "1"},
                       {"Dojazdy_godz_rozpoczecia.0", start}, {"Dojazdy_godz_zakonczenia.0", end},
                       {"Dojazdy_Id_Koszty.0", "40"}});
  }
  Site site_{files()};
};

// Worked values: 22:00 is stored as 22 × 60 = 1320, and (1440 − 1320) / 60 gives 2.00 hours, shown
// as 2:00; 21:30 is 1290, 150 minutes, stored 2.50 and shown 2:30.
TEST_F(TripMidnightPage, EndsAtMidnightStoredShownAndCounted) {
  const struct Case {
    const char* start;
    const char* end;
    const char* stored_start;
    const char* hours;  // as stored
    const char* shown;  // hours on the page
  } cases[] = {
      {"22:00", "24:00", "1320", "2.00", "2:00 godz."},
      {"0:00", "24:00", "0", "24.00", "24:00 godz."},
      {"21:30", "24.00", "1290", "2.50", "2:30 godz."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    const std::string page = confirm(c.start, c.end);
    EXPECT_FALSE(has(page, "Niemożliwa")) << page;
    // Whatever the separator typed ("24:00" or "24.00"), the table must hold the end as 1440.
    EXPECT_EQ(trip(site_.dat("Dojazdy")), (std::vector<std::string>{c.stored_start, "1440", c.hours}));
    EXPECT_TRUE(has(page, "NAME=\"Dojazdy_godz_zakonczenia.0\" VALUE=\"24:00\"")) << page;
    EXPECT_TRUE(has(page, c.shown)) << page;
  }
}

TEST_F(TripMidnightPage, MidnightIsNoStartAndNoMinuteLater) {
  // The trip is first saved as 8:00–10:30, so each refusal below has a known stored table to
  // compare against.
  confirm("8:00", "10:30");
  const std::string stored = site_.dat("Dojazdy");
  const struct Case {
    const char* start;
    const char* end;
    const char* refused;
    const char* field;
  } cases[] = {
      {"24:00", "23:00", "24:00", "Godzina rozpoczęcia"},
      {"24", "23:00", "24", "Godzina rozpoczęcia"},
      {"22:00", "24:01", "24:01", "Godzina zakończenia"},
      {"22:00", "24:30", "24:30", "Godzina zakończenia"},
      {"22:00", "25:00", "25:00", "Godzina zakończenia"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    const std::string page = confirm(c.start, c.end);
    EXPECT_TRUE(has(page, "Niemożliwa godzina '" + std::string(c.refused) + "' w polu " + c.field +
                              ", wiersz 1 - nic nie zostało zapisane !"))
        << page;
    // A refused post must leave the trip table exactly as the baseline save wrote it.
    EXPECT_EQ(site_.dat("Dojazdy"), stored);
  }
}

}  // namespace
