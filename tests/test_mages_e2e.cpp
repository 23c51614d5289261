// The kalmitor program end to end: a copy of data/ with templates of the
// test's own, requests over real sockets, and the service frame's switches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pagemgr/pagemgr.hpp"
#include "pagemgr/users_auth.hpp"
#include "platform/registry.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"
#include "tests/kal_testutil.hpp"

using kal::e2e::HttpReply;
using kal::e2e::Server;
namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Templates and settings just big enough to tell the pages apart.
Files templates() {
  return {
      {"body.htm", "<BODY>\n[body user=QQ$logged_user_name code=QQ$sess_code;]\n"},
      {"login0.htm", "[login0]\n"},
      {"login.htm", "[login QQU(Wejscie_text);]\n"},
      {"menu.htm", "[menu admin]\n"},
      {"menu_worker.htm", "[menu worker]\n"},
      {"pomoc.htm", "[pomoc]\n"},
      {"faq.htm", "[faq]\n"},
      {"styl.css", "BODY { color: #123456; }\r\n"},
      {"ustawienia.txt", "Logowanie_timeout 3600\r\nWejscie_text Wejdz\r\nlang 0\r\nstart_page_id 20\r\n"},
  };
}

// "Users.dat" with one user of each role, made by the page manager itself.
std::string users_file() { return kal::pages::users_file({{1, "szef", "tajne", 1}, {2, "jan", "haslo", 2}}); }

Server::Options with_users(bool users) {
  Server::Options o;
  o.files = templates();
  if (users) o.files.emplace_back("dat/Users.dat", users_file());
  return o;
}

// The page (UTF-8) holds the text (Windows-1250, as this file's literals).
bool has(const HttpReply& r, const std::string& text) {
  return kal::pages::page_text(r.body).find(text) != std::string::npos;
}

std::string code_of(const HttpReply& r) {
  const std::size_t at = r.body.find(" code=");
  if (at == std::string::npos) return "";
  return r.body.substr(at + 6, r.body.find(';', at) - at - 6);
}

// Logs in through the form; the new session code ("" when refused).
std::string log_in(Server& s, const std::string& name, const std::string& password) {
  return code_of(s.post("/login.htm", "user_name=" + name + "&user_pass=" + password));
}

std::string file_text(const std::string& path) {
  std::string text;
  kal::read_file(path, text);
  return text;
}

}  // namespace

