// The users administration through the real kalmitor program, with
// "Users.dat" as the oracle: the first user must be an administrator, a user
// needs a firm, a login, a role, a firm and a login of his own; a new user is
// stored with a hashed password, can log in and is a repairer and a receiving
// employee; the only administrator keeps his role and is not deleted; an
// empty password field keeps the password and an edit the creation time;
// deleting oneself leads to the log-in; in a real browser, a password typed
// before the firm's pick is stored, and a new user without one is refused.
// No reply and no session file ever holds a password or its hash.  A
// password is hashed only by the save that stores it, within the budget of
// log-ins, and kept before only for the session and the form it was typed
// into.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mages/admin/mgs_Users.hpp"
#include "pagemgr/users_auth.hpp"
#include "tests/kal_browser_site.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_form_shop.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_tabs.hpp"

namespace {

namespace fs = std::filesystem;
using kal::pages::has;
using kal::pages::kHead;
using kal::pages::Params;
using kal::pages::Site;

const char kJanPassword[] = "Tajne hasło 1";
const char kAnnaPassword[] = "anna-pass";

// A user's record in "Users.dat": Id, login, password, creation time, role.
struct UserRow {
  std::string id, login, passwd, created, role;
};

std::vector<UserRow> users_of(const std::string& file) {
  std::vector<UserRow> rows;
  static const std::regex row("\r\n (\\d+) '([^']*)' '([^']*)' (-?\\d+) (\\d+)");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), row); it != std::sregex_iterator(); ++it)
    rows.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4], (*it)[5]});
  return rows;
}

class UsersPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.start()) << site_.log();
    confirm_ = site_.setting("Zatwierdz_button");
  }
  void TearDown() override {
    // Neither a reply nor a session file ever held a password or a hash.
    for (const std::string& reply : replies_) {
      EXPECT_FALSE(has(reply, kJanPassword));
      EXPECT_FALSE(has(reply, kAnnaPassword));
      EXPECT_FALSE(has(reply, "$argon2id$"));
    }
    for (const auto& entry : fs::recursive_directory_iterator(site_.server().install_dir())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("sess", 0) != 0) continue;
      const std::string text = kal::pages::read_file(entry.path().string());
      EXPECT_FALSE(has(text, kJanPassword)) << name;
      EXPECT_FALSE(has(text, kAnnaPassword)) << name;
      EXPECT_FALSE(has(text, "$argon2id$")) << name;
    }
  }

  std::string post(const Params& fields) {
    replies_.push_back(site_.post(fields));
    return replies_.back();
  }
  std::string new_user(const std::string& id, const std::string& login, const std::string& password,
                       const std::string& role) {
    return post({{"n_235", confirm_},
                 {"Users_Id", id},
                 {"Users_user_name", login},
                 {"Users_user_passwd", password},
                 {"Users_Id_User_types", role}});
  }
  std::string edit_user(const std::string& id, const std::string& login, const std::string& password,
                        const std::string& role) {
    return post({{"n_234", confirm_},
                 {"Users_Id", id},
                 {"Users_user_name", login},
                 {"Users_user_passwd", password},
                 {"Users_Id_User_types", role}});
  }
  bool log_in(const std::string& user, const std::string& password) {
    const bool ok = site_.log_in(user, password);
    replies_.push_back(site_.last());
    return ok && !has(site_.last(), "Złe hasło") && !has(site_.last(), "nie istnieje");
  }

  Site site_{{{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"},
                                                         {5, "Jan <b>Kowalski</b>"},
                                                         {6, "Anna Nowak"},
                                                         {7, "Piotr"}})}}};
  std::string confirm_;
  std::vector<std::string> replies_;
};

