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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pagemgr/users_auth.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"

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
  o.files = {{"dat/Users.dat", kal::pages::users_file({{1, "jan", "tajne1", 1},
                                                        {2, "ola", "tajne2", 2},
                                                        {3, "ewa", "tajne3", 2}})}};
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