TEST(MagesE2E, LogInPageWhileNoUserExistsAndTheEntryButton) {
  Server s(with_users(false));
  ASSERT_TRUE(s.start()) << s.log();
  HttpReply r = s.get("/");
  EXPECT_EQ(r.status, 200);
  // The settings came from the install directory.
  EXPECT_TRUE(has(r, "[login0]\n[login Wejdz;]\n</BODY></HTML>\n")) << r.body;
  EXPECT_TRUE(has(r, "[menu admin]"));

  // The entry button logs in as admin and opens the start page of the
  // settings (the help page here).
  r = s.post("/login.htm", "action=Wejdz");
  EXPECT_TRUE(has(r, "[body user=admin code=")) << r.body;
  EXPECT_EQ(code_of(r).size(), 32u);
  EXPECT_TRUE(has(r, "[pomoc]"));
  EXPECT_FALSE(has(r, "[login"));
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, ImagesStyleSheetAndLanguage) {
  Server s(with_users(false));
  ASSERT_TRUE(s.start()) << s.log();
  const std::string logo = file_text(KAL_SOURCE_DIR "/data/img/LOGO.JPG");
  ASSERT_FALSE(logo.empty());
  HttpReply r = s.get("/LOGO.JPG");
  EXPECT_EQ(r.status, 200);
  ASSERT_NE(r.header("Content-Type"), nullptr);
  EXPECT_EQ(*r.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(*r.header("Content-Length"), std::to_string(logo.size()));
  EXPECT_TRUE(r.body == logo) << "the image's bytes, untouched";
  EXPECT_EQ(s.get("/barcode/00.jpg").body, file_text(KAL_SOURCE_DIR "/data/img/barcode/00.jpg"));

  r = s.get("/styl.css");
  EXPECT_EQ(*r.header("Content-Type"), "text/css");
  EXPECT_EQ(r.body, "BODY { color: #123456; }\n");

  // The date picker of every language, as the pages of that language ask
  // for it.
  for (const char* script : {"help.js", "help_en.js", "help_de.js", "help_cs.js", "help_fr.js", "help_it.js",
                             "help_es.js", "help_ru.js"}) {
    r = s.get(std::string("/") + script);
    EXPECT_EQ(r.body, file_text(KAL_SOURCE_DIR "/data/" + std::string(script))) << script;
  }

  r = s.get("/?lang=en");
  EXPECT_EQ(*r.header("Content-Type"), "text/html; charset=UTF-8");
  EXPECT_TRUE(has(r, "charset=UTF-8\">")) << r.body;
  EXPECT_TRUE(has(r, "<SCRIPT src=\"help_en.js\""));
  EXPECT_TRUE(has(r, "management software system"));
  EXPECT_NE(("\r\n" + file_text(s.file("ustawienia.txt"))).find("\r\nlang 1\r\n"), std::string::npos)
      << file_text(s.file("ustawienia.txt"));
  // The language holds for the requests that follow, until one changes it.
  EXPECT_TRUE(has(s.get("/"), "<SCRIPT src=\"help_en.js\""));
  r = s.get("/?lang=cs");
  EXPECT_TRUE(has(r, "charset=UTF-8\">"));
  EXPECT_TRUE(has(r, "<SCRIPT src=\"help.js\""));
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, BuiltInStyleSheetWithoutAFile) {
  Server::Options o;
  o.data_dir = "";
  Server s(o);
  ASSERT_TRUE(s.start()) << s.log();
  HttpReply r = s.get("/styl.css");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("font: 8pt Arial;"), std::string::npos) << r.body;
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, LogInLogOutAndWrongPasswords) {
  Server s(with_users(true));
  ASSERT_TRUE(s.start()) << s.log();
  const std::string code = log_in(s, "jan", "haslo");
  ASSERT_EQ(code.size(), 32u) << s.log();
  HttpReply r = s.get("/?sess_code=" + code + "&n_20=x");
  EXPECT_TRUE(has(r, "[body user=jan code=" + code + ";]")) << r.body;
  EXPECT_TRUE(has(r, "[menu worker]"));
  EXPECT_TRUE(has(r, "[pomoc]"));

  r = s.get("/wyloguj.htm?sess_code=" + code + "&n_20=x");
  EXPECT_TRUE(has(r, "[login Wejdz;]")) << r.body;
  EXPECT_FALSE(has(r, "[pomoc]"));
  r = s.get("/?sess_code=" + code + "&n_20=x");
  EXPECT_TRUE(has(r, "[login Wejdz;]"));
  EXPECT_FALSE(has(r, "[pomoc]"));

  r = s.post("/login.htm", "user_name=jan&user_pass=zle");
  EXPECT_TRUE(has(r, "Z\xb3" "e has\xb3o u\xbfytkownika jan !")) << r.body;
  EXPECT_TRUE(has(r, "[body user= code=;]"));
  r = s.post("/login.htm", "user_name=%3Cscript%3Ex&user_pass=a");
  EXPECT_TRUE(has(r, "U\xbfytkownik &lt;script&gt;x nie istnieje !")) << r.body;
  EXPECT_FALSE(has(r, "<script>"));
  // With users, the entry button of an empty installation logs nobody in.
  r = s.post("/login.htm", "action=Wejdz");
  EXPECT_TRUE(has(r, "[body user= code=;]"));

  // The password is kept as a hash, and in no session file.
  EXPECT_EQ(s.stop(), 0) << s.log();
  int session_files = 0;
  for (const auto& entry : fs::directory_iterator(s.install_dir())) {
    if (entry.path().filename().string().rfind("sess", 0) != 0) continue;
    ++session_files;
    EXPECT_EQ(file_text(entry.path().string()).find("haslo"), std::string::npos) << entry.path();
  }
  EXPECT_GE(session_files, 1);
}