TEST_F(UsersPages, NewUsersAreCheckedStoredHashedAndLogIn) {
  // Refused, with nothing stored.
  struct Refusal {
    const char *id, *login, *role, *message;
  };
  const Refusal before_admin[] = {
      {"5", "jan", "2", "Dodaj najpierw administratora!"},
      {"5", "jan", "3", "Dodaj najpierw administratora!"},
      {"0", "jan", "1", "Najpierw wybierz użytkownika!"},
      {"5", "  ", "1", "Login nie może być pusty!"},
  };
  for (const Refusal& r : before_admin) {
    SCOPED_TRACE(r.message);
    const std::string page = new_user(r.id, r.login, kJanPassword, r.role);
    // A refusal is an error, in red, never in the green box.
    EXPECT_TRUE(has(page, std::string("<FONT COLOR=\"RED\">\n") + r.message)) << page;
    EXPECT_FALSE(has(page, "COLOR=\"GREEN\"")) << page;
    EXPECT_TRUE(users_of(site_.dat("Users")).empty());
    // The form again, its password field empty.
    EXPECT_TRUE(has(page, "NAME=Users_user_passwd VALUE=''")) << page;
  }

  // The first administrator: hashed, created now, a repairer and a receiving
  // employee (without a cost row); the list follows, the firm's name escaped.
  std::string page = new_user("5", "jan", kJanPassword, "1");
  std::vector<UserRow> rows = users_of(site_.dat("Users"));
  ASSERT_EQ(rows.size(), 1u) << site_.dat("Users");
  EXPECT_EQ(rows[0].id, "5");
  EXPECT_EQ(rows[0].login, "jan");
  EXPECT_EQ(rows[0].passwd.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(rows[0].role, "1");
  EXPECT_NEAR(std::stoll(rows[0].created), static_cast<long long>(std::time(nullptr)), 60);
  EXPECT_EQ(site_.dat("Naprawy_wykonawcy"), std::string(kHead) + " 1 5\r\n");
  EXPECT_EQ(site_.dat("Naprawy_przyjmujacy"), std::string(kHead) + " 1 5\r\n");
  EXPECT_EQ(site_.dat("Serwisanci_koszty"), kHead);
  EXPECT_TRUE(has(page, ">Jan &lt;b&gt;Kowalski&lt;/b&gt;</A>")) << page;
  EXPECT_TRUE(has(page, "p.htm?n_234=e&Users_Id=5&")) << page;

  // The password logs in, another does not.
  EXPECT_FALSE(log_in("jan", "tajne"));
  ASSERT_TRUE(log_in("jan", kJanPassword)) << site_.last();

  const Refusal after_admin[] = {
      {"5", "inny", "2", "Firma Jan &lt;b&gt;Kowalski&lt;/b&gt; ma już użytkownika !"},
      {"6", "jan", "2", "Login jan jest już zajęty !"},
      {"6", "anna", "4", "Wybierz rolę użytkownika !"},
      {"6", "anna", "0", "Wybierz rolę użytkownika !"},
  };
  for (const Refusal& r : after_admin) {
    SCOPED_TRACE(r.message);
    page = new_user(r.id, r.login, kAnnaPassword, r.role);
    EXPECT_TRUE(has(page, std::string("<FONT COLOR=\"RED\">\n") + r.message)) << page;
    EXPECT_FALSE(has(page, "COLOR=\"GREEN\"")) << page;
    EXPECT_EQ(users_of(site_.dat("Users")).size(), 1u);
  }
  // A worker; doing it again changes nothing; the firm is linked once.
  new_user("6", "anna", kAnnaPassword, "2");
  const std::string stored = site_.dat("Users");
  EXPECT_EQ(users_of(stored).size(), 2u);
  new_user("6", "anna", kAnnaPassword, "2");
  EXPECT_EQ(site_.dat("Users"), stored);
  EXPECT_EQ(site_.dat("Naprawy_wykonawcy"), std::string(kHead) + " 1 5\r\n 2 6\r\n");
  // Her log-in makes her the repair form's receiving employee and repairer.
  ASSERT_TRUE(log_in("anna", kAnnaPassword)) << site_.log();
  bool preselected = false;
  for (const auto& entry : fs::directory_iterator(site_.server().install_dir())) {
    const std::string text = kal::pages::read_file(entry.path().string());
    if (entry.path().filename().string().rfind("sess", 0) == 0 && has(text, "\nprzyjmujacy2 2\r\n") &&
        has(text, "\nwykonawca2 2\r\n"))
      preselected = true;
  }
  EXPECT_TRUE(preselected);
}

// A login typed with leading blanks or tabs is stored without them, as the
// users' file keeps it: the user logs in with the name typed either way,
// before a restart and after it, and another user's login that differs
// only by its blanks is taken.
TEST_F(UsersPages, ALoginTypedWithLeadingBlanksLogsInBeforeAndAfterARestart) {
  std::string page = new_user("5", "  lead", kJanPassword, "1");
  std::vector<UserRow> rows = users_of(site_.dat("Users"));
  ASSERT_EQ(rows.size(), 1u) << page;
  EXPECT_EQ(rows[0].login, "lead");
  EXPECT_FALSE(has(page, "  lead")) << page;
  ASSERT_TRUE(log_in("  lead", kJanPassword)) << site_.last();
  page = new_user("6", "\t lead", kAnnaPassword, "2");
  EXPECT_TRUE(has(page, "<FONT COLOR=\"RED\">\nLogin lead jest już zajęty !")) << page;
  EXPECT_EQ(users_of(site_.dat("Users")).size(), 1u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* typed : {"  lead", "lead", "\tlead"}) {
      SCOPED_TRACE(typed);
      EXPECT_TRUE(log_in(typed, kJanPassword)) << site_.last();
    }
    EXPECT_FALSE(log_in(" lead", kAnnaPassword));
    EXPECT_TRUE(has(site_.last(), "Złe hasło użytkownika lead !")) << site_.last();
    EXPECT_FALSE(log_in("lea", kJanPassword));
    ASSERT_EQ(site_.stop(), 0);
    ASSERT_TRUE(site_.server().restart()) << site_.log();
    ASSERT_TRUE(site_.log_in("  lead", kJanPassword)) << site_.log();
    replies_.push_back(site_.last());
  }
  EXPECT_EQ(users_of(site_.dat("Users"))[0].login, "lead");
}

