// Browser tabs on the real program, and the data directory before and after.
//
// A tab is a session code and the last page the tab holds.  Whatever a tab
// sends comes out of that page the way a browser makes it: a link followed is
// the page's own address, and a form posted is every control of the form the
// pressed button sits in (text, hidden, password and file fields, ticked
// boxes and radio buttons, the chosen option of each list, text areas), with
// what the user typed over the visible ones and the pressed button alone
// among the buttons, in the page's order, sent where the form (or the
// button's own formaction) says.  Hidden fields the program adds go along
// without the test naming them.
//
//   kal::tabs::Tab t1(srv, kal::tabs::log_in(srv, "szef", "tajne"));
//   kal::tabs::Tab t2 = t1.another();                  // the same session
//   t1.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
//   t1.click("Alfa");                                  // a link by its text
//   t1.follow("n_19=n");                               // a link by its address
//   t1.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "nowy"}});
//
//   const auto before = kal::tabs::snapshot(srv);      // every table file
//   ...
//   EXPECT_EQ(kal::tabs::diff(before, kal::tabs::snapshot(srv)),
//             (kal::tabs::Lines{"Naprawy[1].opis_naprawy: 'stary' -> 'nowy'"}));
//
// Texts are Windows-1250 here, as in the other page tests; the pages travel
// as UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/mgs.hpp"
#include "pagemgr/pagemgr.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_records.hpp"
#include "tests/kal_testutil.hpp"

namespace kal::tabs {

using Params = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

inline std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// --- what a page holds ---------------------------------------------------------------

struct Control {
  std::string type;  // text, hidden, password, checkbox, radio, select, textarea, submit, image
  std::string name, value;
  bool checked = false;              // boxes and radio buttons
  std::vector<std::string> options;  // the values of a list's options
  std::string formaction;            // a button's own target
  int maxlength = 0;                 // the most characters a text field takes (0: no bound)
};

struct Form {
  std::string method = "get", action;
  std::vector<Control> controls;  // in the page's order

  bool has_button(const std::string& name, const std::string& value) const {
    for (const Control& c : controls)
      if ((c.type == "submit" || c.type == "image") && (name.empty() || c.name == name) && c.value == value)
        return true;
    return false;
  }
  const Control* field(const std::string& name) const {
    for (const Control& c : controls)
      if (c.name == name && c.type != "submit" && c.type != "image") return &c;
    return nullptr;
  }
};

struct Link {
  std::string href, text;
};

inline Control control(std::string type, std::string name, std::string value, bool checked = false,
                       std::string formaction = "") {
  Control c;
  c.type = std::move(type), c.name = std::move(name), c.value = std::move(value);
  c.checked = checked, c.formaction = std::move(formaction);
  return c;
}

// Every form of the page as a browser builds it: a form tag inside an open
// form is ignored, controls outside every form belong to none.
std::vector<Form> forms(const std::string& page);

// Every link of the page with its text.
std::vector<Link> links(const std::string& page);

// Bytes of an address as a browser sends them: its own escapes kept, other
// characters as UTF-8, escaped.
std::string address(const std::string& href);

std::string form_body(const Params& fields);

// --- sessions ----------------------------------------------------------------------------

std::string code_of(const std::string& body);

// A new session as the administrator everybody is while no user exists.
std::string enter(e2e::Server& srv);

// A new session of the user; empty when the log-in fails.
std::string log_in(e2e::Server& srv, const std::string& user, const std::string& password);

// --- a tab ---------------------------------------------------------------------------------

class Tab {
 public:
  Tab(e2e::Server& srv, std::string code) : srv_(&srv), code_(std::move(code)) {}

  // A new tab of the same session, showing nothing yet.
  Tab another() const { return Tab(*srv_, code_); }

  // The page at path with the fields, as a bookmark or a typed address
  // opens it.
  const std::string& open(const std::string& path, const Params& fields = {});

  // Follows the first link of the page whose address holds the text.
  const std::string& follow(const std::string& part);
  // Follows the first link of the page whose text is the text.
  const std::string& click(const std::string& text);

  // Presses the button of that caption (and name, when given) in the form
  // that holds it, with the typed values over the visible fields: a text,
  // a text area, the option of a list, the ticked box or radio button of
  // that value.  Typing into a field the form does not show is a test
  // failure, as it is for a user.
  const std::string& press(const std::string& caption, const Params& typed = {}, const std::string& name = "");

  // Posts the form (one of forms(page())) with its button-th control (a
  // button) pressed and the typed values over its visible fields, as press
  // does.
  const std::string& submit(Form form, std::size_t button, const Params& typed = {});

  // Follows a link by its address, as the page gives it.
  const std::string& follow_href(const std::string& href) { return go(href); }

  // The value of the form field the page shows; empty when there is none.
  std::string value(const std::string& name) const;
  bool shows(const std::string& text) const { return page_.find(text) != std::string::npos; }
  // Whether the page says something in red (a refusal).
  bool red() const;

  // Whether the page says in red that something was refused or failed (a
  // page's own red words, like an urgent repair's, are none); whether it
  // says something else in green (no refusal).
  bool refused() const { return shows("<BIG><FONT COLOR=\"RED\">"); }
  bool noted() const { return shows("<BIG><FONT COLOR=\"GREEN\">"); }

  const std::string& page() const { return page_; }
  // The page without the head and the menu.
  std::string body() const;
  int status() const { return status_; }
  const std::string& code() const { return code_; }

 private:
  const std::string& go(const std::string& href);
  const std::string& take(const e2e::HttpReply& r);

  static void type_into(Form& form, const std::string& name, const std::string& value);

  e2e::Server* srv_;
  std::string code_;
  std::string page_;
  int status_ = 0;
};

// --- the data directory -----------------------------------------------------------------

// Every record of every table file (the users and their roles too, not the
// sessions), by table, then by its key (the first
// field; a second record of the same key gets "#2" after it, and so on).
using Snapshot = std::map<std::string, std::map<std::string, kal::record_fields>>;

Snapshot snapshot(const e2e::Server& srv);

// What changed between two snapshots, one line a change, by table, key and
// field name: "T[key].field: 'old' -> 'new'", "T[key] added", "T[key]
// removed".  The stamp of a firm's last change is left out.
Lines diff(const Snapshot& before, const Snapshot& after);

// The lines of a diff about one table (and one record, when given).
Lines about(const Lines& changes, const std::string& table, const std::string& key = "");

// The changes to records that were there before (no new records).
Lines changed(const Lines& changes);

// The key of the one record of the table that the changes add; empty when
// they add none or more than one.
std::string added(const Lines& changes, const std::string& table);

// The value of a record's field in the snapshot; "(none)" when there is no
// such record or field.
std::string field(const Snapshot& s, const std::string& table, const std::string& key, const std::string& name);

}  // namespace kal::tabs
