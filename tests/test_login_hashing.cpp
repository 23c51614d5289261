// Wrong passwords cost a full password hash in the one server thread: that
// work is bounded per user name whatever the address, and for all names
// together, while everybody else is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pagemgr/users_auth.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_form_shop.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"

namespace {

using Budget = kal::LoginHashBudget;
using Clock = Budget::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// What a budget answers at each step of a sequence of wrong passwords.
TEST(LoginHashBudget, BoundsEachNameAndTheHashingOfAllNames) {
  static_assert(Budget::kNameBurst == 10 && Budget::kNameSeconds == 2 && Budget::kAllBurst == 1.0 &&
                Budget::kAllShare == 0.25);
  const Clock::time_point t0{};
  struct Step {
    const char* what;
    const char* name;
    Clock::duration at;
    int wait;         // the seconds the budget asks for before the try
    bool for_all;
    double hashing;   // the try is let through and its wrong password takes that long
  };
  std::vector<Step> steps;
  for (int i = 0; i < 10; ++i) steps.push_back({"a name's first tries pass", "jan", {}, 0, false, 0.05});
  for (const Step& s : std::initializer_list<Step>{
           {"then it waits for its own refill", "jan", {}, 2, false, 0},
           {"another name passes, with a slow hash", "ola", {}, 0, false, 0.6},
           {"the hashing of all names together ran out", "ewa", {}, 1, true, 0},
           {"", "jan", milliseconds(400), 2, false, 0},
           {"a quarter of each second is for hashing", "ewa", milliseconds(500), 0, false, 0.5},
           {"", "ola", milliseconds(600), 2, true, 0},
           {"two seconds refill one try of a name", "jan", seconds(3), 0, false, 0.1},
           {"", "jan", seconds(3), 1, false, 0},
           {"a rested name has its tries again", "jan", seconds(30), 0, false, 0.1},
       })
    steps.push_back(s);
  Budget budget;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(std::chrono::duration<double>(s.at).count()) + " s: " +
                 s.what);
    const users_login_budget_wait w = budget.wait(s.name, t0 + s.at);
    EXPECT_EQ(w.seconds, s.wait);
    EXPECT_EQ(w.for_all, s.for_all);
    if (s.hashing > 0) budget.spend(s.name, t0 + s.at, s.hashing);
  }
  EXPECT_EQ(budget.names(), 3u);
}

// A desk that logged in as a name before has a budget of that name of its
// own: the strangers' tries never spend it, and it is bounded as theirs is.
TEST(LoginHashBudget, TheDesksOfANameKeepABudgetTheStrangersNeverSpend) {
  Budget b;
  const Clock::time_point t0{};
  for (int i = 0; i < Budget::kNameBurst; ++i) b.spend("adm", t0, 0.01);
  ASSERT_EQ(b.wait("adm", t0).seconds, 2) << "the guessers spent the name's budget";
  b.add_desk("adm", "127.0.0.1", t0);
  EXPECT_TRUE(b.desk("adm", "127.0.0.1"));
  EXPECT_FALSE(b.desk("adm", "127.0.0.2"));
  EXPECT_FALSE(b.desk("wrk", "127.0.0.1"));
  const users_login_budget_wait own = b.wait("adm", t0, true);
  EXPECT_EQ(own.seconds, 0);
  EXPECT_TRUE(own.own_desk);
  for (int i = 0; i < Budget::kDeskBurst; ++i) b.spend("adm", t0, 0.01, true);
  EXPECT_EQ(b.wait("adm", t0, true).seconds, 2) << "the desks' own tries are bounded";
  EXPECT_EQ(b.wait("adm", t0 + seconds(2), true).seconds, 0);
  // Their hashing counts to that of every name, which never holds them up.
  b.spend("adm", t0 + seconds(2), 5.0, true);
  EXPECT_TRUE(b.wait("ewa", t0 + seconds(2)).for_all);
  EXPECT_EQ(b.wait("adm", t0 + seconds(4), true).seconds, 0);

  // The desks of a name remembered are bounded, the least recently used go.
  const std::size_t n = Budget::kDesksPerName + 2;
  for (std::size_t i = 0; i < n; ++i) b.add_desk("wrk", "10.0.0." + std::to_string(i), t0 + seconds(i));
  b.add_desk("wrk", "10.0.0.0", t0 + seconds(n));
  EXPECT_EQ(b.desks("wrk"), Budget::kDesksPerName);
  EXPECT_TRUE(b.desk("wrk", "10.0.0.0")) << "used again: kept";
  EXPECT_FALSE(b.desk("wrk", "10.0.0.1"));
  EXPECT_FALSE(b.desk("wrk", "10.0.0.2"));
  EXPECT_TRUE(b.desk("wrk", "10.0.0." + std::to_string(n - 1)));
}