TEST_F(UsersPages, TheLastAdministratorStaysAndDeletingOneselfLogsOut) {
  new_user("5", "jan", kJanPassword, "1");
  ASSERT_TRUE(log_in("jan", kJanPassword));
  new_user("6", "anna", kAnnaPassword, "2");
  const std::vector<UserRow> before = users_of(site_.dat("Users"));
  ASSERT_EQ(before.size(), 2u);

  // The only administrator set to role 2 stays 1; the login changes, the
  // password (field left empty) and the creation time stay.
  std::string page = edit_user("5", "janek", "", "2");
  EXPECT_TRUE(has(page, "Nie można zmienić praw administratora tego użytkownika")) << page;
  std::vector<UserRow> rows = users_of(site_.dat("Users"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].login, "janek");
  EXPECT_EQ(rows[0].role, "1");
  EXPECT_EQ(rows[0].passwd, before[0].passwd);
  EXPECT_EQ(rows[0].created, before[0].created);
  // An edit of one's own user that keeps its Id keeps the session.
  page = edit_user("5", "janek", "", "1");
  EXPECT_FALSE(has(page, "Zostałeś wylogowany")) << page;
  EXPECT_TRUE(has(page, "COLSPAN=4> Użytkownicy")) << page;
  // The edit form never shows the password.
  page = post({{"n_234", "e"}, {"Users_Id", "5"}});
  EXPECT_TRUE(has(page, "NAME=Users_user_passwd VALUE=''")) << page;
  EXPECT_TRUE(has(page, "<option value='1' selected>Administrator")) << page;

  // A new password for anna: stored hashed, and it logs in.
  edit_user("6", "anna", "nowe hasło", "3");
  rows = users_of(site_.dat("Users"));
  EXPECT_NE(rows[1].passwd, before[1].passwd);
  EXPECT_EQ(rows[1].role, "3");

  // The only administrator is not deleted while anna exists; anna is.
  page = post({{"n_234", site_.setting("Usun_button")}, {"Users_Id", "5"}});
  EXPECT_TRUE(has(page, "Nie można usunąć tego użytkownika")) << page;
  EXPECT_EQ(users_of(site_.dat("Users")).size(), 2u);
  post({{"n_234", site_.setting("Usun_button")}, {"Users_Id", "6"}});
  EXPECT_EQ(users_of(site_.dat("Users")).size(), 1u);

  // Deleting oneself: logged out, the log-in page next.
  page = post({{"n_234", site_.setting("Usun_button")}, {"Users_Id", "5"}});
  EXPECT_TRUE(has(page, "Zostałeś wylogowany, ponieważ usunąłeś swojego użytkownika !")) << page;
  EXPECT_TRUE(has(page, "action=\"login.htm\"")) << page;
  EXPECT_TRUE(users_of(site_.dat("Users")).empty());
  page = post({{"n_233", "l"}});
  EXPECT_FALSE(has(page, "COLSPAN=4> Użytkownicy")) << page;
}

