// Only a code the server gave out names a session: made-up, left-over and
// over-long codes make no session and no file, the sessions are capped, and
// a request costs no rewrite of every session's row.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/vtab_write.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/sess_env.hpp"

namespace {

using namespace sess_env;
namespace fs = std::filesystem;

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The session variable files in a directory.
std::vector<std::string> session_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("sess", 0) == 0 && e.path().extension() == ".txt") out.push_back(name);
  }
  return out;
}

class SessionCodes : public ::testing::Test {
 protected:
  // A log-in as the dispatcher makes it, from a request without a session.
  std::string log_in(std::uint32_t user) {
    std::string code;
    request({}, {}, [&] {
      code = sess_renew_sess_code(user);
      sess_put("user_logged", std::to_string(user).c_str());
    });
    return code;
  }
  void set_idle(const std::string& code, std::time_t last_active) {
    Sessions_ref* ref = Sessions_tab_gets_Id(_pagemgr->_Sessions_tab, session_of(code)->Id, VTAB_CMP_EQUAL);
    Sessions_tab_update_last_active_time(_pagemgr->_Sessions_tab, ref, last_active, vtab_writer());
    Sessions_ref_delete(&ref);
  }

  InstallDir dir;
  Settings settings{{{"Logowanie_timeout", "3600"}}};
  PageManager pm;
};

TEST_F(SessionCodes, CodesTheServerDidNotGiveOutMakeNoSessionAndNoFile) {
  add_user(5, "jan", "x");
  const std::string code = log_in(5);
  ASSERT_TRUE(kal::sess_code_is_server_made(code.c_str()));
  const std::string sessions = read_bytes("dat/Sessions.dat");
  const ino_t sessions_inode = inode_of("dat/Sessions.dat");
  ASSERT_NE(sessions_inode, 0u);

  std::string flipped = code;
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::string code;
  } cases[] = {
      {"made up, of the server's form", "0123456789abcdef0123456789abcdef"},
      {"made up, short", "abc"},
      {"a live code with one digit changed", flipped},
      {"a live code with a digit more", code + "0"},
      {"a live code twice", code + code},
      {"a megabyte", std::string(1 << 20, 'x')},
      {"the template's placeholder", "QQ$sess_code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string logged = "unset", shown = "unset", filter = "unset";
    request({{"sess_code", c.code}, {"Firmy_filtr", "abc"}}, {}, [&] {
      logged = var_s("user_logged");
      shown = get_sess_code();
      filter = var_s("Firmy_filtr");
    });
    EXPECT_EQ(logged, "0");
    EXPECT_TRUE(shown.empty()) << "the pages never carry a code on that names no session";
    EXPECT_EQ(filter, "abc") << "the request's own values still serve its page";
    EXPECT_EQ(_pagemgr->_Sessions_tab->size, 1);
    EXPECT_EQ(session_files("."), std::vector<std::string>{"sess0001.txt"});
  }
  EXPECT_EQ(inode_of("dat/Sessions.dat"), sessions_inode) << "nothing written";
  EXPECT_EQ(read_bytes("dat/Sessions.dat"), sessions);
  // The live session is as it was: logged in, its filter never set.
  std::string logged, filter;
  request({{"sess_code", code}}, {}, [&] {
    logged = var_s("user_logged");
    filter = var_s("Firmy_filtr");
  });
  EXPECT_EQ(logged, "5");
  EXPECT_EQ(filter, "");
}