// A password set by a user spends the budget of his desks, which his
// log-ins there spend too, and leaves the hashing of every name to the
// log-ins.
TEST(LoginHashBudget, APasswordSetSpendsTheDesksOfItsNameAlone) {
  Budget b;
  const Clock::time_point t0{};
  for (int i = 0; i < Budget::kDeskBurst - 1; ++i) b.spend_desk("adm", t0);
  EXPECT_EQ(b.wait("adm", t0, true).seconds, 0);
  b.spend("adm", t0, 0.01, true);
  EXPECT_EQ(b.wait("adm", t0, true).seconds, 2) << "the log-in spent the last try of the desks";
  EXPECT_EQ(b.wait("adm", t0).seconds, 0) << "not the strangers' tries of the name";
  EXPECT_EQ(b.wait("wrk", t0, true).seconds, 0);
  for (int i = 0; i < 100; ++i) b.spend_desk("wrk", t0);
  EXPECT_EQ(b.wait("ewa", t0).seconds, 0) << "nor the hashing of every name";
}

// The desks go into their file and come back from it as they were, each
// with the time of its last log-in, names and addresses with blanks and
// "%" included; a line that makes no sense is left out, and a name keeps
// no more desks than in memory, those used last.
TEST(LoginHashBudget, DesksComeBackFromTheirFile) {
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 400);
  Budget b;
  b.add_desk("adm", "127.0.0.5", t0);
  b.add_desk("jan 100%", "10.0.0.1 7", t0 + seconds(10));
  const std::string text = b.desks_text(t0 + seconds(20), 1700000000);
  EXPECT_EQ(text, "1699999980 127.0.0.5 adm\n1699999990 10.0.0.1%207 jan%20100%25\n");

  const Clock::time_point t1 = t0 + std::chrono::hours(5);
  Budget back;
  back.add_desks("garbage\n12 127.0.0.9\nx 127.0.0.9 adm\n13 127.0.0.9 %4\n" + text, t1, 1700000100);
  EXPECT_TRUE(back.desk("adm", "127.0.0.5"));
  EXPECT_TRUE(back.desk("jan 100%", "10.0.0.1 7"));
  EXPECT_FALSE(back.desk("adm", "127.0.0.9"));
  EXPECT_EQ(back.desk_entries().size(), 2u);
  EXPECT_EQ(back.desks_text(t1, 1700000100), text) << "the times of the last log-ins stay";

  std::string many;
  for (std::size_t i = 0; i < Budget::kDesksPerName + 2; ++i)
    many += std::to_string(1700000000 + i) + " 10.0.1." + std::to_string(i) + " wrk\n";
  back.add_desks(many, t1, 1700000100);
  EXPECT_EQ(back.desks("wrk"), Budget::kDesksPerName);
  EXPECT_FALSE(back.desk("wrk", "10.0.1.0"));
  EXPECT_FALSE(back.desk("wrk", "10.0.1.1"));
  EXPECT_TRUE(back.desk("wrk", "10.0.1.2"));
  EXPECT_TRUE(back.desk("wrk", "10.0.1." + std::to_string(Budget::kDesksPerName + 1)));
}