TEST_F(UsersPages, ANewPasswordEndsTheUsersOtherSessions) {
  new_user("5", "jan", kJanPassword, "1");
  ASSERT_TRUE(log_in("jan", kJanPassword));
  new_user("6", "anna", kAnnaPassword, "2");
  // anna in two browsers, jan in two; the site goes on as the last one.
  std::vector<std::string> anna, jan;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(log_in("anna", kAnnaPassword));
    anna.push_back(site_.code());
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(log_in("jan", kJanPassword));
    jan.push_back(site_.code());
  }
  // Who a session is logged in as ("" for nobody).
  auto who = [&](const std::string& code) {
    replies_.push_back(kal::pages::page_text(site_.server().get("/p.htm?sess_code=" + code + "&n_20=x").body));
    std::smatch m;
    return std::regex_search(replies_.back(), m, std::regex("<span class=\"user\">([^<]*)</span>")) ? m[1].str()
                                                                                                     : "?";
  };
  auto logged = [&](const std::vector<std::string>& codes) {
    std::vector<std::string> names;
    for (const std::string& code : codes) names.push_back(who(code));
    return names;
  };
  using Names = std::vector<std::string>;
  ASSERT_EQ(logged(anna), (Names{"anna", "anna"}));

  // An edit that leaves the password empty ends nobody's session.
  edit_user("6", "anna", "", "2");
  EXPECT_EQ(logged(anna), (Names{"anna", "anna"}));
  // jan gives anna a new password: both her sessions end, his stay.
  edit_user("6", "anna", "nowe hasło", "2");
  EXPECT_EQ(logged(anna), (Names{"", ""}));
  EXPECT_EQ(logged(jan), (Names{"jan", "jan"}));
  // jan's own new password ends his other session; the one he changed it
  // in goes on.
  std::string page = edit_user("5", "jan", "inne hasło", "1");
  EXPECT_TRUE(has(page, "COLSPAN=4> Użytkownicy")) << page;
  EXPECT_EQ(logged(jan), (Names{"", "jan"}));

  // A deleted user's session ends too: a user made again for the same firm
  // is not logged in by it.
  ASSERT_TRUE(log_in("anna", "nowe hasło"));
  const std::string anna_again = site_.code();
  ASSERT_TRUE(log_in("jan", "inne hasło"));
  post({{"n_234", site_.setting("Usun_button")}, {"Users_Id", "6"}});
  new_user("6", "anna", kAnnaPassword, "2");
  EXPECT_EQ(users_of(site_.dat("Users")).size(), 2u);
  EXPECT_EQ(who(anna_again), "");
}

// While no user exists, every browser that pressed the log-in page's button
// works as administrator.  The first user ends all those sessions, the one
// that made him included, whichever firm he is made on; so a user made
// later on the workshop's own firm (1, whose Id those sessions carried as
// their log-in) is nobody's but his who logs in with his password.  Their
// pages lead to the log-in page and store nothing.
TEST_F(UsersPages, TheFirstUserEndsEverySessionEnteredWithoutOne) {
  const std::string first = site_.code();
  ASSERT_TRUE(site_.enter());
  const std::string second = site_.code();
  auto as = [&](const std::string& code, const Params& fields) {
    std::string body = "sess_code=" + code;
    for (const auto& [k, v] : fields) body += "&" + kal::pages::url_encode(k) + "=" + kal::pages::url_encode(v);
    replies_.push_back(kal::pages::page_text(site_.server().post("/p.htm", body).body));
    return replies_.back();
  };
  const Params users_list = {{"n_233", "l"}};
  const std::string list_title = "COLSPAN=4> Użytkownicy";
  const std::string log_in_form = "name=\"user_pass\"";
  for (const std::string& code : {first, second}) EXPECT_TRUE(has(as(code, users_list), list_title));

  // The first user, an administrator on firm 5, made by the first browser.
  as(first, {{"n_235", confirm_}, {"Users_Id", "5"}, {"Users_user_name", "jan"},
             {"Users_user_passwd", kJanPassword}, {"Users_Id_User_types", "1"}});
  ASSERT_EQ(users_of(site_.dat("Users")).size(), 1u) << replies_.back();
  // Then one on firm 1, made by him.
  for (const char* then : {"first user", "a user on firm 1"}) {
    SCOPED_TRACE(then);
    const std::string stored = site_.dat("Users");
    for (const std::string& code : {first, second}) {
      std::string page = as(code, users_list);
      EXPECT_TRUE(has(page, log_in_form)) << page;
      EXPECT_FALSE(has(page, list_title)) << page;
      page = as(code, {{"n_235", confirm_}, {"Users_Id", "7"}, {"Users_user_name", "piotr"},
                       {"Users_user_passwd", kAnnaPassword}, {"Users_Id_User_types", "1"}});
      EXPECT_TRUE(has(page, log_in_form)) << page;
      EXPECT_EQ(site_.dat("Users"), stored);
    }
    if (std::string(then) == "first user") {
      ASSERT_TRUE(log_in("jan", kJanPassword)) << site_.last();
      new_user("1", "szef", kAnnaPassword, "1");
      ASSERT_EQ(users_of(site_.dat("Users")).size(), 2u) << replies_.back();
    }
  }
  // A log-in with the name and the password makes a user's session.
  ASSERT_TRUE(log_in("szef", kAnnaPassword)) << site_.last();
  EXPECT_TRUE(has(post(users_list), list_title)) << replies_.back();
}