TEST(MagesE2E, NoPageWithoutALogInWhateverTheRequestSays) {
  Server s(with_users(true));
  ASSERT_TRUE(s.start()) << s.log();
  for (const char* target : {"/?n_20=x&user_logged=1", "/?n_20=x&user_logged=1&logged_user_name=szef&Wyloguj=Wyloguj",
                             "/?n_31=e", "/?n_233=x&user_logged=1", "/?n_20=x&sess_code=QQ$sess_code&user_logged=2"}) {
    HttpReply r = s.get(target);
    EXPECT_TRUE(has(r, "[body user= code=;]\n[menu worker]\n[login Wejdz;]\n</BODY></HTML>\n")) << target << r.body;
    EXPECT_FALSE(has(r, "[pomoc]")) << target;
  }
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, PathsOutsideTheirDirectoriesAreRefused) {
  Server::Options o = with_users(true);
  o.files.emplace_back("x.jpg", "SECRET-JPG");
  o.files.emplace_back("secret.csv", "SECRET-CSV");
  Server s(o);
  ASSERT_TRUE(s.start()) << s.log();
  for (const char* target : {"/img/../../x.jpg", "/img/%2e%2e/%2e%2e/x.jpg", "/img/..%2f..%2fx.jpg",
                             "/img/%2E%2E/%2E%2E/x.jpg", "/../secret.csv", "/dat/%2e%2e/../secret.csv"}) {
    HttpReply r = s.get(target);
    EXPECT_EQ(r.status, 403) << target;
    EXPECT_EQ(r.raw.find("SECRET"), std::string::npos) << target;
  }
  // Not a file road at all: the log-in page, nothing of the users file.
  for (const char* target : {"/../dat/Users.dat", "/%2e%2e/dat/Users.dat", "/dat/Users.dat"}) {
    HttpReply r = s.get(target);
    EXPECT_TRUE(has(r, "[login Wejdz;]")) << target;
    EXPECT_EQ(r.raw.find("argon2"), std::string::npos) << target;
  }
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, ServedFilesFollowNoLink) {
  Server::Options o = with_users(true);
  o.files.emplace_back("dat/secret.png", "SECRET-PNG");
  Server s(o);
  ASSERT_TRUE(s.start()) << s.log();
  const std::string admin = log_in(s, "szef", "tajne");
  ASSERT_EQ(admin.size(), 32u) << s.log();
  // The start-up backup writes the exports anew: the links come after it.
  ASSERT_TRUE(s.wait_start_backup()) << s.log();
  // Links put where the program takes its images, scripts, style sheet and
  // exports from, all leading to the users file (or beside it).
  const fs::path dir = s.install_dir();
  fs::create_symlink("../dat/Users.dat", dir / "img/u.png");
  fs::create_symlink("../dat", dir / "img/d");
  for (const char* name : {"help.js", "naprawy.csv", "styl.css"}) {
    fs::remove(dir / name);
    fs::create_symlink("dat/Users.dat", dir / name);
  }
  for (const std::string& target : {std::string("/u.png"), std::string("/d/secret.png"), std::string("/help.js"),
                                    "/naprawy.csv?sess_code=" + admin}) {
    HttpReply r = s.get(target);
    EXPECT_EQ(r.status, 403) << target;
    EXPECT_EQ(r.raw.find("argon2"), std::string::npos) << target;
    EXPECT_EQ(r.raw.find("SECRET"), std::string::npos) << target;
  }
  // The style sheet read before the link came stays what is served.
  HttpReply css = s.get("/styl.css");
  EXPECT_EQ(css.body, "BODY { color: #123456; }\n");
  // A plain file is still served.
  EXPECT_EQ(s.get("/LOGO.JPG").body, file_text(KAL_SOURCE_DIR "/data/img/LOGO.JPG"));
  EXPECT_NE(s.log().find("'img/u.png' refused: a link"), std::string::npos);

  // A pipe in place of a page's template holds nobody up: the page that
  // draws it goes without it, and the log-in page is answered.
  fs::remove(dir / "menu.htm");
  ASSERT_EQ(::mkfifo((dir / "menu.htm").c_str(), 0600), 0);
  HttpReply r = s.get("/?sess_code=" + admin);
  EXPECT_TRUE(has(r, "[body user=szef")) << r.body;
  EXPECT_FALSE(has(r, "[menu admin]")) << r.body;
  EXPECT_NE(s.log().find("qq(): Can't open file 'menu.htm' to read !"), std::string::npos) << s.log();
  EXPECT_TRUE(has(s.get("/"), "[login Wejdz;]"));
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, WrongPasswordsMakeTheirAddressWaitOthersLogIn) {
  Server s(with_users(true));
  ASSERT_TRUE(s.start()) << s.log();
  const std::string wait_text = "nieudanych pr\xf3" "b logowania u\xbfytkownika jan: spr\xf3" "buj ponownie za ";
  auto try_log_in = [&](const char* from, const std::string& name, const std::string& password) {
    return s.post("/login.htm", "user_name=" + name + "&user_pass=" + password,
                  "application/x-www-form-urlencoded", from);
  };
  // On a loaded machine a hash takes longer, and the wrong tries' hashing
  // can take the share of the whole program: such a try is refused before
  // its password is looked at, and is made again a little later.
  // (Both the whole program's share and one name's say "Zbyt wiele prób
  // logowania"; the address's own wrong tries say "nieudanych".)
  const std::string busy = "Zbyt wiele pr\xf3" "b logowania";
  for (int i = 0; i < 3; ++i) {
    HttpReply r = try_log_in("127.0.0.1", "jan", "zle" + std::to_string(i));
    for (int again = 0; again < 50 && has(r, busy); ++again) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      r = try_log_in("127.0.0.1", "jan", "zle" + std::to_string(i));
    }
    EXPECT_TRUE(has(r, "Z\xb3" "e has\xb3o u\xbfytkownika jan !")) << i << r.body;
  }
  // Now even the right password is refused at once from that address, and
  // the page says why ...
  HttpReply r = try_log_in("127.0.0.1", "jan", "haslo");
  EXPECT_TRUE(has(r, wait_text)) << r.body;
  EXPECT_TRUE(has(r, "[body user= code=;]")) << r.body;
  EXPECT_FALSE(has(r, "Z\xb3" "e has\xb3o")) << r.body;
  // ... while jan at another machine, and another user at this one, log in.
  // They wait only while the wrong tries' hashing took the share of the
  // whole program, never for the address's wrong tries.
  auto log_in_soon = [&](const char* from, const std::string& name, const std::string& password) {
    HttpReply reply = try_log_in(from, name, password);
    for (int i = 0; i < 50 && has(reply, busy); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reply = try_log_in(from, name, password);
    }
    EXPECT_FALSE(has(reply, wait_text)) << reply.body;
    return reply;
  };
  EXPECT_EQ(code_of(log_in_soon("127.0.0.2", "jan", "haslo")).size(), 32u);
  EXPECT_EQ(code_of(log_in_soon("127.0.0.1", "szef", "tajne")).size(), 32u);
  // The wait is short: a few seconds later the right password logs in (the
  // right passwords' hashing counts to the program's share too).
  std::string code;
  for (int i = 0; i < 50 && code.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    r = try_log_in("127.0.0.1", "jan", "haslo");
    code = code_of(r);
    if (code.empty()) {
      EXPECT_TRUE(has(r, wait_text) || has(r, busy)) << r.body;
    }
  }
  EXPECT_EQ(code.size(), 32u) << r.body;
  EXPECT_NE(s.log().find("too many wrong tries"), std::string::npos);
  EXPECT_EQ(s.stop(), 0) << s.log();
}

