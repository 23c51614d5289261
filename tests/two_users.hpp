// Two users on every page: the walk that finds every form and every link that
// changes something, the workshop it walks through, and the rules the table
// files are held to.
//
// The walk starts at the menu a user sees after the log-in and goes breadth
// first through every local link and every button of every page it reaches
// (bounded: a page of a shape already seen is not walked again, a link of a
// shape followed often enough is not followed again).  What a link or button
// did to the table files tells what it is:
//   - an *action*: pressed (followed) alone, with nothing typed, it changed
//     a table;
//   - a *save*: it changed nothing alone, but stores what is typed into the
//     fields of its form; each field it stores is found alone, one at a time.
// Every page is reached again by its *road*: the links followed and buttons
// pressed from the menu, each found again on the page before by what it is
// (a link's address without the session, a button's form, name and caption).
// On the way it notes what a page alone shows: the lists of a button's form
// shown with no option chosen, what a button pressed alone wrote of what its
// form showed, and every link and button that names a record by one of its
// parameters without carrying that record's stamp.  It types a password of
// its own into every password field (typed_password) and looks for it in
// the files at once.  At its end it tries, on pages of their own, what a new
// record's form needs first (a pick: a user is a firm picked first) and
// finds a draft with a line of each new record's form that has lines (a
// pick of goods, then "Dodaj").
//
// The walk is made once per build of the program and the test (it is kept
// beside the test program, see walk()); the shards of the test then take
// the actions and saves in turns, each on its own server.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/kal_form_shop.hpp"
#include "tests/kal_tabs.hpp"

namespace two_users {

using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Snapshot;
using kal::tabs::Tab;

// --- the workshop -------------------------------------------------------------------------

// The goods the colleagues sell, use and order: 20 of each in stock.
constexpr std::uint32_t kFiltr = 2, kPasek = 3, kOlej = 4;

// Repairs in every state with parts, a complaint and a warranty protocol;
// sales and a purchase with lines; goods in two warehouses; equipment with
// cycles; service cards with trips; plans; firms; value lists; the users
// "szef" and "ewa" (administrators) and "jan"; the shipped settings.
kal::shop::Tables workshop();

// --- roads ----------------------------------------------------------------------------------

// A link followed or a button pressed.
struct Step {
  bool press = false;
  // A link: its address without what belongs to the session.  A button:
  // the address its form posts to, the same way.
  std::string where;
  std::string name, caption;  // the button
  int nth = 0;                // which of the page's buttons (or links) of that kind
  Params typed;               // what is typed over the form's fields

  std::string text() const;  // for a failure's message
};
using Road = std::vector<Step>;

std::string road_text(const Road& road);

// The address of a link as a road names it: no session code, no keys of the
// session's records or pages, parameters in their order.
std::string link_key(const std::string& href);

// Takes the step on the tab's page; false (and the tab unchanged) when the
// page has no such link or button.
bool take(Tab& t, const Step& s);
// How many steps taken so far typed a password (kPasswordMark).
int passwords_typed();
// Takes the steps from a new tab at the menu; false when one was not found
// (why: in *lost).
bool travel(Tab& t, const Road& road, std::string* lost = nullptr);
// The page a user sees after the log-in (the menu).
const std::string& home(Tab& t);

// --- the values a user types ------------------------------------------------------------------

// A field of a form a user can change: a text, a text area, a list, a box.
struct Field {
  std::string name, type;
  Lines effect;  // what storing it alone changed ("T[k].f: 'a' -> 'b'")
};

// Another valid value for what the form shows: a number changed to another
// number, a date to another date, a clock time to another time, a text with
// something appended, another option of a list, a box ticked or not, a
// password of its own (typed_password).  salt makes the values of two users
// differ.  Empty when there is none.
std::string changed_value(const kal::tabs::Form& form, const kal::tabs::Control& c, int salt);

// A password a user types: letters and digits that no file of the workshop
// holds by chance and that every escaping leaves as they are, so that a
// copy of it is found wherever it was written (kept_passwords()).
inline constexpr const char* kPasswordMark = "Qx7pass";
std::string typed_password(int salt);

// Whether a stored value holds what was typed: the same text, the same
// number, the day of a date, the minutes of a clock time, a box's mark.
bool stores(const std::string& typed, const std::string& type, const std::string& stored);

// The lists of the step's form (on the page) shown with no option chosen:
// a browser shows and sends their first option.
std::vector<std::string> unchosen_lists(const std::string& page, const Step& s);

// The text with every number a '#': a button's caption without its row
// ("Usuń #."), a link's shape.
std::string digits_hashed(const std::string& s);

// The names of the stamps ("#Karty.1") in a "form_shown" value as a form
// or a link carries it.
std::set<std::string> carried_stamps(const std::string& form_shown);

// What the form shows in the field, as typed (a box: its value when ticked,
// else empty).
std::string shown_value(const kal::tabs::Form& form, const kal::tabs::Control& c);

// The fields of the form a user can change.
std::vector<const kal::tabs::Control*> editable(const kal::tabs::Form& form);

// The form that holds the step's button on the page, and the button.
struct Pressed {
  const kal::tabs::Form* form = nullptr;
  const kal::tabs::Control* button = nullptr;
};
Pressed find_button(const std::vector<kal::tabs::Form>& forms, const Step& s);

// The buttons of the form that holds the step's button on the page (the
// step's own among them), as steps.
std::vector<Step> buttons_of(const std::string& page, const Step& s);

// On a pick list (a form with the field "backhref": its choices are links
// to that address with an Id after it), follows the first choice (the
// nth-th after it, when given) of another Id than the form shown before
// showed for the field the choice sets: its name and the Id, and the link
// as a step (when asked).  False (the tab unchanged) when the page is no
// pick list or has no such choice.
bool choose(Tab& t, const kal::tabs::Form& shown, std::string* name, std::string* id, Step* link = nullptr,
            int nth = 0);

// --- what the walk found ------------------------------------------------------------------------

struct Found {
  std::string page;  // where: the page's address and heading
  Road road;         // to the page
  Step step;         // the link or button
  bool link = false;
  Lines alone;                // what it changed alone
  std::vector<Field> fields;  // a save: the fields it stores alone
  // The lists of the button's form shown with no option chosen.
  std::vector<std::string> unchosen;
  // An action's changes that wrote into a field of its form what the form
  // showed there, with nothing typed (a value other than the one stored).
  Lines wrote_shown;