// --- a password typed before the pick of the firm, in a real browser ------------------

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class UsersBrowser : public kal::test::LoggedInBrowser {
 protected:
  UsersBrowser() : LoggedInBrowser(options()) {}
  static kal::e2e::Server::Options options() {
    kal::e2e::Server::Options o;
    o.files = {{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}, {5, "Jan Kowalski"}, {6, "Anna Nowak"}})}};
    return o;
  }
  // The new user's form filled in and its firm picked on the firm list that
  // its "Wybierz użytkownika" opens.
  void fill_and_pick(const std::string& login, const std::string& password, const std::string& firm) {
    ASSERT_TRUE(browser_.open(url("p.htm?n_235=n")));
    type("Users_user_name", login);
    type("Users_user_passwd", password);
    type("Users_Id_User_types", "1");
    ASSERT_TRUE(press("input[name=\"n_10\"]"));
    ASSERT_TRUE(press("a[href*=\"n_235=n&Users_Id=" + firm + "&\"]")) << html();
  }
  std::string html() { return browser_.eval("document.documentElement.outerHTML"); }
  // The log-ins of every user together hash for a share of each second
  // only: a try right after another (slow in a loaded sanitized build) may
  // be told to wait, and waits as told (a few times at most).
  bool logs_in(const std::string& login, const std::string& password) {
    const std::string wait = "buj ponownie za ";  // "spróbuj ponownie za <n> s"
    for (int i = 0;; ++i) {
      const kal::e2e::HttpReply r = srv_.post("/login.htm", "sess_code=&user_name=" + login + "&user_pass=" +
                                                                kal::pages::url_encode(password));
      const std::size_t at = r.body.find(wait);
      if (i == 5 || at == std::string::npos) return has(r.body, "<span class=\"user\">" + login + "</span>");
      std::this_thread::sleep_for(std::chrono::seconds(std::atoi(r.body.c_str() + at + wait.size())));
    }
  }
  std::string users() { return slurp(srv_.file("dat/Users.dat")); }
  // Whether the page says the text in red.
  bool in_red(const std::string& text) {
    return browser_.eval("String(Array.from(document.querySelectorAll('font')).some(f => "
                         "f.color.toUpperCase() === 'RED' && f.textContent.includes(" +
                         kal::cdp::quote(text) + ")))") == "true";
  }
};

// The password typed before the firm is picked is kept on the server for
// that form: the form comes back with its login and role, says that a
// password is set, and "Zatwierdź" stores it; the page never holds it.  A
// new user without any password typed is refused in red, and no user is
// made.
TEST_F(UsersBrowser, APasswordTypedBeforeThePickIsStored) {
  // What the browser shows is UTF-8.
  const std::string confirm = "input[name=\"n_235\"][value=\"" + u8s(u8"Zatwierdź") + "\"]";
  const std::string said = u8s(u8"Hasło jest podane");

  fill_and_pick("ola", "", "6");
  EXPECT_FALSE(has(html(), said));
  ASSERT_TRUE(press(confirm));
  EXPECT_TRUE(in_red(u8s(u8"Podaj hasło użytkownika: użytkownika bez hasła nie dodano !"))) << html();
  EXPECT_TRUE(users_of(users()).empty()) << users();

  const std::string password = "Jan123!x";
  fill_and_pick("jan", password, "5");
  EXPECT_EQ(field("Users_user_name"), "jan");
  EXPECT_EQ(field("Users_Id_User_types"), "1");
  EXPECT_EQ(field("Users_Id"), "5");
  EXPECT_EQ(field("Users_user_passwd"), "");
  EXPECT_TRUE(has(html(), said)) << html();
  EXPECT_FALSE(has(html(), password));
  ASSERT_TRUE(press(confirm));
  const std::vector<UserRow> rows = users_of(users());
  ASSERT_EQ(rows.size(), 1u) << html();
  EXPECT_EQ(rows[0].login, "jan");
  EXPECT_EQ(rows[0].passwd.rfind("$argon2id$", 0), 0u);
  EXPECT_FALSE(logs_in("jan", ""));
  EXPECT_TRUE(logs_in("jan", password));

  // No file holds the password; no session file its hash.
  for (const auto& entry : fs::recursive_directory_iterator(srv_.install_dir())) {
    if (!entry.is_regular_file()) continue;
    const std::string text = slurp(entry.path().string());
    EXPECT_FALSE(has(text, password)) << entry.path();
    if (entry.path().filename().string().rfind("sess", 0) == 0) {
      EXPECT_FALSE(has(text, "$argon2id$")) << entry.path();
    }
  }
  EXPECT_TRUE(browser_.errors().empty()) << browser_.errors().front();
}

}  // namespace

// --- a typed password: hashed only where it is stored, kept only for its own form ----------

