// Pages of the real kalmitor program from a test: a server on a copy of
// data/ with the test's own files over it, a session logged in, forms posted
// with their fields, and the table files read back as the oracle.
//
//   kal::pages::Site site({{"dat/Firmy.dat", firms}});
//   ASSERT_TRUE(site.start()) << site.log();
//   std::string page = site.post({{"n_61", site.setting("Dodaj_button")}});
//   EXPECT_EQ(site.dat("Naprawy_wykonawcy"), ...);
//
// Texts in this file's literals and in what the helpers give back are
// Windows-1250 (the program's own code page); the pages travel as UTF-8.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pagemgr/pagemgr.hpp"
#include "pagemgr/users_auth.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_testutil.hpp"

namespace kal::pages {

using Params = std::vector<std::pair<std::string, std::string>>;

using kaltest::page_text;

// Every byte a browser would escape in a form body, escaped.
std::string percent_encode(const std::string& bytes);

// A Windows-1250 text as a browser sends it: UTF-8, percent-encoded.
std::string url_encode(const std::string& text);

std::string read_file(const std::string& path);

// The shipped settings with some values replaced (or added).
std::string settings_with(const std::vector<std::pair<std::string, std::string>>& values);

// The value of a setting in a settings file (the key itself when it has
// none), in the program's text.
std::string setting_of(const std::string& file_path, const std::string& key);

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The fields of every record of a table file, by the record's Id (the first
// field); texts without their quotes.  One record a line.
std::map<unsigned, std::vector<std::string>> records(const std::string& file);

// The version line of every table file.
inline const char kHead[] = "KALMITOR 1.0 http://kalmitor.example/\r\n";

// The character a page's numeric reference names, as the program's text a
// browser's post of it becomes: an ASCII character or a letter Windows-1250
// holds as its byte, any other letter as its decimal reference.
std::string char_of_reference(const std::string& digits);

// A text of a page with its character references resolved.
std::string html_unescape(const std::string& text);

// The fields of the page's first form as a browser posts it when none of
// its buttons is pressed: text and hidden inputs, ticked boxes and radio
// buttons, the chosen option of each list (else its first) and the text
// areas, in the page's order.
Params form_fields(const std::string& page);

// What a browser adds to the typed fields when it posts them through the
// page's form that offers the most of their names (the first of those): the
// form's list of what it showed and offered (its hidden "form_shown") and
// its other controls as it showed them (hidden fields, texts, lists, boxes
// shown ticked), as the rest of a body ("&form_shown=...&name=value"); ""
// when no form of the page offers any of them.  The program stores only what a form offered its user, so a
// worker's post goes through the form he would have sent it from.
std::string form_carrier(const std::string& page, const Params& fields);

// A table file of firms (Id and name, nothing else filled in).
std::string firms_file(const std::vector<std::pair<unsigned, std::string>>& firms);

class Site {
 public:
  // env: further environment variables of the program ("NAME=value").
  explicit Site(std::vector<std::pair<std::string, std::string>> files = {}, std::vector<std::string> env = {});
  ~Site();

  // Starts the program and logs in: as the administrator everybody is while
  // no user exists, or as the user named.  False when either fails.
  bool start(const std::string& user = "", const std::string& password = "");
  // A new session of the user (the old one is left as it is).
  bool log_in(const std::string& user, const std::string& password);
  bool enter();

  // The value of a setting in the install directory's "ustawienia.txt" (the
  // key itself when it has none).
  std::string setting(const std::string& key) const;

  // Posts the fields to path with the session's code; the reply's body.
  std::string post(const Params& fields, const std::string& path = "/p.htm");
  // Posts the fields as a browser types them (UTF-8, whatever the UI
  // language) with the session's code; the reply's body as it came (UTF-8).
  std::string post_utf8(const Params& fields, const std::string& path = "/p.htm");
  // Opens the page (a GET of path with the fields of open) and posts the
  // fields through its form that offers them, as a browser would
  // (form_carrier); the reply's body.  With open empty, through the last
  // page given.
  std::string post_on_form(const Params& open, const Params& fields, const std::string& path = "/p.htm");
  // Opens the page (a GET of path with the fields of open) and follows its
  // first link whose address holds part, as a browser would; the reply's
  // body ("" and no request when the page has no such link).
  std::string follow(const Params& open, const std::string& part, const std::string& path = "/p.htm");
  // The same as a GET of path + "?" + the fields.
  std::string get(const std::string& path, const Params& fields = {});

  std::string dat(const std::string& table) const;
  std::string file(const std::string& name) const;
  const std::string& code() const { return code_; }
  const std::string& last() const { return last_; }
  int last_status() const { return last_status_; }
  e2e::Server& server() { return *srv_; }
  std::string log() const;
  int stop() { return srv_->stop(); }

 private:
  bool take_code(const std::string& body);

  std::unique_ptr<e2e::Server> srv_;
  std::string code_, last_;
  int last_status_ = 0;
};

// "Users.dat" made by the page manager itself: Id, login, password and
// role of each user.
struct UserRow {
  std::uint32_t id;
  const char* name;
  const char* password;
  std::uint32_t type;
};
// How the passwords are hashed: at the least cost the hash allows (the
// program checks such a hash at every log-in in no time), or as the program
// hashes them (the tests of what a log-in costs the server).
enum class HashCost { least, program };
std::string users_file(const std::vector<UserRow>& users, HashCost cost = HashCost::least);

}  // namespace kal::pages