  std::string name() const;  // "page / button"
};

// A link or button that names a record by one of its parameters (any name:
// "id=1", a hidden field beside a row's button) without the stamp of that
// record in what it carries ("#Karty.1" in its "form_shown").  It names the
// record when the record is what it changed, or what the page it led to
// edits (a field "<table>_Id" of that page's forms holds the Id).
struct Unstamped {
  Found at;            // the page, the road to it, the link or button
  std::string record;  // "Karty[1]"
  std::string by;      // the parameter: "id=1"
  std::string how;     // "it changed the record" or "the page it led to edits the record"
};

struct Walk {
  std::vector<Found> actions, saves;
  std::vector<Unstamped> unstamped;
  std::vector<std::string> skipped;  // what the walk left out, and why
  // The buttons of a row ("Usuń 1.") that changed no table pressed alone
  // (the lines of a new record's draft), once per page kind, with the road
  // to their page: a draft with a line.
  std::vector<Found> row_buttons;
  // The files of the install directory that held a password the walk
  // typed, when it ended (kept_passwords()).
  Lines passwords_kept;
  int pages = 0, requests = 0;
};

// The walk of the workshop, made on a server of its own or read from what
// an earlier run of the same programs kept.
const Walk& walk();

// --- the server and the oracle ----------------------------------------------------------------

// The workshop on a server of its own, and the sessions of its two users,
// the administrators "szef" (A) and "ewa" (B).  A log-in costs a quarter
// of a second of password hashing: each user logs in once when the server
// starts, and again only when his session lost its way.
class Workshop {
 public:
  explicit Workshop(const kal::shop::Tables& tables = workshop());
  // Starts (again) on a fresh copy of the workshop; both users log in.
  bool start();
  Tab a() const { return Tab(shop_->server(), code_a_); }
  Tab b() const { return Tab(shop_->server(), code_b_); }
  // A new session of the user; false when the log-in failed.
  bool renew_a();
  bool renew_b();
  // Stops the program where it is (killed) and starts it again on the
  // install directory as it was; the sessions go on.
  bool restart();
  // Every table file, and the settings as the table "ustawienia".
  Snapshot snapshot() const;
  kal::e2e::Server& server() { return shop_->server(); }
  std::string log() const { return shop_->log(); }
  // Whether a table file changed since the last call (cheap: the files'
  // sizes and times).
  bool touched();