namespace {

using kal::tabs::Tab;

// The workshop of two administrators, szef and ewa, and a worker, jan, whose
// passwords are hashed at the least cost; firms 2 to 4 have no user.
class UsersPasswordKept : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shop_.start()) << shop_.log(); }

  // The password hashes the program made, as its console says them.
  int hashes() const {
    const std::string log = shop_.log(), said = "users_passwd_hash(): a password hashed";
    int n = 0;
    for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++n;
    return n;
  }
  // The new user's form of the list's "Dodaj".
  static void add(Tab& t) {
    t.open("p.htm", {{"n_233", "l"}});
    t.press("Dodaj");
  }
  // The form filled in and its firm picked on the list its "Wybierz
  // użytkownika" opens.
  static void fill_and_pick(Tab& t, const std::string& login, const std::string& password, const std::string& firm) {
    t.press("Wybierz użytkownika",
            {{"Users_user_name", login}, {"Users_user_passwd", password}, {"Users_Id_User_types", "2"}});
    t.follow("n_235=n&Users_Id=" + firm + "&");
  }
  static bool says_password_set(const Tab& t) { return t.shows("class=\"password_set\""); }
  bool logs_in(const std::string& login, const std::string& password) {
    const kal::e2e::HttpReply r = shop_.server().post(
        "/login.htm", "sess_code=&" + kal::tabs::form_body({{"user_name", login}, {"user_pass", password}}));
    return has(r.body, "<span class=\"user\">" + login + "</span>");
  }
  std::string users() { return kal::pages::read_file(shop_.server().file("dat/Users.dat")); }

  kal::shop::Shop shop_;
};

// The worker posts the firm list and the goods list again and again with a
// pick link back to the new user's form and a password, naming drafts of
// his own and the administrator's: no password is hashed, and the
// administrator's password typed before the pick stays set for his form,
// whose "Zatwierdź" stores it (the one hash).
TEST_F(UsersPasswordKept, APickListFloodOfAWorkerHashesNothingAndKeepsTheAdministratorsPassword) {
  Tab adm = shop_.admin();
  add(adm);
  fill_and_pick(adm, "nowy", "Pierwsze-1", "3");
  ASSERT_TRUE(says_password_set(adm)) << adm.body();
  const std::string draft = adm.value("fk_U");
  ASSERT_EQ(draft.rfind('d', 0), 0u) << adm.body();

  Tab jan = shop_.worker();
  for (int i = 0; i < 24; ++i) {
    const std::string fk = i % 2 ? draft : "d" + std::to_string(i);
    const std::string password = "Obce-" + std::to_string(i);
    if (i % 3) {
      jan.open("p.htm", {{"n_10", "Wybierz użytkownika"},
                         {"USER_href", "p?n_235=n&Users_Id="},
                         {"Users_user_passwd", password},
                         {"fk_U", fk}});
    } else {
      jan.open("p.htm", {{"n_8", "Wybierz towar"},
                         {"SPRZEDAZ_TOWAR_href", "p?n_235=n&Users_Id="},
                         {"Users_user_passwd", password},
                         {"fk_U", fk}});
    }
    ASSERT_EQ(jan.status(), 200);
    // A request of his own making, which no page of his offered (a pick
    // of the users' form, a password): refused, nothing of it taken.
    if (i == 1) {
      EXPECT_TRUE(jan.shows("formularz nie poka")) << jan.body();
    }
  }
  EXPECT_EQ(hashes(), 0) << "a pick list hashes no password";

  adm.open("p.htm", {{"n_235", "n"}, {"Users_Id", "3"}, {"fk_U", draft}});
  EXPECT_TRUE(says_password_set(adm)) << adm.body();
  adm.press("Zatwierdź");
  ASSERT_TRUE(has(users(), "'nowy'")) << adm.body();
  EXPECT_EQ(hashes(), 1);
  EXPECT_TRUE(logs_in("nowy", "Pierwsze-1"));
  EXPECT_FALSE(logs_in("nowy", "Obce-1"));
}