// Lines of a desks file that no run of the program wrote: a time beyond
// what a 64-bit number holds, before 1970 or after the year 9999 is left out
// with its line (the extremes of the numbers included, under the sanitizers),
// and so is a last line without its end, which may be a name cut short.
TEST(LoginHashBudget, DesksFileLinesOutOfRangeOrCutShortAreLeftOut) {
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 400);
  const std::int64_t wall = 1700000000;
  struct Case {
    const char* text;
    bool desk;  // whether "adm" gets the desk 127.0.0.7
  };
  const Case cases[] = {
      {"-9223372036854775808 127.0.0.7 adm\n", false},
      {"9223372036854775807 127.0.0.7 adm\n", false},
      {"-1 127.0.0.7 adm\n", false},
      {"253402300800 127.0.0.7 adm\n", false},
      {"99999999999999999999 127.0.0.7 adm\n", false},
      {"1699999000 127.0.0.7 adm", false},
      {"0 127.0.0.7 adm\n", true},
      {"253402300799 127.0.0.7 adm\n", true},
      {"1699999000 127.0.0.7 adm\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Budget b;
    b.add_desks(c.text, t0, wall);
    EXPECT_EQ(b.desk("adm", "127.0.0.7"), c.desk);
    EXPECT_EQ(b.desk_entries().size(), c.desk ? 1u : 0u);
  }
  // The lines before a cut one count; the name cut to "ro" is nobody's desk.
  Budget b;
  b.add_desks("1699999000 127.0.0.7 root\n1699999100 127.0.0.1 ro", t0, wall);
  EXPECT_TRUE(b.desk("root", "127.0.0.7"));
  EXPECT_FALSE(b.desk("ro", "127.0.0.1"));
  EXPECT_EQ(b.desk_entries().size(), 1u);
  // Times the clock of a far future or of 1970 says of now do not overflow.
  for (const std::int64_t now_wall : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                                      std::numeric_limits<std::int64_t>::max()}) {
    Budget edge;
    edge.add_desks("0 127.0.0.7 adm\n253402300799 127.0.0.8 adm\n", t0, now_wall);
    EXPECT_EQ(edge.desks("adm"), 2u) << now_wall;
  }
}

// A desks file of many lines keeps the names and desks used last, as one
// added after another would leave them (the file is read into the entries
// it keeps, not one desk after another).
TEST(LoginHashBudget, ALongDesksFileKeepsTheDesksUsedLast) {
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 400);
  const std::int64_t wall = 1700000000;
  const std::size_t names = Budget::kMaxNames * 10;
  std::string text;
  for (std::size_t i = 0; i < names; ++i)
    text += std::to_string(wall - 3 * static_cast<std::int64_t>(names - i)) + " 10.0.0.1 u" + std::to_string(i) + "\n";
  for (std::size_t i = 0; i < Budget::kDesksPerName + 3; ++i)
    text += std::to_string(wall - 2 + static_cast<std::int64_t>(i % 2)) + " 10.1.0." + std::to_string(i) + " adm\n";
  Budget b;
  b.add_desks(text, t0, wall);
  const std::vector<Budget::desk_entry> desks = b.desk_entries();
  EXPECT_LE(desks.size(), Budget::kMaxNames * Budget::kDesksPerName);
  EXPECT_EQ(b.desks("adm"), Budget::kDesksPerName);
  EXPECT_TRUE(b.desk("u" + std::to_string(names - 1), "10.0.0.1"));
  EXPECT_FALSE(b.desk("u0", "10.0.0.1"));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names; ++i) kept += b.desks("u" + std::to_string(i));
  EXPECT_EQ(kept + 1, Budget::kMaxNames) << "adm and the names used last";
  EXPECT_TRUE(b.desk("u" + std::to_string(names - Budget::kMaxNames + 1), "10.0.0.1"));
}

// The desks file is read up to its bound: a longer one gives its first
// bytes, whose last line, cut there, has no end.
TEST(LoginHashBudget, AnOverlongDesksFileIsReadToItsBound) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kal_desks_" + std::to_string(::getpid()) + ".txt");
  // The bound falls within a line.
  const std::string line = "1699999000 127.0.0.7 adm\n";
  ASSERT_NE(kal::kDesksFileMax % line.size(), 0u);
  {
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += line;
    for (std::size_t written = 0; written <= kal::kDesksFileMax; written += chunk.size()) out << chunk;
  }
  std::string text;
  ASSERT_EQ(kal::read_desks_file(path.string(), text), 0);
  std::filesystem::remove(path);
  EXPECT_EQ(text.size(), kal::kDesksFileMax);
  EXPECT_NE(text.back(), '\n') << "the line cut at the bound";
  std::string none;
  EXPECT_EQ(kal::read_desks_file(path.string(), none), -1);
}