TEST(MagesE2E, DocumentsNeedALogInOnceUsersExist) {
  for (bool users : {true, false}) {
    SCOPED_TRACE(users ? "users" : "no users");
    Server s(with_users(users));
    ASSERT_TRUE(s.start()) << s.log();
    for (const char* target : {"/Faktura_VAT_12.pdf", "/Naprawy_list.pdf", "/Kod_kreskowy_3.pdf"}) {
      HttpReply r = s.get(target);
      // Refused without a log-in; while no user exists everybody may (the
      // document, or the document's own error for a record that is missing).
      EXPECT_EQ(r.status, users ? 403 : 200) << target;
      if (!users) {
        EXPECT_FALSE(r.body.empty()) << target;
      }
    }
    EXPECT_EQ(s.get("/wydruk.pdf").body, "");
    if (users) {
      const std::string worker = log_in(s, "jan", "haslo");
      EXPECT_EQ(s.get("/Kod_kreskowy_3.pdf?sess_code=" + worker).status, 200);
      // Invoices are open to every role; the document's own rule refuses a
      // worker who took no part in its repair, in a PDF.
      EXPECT_EQ(s.get("/Faktura_VAT_12.pdf?sess_code=" + worker).status, 200);
      const HttpReply refused = s.get("/Faktura_12.pdf?sess_code=" + worker);
      EXPECT_EQ(refused.status, 200);
      EXPECT_EQ(refused.body.rfind("%PDF", 0), 0u) << refused.body.substr(0, 300);
      const std::string admin = log_in(s, "szef", "tajne");
      EXPECT_EQ(s.get("/Faktura_VAT_12.pdf?sess_code=" + admin).status, 200);
      // No document 12: an error page, never an empty document.
      const HttpReply missing = s.get("/Faktura_12.pdf?sess_code=" + admin);
      EXPECT_NE(missing.body.find("Brak w bazie Id_Transakcje=12"), std::string::npos) << missing.body;
    }
    EXPECT_EQ(s.stop(), 0) << s.log();
  }
}