TEST_F(SessionCodes, ANewSessionBeyondTheCapMakesTheLongestIdleGo) {
  const std::time_t now = std::time(nullptr);
  // Sessions up to the cap, each idle a second longer than the one after it.
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < kal::sess_max_live; ++i) {
    char code[40];
    std::snprintf(code, sizeof code, "%032zx", i + 1);
    codes.push_back(code);
    issued_session(code);
    set_idle(code, now - 10000 + static_cast<std::time_t>(i));
    write_bytes(kal::sess_file_name(session_of(code)->Id), "a 1\r\n");
  }
  // The oldest was used a moment ago: it stays.
  request({{"sess_code", codes[0]}});
  ASSERT_EQ(static_cast<std::size_t>(_pagemgr->_Sessions_tab->size), kal::sess_max_live);

  const std::string first = log_in(1);
  const std::string second = log_in(1);
  EXPECT_EQ(static_cast<std::size_t>(_pagemgr->_Sessions_tab->size), kal::sess_max_live);
  for (const std::string& c : {first, second, codes[0], codes[3], codes.back()}) EXPECT_NE(session_of(c), nullptr) << c;
  for (const std::string& c : {codes[1], codes[2]}) EXPECT_EQ(session_of(c), nullptr) << c;
  EXPECT_FALSE(kal::file_exists(kal::sess_file_name(2))) << "a removed session's file goes with it";
  EXPECT_FALSE(kal::file_exists(kal::sess_file_name(3)));
  EXPECT_TRUE(kal::file_exists(kal::sess_file_name(4)));
  std::string logged;
  request({{"sess_code", first}}, {}, [&] { logged = var_s("user_logged"); });
  EXPECT_EQ(logged, "1") << "the new sessions work";
}

// One user's log-ins make room among that user's own sessions, those idle
// longest first: a colleague's session, idle longer than all of them, stays.
TEST_F(SessionCodes, AUsersOwnSessionsIdleLongestMakeRoomForItsNext) {
  const std::time_t now = std::time(nullptr);
  const std::string colleague = log_in(2);
  set_idle(colleague, now - 3000);
  std::vector<std::string> own;
  for (std::size_t i = 0; i < kal::sess_max_per_user + 3; ++i) {
    own.push_back(log_in(3));
    set_idle(own.back(), now - 2000 + static_cast<std::time_t>(i));
  }
  Sessions_ref* ref = Sessions_tab_gets_Id_Users(_pagemgr->_Sessions_tab, 3, VTAB_CMP_EQUAL);
  EXPECT_EQ(ref ? static_cast<std::size_t>(ref->size) : 0u, kal::sess_max_per_user);
  Sessions_ref_delete(&ref);
  EXPECT_NE(session_of(colleague), nullptr) << "another user's session is never made to go";
  for (std::size_t i = 0; i < own.size(); ++i)
    EXPECT_EQ(session_of(own[i]) != nullptr, i >= 3) << "session " << i << " of the user";
  std::string logged;
  request({{"sess_code", colleague}}, {}, [&] { logged = var_s("user_logged"); });
  EXPECT_EQ(logged, "2");

  // The log-ins while no user exists are nobody's: only the cap of all
  // holds them.
  std::vector<std::string> anyone;
  for (std::size_t i = 0; i < kal::sess_max_per_user + 3; ++i) anyone.push_back(log_in(0));
  for (const std::string& c : anyone) EXPECT_NE(session_of(c), nullptr);
}

TEST_F(SessionCodes, ASessionsFileBeyondTheCapKeepsThoseUsedLast) {
  // What an older version left after a flood of made-up codes: thousands of
  // rows, most of them with codes no browser holds.
  const std::time_t now = std::time(nullptr);
  std::string file;
  const std::size_t rows = 3 * kal::sess_max_live;
  for (std::size_t i = 1; i <= rows; ++i) {
    char row[160];
    std::snprintf(row, sizeof row, " %zu 0 '%032zx' %lld 0 %lld i\n", i, i, static_cast<long long>(now - 5000),
                  static_cast<long long>(now - 3000 + static_cast<long long>(i)));
    file += row;
  }
  write_bytes("dat/Sessions.dat", kal::text_to_disk(file));
  pm.reload();
  ASSERT_EQ(static_cast<std::size_t>(_pagemgr->_Sessions_tab->size), rows);
  char newest[40], oldest[40];
  std::snprintf(newest, sizeof newest, "%032zx", rows);
  std::snprintf(oldest, sizeof oldest, "%032zx", std::size_t{1});
  request({{"sess_code", newest}});
  EXPECT_EQ(static_cast<std::size_t>(_pagemgr->_Sessions_tab->size), kal::sess_max_live);
  EXPECT_NE(session_of(newest), nullptr);
  EXPECT_EQ(session_of(oldest), nullptr);
  pm.reload();
  EXPECT_EQ(static_cast<std::size_t>(_pagemgr->_Sessions_tab->size), kal::sess_max_live) << "and so is the file";
}