// The administrator types a password into a new user's form, picks its firm
// and leaves it without "Anuluj".  The form's address typed anew goes on
// with its login and firm, but under a draft of its own, without the
// password; the list's "Dodaj" opens a blank form.  Neither says that a
// password is set after a pick, and "Zatwierdź" with the password left empty
// makes no user.  The form left behind still stores its own password.
TEST_F(UsersPasswordKept, APasswordOfAnAbandonedFormIsNeverAnotherUsers) {
  Tab adm = shop_.admin();
  add(adm);
  fill_and_pick(adm, "nowy", "Pierwsze-1", "3");
  ASSERT_TRUE(says_password_set(adm)) << adm.body();
  Tab left = adm;
  const std::string before = users();

  adm.open("p.htm", {{"n_235", "n"}});
  EXPECT_EQ(adm.value("Users_user_name"), "nowy");
  EXPECT_NE(adm.value("fk_U"), left.value("fk_U"));
  EXPECT_FALSE(says_password_set(adm)) << adm.body();
  fill_and_pick(adm, "ola", "", "4");
  EXPECT_FALSE(says_password_set(adm)) << adm.body();
  adm.press("Zatwierdź");
  EXPECT_TRUE(adm.shows("Podaj hasło użytkownika")) << adm.body();
  EXPECT_EQ(users(), before);

  // Off through the menu to the list of users, and its "Dodaj".
  adm.follow("Uzytkownicy.htm");
  adm.press("Dodaj");
  EXPECT_EQ(adm.value("Users_user_name"), "");
  EXPECT_FALSE(says_password_set(adm)) << adm.body();
  fill_and_pick(adm, "ola", "", "4");
  EXPECT_FALSE(says_password_set(adm)) << adm.body();
  adm.press("Zatwierdź");
  EXPECT_TRUE(adm.shows("Podaj hasło użytkownika")) << adm.body();
  EXPECT_EQ(users(), before);
  EXPECT_FALSE(logs_in("ola", "Pierwsze-1"));

  left.press("Zatwierdź");
  EXPECT_TRUE(logs_in("nowy", "Pierwsze-1")) << left.body();
  EXPECT_EQ(hashes(), 1);
}

// A password set on the users page costs a hash as a log-in does, within
// the budget of log-ins: szef's log-ins at his desk and his new passwords for
// jan together get no more tries than his desks' budget gives, a save beyond
// it is refused in red without a hash, and ewa's budget is her own.
TEST_F(UsersPasswordKept, APasswordSetOnTheUsersPageSpendsTheBudgetOfLogIns) {
  using Budget = kal::LoginHashBudget;
  Tab adm = shop_.admin();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < Budget::kDeskBurst + 4; ++i) logs_in("szef", "tajne");
  constexpr int kSaves = 3;
  int refused = 0;
  for (int i = 0; i < kSaves; ++i) {
    const std::string before = users();
    adm.open("p.htm", {{"n_234", "e"}, {"Users_Id", "5"}});
    adm.press("Zatwierdź", {{"Users_user_passwd", "Nowe-haslo-" + std::to_string(i)}});
    if (adm.shows("Zbyt wiele haseł naraz")) {
      ++refused;
      EXPECT_TRUE(adm.refused()) << adm.body();
      EXPECT_EQ(users(), before);
    }
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The log-ins of szef at his desk, as the console says them.
  const std::string log = shop_.log(), said = "users_login_budget_spent(): a right password of 'szef'";
  int at_desk = 0;
  for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1))
    if (log.substr(at, log.find('\n', at) - at).find("at a desk of that name") != std::string::npos) ++at_desk;
  EXPECT_GT(at_desk, 0);
  EXPECT_EQ(hashes() + refused, kSaves);
  EXPECT_LE(at_desk + hashes(), Budget::kDeskBurst + took / Budget::kDeskSeconds + 1) << took << " s";

  const int made = hashes();
  Tab ewa = shop_.other_admin();
  ewa.open("p.htm", {{"n_234", "e"}, {"Users_Id", "5"}});
  ewa.press("Zatwierdź", {{"Users_user_passwd", "Ewy-haslo-1"}});
  EXPECT_EQ(hashes(), made + 1);
  EXPECT_TRUE(logs_in("jan", "Ewy-haslo-1"));
}