// ---- the service frame --------------------------------------------------------------

namespace {

struct Outcome {
  int rc = -1;
  std::string out;
};

// Runs kalmitor with args to its end, in the environment plus env.
Outcome run_kalmitor(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir) {
  Outcome r;
  const std::string out = (dir / "out.txt").string();
  std::vector<std::string> all = {KAL_KALMITOR_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_texts = env;
  for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);  // ours first: they win
  std::vector<char*> envp;
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.rc = WEXITSTATUS(status);
  r.out = file_text(out);
  return r;
}

}  // namespace

TEST(MagesE2E, InstalledParametersRunTheConsoleAndRemoveTakesTheServiceAway) {
  char tmpl[] = "/tmp/kal_svc_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const std::vector<std::string> env = {"KALMITOR_REGISTRY_DIR=" + (dir / "reg").string(),
                                        "KALMITOR_SYSTEMD_DIR=" + (dir / "units").string(),
                                        "KALMITOR_RUN_DIR=" + (dir / "run").string()};
  Server::Options o = with_users(false);
  o.port = kal::e2e::free_port();
  o.command = {"-consolereg"};
  o.env = env;
  {
    Server s(o);
    const Outcome install = run_kalmitor({"-install", "HttpHost=127.0.0.1", "HttpPort=" + std::to_string(o.port),
                                      "Install_Dir=" + s.install_dir()},
                                     env, dir);
    EXPECT_EQ(install.rc, 0) << install.out;
    EXPECT_NE(install.out.find("KALMITOR installed.\n"), std::string::npos) << install.out;
    EXPECT_TRUE(fs::exists(dir / "units" / "kalmitor.service"));

    // -consolereg alone: host, port and install directory from the registry.
    ASSERT_TRUE(s.start()) << s.log();
    HttpReply r = s.get("/");
    EXPECT_TRUE(has(r, "[login Wejdz;]")) << r.body;
    EXPECT_EQ(s.stop(), 0) << s.log();
  }

  const Outcome removal = run_kalmitor({"-remove"}, env, dir);
  EXPECT_EQ(removal.rc, 0) << removal.out;
  EXPECT_FALSE(fs::exists(dir / "units" / "kalmitor.service"));
  setenv("KALMITOR_REGISTRY_DIR", (dir / "reg").c_str(), 1);
  EXPECT_NE(kal::reg_open_key("SYSTEM\\CurrentControlSet\\Services\\KALMITOR"), 0) << "the service is gone";
  // Its parameters stay for a later install.
  std::string port;
  EXPECT_EQ(kal::reg_get_value("SOFTWARE\\KALMITOR", "HttpPort", &port), 0);
  EXPECT_EQ(port, std::to_string(o.port));
  unsetenv("KALMITOR_REGISTRY_DIR");
  // A second removal fails and says why.
  EXPECT_NE(run_kalmitor({"-remove"}, env, dir).out.find("OpenService KALMITOR failed"), std::string::npos);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// --- a start on files that cannot be read ----------------------------------------------

namespace {

// Every entry below dir: its name relative to dir and what it holds (a
// file's bytes, "<dir>" for a directory, "-> target" for a link, "<unread>"
// for a file the test may not read either).
std::map<std::string, std::string> tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = fs::relative(it->path(), dir).string();
    std::error_code kind;
    if (it->is_symlink(kind)) {
      out[name] = "-> " + fs::read_symlink(it->path(), kind).string();
    } else if (it->is_directory(kind)) {
      out[name] = "<dir>";
    } else {
      std::string bytes;
      out[name] = kal::read_file(it->path().string(), bytes) == 0 ? bytes : "<unread>";
    }
  }
  return out;
}