 private:
  kal::shop::Tables tables_;
  std::unique_ptr<kal::shop::Shop> shop_;
  std::string code_a_, code_b_;
  std::map<std::string, std::string> marks_;
};

// Every file of the server's install directory (the tables, the
// settings, the session files, whatever the program wrote there) and, with
// console, its console output that holds a password typed by the tests
// (kPasswordMark): "sess0003.txt holds 'Qx7pass12'".
Lines kept_passwords(const kal::e2e::Server& srv, bool console = true);

// The user's tab at the end of the road: on his session, or on a new one
// when the session's own state (a list's filter) hides the way.  False
// when the road is lost (why: in *lost).
bool reach(Workshop& w, bool a, Tab& t, const Road& road, std::string* lost = nullptr);

// What changed between two snapshots, without what changes by itself: the
// stamps of a record's last change.
Lines changes(const Snapshot& before, const Snapshot& after);

// A change line taken apart: "T[k].f: 'a' -> 'b'", "T[k] added", "T[k]
// removed".
struct Change {
  std::string table, key, field, from, to;
  bool added = false, removed = false;
};
Change parse(const std::string& line);

// The records (table, key) a step's form (on the page) or link names by an
// Id: fields and parameters "<table>_Id" and "<table>_Id.<row>".
std::set<std::pair<std::string, std::string>> named_records(const std::string& page, const Step& s);

// The table a field or parameter "<table>_Id" (or "<table>_Id.<row>")
// names; empty for any other name.
std::string named_table(const std::string& name);
// The table a field or parameter refers to by its name: "<table>_Id" as
// named_table, or "..._Id_<table>" ("Karty_Id_Naprawy",
// "Naprawy_Id_Firmy__klient", "Usun_Id_Dojazdy.2"); empty for any other.
std::string referenced_table(const std::string& name);

// Whether a diff removes the record or marks it deleted.
bool leaves(const Lines& diff, const std::string& table, const std::string& key);

// The lines of a colleague's changes that a later snapshot undid: a field
// back at its value before, a record he added gone, one he removed back.
Lines undone(const Lines& colleague, const Snapshot& before, const Snapshot& now);

// The lines of an effect (of a field stored alone) that a snapshot lacks,
// the value typed into the field being typed (a field of that type): the
// field is where it was before, and no record made since holds what was
// typed there (a save that makes its record, an acceptance, made another
// one this time when a colleague's made the record of the walk's key
// first).
Lines not_stored(const Lines& effect, const Snapshot& before, const Snapshot& now, const std::string& typed,
                 const std::string& type);

// The effect of a field as stored on the record a save made between
// before and now, where the walk's save made a record of another key (its
// lines name that key) than the same save made here: a line whose record
// the save left as it was, of a table the save made one record of, names
// that record instead.
Lines on_made(const Lines& effect, const Snapshot& before, const Snapshot& now);

// Whether the page says in red that something was refused; whether it says
// that the form was sent already.
bool red(const Tab& t);
bool told_repeated(const Tab& t);
// What the page says in red, without the tags.
std::string said_in_red(const Tab& t);

// --- a correction after Back, judged -----------------------------------------------------------

// What a page said of a press: that the record its form made was
// corrected ("poprawiono", in green), that the form was sent already
// (nothing done a second time), something in red.
struct Said {
  bool corrected = false, repeated = false, red = false;
};
Said said_of(const Tab& t);
std::string said_text(const Said& s);

// A field a correction typed otherwise than the last storing press of its
// form, and where the record that form made stores it: what was typed
// ("" emptied, a box unticked) and the control's type ("date" for a text
// that holds a date).
struct Typed {
  std::string control, type, value;
  std::string table, key, field;
};

// Whether a stored value holds what was typed, nothing typed too: a field
// emptied stores an empty text, or zero where it stores a number, a date
// none or the day it was stored, a box unticked its "no" mark.
bool holds_typed(const std::string& typed, const std::string& type, const std::string& stored);

// One press of a correction after Back (a form that made a record posted
// again), judged by what its page said against what it wrote: diff, its
// changes of the table files; after, the files after it; varied, the
// fields typed otherwise than the form's last storing press; correction,
// whether it is the record-making button pressed with them (not a line's
// button or a pick on the way, nor a press after one that stored them):
//   - a page that says the form was sent already changed no table;
//   - a page that says in red changed no table (nothing of the press is
//     stored);
//   - a page that says "poprawiono" stored every varied field as typed;
//   - a correction says "poprawiono" or says in red: never nothing, never
//     that it was sent already.
// What is wrong, a line each, with the varied fields not stored; empty
// when nothing is.
Lines judge_press(const Said& said, bool correction, const Lines& diff, const Snapshot& after,
                  const std::vector<Typed>& varied);

// A failure's text: the page, the link or button, the variant, what the
// table files show against what the rules say.
std::string finding(const Found& f, const std::string& variant, const std::string& what, const Lines& diff,
                    const Tab* page = nullptr);

}  // namespace two_users