TEST(LoginHashBudget, RemembersABoundedNumberOfNames) {
  Budget budget;
  const Clock::time_point t0{};
  for (std::size_t i = 0; i < Budget::kMaxNames + 100; ++i)
    budget.spend("u" + std::to_string(i), t0 + seconds(static_cast<long>(i)), 0.1);
  EXPECT_LE(budget.names(), Budget::kMaxNames);
}

// Three users with hashed passwords; wrong passwords from thirty addresses,
// each within what the per-address wait lets through, while another address
// fetches the style sheet.
TEST(LoginHashingE2E, WrongPasswordsFromManyAddressesHoldNobodyUp) {
  kal::e2e::Server::Options o;
  o.files = {{"dat/Users.dat",
              kal::pages::users_file({{1, "jan", "tajne1", 1}, {2, "ola", "tajne2", 2}, {3, "ewa", "tajne3", 2}},
                                     kal::pages::HashCost::program)}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::vector<std::string> names = {"jan", "ola", "ewa"};

  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<int> refused{0}, tried{0};
  std::vector<std::thread> attackers;
  for (int a = 0; a < 30; ++a)
    attackers.emplace_back([&, a] {
      const std::string from = "127.0.0." + std::to_string(20 + a);
      for (int round = 0; round < 3; ++round)
        for (const std::string& name : names) {
          const kal::e2e::HttpReply r = srv.post(
              "/login.htm", "sess_code=&user_name=" + name + "&user_pass=zgaduje" + std::to_string(a * 10 + round),
              "application/x-www-form-urlencoded", from.c_str());
          ++tried;
          // Polish UI: "spróbuj ponownie za <n> s" ("try again in").
          if (r.body.find("spr\xC3\xB3" "buj ponownie za") != std::string::npos) ++refused;
        }
    });
  std::atomic<bool> over{false};
  std::thread watch([&] {
    for (auto& t : attackers) t.join();
    over = true;
  });
  std::vector<double> waits;
  while (!over) {
    const auto s0 = std::chrono::steady_clock::now();
    const kal::e2e::HttpReply r = srv.get("/styl.css", "HTTP/1.1", "127.0.0.2");
    waits.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
    EXPECT_EQ(r.status, 200);
    std::this_thread::sleep_for(milliseconds(100));
  }
  watch.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(tried, 270);
  ASSERT_FALSE(waits.empty());
  // Thirty clients at once are served in turn; without the bound each of
  // them would hash ahead of the style sheet.
  for (double w : waits) EXPECT_LT(w, 6.0) << "the style sheet waited behind the hashing";
  EXPECT_GT(refused, 0) << "refusals say how long to wait";

  // The hashing done, as the server's console says it: per name at most the
  // name's budget over the attack's time, for all names together at most
  // their share of the time in the server thread's processor time (and the
  // one hash that went over it).
  const std::string log = srv.log();
  std::map<std::string, int> tries;
  double hashing = 0, longest = 0;
  const std::string said = "users_login_budget_spent(): a wrong password of '";
  for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) {
    const std::size_t quote = log.find('\'', at + said.size());
    ++tries[log.substr(at + said.size(), quote - at - said.size())];
    const double s = std::atof(log.c_str() + quote + std::strlen("' took "));
    hashing += s;
    longest = std::max(longest, s);
  }
  EXPECT_GT(hashing, 0);
  EXPECT_LE(hashing, Budget::kAllBurst + Budget::kAllShare * took + longest) << took << " s";
  for (const std::string& name : names)
    EXPECT_LE(tries[name], Budget::kNameBurst + took / Budget::kNameSeconds + 1) << name << " in " << took << " s";

  // The right password goes through once the budgets hold a try again.
  std::this_thread::sleep_for(
      std::chrono::duration<double>(Budget::kNameSeconds + longest / Budget::kAllShare + 1));
  const kal::e2e::HttpReply ok =
      srv.post("/login.htm", "sess_code=&user_name=jan&user_pass=tajne1", "application/x-www-form-urlencoded",
               "127.0.0.3");
  EXPECT_NE(srv.log().find("user 'jan' Id=1 logged in"), std::string::npos) << ok.body;
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

}  // namespace