// No password typed outlives its request, whatever page it is sent to, by
// GET or by POST, by a logged-in user: no file of the install directory
// holds it (session files, copies of forms, logs), the console shows it as
// "***", and no reply writes it back.  A log-in still works, by POST and by
// GET, and a wrong password still says so.
TEST(PasswordFields, NoPasswordOutlivesItsRequestOnAnyPage) {
  const std::string right = "Szefa-Haslo-5813", jans = "Jana-Haslo-2266", wrong = "Zle-Haslo-9137",
                    sent = "Wyslane-Haslo-7402", users_sent = "Formularz-Haslo-3318";
  Site site({{"dat/Users.dat", kal::pages::users_file({{1, "szef", right.c_str(), 1}, {2, "jan", jans.c_str(), 2}})}});
  ASSERT_TRUE(site.start("szef", right)) << site.log();
  std::vector<std::string> replies = {site.last()};
  const std::string code = site.code();

  // Each page by GET and by POST, with both password fields.
  const std::pair<const char*, Params> pages[] = {
      {"/zlecenie.htm", {{"n_30", "Nowa Naprawa"}}}, {"/naprawy.htm", {{"n_6", "l"}}},
      {"/firmy.htm", {{"n_10", "l"}}},               {"/ustawienia.htm", {{"n_12", "l"}}},
      {"/Uzytkownicy.htm", {{"n_233", "l"}}},        {"/p.htm", {{"n_235", "n"}}},
      {"/pomoc.htm", {{"n_20", "l"}}},
  };
  for (const auto& [path, page] : pages) {
    Params fields = page;
    fields.insert(fields.end(), {{"user_pass", sent}, {"Users_user_passwd", users_sent}});
    for (const bool by_get : {true, false}) {
      SCOPED_TRACE(std::string(path) + (by_get ? " GET" : " POST"));
      replies.push_back(by_get ? site.get(path, fields) : site.post(fields, path));
      EXPECT_EQ(site.last_status(), 200);
      EXPECT_TRUE(has(replies.back(), "sess_code=" + code)) << "served to the logged-in user: " << replies.back();
    }
  }
  EXPECT_TRUE(has(site.log(), "user_pass=***&Users_user_passwd=***")) << site.log();

  // A log-in by GET, and a wrong password.
  kal::e2e::Server& srv = site.server();
  std::string page = kal::pages::page_text(srv.get("/login.htm?sess_code=&user_name=jan&user_pass=" + jans).body);
  replies.push_back(page);
  EXPECT_TRUE(std::regex_search(page, std::regex("sess_code=[0-9a-f]{32}"))) << page;
  EXPECT_FALSE(has(page, "Złe hasło")) << page;
  page = kal::pages::page_text(srv.post("/login.htm", "sess_code=&user_name=szef&user_pass=" + wrong).body);
  replies.push_back(page);
  EXPECT_TRUE(has(page, "Złe hasło użytkownika szef !")) << page;

  ASSERT_EQ(site.stop(), 0) << site.log();
  const std::string log = site.log();
  int files = 0;
  for (const std::string& password : {right, jans, wrong, sent, users_sent}) {
    SCOPED_TRACE(password);
    EXPECT_FALSE(has(log, password)) << log;
    for (const std::string& reply : replies) EXPECT_FALSE(has(reply, password)) << reply;
    for (const auto& entry : fs::recursive_directory_iterator(srv.install_dir())) {
      if (!entry.is_regular_file()) continue;
      ++files;
      EXPECT_FALSE(has(kal::pages::read_file(entry.path().string()), password)) << entry.path();
    }
  }
  EXPECT_GT(files, 0);
}

// The passwords kept in memory: a session keeps its own few and pushes out
// only its own oldest; another session's draft of the same name is another
// form; those of sessions that ended make room once the whole is full.
TEST(UserFormPasswords, EachSessionKeepsItsOwn) {
  using Kept = kal::UserFormPasswords;
  constexpr std::size_t per = Kept::kPerSession;
  std::set<std::string> live = {"A", "B", "C", "D"};
  const Kept::Live is_live = [&](const std::string& s) { return live.count(s) != 0; };
  Kept kept(3);
  kept.keep("A", "d1", "hasło A", is_live);
  for (std::size_t i = 0; i < 100; ++i) kept.keep("B", "d" + std::to_string(i), "b" + std::to_string(i), is_live);
  ASSERT_NE(kept.find("A", "d1"), nullptr);
  EXPECT_EQ(*kept.find("A", "d1"), "hasło A");
  EXPECT_EQ(kept.find("A", "d99"), nullptr);
  EXPECT_EQ(kept.find("B", "d1"), nullptr);
  EXPECT_EQ(kept.find("B", "d" + std::to_string(99 - per)), nullptr);
  ASSERT_NE(kept.find("B", "d" + std::to_string(100 - per)), nullptr);
  EXPECT_EQ(*kept.find("B", "d99"), "b99");
  EXPECT_EQ(kept.size(), 1 + per);
  // Typed again: the draft's password is the last one.
  kept.keep("A", "d1", "inne", is_live);
  EXPECT_EQ(*kept.find("A", "d1"), "inne");
  EXPECT_EQ(kept.size(), 1 + per);

  // Full: B ended, and D's make room by taking B's place, not A's or C's.
  for (std::size_t i = 0; i < per; ++i) kept.keep("C", "d" + std::to_string(i), "c", is_live);
  live.erase("B");
  for (std::size_t i = 0; i < per; ++i) kept.keep("D", "d" + std::to_string(i), "d", is_live);
  EXPECT_EQ(kept.size(), 1 + 2 * per);
  EXPECT_EQ(kept.find("B", "d99"), nullptr);
  EXPECT_NE(kept.find("A", "d1"), nullptr);
  EXPECT_NE(kept.find("C", "d0"), nullptr);

  kept.forget("A", "d1");
  EXPECT_EQ(kept.find("A", "d1"), nullptr);
  EXPECT_EQ(kept.size(), 2 * per);
}

}  // namespace
