// The real kalmitor program under clients that try to wear it down for
// everybody else: machines that hold every connection slot with heads they
// never finish, bodies that never end, and a steady trickle of requests that
// would keep the scheduled jobs from running.  Other machines are other
// loopback addresses (127.0.0.x); every attack is bounded in count and time,
// and what the victims get is measured against generous bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "server/serv.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"

using kal::e2e::Client;
using kal::e2e::HttpReply;
using kal::e2e::Server;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The pages show the request parameter "echo".
Server::Options echoing() {
  Server::Options o;
  o.files = {{"body.htm", "<BODY>\n<P>QQ$echo</P>\n"}};
  return o;
}

std::string loopback(int n) { return "127.0.0." + std::to_string(n); }

bool echoed(const HttpReply& r, const std::string& echo) {
  return r.status == 200 && r.body.find("<P>" + echo + "</P>") != std::string::npos;
}

long long ms_since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(ServWear, WholeRequestsFindASlotWhileThirteenAddressesReopenHalfSentHeads) {
  Server s(echoing());
  ASSERT_TRUE(s.start()) << s.log();
  // Thirteen machines keep their share of connections each (more than all
  // the slots together) with heads they never finish, and reopen every one
  // as soon as the server lets it go.
  constexpr int kMachines = 13;
  std::atomic<bool> stop{false};
  std::atomic<long> reopened{0};
  std::thread hogs([&] {
    std::vector<std::unique_ptr<Client>> held(kMachines * serv_max_per_address);
    const auto end = Clock::now() + 40s;
    while (!stop && Clock::now() < end) {
      for (std::size_t i = 0; i < held.size(); ++i) {
        auto& c = held[i];
        if (c && c->ok()) {
          pollfd p{c->fd(), POLLIN, 0};
          if (::poll(&p, 1, 0) == 0) continue;  // still held
          ++reopened;
        }
        c = std::make_unique<Client>(s.port(), loopback(10 + static_cast<int>(i) / serv_max_per_address).c_str());
        c->send("GET / HTTP/1.1\r\nX-a: ");
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  std::this_thread::sleep_for(500ms);

  // A user at another machine asks twenty times over about ten seconds,
  // longer than a held head may wait.
  int served = 0;
  long long slowest = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string echo = "user" + std::to_string(i);
    const auto asked = Clock::now();
    const HttpReply r = s.get("/?echo=" + echo, "HTTP/1.1", loopback(2).c_str());
    slowest = std::max(slowest, ms_since(asked));
    if (echoed(r, echo))
      ++served;
    else
      ADD_FAILURE() << i << ": " << r.status_line;
    std::this_thread::sleep_for(400ms);
  }
  stop = true;
  hogs.join();
  EXPECT_EQ(served, 20);
  EXPECT_LT(slowest, 5000);
  // The slots were all taken the whole time: held heads made room and
  // were reopened.
  EXPECT_GT(reopened.load(), 20);
  const std::string log = s.log();
  EXPECT_NE(log.find("every connection was in use and its request was not whole"), std::string::npos)
      << log.substr(0, 3000);
  EXPECT_EQ(s.stop(), 0) << s.log().substr(0, 3000);
}

TEST(ServWear, UnfinishedBodiesFromManyAddressesHoldBoundedMemory) {
  Server::Options o = echoing();
  kal::e2e::small_quarantine(o);
  Server s(o);
  ASSERT_TRUE(s.start()) << s.log();
  ASSERT_TRUE(echoed(s.get("/?echo=first"), "first"));
  const long before = s.rss_kb();
  ASSERT_GT(before, 0);
  long peak = before;

  // A hundred connections from thirteen machines, each announcing a body
  // of almost 4 MB and sending all of it but the last byte; twice.
  constexpr long kBody = 3990000;
  const std::string head = "POST /?echo=x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(kBody) + "\r\n\r\n";
  const std::string chunk(64 * 1024, 'a');
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Client>> senders;
    std::vector<long> left;
    for (int i = 0; i < 100; ++i) {
      senders.push_back(std::make_unique<Client>(s.port(), loopback(30 + i / serv_max_per_address).c_str()));
      ASSERT_TRUE(senders.back()->send(head)) << i;
      left.push_back(kBody - 1);
    }
    const auto end = Clock::now() + 8s;
    auto sampled = Clock::now();
    for (;;) {
      bool moved = false, pending = false;
      for (std::size_t i = 0; i < senders.size(); ++i) {
        if (left[i] == 0 || !senders[i]->ok()) continue;
        const ssize_t n = ::send(senders[i]->fd(), chunk.data(), std::min<long>(left[i], chunk.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
          left[i] -= n;
          moved = true;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          senders[i]->close();  // refused and closed by the server
          continue;
        }
        if (left[i] > 0) pending = true;
      }
      if (ms_since(sampled) >= 50) {
        peak = std::max(peak, s.rss_kb());
        sampled = Clock::now();
      }
      if (!pending || Clock::now() >= end) break;
      if (!moved) std::this_thread::sleep_for(5ms);
    }
    peak = std::max(peak, s.rss_kb());
    // Meanwhile a form from another machine is served at once.
    const auto asked = Clock::now();
    const std::string echo = "form" + std::to_string(round);
    EXPECT_TRUE(echoed(s.post("/", "echo=" + echo, "application/x-www-form-urlencoded", loopback(2).c_str()), echo));
    EXPECT_LT(ms_since(asked), 3000);
    peak = std::max(peak, s.rss_kb());
  }
  std::printf("resident memory %ld KiB before, at most %ld KiB under the unfinished bodies\n", before, peak);
  // Ten times what a hundred such bodies would hold is refused: the bodies
  // held together stay within a few dozen megabytes.
  EXPECT_LT(peak - before, 120 * 1024L);
  EXPECT_NE(s.log().find("the bodies on their way in hold their share of the memory"), std::string::npos);
  EXPECT_EQ(s.stop(), 0) << s.log().substr(0, 3000);
}

// Ten connections from two machines announce bodies of 3.7 MB (nine of them
// are all the memory unfinished bodies may hold together) and trickle a
// byte every half second; another machine's forms of 100 kB (a long repair
// description in Polish comes near) are served meanwhile.
TEST(ServWear, OneAddressesUnfinishedBodiesLeaveRoomForTheOthersForms) {
  Server s(echoing());
  ASSERT_TRUE(s.start()) << s.log();
  constexpr long kBody = 3728000;
  const std::string head = "POST /?echo=x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(kBody) + "\r\n\r\n";
  std::vector<std::unique_ptr<Client>> trickling;
  for (int i = 0; i < 10; ++i) {
    trickling.push_back(std::make_unique<Client>(s.port(), loopback(50 + i % 2).c_str()));
    ASSERT_TRUE(trickling.back()->send(head)) << i;
  }
  std::this_thread::sleep_for(300ms);
  std::string form;
  for (int k = 0; k < 7; ++k) form += "&opis" + std::to_string(k) + "=" + std::string(15000, 'a');
  std::vector<long long> waits;
  for (int f = 0; f < 5; ++f) {
    for (auto& t : trickling)
      if (t->ok()) ::send(t->fd(), "a", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    const auto asked = Clock::now();
    const std::string echo = "form" + std::to_string(f);
    EXPECT_TRUE(echoed(s.post("/", "echo=" + echo + form, "application/x-www-form-urlencoded", loopback(2).c_str()),
                       echo));
    waits.push_back(ms_since(asked));
    std::this_thread::sleep_for(500ms);
  }
  int refused = 0;
  for (auto& t : trickling)
    if (t->read_all(200).find(" 503 ") != std::string::npos) ++refused;
  for (long long w : waits) std::printf("a form of 105 kB from another machine took %lld ms\n", w);
  for (long long w : waits) EXPECT_LT(w, 3000);
  EXPECT_GE(refused, 6) << "each of the two machines holds two bodies of that size at most";
  EXPECT_NE(s.log().find("hold their share of the memory for its address"), std::string::npos);
  EXPECT_EQ(s.stop(), 0) << s.log().substr(0, 3000);
}

namespace {

// A time zone in which the moment is 12:00:00 local time.
std::string zone_with_noon_at(std::time_t moment) {
  const long east = 43200 - static_cast<long>(moment % 86400);  // local time = UTC + east
  const long a = east < 0 ? -east : east;
  char tz[40];
  // The offset of a POSIX zone is what takes local time to UTC.
  std::snprintf(tz, sizeof tz, "KAL%c%02ld:%02ld:%02ld", east > 0 ? '-' : '+', a / 3600, a / 60 % 60, a % 60);
  return tz;
}

std::size_t backup_dirs(const Server& s) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(s.file("kopie"), ec))
    if (e.is_directory()) ++n;
  return n;
}

}  // namespace

TEST(ServWear, ADueBackupRunsWhileRequestsKeepComing) {
  const std::string started = "cron_backup() call do_backup()";
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The daily backup falls due at noon, twelve seconds from now in the
    // server's time zone.
    const std::time_t due = std::time(nullptr) + 12;
    Server::Options o = echoing();
    o.files.emplace_back("ustawienia.txt", kal::pages::settings_with({{"backup_time", "12:00"}}));
    o.env.push_back("TZ=" + zone_with_noon_at(due));
    Server s(o);
    ASSERT_TRUE(s.start()) << s.log();
    // The backup of the start-up comes first.
    for (int i = 0; i < 150 && count_of(s.log(), started) == 0; ++i) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(count_of(s.log(), started), 1u) << s.log();
    // Too slow a start leaves no time to ask before the backup is due.
    if (std::time(nullptr) > due - 4) continue;

    // One request every half second, from before the backup falls due
    // until ten seconds after.
    int asked = 0, served = 0;
    std::time_t ran = 0;
    while (std::time(nullptr) < due + 10) {
      const std::string echo = "t" + std::to_string(asked++);
      if (echoed(s.get("/?echo=" + echo, "HTTP/1.1", loopback(2).c_str()), echo)) ++served;
      if (!ran && count_of(s.log(), started) >= 2) ran = std::time(nullptr);
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(served, asked);
    ASSERT_NE(ran, 0) << "no backup while requests kept coming\n" << s.log().substr(0, 3000);
    EXPECT_GE(ran, due);
    EXPECT_LE(ran, due + 6);
    EXPECT_EQ(count_of(s.log(), started), 2u);
    EXPECT_EQ(backup_dirs(s), 2u);
    EXPECT_EQ(s.stop(), 0) << s.log().substr(0, 3000);
    return;
  }
  GTEST_SKIP() << "the server never started in time to ask before the backup fell due";
}