// A request's cost does not grow with the sessions: nothing walks them, and
// "Sessions.dat" is written when rows change, the times of activity alone
// at most once a minute.
TEST_F(SessionCodes, RequestsOfALiveSessionRewriteNoSessionsFile) {
  const std::string code = log_in(1);
  const std::string other = log_in(1);
  const ino_t written = inode_of("dat/Sessions.dat");
  const std::time_t start = std::time(nullptr);
  ASSERT_NE(written, 0u);
  for (int i = 0; i < 30; ++i) request({{"sess_code", i % 2 ? code : other}, {"a", std::to_string(i)}});
  // Unless a minute passed meanwhile on a slow machine.
  if (std::time(nullptr) - start < kal::sess_activity_save_s) {
    EXPECT_EQ(inode_of("dat/Sessions.dat"), written) << "rewritten by a request that changed only its time";
  }

  // A minute on, the times are written with the next request (the other
  // session's, idle since, as well).
  set_idle(code, start - 5);
  set_idle(other, start - 100);
  _pagemgr->written_Sessions -= kal::sess_activity_save_s;
  request({{"sess_code", code}});
  EXPECT_NE(inode_of("dat/Sessions.dat"), written);
  // The row's fields: Id, user, code, log-in, log-out, last activity, state.
  const std::string stored = read_bytes("dat/Sessions.dat");
  const std::size_t at = stored.find("'" + code + "'");
  ASSERT_NE(at, std::string::npos) << stored;
  std::istringstream fields(stored.substr(at, stored.find('\n', at) - at));
  std::string quoted;
  long long logged_in = 0, logged_out = 0, active = 0;
  fields >> quoted >> logged_in >> logged_out >> active;
  EXPECT_GE(active, static_cast<long long>(start)) << stored;
  EXPECT_NE(stored.find(" " + std::to_string(start - 100) + " i\r\n"), std::string::npos) << stored;

  // A new code at the next log-in is written at once.
  const ino_t before = inode_of("dat/Sessions.dat");
  std::string renewed;
  request({{"sess_code", code}}, {}, [&] { renewed = sess_renew_sess_code(1); });
  EXPECT_NE(inode_of("dat/Sessions.dat"), before);
  EXPECT_NE(read_bytes("dat/Sessions.dat").find("'" + renewed + "'"), std::string::npos);
  EXPECT_EQ(read_bytes("dat/Sessions.dat").find("'" + code + "'"), std::string::npos);
}