// Whether the test may run the program as the unprivileged user 65534: as
// the superuser, with setpriv, where the system lets it change users and
// that user may run the program where it was built.
bool can_run_as_nobody() {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/test", X_OK) != 0)
    return false;
  std::string program = KAL_KALMITOR_PATH;
  char* argv[] = {const_cast<char*>("/usr/bin/setpriv"), const_cast<char*>("--reuid=65534"),
                  const_cast<char*>("--regid=65534"), const_cast<char*>("--clear-groups"),
                  const_cast<char*>("/usr/bin/test"), const_cast<char*>("-x"), program.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A file of the workshop that is there but cannot be read (a directory in
// its place; a file the program's user may not read, as a restore made by
// the superuser leaves it; a link whose target is missing, as the data kept
// on a share that is not mounted leaves it, which is never a missing file,
// the users' file least of all) stops the start: the console names the file and
// the system's error, the program ends with its code, and it has written
// nothing (no sessions, no backup, no heartbeat, no repairs renumbered, no
// interrupted commit completed) that an empty table could have replaced a
// file with.  So for the temporary file an interrupted commit would rename
// over a file the start reads.
TEST(StartE2E, AFileThatExistsButCannotBeReadStopsTheStartAndNothingIsWritten) {
  enum Kind { directory, permission, dangling };
  struct Case {
    const char* file;
    Kind kind;
    // When set, the file is the temporary that the whole record of an
    // interrupted commit renames over this one.
    const char* replaces = nullptr;
  };
  const Case cases[] = {
      {"dat/Firmy.dat", directory},       {"dat/Firmy.dat", permission},    {"dat/Naprawy_roczna.dat", directory},
      {"dat/Odejscia.txt", directory},    {"dat/Odejscia.txt", permission}, {"dat/Users.dat", directory},
      {"dat/Users.dat", permission},      {"dat/User_types.dat", directory}, {"dat/Sessions.dat", permission},
      {"ustawienia.txt", directory},      {"ustawienia.txt", permission},
      {"dat/Users.dat.c4.tmp1", permission, "dat/Users.dat"},
      {"dat/Firmy.dat", dangling},        {"dat/Users.dat", dangling},
  };
  // Two repairs sharing a key: a start that goes on renumbers them.
  Naprawy repair = kal::tables::blank<Naprawy>();
  repair.Id = 3;
  repair.numer = "3/2026";
  Naprawy twin = repair;
  twin.numer = "4/2026";
  const std::string repairs = kal::tables::table_file(std::vector<Naprawy>{repair, twin});
  const bool as_nobody = can_run_as_nobody();
  const bool unprivileged = ::geteuid() != 0;
  for (const Case& c : cases) {
    const char* kind = c.kind == directory ? "a directory" : c.kind == dangling ? "a link to nothing" : "no permission";
    SCOPED_TRACE(std::string(c.file) + ", " + kind);
    if (c.kind == permission && !as_nobody && !unprivileged) continue;  // the superuser reads anything
    Server::Options o;
    o.files = {{"dat/Users.dat", users_file()},
               {"dat/User_types.dat", " 1 'administrator'\r\n 2 'pracownik'\r\n"},
               {"dat/Sessions.dat", ""},
               {"dat/Odejscia.txt", "Naprawy_typy 0 4:1\r\n"},
               {"dat/Naprawy.dat", repairs}};
    if (c.replaces != nullptr) {
      o.files.emplace_back(c.file, users_file());
      o.files.emplace_back("commit.txt", kaltest::record_of({{c.file, c.replaces}}));
    }
    std::map<std::string, std::string> before;
    o.prepare = [&](const std::string& install) {
      const fs::path target = fs::path(install) / c.file;
      if (c.kind == directory) {
        fs::remove(target);
        fs::create_directories(target / "x");
      } else if (c.kind == dangling) {
        fs::remove(target);
        fs::create_symlink(fs::path(install) / "share-not-mounted" / target.filename(), target);
      } else if (as_nobody) {
        // The install directory belongs to the program's user, all but the
        // one file, which only the superuser may read.
        fs::permissions(fs::path(install).parent_path(), fs::perms::owner_all | fs::perms::group_exec |
                                                             fs::perms::others_exec);
        ASSERT_EQ(::chown(install.c_str(), 65534, 65534), 0);
        for (const auto& e : fs::recursive_directory_iterator(install))
          ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
        ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
      } else {
        fs::permissions(target, fs::perms::none);
      }
      before = tree(install);
    };
    if (c.kind == permission && as_nobody) o.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                        "--clear-groups"};
    Server s(o);
    s.start();
    EXPECT_EQ(s.wait_exit(15000), 256 - 6) << s.log();
    const std::string error = std::strerror(c.kind == directory ? EISDIR : c.kind == dangling ? ENOLINK : EACCES);
    EXPECT_NE(s.log().find("'" + std::string(c.file) + "' exists but cannot be read: " + error), std::string::npos)
        << s.log();
    EXPECT_NE(s.log().find("main0() the program does not start: a file it needs could not be read"),
              std::string::npos)
        << s.log();
    EXPECT_EQ(tree(s.install_dir()), before);
    EXPECT_FALSE(fs::exists(fs::path(s.install_dir()) / "watchdog.txt"));
    EXPECT_EQ(s.log().find("powtorzone"), std::string::npos) << s.log();
  }
  if (!as_nobody && !unprivileged) std::printf("the cases of a file without permission need setpriv\n");

  // The descriptions of the settings are never written: without them the
  // program starts, says so, and offers its main settings.
  Server::Options o;
  o.prepare = [](const std::string& install) {
    fs::remove(fs::path(install) / "ustawienia_desc.txt");
    fs::create_directories(fs::path(install) / "ustawienia_desc.txt" / "x");
  };
  Server s(o);
  ASSERT_TRUE(s.start()) << s.log();
  EXPECT_EQ(s.get("/").status, 200);
  EXPECT_NE(s.log().find("'ustawienia_desc.txt' exists but cannot be read: Is a directory"), std::string::npos)
      << s.log();
  EXPECT_EQ(s.stop(), 0) << s.log();
}

// One program per install.  A second program started on the install of a
// running one, on a port of its own, stops before it reads or writes
// anything: its console names the install directory and the process that
// holds it, it ends with its own code, and every file of the install stays
// as it was (the first one is held still meanwhile, so that nothing else
// writes).  So does a program on another install whose data directory is
// the first one's through a link: its console names the data directory and
// the install that holds it.  The first goes on serving and storing.  The
// system drops the lock with the process: after a kill -9 a new start
// serves.
TEST(StartE2E, ASecondProgramOnOneInstallStopsBeforeItTouchesAnything) {
  kal::pages::Site site;
  ASSERT_TRUE(site.start()) << site.log();
  const std::string install = fs::canonical(site.server().install_dir()).string();
  const pid_t first = site.server().pid();
  auto second_on = [&](std::uint16_t port) {
    Server::Options o;
    o.data_dir.clear();
    o.port = port;
    o.command = {"-console", "HttpHost=127.0.0.1", "HttpPort=" + std::to_string(port), "Install_Dir=" + install};
    return o;
  };

  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  const auto before = tree(install);
  {
    Server second(second_on(kal::e2e::free_port()));
    EXPECT_FALSE(second.start()) << second.log();
    EXPECT_EQ(second.wait_exit(15000), 256 - 8) << second.log();
    EXPECT_NE(second.log().find("main0() the program does not start: the install directory '" + install +
                                "' is in use by another program, process " + std::to_string(first) + ";"),
              std::string::npos)
        << second.log();
    EXPECT_EQ(tree(install), before);
  }
  {
    Server::Options o;
    o.data_dir.clear();
    o.prepare = [&](const std::string& other) { fs::create_directory_symlink(install + "/dat", other + "/dat"); };
    Server sharing(o);
    EXPECT_FALSE(sharing.start()) << sharing.log();
    EXPECT_EQ(sharing.wait_exit(15000), 256 - 8) << sharing.log();
    EXPECT_NE(sharing.log().find("main0() the program does not start: its data directory '" + install +
                                 "/dat' is in use by the program of the install directory '" + install +
                                 "', process " + std::to_string(first) + ";"),
              std::string::npos)
        << sharing.log();
    EXPECT_EQ(tree(install), before);
  }
  ASSERT_EQ(::kill(first, SIGCONT), 0);

  site.post({{"n_67", site.setting("Zatwierdz_button")}, {"Formy_platnosci_nazwa", "Przelew 30 dni"}});
  EXPECT_NE(site.dat("Formy_platnosci").find("'Przelew 30 dni'"), std::string::npos) << site.log();

  site.server().kill();
  Server next(second_on(kal::e2e::free_port()));
  ASSERT_TRUE(next.start()) << next.log();
  EXPECT_EQ(next.get("/").status, 200);
  EXPECT_EQ(next.stop(), 0) << next.log();
}