namespace {

// Log-ins and guesses against the real program; users adm (administrator),
// wrk (worker) and oth (other role), with hashed passwords.
class LoginDesks : public ::testing::Test {
 protected:
  void SetUp() override {
    kal::e2e::Server::Options o;
    o.files = {{"dat/Users.dat", kal::pages::users_file({{1, "adm", "adm-tajne", 1},
                                                          {2, "wrk", "wrk-tajne", 2},
                                                          {3, "oth", "oth-tajne", 3}},
                                                         kal::pages::HashCost::program)}};
    srv = std::make_unique<kal::e2e::Server>(o);
    ASSERT_TRUE(srv->start()) << srv->log();
  }
  void TearDown() override {
    if (srv->running()) {
      EXPECT_EQ(srv->stop(), 0) << srv->log().substr(0, 3000);
    }
  }

  // The session code a log-in reply gives; empty when it was refused.
  std::string log_in(const std::string& name, const std::string& password, const std::string& from,
                     const std::string& code = "") {
    const kal::e2e::HttpReply r =
        srv->post("/login.htm", "sess_code=" + code + "&user_name=" + name + "&user_pass=" + password,
                  "application/x-www-form-urlencoded", from.c_str());
    // A refused log-in's page carries a code too (its session's), but names
    // no user logged in.
    if (r.body.find("<span class=\"user\">" + name + "</span>") == std::string::npos) return "";
    std::smatch m;
    return std::regex_search(r.body, m, std::regex("sess_code=([0-9a-f]{32})")) ? std::string(m[1]) : "";
  }
  void log_out(const std::string& code, const std::string& from) {
    srv->get("/wyloguj.htm?sess_code=" + code, "HTTP/1.1", from.c_str());
  }
  // The password hashes the console says were made for a name.
  int hashes(const std::string& name, const char* which) {
    const std::string said = std::string("users_login_budget_spent(): a ") + which + " password of '" + name + "'";
    int n = 0;
    const std::string log = srv->log();
    for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<kal::e2e::Server> srv;
};

// Wrong passwords of "adm" every 0.1 s from thirty addresses: adm, typing
// the right password once a second at the desk where it logged in before,
// gets in, and so does its browser at a new address with the code its
// session left on the log-in page; the guesses checked stay within the
// name's budget.
TEST_F(LoginDesks, AGuesserNeverKeepsTheRightfulUserOut) {
  const std::string desk = "127.0.0.5";
  ASSERT_FALSE(log_in("adm", "adm-tajne", desk).empty()) << srv->log();
  std::string browser = log_in("adm", "adm-tajne", "127.0.0.6");
  ASSERT_FALSE(browser.empty());
  log_out(browser, "127.0.0.6");

  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<bool> over{false};
  std::atomic<int> guesses{0};
  // A guess every 0.1 s, whenever the answers come.
  std::vector<std::thread> guessers;
  for (int g = 0; g < 3; ++g)
    guessers.emplace_back([&, g] {
      for (int i = g; !over; i += 3) {
        const auto sent = std::chrono::steady_clock::now();
        log_in("adm", "zgaduje" + std::to_string(i), "127.0.0." + std::to_string(40 + i % 30));
        ++guesses;
        std::this_thread::sleep_until(sent + milliseconds(300));
      }
    });
  std::this_thread::sleep_for(seconds(3));  // the guesses spent the name's budget
  int desk_in = 0, browser_in = 0;
  constexpr int kDeskTries = 12, kBrowserTries = 3;
  for (int i = 0; i < kDeskTries; ++i) {
    const auto tried = std::chrono::steady_clock::now();
    if (!log_in("adm", "adm-tajne", desk).empty()) ++desk_in;
    if (i % 4 == 3) {
      // The browser, logged out, at an address that never logged in.
      const std::string code = log_in("adm", "adm-tajne", "127.0.0." + std::to_string(7 + i / 4), browser);
      if (!code.empty()) {
        ++browser_in;
        log_out(code, "127.0.0.9");
        browser = code;
      }
    }
    std::this_thread::sleep_until(tried + seconds(1));
  }
  over = true;
  for (std::thread& g : guessers) g.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("adm got in %d of %d times at its desk and %d of %d in its browser while %d guesses came in %.1f s\n",
              desk_in, kDeskTries, browser_in, kBrowserTries, guesses.load(), took);
  EXPECT_GE(desk_in, kDeskTries - 2);
  EXPECT_GE(browser_in, kBrowserTries - 1);
  EXPECT_GT(guesses, 2 * Budget::kNameBurst) << "the guesses ran";
  EXPECT_GT(hashes("adm", "wrong"), 0);
  EXPECT_LE(hashes("adm", "wrong"), Budget::kNameBurst + took / Budget::kNameSeconds + 1);
  EXPECT_NE(srv->log().find("refused without a look"), std::string::npos) << "the guesser is told to wait";
}

// A guesser at the very address of adm's browser keeps that address's wait
// closed; the browser, logged out, with the code its session left on the
// log-in page, waits only for its own wrong tries and gets in.
TEST_F(LoginDesks, AGuesserAtTheSameAddressNeverKeepsTheBrowserOut) {
  const std::string shared = "127.0.0.8";
  std::string browser = log_in("adm", "adm-tajne", shared);
  ASSERT_FALSE(browser.empty()) << srv->log();
  log_out(browser, shared);
  std::atomic<bool> over{false};
  std::thread guesser([&] {
    for (int i = 0; !over; ++i) {
      log_in("adm", "zgaduje" + std::to_string(i), shared);
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  std::this_thread::sleep_for(seconds(2));  // past the free tries: the address waits
  int in = 0;
  constexpr int kTries = 3;
  for (int i = 0; i < kTries; ++i) {
    // A log-in always makes a new code; a refused one leaves the old on the page.
    const std::string code = log_in("adm", "adm-tajne", shared, browser);
    if (!code.empty() && code != browser) {
      ++in;
      log_out(code, shared);
      browser = code;
    }
    std::this_thread::sleep_for(milliseconds(700));
  }
  over = true;
  guesser.join();
  EXPECT_GE(in, kTries - 1);
  EXPECT_NE(srv->log().find("too many wrong tries from this address"), std::string::npos) << "the guesser waits";
}

// The desks outlive the program: adm logs in at its desk, the program is
// stopped as a power cut stops it and started again on the same install
// directory, and twenty addresses post wrong passwords of adm without a
// pause; adm, typing its right password at its desk in a fresh browser,
// gets in.  The desks' file holds no password.
TEST_F(LoginDesks, ARestartForgetsNoDesk) {
  const std::string desk = "127.0.0.5";
  ASSERT_FALSE(log_in("adm", "adm-tajne", desk).empty()) << srv->log();
  srv->kill();
  ASSERT_TRUE(srv->restart()) << srv->log();
  const std::string desks = kal::pages::read_file(srv->file(kal::kDesksFile));
  EXPECT_TRUE(std::regex_search(desks, std::regex("^\\d+ 127\\.0\\.0\\.5 adm\r\n$"))) << desks;

  std::atomic<bool> over{false};
  std::atomic<int> guesses{0};
  std::vector<std::thread> guessers;
  for (int g = 0; g < 4; ++g)
    guessers.emplace_back([&, g] {
      for (int i = g; !over; i += 4) {
        log_in("adm", "zgaduje" + std::to_string(i), "127.0.0." + std::to_string(40 + i % 20));
        ++guesses;
      }
    });
  std::this_thread::sleep_for(seconds(3));  // the guesses spent the name's budget
  int in = 0;
  constexpr int kTries = 8;
  for (int i = 0; i < kTries; ++i) {
    const auto tried = std::chrono::steady_clock::now();
    if (!log_in("adm", "adm-tajne", desk).empty()) ++in;
    std::this_thread::sleep_until(tried + seconds(1));
  }
  over = true;
  for (std::thread& g : guessers) g.join();
  std::printf("adm got in %d of %d times at its desk after a restart while %d guesses came\n", in, kTries,
              guesses.load());
  EXPECT_GE(in, kTries - 1);
  EXPECT_GT(guesses, 2 * Budget::kNameBurst) << "the guesses ran";
  EXPECT_NE(srv->log().find("refused without a look"), std::string::npos) << "the guessers are told to wait";
  EXPECT_EQ(kal::pages::read_file(srv->file(kal::kDesksFile)).find("tajne"), std::string::npos);
}

// Sixty right-password log-ins of oth at once from sixty addresses: the
// hashing they cost is bounded per name, so that another address's style
// sheet is served meanwhile.
TEST_F(LoginDesks, RightPasswordsFromManyAddressesHoldNobodyUp) {
  std::atomic<int> in{0}, told_busy{0}, told_failed{0};
  std::atomic<bool> over{false};
  std::vector<double> waits;
  std::thread fetcher([&] {
    while (!over) {
      const auto s0 = std::chrono::steady_clock::now();
      const kal::e2e::HttpReply r = srv->get("/styl.css", "HTTP/1.1", "127.0.0.2");
      waits.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
      EXPECT_EQ(r.status, 200);
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> users;
  for (int a = 0; a < 60; ++a)
    users.emplace_back([&, a] {
      const kal::e2e::HttpReply r =
          srv->post("/login.htm", "sess_code=&user_name=oth&user_pass=oth-tajne", "application/x-www-form-urlencoded",
                    ("127.0.0." + std::to_string(100 + a)).c_str());
      if (std::regex_search(r.body, std::regex("sess_code=[0-9a-f]{32}"))) {
        ++in;
      } else {
        // A right password held back is told to wait, never that it failed.
        if (r.body.find("Zbyt wiele pr") != std::string::npos && r.body.find("b logowania") != std::string::npos)
          ++told_busy;
        if (r.body.find("nieudanych") != std::string::npos) ++told_failed;
      }
    });
  for (std::thread& t : users) t.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::this_thread::sleep_for(milliseconds(200));
  over = true;
  fetcher.join();
  ASSERT_FALSE(waits.empty());
  std::vector<double> sorted = waits;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2], longest = sorted.back();
  std::printf("%d of 60 log-ins of oth in %.1f s; the style sheet waited %.2f s (median), %.2f s at most\n", in.load(),
              took, median, longest);
  EXPECT_GT(in, 0);
  EXPECT_EQ(in + told_busy, 60);
  EXPECT_EQ(told_failed, 0);
  EXPECT_EQ(in, hashes("oth", "right")) << "a log-in refused by the budget costs no hash";
  EXPECT_LE(hashes("oth", "right"), Budget::kNameBurst + took / Budget::kNameSeconds + 1);
  // Without the bound the style sheet waited behind sixty hashes (ten
  // seconds here).
  EXPECT_LT(longest, 6.0);
}

}  // namespace

namespace {

// A desks file with a time beyond every range and a last line cut short,
// read at the first log-in after the start under the sanitizers: the
// program says which lines it left out, goes on, and writes the desks back
// without them.
TEST(LoginDesksFile, LinesOutOfRangeOrCutShortAreLeftOutAtTheFirstLogIn) {
  kal::e2e::Server::Options o;
  o.files = {{"dat/Users.dat", kal::shop::Tables::users_file()},
             {"dat/User_types.dat", kal::tables::kUserTypes},
             {kal::kDesksFile, "-9223372036854775808 127.0.0.7 root\r\n"
                               "1699999000 127.0.0.5 ewa\r\n"
                               "1699999100 127.0.0.1 ro"}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const kal::e2e::HttpReply r = srv.post("/login.htm", "sess_code=&user_name=szef&user_pass=tajne",
                                         "application/x-www-form-urlencoded", "127.0.0.5");
  EXPECT_NE(r.body.find("<span class=\"user\">szef</span>"), std::string::npos) << srv.log();
  const std::string log = srv.log();
  EXPECT_NE(log.find("login_desks.txt: line 1 makes no sense, left out"), std::string::npos) << log;
  EXPECT_NE(log.find("login_desks.txt: line 3 has no end, left out"), std::string::npos) << log;
  EXPECT_NE(log.find("1 desks read from login_desks.txt"), std::string::npos) << log;
  const std::string desks = kal::pages::read_file(srv.file(kal::kDesksFile));
  EXPECT_TRUE(std::regex_match(desks, std::regex("\\d+ 127\\.0\\.0\\.5 ewa\r\n\\d+ 127\\.0\\.0\\.5 szef\r\n")))
      << desks;
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

}  // namespace