// The same on the real program, from several addresses at once: thousands
// of made-up codes, some of a megabyte, leave no trace, and a user's pages
// come at once meanwhile.
TEST(SessionCodesE2E, MadeUpCodesFromManyAddressesLeaveNoTraceAndHoldNobodyUp) {
  kal::e2e::Server srv;
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::string enter = "sess_code=&action=" +
                            kal::pages::url_encode(kal::pages::setting_of(srv.file("ustawienia.txt"), "Wejscie_text"));
  const kal::e2e::HttpReply in = srv.post("/login.htm", enter);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(in.body, m, std::regex("sess_code=([0-9a-f]{32})"))) << in.body;
  const std::string code = m[1];
  const std::string sessions = kal::pages::read_file(srv.file("dat/Sessions.dat"));
  ASSERT_NE(sessions.find(code), std::string::npos);

  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> attackers;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  for (int a = 0; a < 4; ++a)
    attackers.emplace_back([&, a] {
      const std::string from = "127.0.0." + std::to_string(10 + a);
      for (int i = 0; i < 400 && std::chrono::steady_clock::now() < until; ++i) {
        char made_up[40];
        std::snprintf(made_up, sizeof made_up, "%08x%08x%08x%08x", a, i, a * 7919 + i, 0xfeed);
        if (i % 100 == 7) {
          // A megabyte of code in a form.
          const std::string body = "sess_code=" + std::string(1 << 20, 'c') + "&n_6=l";
          srv.post("/p.htm", body, "application/x-www-form-urlencoded", from.c_str());
        } else {
          srv.get("/?n_6=l&sess_code=" + std::string(made_up), "HTTP/1.1", from.c_str());
        }
        ++sent;
      }
    });

  // The user's page meanwhile, from an address of its own.
  std::vector<double> waits;
  while (!done) {
    const auto t0 = std::chrono::steady_clock::now();
    const kal::e2e::HttpReply r = srv.get("/?n_6=l&sess_code=" + code, "HTTP/1.1", "127.0.0.2");
    waits.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("sess_code=" + code), std::string::npos) << "still in the session";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = std::chrono::steady_clock::now() >= until || sent >= 1600;
  }
  for (auto& t : attackers) t.join();
  ASSERT_GE(sent, 200) << "the attack did not run";
  ASSERT_FALSE(waits.empty());
  for (double w : waits) EXPECT_LT(w, 5.0) << "a page of the user waited";

  EXPECT_EQ(session_files(srv.install_dir()), std::vector<std::string>{"sess0001.txt"});
  const std::string after = kal::pages::read_file(srv.file("dat/Sessions.dat"));
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << "one row, as before";
  EXPECT_NE(after.find("'" + code + "'"), std::string::npos);
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

namespace {

// The session code a log-in reply gives; empty when it was refused.
std::string logged_in(kal::e2e::Server& srv, const std::string& name, const std::string& password,
                      const std::string& from) {
  const kal::e2e::HttpReply r = srv.post("/login.htm", "sess_code=&user_name=" + name + "&user_pass=" + password,
                                         "application/x-www-form-urlencoded", from.c_str());
  std::smatch m;
  return std::regex_search(r.body, m, std::regex("sess_code=([0-9a-f]{32})")) ? std::string(m[1]) : "";
}

std::string users() {
  return kal::pages::users_file({{1, "adm", "adm-tajne", 1}, {3, "oth", "oth-tajne", 3}},
                                kal::pages::HashCost::program);
}

// Whether a page of the session's code is a page of a logged-in user.
bool still_logged_in(kal::e2e::Server& srv, const std::string& code, const std::string& from) {
  const kal::e2e::HttpReply r = srv.get("/p.htm?n_6=l&sess_code=" + code, "HTTP/1.1", from.c_str());
  return r.status == 200 && r.body.find("sess_code=" + code) != std::string::npos &&
         r.body.find("user_pass") == std::string::npos;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// One user's requests never fill the disk or the memory through its
// session: sixty new variables of 16,000 emoji a request (3.8 MB) that no
// page uses are never kept, and the variables a page shows are kept up to
// the session's bound, refused in red beyond it.  A colleague's pages come
// meanwhile.
TEST(SessionCodesE2E, OneUsersRequestsNeverFillItsSession) {
  // The page shows the variables Pole1 ...: as many as the session holds of
  // 16,000 emoji (144 kB each as the program keeps them), and one more.
  const int fit = static_cast<int>(kal::sess_max_bytes / (144000 + 64));
  kal::e2e::Server::Options o;
  std::string body = "<BODY>\n<P>";
  for (int i = 1; i <= fit + 1; ++i) body += "QQ$Pole" + std::to_string(i) + "|";
  o.files = {{"dat/Users.dat", users()}, {"body.htm", body + "</P>\n"}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::string adm = logged_in(srv, "adm", "adm-tajne", "127.0.0.2");
  const std::string oth = logged_in(srv, "oth", "oth-tajne", "127.0.0.3");
  ASSERT_FALSE(adm.empty());
  ASSERT_FALSE(oth.empty());
  std::string emoji;
  for (int i = 0; i < 16000; ++i) emoji += "\xF0\x9F\x98\x80";
  const auto largest_session_file = [&] {
    std::uintmax_t n = 0;
    for (const std::string& f : session_files(srv.install_dir())) n = std::max(n, fs::file_size(srv.file(f)));
    return n;
  };

  std::vector<double> own, others;
  std::atomic<bool> over{false};
  std::thread colleague([&] {
    while (!over) {
      const auto t1 = std::chrono::steady_clock::now();
      EXPECT_TRUE(still_logged_in(srv, adm, "127.0.0.2"));
      others.push_back(seconds_since(t1));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  for (int r = 0; r < 6; ++r) {
    std::string form = "sess_code=" + oth + "&n_6=l";
    for (int k = 0; k < 60; ++k) form += "&x" + std::to_string(r) + "_" + std::to_string(k) + "=" + emoji;
    ASSERT_LT(form.size(), 4000000u);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(srv.post("/p.htm", form, "application/x-www-form-urlencoded", "127.0.0.3").status, 200);
    own.push_back(seconds_since(t0));
  }
  over = true;
  colleague.join();
  for (double t : own) std::printf("a request of 3.8 MB took %.2f s\n", t);
  ASSERT_FALSE(others.empty());
  std::printf("a colleague's page meanwhile took %.2f s at most\n", *std::max_element(others.begin(), others.end()));
  EXPECT_LT(largest_session_file(), 64u * 1024) << "no variable that no page uses is kept";
  for (double w : others) EXPECT_LT(w, 8.0) << "a colleague's page waits for one such request at most";
  EXPECT_LT(own.back(), 2 * own.front() + 2.0) << "a request costs no more as they come";

  // All but one the session holds of the variables the page shows are
  // kept; two more would take the session beyond its bound.  (Sent by the
  // administrator, whose requests of his own making are taken as ever; the
  // other user's would be refused before, as no form of his offered them.)
  std::string most = "sess_code=" + adm + "&n_6=l";
  for (int k = 1; k < fit; ++k) most += "&Pole" + std::to_string(k) + "=" + emoji;
  const kal::e2e::HttpReply taken = srv.post("/p.htm", most, "application/x-www-form-urlencoded", "127.0.0.2");
  EXPECT_EQ(taken.body.find("przechowywa\xC5\x82" "aby"), std::string::npos);
  EXPECT_GT(largest_session_file(), (fit - 1) * 144000u);
  const std::string more = "&Pole" + std::to_string(fit) + "=" + emoji + "&Pole" + std::to_string(fit + 1) + "=" + emoji;
  const kal::e2e::HttpReply refused =
      srv.post("/p.htm", "sess_code=" + adm + "&n_6=l" + more, "application/x-www-form-urlencoded", "127.0.0.2");
  EXPECT_NE(refused.body.find("przechowywa\xC5\x82" "aby"), std::string::npos) << "said in red";
  EXPECT_NE(refused.body.find("&#128512;|||</P>"), std::string::npos) << "the page shows none of the two";
  EXPECT_LE(largest_session_file(), kal::sess_max_bytes);
  EXPECT_TRUE(still_logged_in(srv, oth, "127.0.0.3"));
  EXPECT_TRUE(still_logged_in(srv, adm, "127.0.0.2"));
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

// Names shaped as a declared field's rows or after a form's prefix count
// only where the form that posts them shows them: a worker's post of the
// repair list with a thousand rows "Towary_typy_Id.<i>" of 600 "x" (no
// form of that page has such rows), and another with a thousand prefixed
// "j<i>_Towary_typy_Id", leave the session's file as it was, and the list
// is shown.
TEST(SessionCodesE2E, ShapedNamesNoPageShowsNeverReachTheSession) {
  kal::e2e::Server::Options o;
  o.files = {{"dat/Users.dat", kal::pages::users_file({{1, "adm", "adm-tajne", 1}, {2, "wrk", "wrk-tajne", 2}},
                                                      kal::pages::HashCost::program)}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::string wrk = logged_in(srv, "wrk", "wrk-tajne", "127.0.0.4");
  ASSERT_FALSE(wrk.empty()) << srv.log();
  ASSERT_TRUE(still_logged_in(srv, wrk, "127.0.0.4"));
  const std::vector<std::string> files = session_files(srv.install_dir());
  ASSERT_EQ(files.size(), 1u);
  const std::string file = srv.file(files[0]);
  const std::string x600(600, 'x');
  const struct {
    const char* what;
    std::string (*name)(int);
  } shapes[] = {
      {"rows", [](int i) { return "Towary_typy_Id." + std::to_string(i); }},
      {"prefixes", [](int i) { return "j" + std::to_string(i) + "_Towary_typy_Id"; }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const std::uintmax_t before = fs::file_size(file);
    std::string form = "sess_code=" + wrk + "&n_6=l";
    for (int i = 0; i < 1000; ++i) form += "&" + shape.name(i) + "=" + x600;
    const kal::e2e::HttpReply r = srv.post("/p.htm", form, "application/x-www-form-urlencoded", "127.0.0.4");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("sess_code=" + wrk), std::string::npos) << r.body.substr(0, 2000);
    const std::uintmax_t after = fs::file_size(file);
    std::printf("the session's file: %ju bytes before the post of %s, %ju after\n", before, shape.what, after);
    EXPECT_LT(after, before + 4096) << "no variable that no page shows is kept";
    EXPECT_EQ(kal::pages::read_file(file).find(x600), std::string::npos);
  }
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

// Sessions are capped per user: oth's log-ins (the sessions file holds 490
// sessions of oth already, as a flood of its log-ins left it) make room
// among oth's own, and never end adm's session, idle meanwhile.
TEST(SessionCodesE2E, OneUsersLogInsNeverEndAnothersSession) {
  const long long now = static_cast<long long>(std::time(nullptr));
  std::string sessions;
  for (int i = 1; i <= 490; ++i) {
    char row[160];
    std::snprintf(row, sizeof row, " %d 3 '%032x' %lld 0 %lld i\n", i, i, now - 100, now - 100 + i / 10);
    sessions += row;
  }
  kal::e2e::Server::Options o;
  o.files = {{"dat/Users.dat", users()}, {"dat/Sessions.dat", kal::text_to_disk(sessions)}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::string adm = logged_in(srv, "adm", "adm-tajne", "127.0.0.2");
  ASSERT_FALSE(adm.empty());
  std::this_thread::sleep_for(std::chrono::seconds(2));

  int in = 0;
  for (int i = 0; i < 20; ++i)
    if (!logged_in(srv, "oth", "oth-tajne", "127.0.0." + std::to_string(20 + i % 4)).empty()) ++in;
  EXPECT_GE(in, 10);
  EXPECT_TRUE(still_logged_in(srv, adm, "127.0.0.2")) << "adm's session stays";
  srv.get("/p.htm?n_6=l&sess_code=" + adm, "HTTP/1.1", "127.0.0.2");
  const std::string after = kal::pages::read_file(srv.file("dat/Sessions.dat"));
  std::size_t of_oth = 0;
  for (std::size_t at = after.find(" 3 '"); at != std::string::npos; at = after.find(" 3 '", at + 1)) ++of_oth;
  EXPECT_LE(of_oth, kal::sess_max_per_user);
  EXPECT_NE(after.find(" 1 '" + adm + "'"), std::string::npos) << after.substr(0, 2000);
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

}  // namespace
