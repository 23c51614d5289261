// Two users on every page reachable from the menu.  The walk
// (two_users_walk.cpp) finds every button and link that changes something and
// every save with the fields it stores; each kind of check below takes them in
// shards, each shard on a server of its own:
//
//   Fields         a colleague saves field G between A's showing the form and
//                  A's saving field F (after A saved G himself earlier): both
//                  stay stored; so too when A saves F on the page his save of
//                  G returned.  A field the page shows, stored by a colleague
//                  through another page's form that writes it, and what a
//                  colleague's action changed of the record (a state, a pick,
//                  a mark), stay when A saves another field.  A list shown
//                  with no option chosen, pressed untouched after a colleague
//                  chose an option, keeps his choice.
//   Twice          an action posted twice from one rendered page, and posted
//                  again after Back (A opened the page afresh meanwhile): the
//                  second post changes nothing and is not refused; a link
//                  that makes a record, followed from the page loaded anew,
//                  makes another.  A form that makes a record, opened again
//                  (the road from the menu: a list's new-record button
//                  pressed again) after the first record was saved, makes a
//                  second record and leaves the first as it was.
//   Colleague      an action posted from a page shown before a colleague did
//                  the same, or saved another field of the record: it undoes
//                  nothing of his; after his same action it acts on nothing
//                  and says so in red.  Every other button of a save's form
//                  that stores (one that computes and stores: "Przelicz",
//                  "Na netto", a state button), pressed on pages shown
//                  before a colleague saved a field, untouched and with
//                  another field typed: it computes from the record as
//                  stored now and undoes nothing of his.
//   Left           an action posted after the record or row it names left
//                  (removed, flagged deleted, its Id given to another; or A
//                  opened it from a list shown before it left; or A posts it
//                  again after it left): nothing but the colleague's doing,
//                  and the page says so in red.
//   BackChanged    posted again after Back with a value changed: stored, never
//                  refused, never told it was sent already.  A state button
//                  stores a field of its form typed with the new state.  A
//                  form that made a record, corrected after Back, changes
//                  that record (a form that added a line adds another);
//                  corrected with each other button of its form pressed
//                  (a line's "Dodaj" or "Usuń 1.", a pick and its choice),
//                  the value typed with it is stored in the record made, or
//                  the page says in red that nothing of it was.  Each field
//                  of such a form (where the record stores it learned from
//                  a press that made one) changed, emptied and put back to
//                  what the fresh form showed, in corrections after Back one
//                  after another on one record, and with each other button
//                  of its form; the same on the record's own form that the
//                  making press returned (a new card's page): a page that
//                  says "poprawiono" stored it; one that says the form was
//                  sent already, or says in red, changed no table (but
//                  where it says "poprawiono" as well and stored what was
//                  typed: the red names another part of the press, a line
//                  that cannot go); a correction says one of "poprawiono"
//                  and red; a save
//                  stores it or says in red (two_users::judge_press, for
//                  every press of these corrections).  A row's button on a
//                  draft's page after the draft was stored acts on the
//                  record made, or says in red that its line is not on the
//                  record and changes nothing.
//   Held           every save's page and every new record's form held in a
//                  tab while the same user opens 40 other records and jumps
//                  to a repair by its barcode in another tab: each still
//                  stores what is typed (makes its record), never refused.
//
// After every check that typed a password (the users' form), and when a
// shard's server is done with, no file of its install directory (the
// session files among them) holds a password as typed.
//
// Three checks read the walk alone (TwoUsersWalk): a button pressed with
// nothing touched writes nothing its form only showed (a rate shown for two
// rows, the first option of a list shown with none chosen), every link and
// button that names a record by any parameter carries its stamp, and no
// file held a password the walk typed.
//
// One kind of check: --gtest_filter='*TwoUsers*Twice*'; one shard:
// --gtest_filter='Shard/TwoUsers.Twice/2'; the actions of one page or button
// only: KAL_TWO_USERS_ONLY=<part of its name> (all shards then take them).
// Every field of a save: KAL_TWO_USERS_ALL_FIELDS; every field of a
// record-making form varied in its corrections, beside every other button:
// KAL_TWO_USERS_ALL_CORRECTIONS.
// The table files compared are every .dat file and the settings, without the
// stamps of a record's last change ("czas_modyfikacji"), which change by
// themselves.  The cases a walk does not reach by itself are the rows of
// TwoUsersCases at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/two_users.hpp"

namespace {

using two_users::Change;
using two_users::Field;
using two_users::Found;
using two_users::Lines;
using two_users::Params;
using two_users::Road;
using two_users::Snapshot;
using two_users::Step;
using two_users::Tab;
using two_users::Workshop;

constexpr int kShards = 4;


// --- a shard's server --------------------------------------------------------------------------

// The workshop of a shard: the checks run one after another on it, and on
// fresh tables when an earlier one left a road it needs lost (a record
// deleted, a setting changed).
class Bench {
 public:
  Bench() { started_ = w_.start(); }
  bool started() const { return started_; }
  Workshop& w() { return w_; }
  Snapshot snapshot() const { return w_.snapshot(); }

  // Runs the check; when it lost its way (returns false), once again on
  // fresh tables.  A check lost on fresh tables too is noted, not failed:
  // the walk found a road that does not lead there again.
  void run(const std::string& name, const std::function<bool()>& check) {
    const int typed = two_users::passwords_typed();
    const bool done = check();
    if (two_users::passwords_typed() != typed) passwords(false);
    if (done) return;
    passwords(true);
    ++restarts_;
    if (!w_.start()) {
      ADD_FAILURE() << "the workshop did not start again:\n" << w_.log();
      return;
    }
    if (!check()) lost_.push_back(name);
  }

  // The user's tab at the end of the road.
  bool at(bool a, Tab& t, const Road& road) { return two_users::reach(w_, a, t, road); }

  // A check of that kind that came as far as comparing the tables.
  void compared(const std::string& kind) { ++compared_[kind]; }

  // No file of the workshop's install directory holds a password typed in
  // it (the checks type them where the walk found a password field): each
  // file and password said once.
  void passwords(bool console) {
    for (const std::string& l : two_users::kept_passwords(w_.server(), console))
      if (passwords_.insert(l).second)
        ADD_FAILURE() << "FINDING [a password typed] " << l
                      << ": no file the program writes holds a password as typed";
  }

  ~Bench() {
    passwords(true);
    for (const std::string& l : lost_) std::printf("lost its way: %s\n", l.c_str());
    std::printf("started again on fresh tables %d times\n", restarts_);
    for (const auto& [kind, n] : compared_) std::printf("compared: %s %d\n", kind.c_str(), n);
  }

 private:
  Workshop w_;
  bool started_ = false;
  int restarts_ = 0;
  std::vector<std::string> lost_;
  std::map<std::string, int> compared_;
  std::set<std::string> passwords_;
};

// The step with the values typed.
Step typing(const Step& s, const Params& typed) {
  Step t = s;
  t.typed.insert(t.typed.end(), typed.begin(), typed.end());
  return t;
}

// Whether the step's result is a page that can say something (not a PDF).
bool says(const Tab& t) { return t.page().rfind("%PDF", 0) != 0; }

// A value of the field other than the page shows (salt: whose).
std::string other_value(const Tab& t, const Step& s, const std::string& field, int salt) {
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(t.page());
  const two_users::Pressed p = two_users::find_button(all, s);
  const kal::tabs::Control* c = p.form ? p.form->field(field) : nullptr;
  if (!c) return "";
  // A value the field cannot take otherwise (a text at its length limit)
  // is no change.
  const std::string v = two_users::changed_value(*p.form, *c, salt);
  return v == two_users::shown_value(*p.form, *c) ? "" : v;
}

// The changes to records both lists change: the same field of one record,
// the same record removed (a record each makes is a record of his own).
Lines overlap(const Lines& mine, const Lines& theirs) {
  std::set<std::string> keys;
  auto key = [](const Change& c) {
    if (c.added) return std::string();
    if (c.removed) return c.table + "[" + c.key + "] removed";
    return c.table + "[" + c.key + "]." + c.field;
  };
  for (const std::string& l : theirs) keys.insert(key(two_users::parse(l)));
  Lines out;
  for (const std::string& l : mine) {
    const std::string k = key(two_users::parse(l));
    if (!k.empty() && keys.count(k)) out.push_back(l);
  }
  return out;
}

bool chosen(const Found& f) {
  static const char* only = std::getenv("KAL_TWO_USERS_ONLY");
  return !only || f.name().find(only) != std::string::npos;
}

// The items of a shard: every kShards-th of the list.
std::vector<const Found*> share(const std::vector<Found>& all, int shard) {
  std::vector<const Found*> out;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (chosen(all[i]) && (std::getenv("KAL_TWO_USERS_ONLY") || static_cast<int>(i % kShards) == shard))
      out.push_back(&all[i]);
  return out;
}

// The saves of the page of an action (the same road): the fields they store.
std::vector<const Found*> saves_of_page(const Found& f) {
  std::vector<const Found*> out;
  for (const Found& s : two_users::walk().saves)
    if (two_users::road_text(s.road) == two_users::road_text(f.road)) out.push_back(&s);
  return out;
}

// A field a save stores alone by a change of a field (not a record made),
// other than what the lines change.
const Field* field_beside(const Found& save, const Lines& beside) {
  for (const Field& fd : save.fields) {
    bool plain = true;
    for (const std::string& l : fd.effect) plain = plain && !two_users::parse(l).field.empty();
    if (plain && overlap(fd.effect, beside).empty()) return &fd;
  }
  return nullptr;
}

// Whether the field stores a change of a field of a record that was there
// (not a record made).
bool plain(const Field& fd) {
  if (fd.effect.empty()) return false;
  for (const std::string& l : fd.effect)
    if (two_users::parse(l).field.empty()) return false;
  return true;
}

bool same_button(const Found& x, const Found& y) {
  return x.step.where == y.step.where && x.step.name == y.step.name && x.step.caption == y.step.caption &&
         x.step.nth == y.step.nth && two_users::road_text(x.road) == two_users::road_text(y.road);
}

// --- the checks ---------------------------------------------------------------------------------

// Whether the changes make a record and remove or mark deleted none: an
// action of a form (or a link) that makes records.
bool adds_only(const Lines& changes) {
  bool adds = false;
  for (const std::string& l : changes) {
    const Change c = two_users::parse(l);
    if (c.removed || two_users::leaves(changes, c.table, c.key)) return false;
    adds = adds || c.added;
  }
  return adds;
}

// Posted twice from one rendered page; posted again after Back, A having
// opened the page afresh in another tab meanwhile.
bool twice(Bench& b, const Found& f) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  Tab again = a, back = a;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, f.step)) return false;
  const Snapshot s1 = b.snapshot();
  if (two_users::changes(s0, s1).empty()) return true;  // acts only where the walk found it
  if (!two_users::take(again, f.step)) return false;
  const Snapshot s2 = b.snapshot();
  const Lines d2 = two_users::changes(s1, s2);
  if (!d2.empty())
    ADD_FAILURE() << two_users::finding(f, "twice", "the second post changed the tables again", d2, &again);
  else if (says(again) && two_users::red(again))
    ADD_FAILURE() << two_users::finding(f, "twice", "the second post was refused in red", {}, &again);

  Tab fresh = b.w().a();
  if (!b.at(true, fresh, f.road)) return true;
  const Snapshot s3 = b.snapshot();
  if (!two_users::take(back, f.step)) return true;
  const Snapshot s4 = b.snapshot();
  const Lines d4 = two_users::changes(s3, s4);
  if (!d4.empty())
    ADD_FAILURE() << two_users::finding(f, "after Back", "posted again after Back, it acted a second time", d4,
                                        &back);
  else if (says(back) && two_users::red(back))
    ADD_FAILURE() << two_users::finding(f, "after Back", "posted again after Back, it was refused in red", {}, &back);
  // A link that makes a record, followed from the page loaded anew: a new
  // intent, another record.
  if (!f.link || !adds_only(f.alone) || !two_users::take(fresh, f.step)) return true;
  const Lines d5 = two_users::changes(s4, b.snapshot());
  b.compared("a link that makes a record, from the page loaded anew");
  if (says(fresh) && two_users::red(fresh))
    ADD_FAILURE() << two_users::finding(f, "from the page loaded anew", "it was refused in red", d5, &fresh);
  else if (two_users::told_repeated(fresh))
    ADD_FAILURE() << two_users::finding(f, "from the page loaded anew", "it was told it was sent already", d5, &fresh);
  else if (std::none_of(d5.begin(), d5.end(), [](const std::string& l) { return two_users::parse(l).added; }))
    ADD_FAILURE() << two_users::finding(f, "from the page loaded anew", "it made no record: the page kept a mark of "
                                        "its own that it had acted", d5, &fresh);
  return true;
}

// Whether the changes only make records (a new record's form: a colleague's
// new record is another record, not the same intent).
bool makes_only(const Lines& changes) {
  for (const std::string& l : changes)
    if (!two_users::parse(l).added) return false;
  return true;
}

// Whether the changes remove a record or change a state or the flags of one:
// what a page that showed it as it was acts on only by mistake.
bool state_or_removal(const Lines& changes) {
  for (const std::string& l : changes) {
    const Change c = two_users::parse(l);
    if (c.removed || c.field == "flags" || c.field.find("stany") != std::string::npos) return true;
  }
  return false;
}

// Whether the changes remove a record or mark it deleted.
bool removes(const Lines& changes) {
  for (const std::string& l : changes) {
    const Change c = two_users::parse(l);
    if (two_users::leaves(changes, c.table, c.key)) return true;
  }
  return false;
}

// Posted from a page shown before the colleague did the same (an action
// that makes a record is left out: a colleague's is another record).
bool colleague_did_the_same(Bench& b, const Found& f) {
  if (makes_only(f.alone)) return true;
  Tab a = b.w().a(), c = b.w().b();
  if (!b.at(true, a, f.road) || !b.at(false, c, f.road)) return false;
  // A form that names no stored record is a new record's: the colleague's
  // is another record.
  if (f.step.press && two_users::named_records(a.page(), f.step).empty()) return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, f.step)) return true;  // not on the colleague's page
  const Snapshot s1 = b.snapshot();
  const Lines theirs = two_users::changes(s0, s1);
  if (theirs.empty()) return true;
  if (!two_users::take(a, f.step)) return false;
  const Snapshot s2 = b.snapshot();
  const Lines mine = two_users::changes(s1, s2);
  const Lines undone = two_users::undone(theirs, s0, s2);
  const std::string variant = "after a colleague did the same";
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "it undid the colleague's change", undone, &a);
  else if (!overlap(mine, theirs).empty())
    ADD_FAILURE() << two_users::finding(f, variant, "it acted again on what the colleague's same action changed",
                                        mine, &a);
  else if (mine.empty() && state_or_removal(theirs) && says(a) && !two_users::red(a))
    ADD_FAILURE() << two_users::finding(f, variant, "it changed nothing and said nothing in red", theirs, &a);
  return true;
}

// Posted from a page shown before the colleague saved another field of the
// record.
bool colleague_saved_another_field(Bench& b, const Found& f, const Found& save, const Field& g) {
  Tab a = b.w().a(), c = b.w().b();
  if (!b.at(true, a, f.road) || !b.at(false, c, save.road)) return false;
  const std::string v = other_value(c, save.step, g.name, 2);
  if (v.empty() && g.type != "checkbox") return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, typing(save.step, {{g.name, v}}))) return true;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(g.effect, s0, s1, v, g.type).empty()) return true;  // not stored alone here
  const Lines theirs = two_users::changes(s0, s1);
  if (!two_users::take(a, f.step)) return false;
  const Snapshot s2 = b.snapshot();
  const Lines undone = two_users::undone(theirs, s0, s2);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(f, "after a colleague saved " + g.name,
                                        "it undid the colleague's change", undone, &a);
  return true;
}

// A colleague saves the field G through the save; A, on pages shown before
// that, presses another button of the same form that stores (x: one that
// computes from what it stores, "Przelicz", "Na netto", a state button),
// untouched on one page and with the field F typed on the other: it
// computes from the record as stored now, with only what A typed over it,
// so that nothing the colleague stored is put back to what A's page
// showed.
// Of the colleague's changes that a press put back (undone), those that
// the same press leaves as well on a page shown after the colleague saved
// G once more, with another value: what the button computes from the
// record as stored (a price from a purchase price of 0), not from what a
// stale page showed.  The others.
Lines undone_by_a_stale_page(Bench& b, const Found& x, const Found& save, const Field& g, const Params& typed,
                             const Lines& theirs, const Snapshot& before, const Snapshot& now) {
  Lines undone;
  for (const std::string& l : theirs)
    if (!two_users::undone({l}, before, now).empty()) undone.push_back(l);
  if (undone.empty()) return {};
  Tab c = b.w().b(), a = b.w().a();
  if (!b.at(false, c, save.road)) return two_users::undone(theirs, before, now);
  const std::string v = other_value(c, save.step, g.name, 5);
  if ((v.empty() && g.type != "checkbox") || !two_users::take(c, typing(save.step, {{g.name, v}})) ||
      !b.at(true, a, x.road) || !two_users::take(a, typing(x.step, typed)))
    return two_users::undone(theirs, before, now);
  const Snapshot fresh = b.snapshot();
  Lines out;
  for (const std::string& l : undone) {
    const Change ch = two_users::parse(l);
    if (!ch.field.empty() && kal::tabs::field(fresh, ch.table, ch.key, ch.field) == ch.from) continue;
    for (const std::string& u : two_users::undone({l}, before, now)) out.push_back(u);
  }
  return out;
}

bool other_button_after_a_colleague(Bench& b, const Found& x, const Found& save, const Field& g, const Field* f) {
  Tab a = b.w().a(), a2 = b.w().a(), c = b.w().b();
  if (!b.at(true, a, x.road) || !b.at(true, a2, x.road) || !b.at(false, c, save.road)) return false;
  const std::string v = other_value(c, save.step, g.name, 2);
  if (v.empty() && g.type != "checkbox") return true;
  const std::string fv = f ? other_value(a2, x.step, f->name, 3) : "";
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, typing(save.step, {{g.name, v}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(g.effect, s0, s1, v, g.type).empty()) return true;  // not stored alone here
  const Lines theirs = two_users::changes(s0, s1);
  for (int typed = 0; typed < 2; ++typed) {
    if (typed && (!f || (fv.empty() && f->type != "checkbox"))) break;
    Tab& t = typed ? a2 : a;
    const Snapshot s2 = b.snapshot();
    if (!two_users::take(t, typed ? typing(x.step, {{f->name, fv}}) : x.step)) return true;  // not on the page
    const Snapshot s3 = b.snapshot();
    b.compared("another button of a save's form after a colleague's save");
    const std::string variant = std::string(typed ? "with " + f->name + " typed" : "untouched") +
                                " after a colleague saved " + g.name + " through " + save.name();
    const bool red = two_users::red(t);
    if (red)
      ADD_FAILURE() << two_users::finding(x, variant, "it was refused in red", two_users::changes(s2, s3), &t);
    const Params typed_here = typed ? Params{{f->name, fv}} : Params{};
    const Lines undone = undone_by_a_stale_page(b, x, save, g, typed_here, theirs, s0, s3);
    if (!undone.empty())
      ADD_FAILURE() << two_users::finding(x, variant, "it put back what the colleague stored", undone, &t);
    // The check of the first press went on on the tables: the second starts
    // afresh.
    if (!two_users::undone(theirs, s0, s3).empty()) break;
  }
  return true;
}

// The action that removes the record (or marks it deleted), found by the
// walk: one of the same page first.
const Found* leaver_of(const std::string& table, const std::string& key, const Found& f) {
  const Found* best = nullptr;
  for (const Found& l : two_users::walk().actions) {
    if (&l == &f || !two_users::leaves(l.alone, table, key)) continue;
    if (two_users::road_text(l.road) == two_users::road_text(f.road)) return &l;
    if (!best) best = &l;
  }
  return best;
}

// An action of the page that adds a record to the table.
const Found* adder_on(const Road& road, const std::string& table) {
  for (const Found& l : two_users::walk().actions) {
    if (two_users::road_text(l.road) != two_users::road_text(road)) continue;
    for (const std::string& line : l.alone) {
      const Change c = two_users::parse(line);
      if (c.added && c.table == table) return &l;
    }
  }
  return nullptr;
}

// The records an action acts on: those its alone changes remove or change
// (not the stock counts every line moves), when it acts on one record of a
// table (not a whole list's), and those a link names by an Id.
std::set<std::pair<std::string, std::string>> acted_on(const Found& f) {
  std::map<std::string, std::set<std::string>> touched;
  for (const std::string& l : f.alone) {
    const Change c = two_users::parse(l);
    if (c.added || c.table == "Towary_magazyn" || c.table == "Magazyny" || c.table == "ustawienia") continue;
    if (c.table == "Towary" && (c.field.rfind("ostatni", 0) == 0 || c.field == "liczba_sztuk")) continue;
    touched[c.table].insert(c.key);
  }
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& [table, keys] : touched)
    if (keys.size() == 1) out.insert({table, *keys.begin()});
  if (!f.link) return out;
  for (const auto& r : two_users::named_records("", f.step)) out.insert(r);
  return out;
}

enum class Leaving { since_shown, id_given_again, opened_from_an_older_list, posted_again };

const char* leaving_name(Leaving how) {
  switch (how) {
    case Leaving::since_shown: return "after its record left";
    case Leaving::id_given_again: return "after its record's Id was given to another";
    case Leaving::opened_from_an_older_list: return "opened from a list shown before its record left";
    case Leaving::posted_again: return "posted again after its record left";
  }
  return "";
}

// Posted after the record it acts on left.
bool after_leaving(Bench& b, const Found& f, const Found& leaver, const std::string& table, const std::string& key,
                   Leaving how) {
  const std::string variant = std::string(leaving_name(how)) + " (" + table + "[" + key + "] by " + leaver.name() + ")";
  Tab a = b.w().a(), c = b.w().b();
  Road road = f.road;
  if (how == Leaving::opened_from_an_older_list) {
    if (road.empty() || road.back().press) return true;
    road.pop_back();
  }
  if (!b.at(true, a, road)) return false;
  Tab back = a;
  if (how == Leaving::posted_again) {
    const Snapshot s0 = b.snapshot();
    if (!two_users::take(a, f.step)) return false;
    if (two_users::changes(s0, b.snapshot()).empty()) return true;
  }
  if (!b.at(false, c, leaver.road)) return false;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, leaver.step)) return false;
  Snapshot s1 = b.snapshot();
  if (!two_users::leaves(two_users::changes(s0, s1), table, key)) return true;  // left otherwise here
  if (how == Leaving::id_given_again) {
    const Found* adder = adder_on(leaver.road, table);
    if (!adder || !b.at(false, c, adder->road) || !two_users::take(c, adder->step)) return true;
    s1 = b.snapshot();
    if (!s1.count(table) || !s1.at(table).count(key)) return true;  // the Id was not given again
  }
  Tab& post = how == Leaving::posted_again ? back : a;
  if (how == Leaving::opened_from_an_older_list && !two_users::take(post, f.road.back())) return true;
  if (!two_users::take(post, f.step)) return true;  // the page no longer offers it
  const Lines mine = two_users::changes(s1, b.snapshot());
  if (!mine.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "it acted on a record that left", mine, &post);
  else if (says(post) && !two_users::red(post) && how != Leaving::posted_again)
    ADD_FAILURE() << two_users::finding(f, variant, "it changed nothing but said nothing in red", {}, &post);
  return true;
}

// Whether the changes change a state or a mark of a record (not remove it):
// what a state button does.
bool changes_state(const Lines& changes) {
  if (removes(changes)) return false;
  for (const std::string& l : changes) {
    const Change c = two_users::parse(l);
    if (c.added || c.field.empty()) continue;
    if (c.field == "flags" || c.field.find("stan") != std::string::npos || c.field.find("pilna") != std::string::npos)
      return true;
  }
  return false;
}

// The fields a state button's form may hold that a save stores: those of
// the saves of its page first, then of the saves posted where it posts
// (the same form on a page of another record); none that its own changes
// touch.
std::vector<const Field*> typed_with_the_state(const Found& f) {
  std::vector<const Field*> out;
  std::set<std::string> names;
  const auto touched = [&](const Field& fd) {
    for (const std::string& e : fd.effect)
      for (const std::string& l : f.alone) {
        const Change x = two_users::parse(e), y = two_users::parse(l);
        if (x.table == y.table && x.field == y.field) return true;
      }
    return false;
  };
  for (int pass = 0; pass < 2; ++pass)
    for (const Found& s : two_users::walk().saves) {
      const bool same_page = two_users::road_text(s.road) == two_users::road_text(f.road);
      if (pass == 0 ? !same_page : same_page || s.step.where != f.step.where) continue;
      for (const Field& fd : s.fields)
        if (plain(fd) && fd.type != "checkbox" && !touched(fd) && names.insert(fd.name).second) out.push_back(&fd);
    }
  return out;
}

// The change lines of the table fields the field stores (on whichever
// record) that took the typed value; empty when none did.
Lines took(const Field& fd, const std::string& typed, const Lines& changes) {
  Lines out;
  for (const std::string& l : changes) {
    const Change c = two_users::parse(l);
    for (const std::string& e : fd.effect) {
      const Change x = two_users::parse(e);
      if (c.table == x.table && c.field == x.field && two_users::stores(typed, fd.type, c.to)) out.push_back(l);
    }
  }
  return out;
}

// Posted again after Back with the value of a field it stores changed.  A
// state button (state) stores the value typed with the new state at its
// first post already: a field a save of its page stores, else one a save
// of the same form stores on another record's page.
bool back_changed(Bench& b, const Found& f, const Field* stored_field, bool state) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  {
    const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
    if (f.step.press && !two_users::find_button(all, f.step).form) return false;  // an earlier check moved it on
  }
  if (state && (!stored_field || other_value(a, f.step, stored_field->name, 1).empty()))
    for (const Field* fd : typed_with_the_state(f))
      if (!other_value(a, f.step, fd->name, 1).empty()) {
        stored_field = fd;
        break;
      }
  if (!stored_field) return true;
  const Field& field = *stored_field;
  Tab back = a;
  const std::string first = other_value(a, f.step, field.name, 1), second = other_value(a, f.step, field.name, 2);
  if (first == second) return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, typing(f.step, {{field.name, first}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (state) {
    b.compared("a state button with a field typed");
    const Lines d = two_users::changes(s0, s1);
    const std::string variant = "a state button with " + field.name + " = '" + first + "' typed";
    if (two_users::red(a))
      ADD_FAILURE() << two_users::finding(f, variant, "it was refused in red", d, &a);
    else if (!d.empty() && took(field, first, d).empty())
      ADD_FAILURE() << two_users::finding(f, variant, "it changed the state but dropped what was typed on its form", d,
                                          &a);
  }
  if (!two_users::not_stored(field.effect, s0, s1, first, field.type).empty()) return true;  // the button does not store it here
  // A row's button that removed its record here: the same row again has
  // nothing left to act on (said in red).
  if (removes(two_users::changes(s0, s1))) return true;
  const Lines effect = two_users::on_made(field.effect, s0, s1);
  if (!two_users::take(back, typing(f.step, {{field.name, second}}))) return false;
  const Snapshot s2 = b.snapshot();
  const Lines lost = two_users::not_stored(effect, s1, s2, second, field.type);
  const std::string variant = "after Back with " + field.name + " changed";
  if (!lost.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "the value changed after Back was not stored", lost, &back);
  else if (two_users::red(back) && !two_users::said_of(back).corrected)
    ADD_FAILURE() << two_users::finding(f, variant, "it was refused in red", two_users::changes(s1, s2), &back);
  else if (two_users::told_repeated(back))
    ADD_FAILURE() << two_users::finding(f, variant, "it was told it was sent already", two_users::changes(s1, s2),
                                        &back);
  return true;
}

// A, still on the page his save of G returned (he saved F meanwhile in
// another tab, and B saved G otherwise), changes F alone once more and
// saves there: B's G stays.  Nothing typed outlives the save that stored
// it, whatever page that save shows next.
void on_the_returned_page(Bench& b, const Found& save, const Field& f, const Field& g, Tab& returned,
                          const Lines& theirs, const Snapshot& before_theirs, const std::string& f_stored) {
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(returned.page());
  const two_users::Pressed p = two_users::find_button(all, save.step);
  if (!p.form || !p.form->field(f.name)) return;  // the save returned another page
  std::string f3;
  for (int salt = 5; salt < 9 && (salt == 5 || f3 == f_stored); ++salt) f3 = other_value(returned, save.step, f.name, salt);
  if (f3.empty() && f.type != "checkbox") return;
  const Snapshot s3 = b.snapshot();
  if (!two_users::take(returned, typing(save.step, {{f.name, f3}}))) return;
  const Snapshot s4 = b.snapshot();
  b.compared("on the page a save returned");
  const std::string variant = "on the page A's save of " + g.name + " returned, field " + f.name +
                              " after a colleague saved " + g.name;
  const Lines undone = two_users::undone(theirs, before_theirs, s4);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's save put back what the colleague changed", undone,
                                        &returned);
  if (f3 != f_stored) {
    const Lines lost = two_users::not_stored(f.effect, s3, s4, f3, f.type);
    if (!lost.empty())
      ADD_FAILURE() << two_users::finding(save, variant, "A's own change was not stored", lost, &returned);
  }
  if (two_users::red(returned))
    ADD_FAILURE() << two_users::finding(save, variant, "A's save was refused in red", two_users::changes(s3, s4),
                                        &returned);
}

// A saves G, opens the form again; B opens it, saves G otherwise; A, on the
// form shown before B's save, changes F alone and saves; then A does the
// same on the page his save of G returned.
bool both_fields(Bench& b, const Found& save, const Field& f, const Field& g) {
  Tab a = b.w().a();
  if (!b.at(true, a, save.road)) return false;
  // F stored alone (the walk's probe typed every field at once, and gave a
  // change to the field whose value it matched).
  {
    const std::string f0 = other_value(a, save.step, f.name, 4);
    if (f0.empty() && f.type != "checkbox") return true;
    const Snapshot s = b.snapshot();
    if (!two_users::take(a, typing(save.step, {{f.name, f0}}))) return false;
    if (!two_users::not_stored(f.effect, s, b.snapshot(), f0, f.type).empty()) return true;
    a = b.w().a();
    if (!b.at(true, a, save.road)) return false;
  }
  const std::string g1 = other_value(a, save.step, g.name, 1);
  if (g1.empty() && g.type != "checkbox") return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, typing(save.step, {{g.name, g1}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(g.effect, s0, s1, g1, g.type).empty()) return true;
  // A field the page computes from G (a price from a margin) is not F's.
  if (!overlap(two_users::changes(s0, s1), f.effect).empty()) return true;
  Tab a2 = b.w().a(), c = b.w().b();
  if (!b.at(true, a2, save.road) || !b.at(false, c, save.road)) return false;
  const std::string g2 = other_value(c, save.step, g.name, 2), f1 = other_value(a2, save.step, f.name, 3);
  if ((g2.empty() && g.type != "checkbox") || (f1.empty() && f.type != "checkbox")) return true;
  const Snapshot s1b = b.snapshot();
  if (!two_users::take(c, typing(save.step, {{g.name, g2}}))) return false;
  const Snapshot s2 = b.snapshot();
  if (!two_users::not_stored(g.effect, s1b, s2, g2, g.type).empty()) return true;
  const Lines theirs = two_users::changes(s1b, s2);
  if (!two_users::take(a2, typing(save.step, {{f.name, f1}}))) return false;
  const Snapshot s3 = b.snapshot();
  b.compared("fields");
  const std::string variant = "field " + f.name + " while a colleague saved " + g.name;
  const Lines undone = two_users::undone(theirs, s1b, s3);
  const Lines lost = two_users::not_stored(f.effect, s2, s3, f1, f.type);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's save put back what the colleague changed", undone, &a2);
  if (!lost.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's own change was not stored", lost, &a2);
  if (two_users::red(a2))
    ADD_FAILURE() << two_users::finding(save, variant, "A's save was refused in red", two_users::changes(s2, s3), &a2);
  if (undone.empty()) on_the_returned_page(b, save, f, g, a, theirs, s1b, f1);
  return true;
}

// B stores a field of a record through another form (another page) that
// writes it, while A's page shows it; A saves another field F there: B's
// value stays.
bool through_another_form(Bench& b, const Found& save, const Field& f, const Field& g, const Found& other,
                          const Field& og) {
  Tab a = b.w().a(), c = b.w().b();
  if (!b.at(true, a, save.road) || !b.at(false, c, other.road)) return false;
  const std::string v = other_value(c, other.step, og.name, 2), fv = other_value(a, save.step, f.name, 3);
  if ((v.empty() && og.type != "checkbox") || (fv.empty() && f.type != "checkbox")) return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, typing(other.step, {{og.name, v}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(overlap(og.effect, g.effect), s0, s1, v, og.type).empty()) return true;  // not stored alone here
  const Lines theirs = two_users::changes(s0, s1);
  if (!two_users::take(a, typing(save.step, {{f.name, fv}}))) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("through another form");
  const std::string variant = "field " + f.name + " while a colleague stored " + og.name + " through " + other.name();
  const Lines undone = two_users::undone(theirs, s0, s2), lost = two_users::not_stored(f.effect, s1, s2, fv, f.type);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(save, variant,
                                        "A's save put back what the colleague stored through the other form (the page "
                                        "showed it as " + g.name + ")",
                                        undone, &a);
  if (!lost.empty()) ADD_FAILURE() << two_users::finding(save, variant, "A's own change was not stored", lost, &a);
  if (two_users::red(a))
    ADD_FAILURE() << two_users::finding(save, variant, "A's save was refused in red", two_users::changes(s1, s2), &a);
  return true;
}

// B acts on a record that A's page saves (a state button, a pick, a mark,
// on whichever page); A, on his page shown before, saves another field F
// there (or presses the save untouched when it stores nothing else):
// nothing the colleague's action changed is undone.
bool after_a_colleagues_action(Bench& b, const Found& save, const Field* f, const Found& act) {
  Tab a = b.w().a(), c = b.w().b();
  if (!b.at(true, a, save.road) || !b.at(false, c, act.road)) return false;
  const std::string fv = f ? other_value(a, save.step, f->name, 3) : "";
  if (f && fv.empty() && f->type != "checkbox") return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, act.step)) return true;  // not offered on the colleague's page
  const Snapshot s1 = b.snapshot();
  const Lines theirs = two_users::changes(s0, s1);
  if (theirs.empty()) return true;
  if (!two_users::take(a, f ? typing(save.step, {{f->name, fv}}) : save.step)) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("after a colleague's action");
  const std::string variant =
      (f ? "field " + f->name : std::string("pressed untouched")) + " after a colleague's " + act.name();
  const Lines undone = two_users::undone(theirs, s0, s2);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's save put back what the colleague's action changed", undone,
                                        &a);
  if (f) {
    const Lines lost = two_users::not_stored(f->effect, s1, s2, fv, f->type);
    if (!lost.empty()) ADD_FAILURE() << two_users::finding(save, variant, "A's own change was not stored", lost, &a);
  }
  if (two_users::red(a))
    ADD_FAILURE() << two_users::finding(save, variant, "A's save was refused in red", two_users::changes(s1, s2), &a);
  return true;
}

// The stored field of a list its page showed with no option chosen: B
// chooses another option and saves (through the save that stores it);
// A, on the page shown before, presses the button with nothing touched:
// B's choice stays.
bool untouched_list(Bench& b, const Found& f, const Found& save, const Field& list) {
  Tab a = b.w().a(), c = b.w().b();
  if (!b.at(true, a, f.road) || !b.at(false, c, save.road)) return false;
  const std::string v = other_value(c, save.step, list.name, 2);
  if (v.empty()) return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(c, typing(save.step, {{list.name, v}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(list.effect, s0, s1, v, list.type).empty()) return true;  // not stored alone here
  const Lines theirs = overlap(two_users::changes(s0, s1), list.effect);
  if (!two_users::take(a, f.step)) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("a list shown with no option chosen");
  const Lines undone = two_users::undone(theirs, s0, s2);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(
        f, "the list " + list.name + " shown with no option chosen, untouched, after a colleague chose '" + v + "'",
        "it stored the option the list showed first over the colleague's choice", undone, &a);
  return true;
}

// A record the first press made, and the typed value of the form's field
// it holds.
struct Made {
  std::string table, key, field, name, value;
};

// The record (of those the changes add) that holds a value typed into one
// text field of the form: a text with letters first, else the very digits
// typed into an empty field (as the walk types them), so that no count,
// amount or date matches by chance.
Made made_of(const Snapshot& after, const Lines& changes, const kal::tabs::Form& form, const Params& typed) {
  for (const bool letters : {true, false})
    for (const std::string& l : changes) {
      const Change c = two_users::parse(l);
      if (!c.added || !after.count(c.table) || !after.at(c.table).count(c.key)) continue;
      for (const auto& [name, value] : typed) {
        const kal::tabs::Control* ctl = form.field(name);
        const bool alpha = std::any_of(value.begin(), value.end(), [](unsigned char ch) { return std::isalpha(ch); });
        const bool digits = std::all_of(value.begin(), value.end(), [](unsigned char ch) { return std::isdigit(ch); });
        if (!ctl || (ctl->type != "text" && ctl->type != "textarea") || value.size() < 2 ||
            (letters ? !alpha : !digits))
          continue;
        for (const auto& [field, stored] : after.at(c.table).at(c.key)) {
          // A number typed is not what a key or a reference to another
          // record holds by chance (a row's own Id of 13).
          if (!letters && (field == "Id" || field.rfind("Id_", 0) == 0)) continue;
          if (letters ? two_users::stores(value, ctl->type, stored) : stored == value)
            return {c.table, c.key, field, name, value};
        }
      }
    }
  return {};
}

// The stored record of another table the form names by a field
// "<table>_Id" (not a row's), and the record made refers to: what "Dodaj"
// adds a line to.
bool made_into(const Snapshot& after, const Made& m, const kal::tabs::Form& form) {
  for (const kal::tabs::Control& c : form.controls) {
    if (c.type != "hidden" || c.name.find('.') != std::string::npos) continue;
    const std::string table = two_users::named_table(c.name);
    if (table.empty() || table == m.table || c.value.empty() || c.value == "0") continue;
    for (const auto& [field, stored] : after.at(m.table).at(m.key))
      if (field.find(table) != std::string::npos && stored == c.value) return true;
  }
  return false;
}

// The values typed again with every text of words (a name, a document's
// number) and every password typed anew (salt and on): what a user types
// into a form of another record.  Dates, counts and amounts stay as typed.
Params typed_anew(const kal::tabs::Form& form, Params typed, int salt) {
  for (auto& [name, value] : typed) {
    const kal::tabs::Control* c = form.field(name);
    const bool words = std::any_of(value.begin(), value.end(), [](unsigned char ch) { return std::isalpha(ch); });
    if (!c || name.find("Id_") != std::string::npos || !words) continue;
    if (c->type == "text" || c->type == "textarea" || c->type == "password")
      if (const std::string v = two_users::changed_value(form, *c, ++salt); !v.empty()) value = v;
  }
  return typed;
}

// What a record-making form's press types: what the walk typed when it
// made one, its texts typed anew; else every text of the form typed anew,
// to find the one the record holds.  Each check types values of its own
// (salt): a record made by another check's press may hold a value that
// must stay unique (a document's number, a user's name).
Params typed_to_make(const kal::tabs::Form& form, const Found& f, int salt) {
  if (!f.step.typed.empty()) return typed_anew(form, f.step.typed, salt);
  Params typed;
  for (const kal::tabs::Control* c : two_users::editable(form))
    if ((c->type == "text" || c->type == "textarea") && c->name.find("Id_") == std::string::npos)
      if (const std::string v = two_users::changed_value(form, *c, ++salt); !v.empty()) typed.emplace_back(c->name, v);
  return typed;
}

// Another value than the record holds for the field its form typed (salt
// and on); empty when there is none.
std::string value_instead(const kal::tabs::Form& form, const Made& m, int salt) {
  const kal::tabs::Control* c = form.field(m.name);
  std::string v;
  for (int k = salt; c && k < salt + 5 && (v.empty() || v == m.value); ++k) v = two_users::changed_value(form, *c, k);
  return v == m.value ? "" : v;
}

// Whether the record's field holds the value typed.
bool holds(const Snapshot& s, const Made& m, const std::string& key, const std::string& value) {
  const auto t = s.find(m.table);
  return t != s.end() && t->second.count(key) && t->second.at(key).count(m.field) &&
         two_users::stores(value, "text", t->second.at(key).at(m.field));
}

// A form that made a record, posted again after Back with a value changed
// that the record holds: a new intent.  A form of the record's own (a new
// sale, an acceptance, a new firm) changes that record, still one record;
// a form that added the record to another ("Dodaj" a line) adds another.
// Neither is refused nor told it was sent already.
bool made_and_corrected(Bench& b, const Found& f) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  Tab back = a;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const kal::tabs::Form form = *p.form;
  const Params typed = typed_to_make(form, f, 60);
  Step first = f.step;
  first.typed = typed;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return false;
  const Snapshot s1 = b.snapshot();
  const Made m = made_of(s1, two_users::changes(s0, s1), form, typed);
  if (m.table.empty()) return true;  // no typed text went into what it made
  const bool adds = made_into(s1, m, form);
  Step second = first;
  const std::string v2 = value_instead(form, m, 90);
  if (v2.empty()) return true;
  for (auto& [name, value] : second.typed)
    if (name == m.name) value = v2;
  if (!two_users::take(back, second)) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("a record made, corrected after Back");
  const Lines d = two_users::changes(s1, s2);
  const std::string variant = std::string(adds ? "added a record" : "made a record") + " (" + m.table + "[" + m.key +
                              "]), posted again after Back with " + m.name + " changed";
  std::string again;  // the record of that table the second post made
  for (const std::string& l : d)
    if (const Change c = two_users::parse(l); c.added && c.table == m.table) again = c.key;
  std::string wrong;
  if (two_users::red(back))
    wrong = "it was refused in red";
  else if (two_users::told_repeated(back))
    wrong = "it was told it was sent already";
  else if (adds && again.empty())
    wrong = "it added nothing: a changed post is a new intent";
  else if (adds && !holds(s2, m, again, v2))
    wrong = "the record it added does not hold the changed value";
  else if (!adds && !again.empty())
    wrong = "it made a second record instead of changing the first";
  else if (!adds && !holds(s2, m, m.key, v2))
    wrong = "the record it made does not hold the changed value";
  // What the page said against the files (a press that adds another
  // record corrects none).
  if (!adds) {
    const kal::tabs::Control* c = form.field(m.name);
    const two_users::Said said = two_users::said_of(back);
    const Lines judged = two_users::judge_press(said, true, d, s2,
                                                {{m.name, c ? c->type : "text", v2, m.table, m.key, m.field}});
    if (!judged.empty())
      wrong += (wrong.empty() ? "" : "\n  ") + std::string("the page said ") + two_users::said_text(said) + ":";
    for (const std::string& l : judged) wrong += "\n    " + l;
  }
  if (!wrong.empty()) ADD_FAILURE() << two_users::finding(f, variant, wrong, d, &back);
  return true;
}

// --- the shards ---------------------------------------------------------------------------------

class TwoUsers : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (two_users::walk().actions.empty()) GTEST_SKIP() << "the walk found nothing";
  }
};

// What a save does besides storing its fields: whether it acts pressed
// alone (a state button), and how many changes of its probe are none of
// its fields'.  The least of these does least else (the repair's
// "Zatwierdź", not "Pilne"; the card's "Zatwierdź", not "Wprowadź nowy
// dojazd").
std::pair<bool, std::size_t> besides(const Found& s) {
  std::size_t n = s.alone.size();
  for (const Field& f : s.fields) n -= std::min(n, f.effect.size());
  bool acts = false;
  for (const Found& a : two_users::walk().actions)
    acts = acts || (a.name() == s.name() && two_users::road_text(a.road) == two_users::road_text(s.road));
  return {acts, n};
}

// The saves whose fields no save before them in the walk stores (the
// repair's "Zatwierdź", "Powrót" and state buttons store the same form).
std::vector<Found> distinct_saves() {
  std::vector<Found> out;
  std::map<std::string, std::size_t> of_fields;
  for (const Found& s : two_users::walk().saves) {
    std::string names;
    for (const Field& f : s.fields) names += f.name + "\n";
    const auto it = of_fields.find(names);
    if (it == of_fields.end()) {
      of_fields[names] = out.size();
      out.push_back(s);
    } else if (besides(s) < besides(out[it->second])) {
      out[it->second] = s;  // a save that does least else (not "Wprowadź nowy dojazd")
    }
  }
  return out;
}

// The other buttons of the forms of distinct_saves() that store the same
// fields (the goods' "Przelicz", "Na netto" and "Na brutto" beside its
// "Zatwierdź"; the repair's state buttons beside its "Zatwierdź"), each
// with the save through which a colleague stores them.
struct OtherButton {
  Found button;
  Found save;
};

std::vector<OtherButton> other_buttons() {
  const std::vector<Found> distinct = distinct_saves();
  auto names = [](const Found& s) {
    std::string n;
    for (const Field& f : s.fields) n += f.name + "\n";
    return n;
  };
  std::vector<OtherButton> out;
  for (const Found& s : two_users::walk().saves) {
    for (const Found& d : distinct) {
      if (names(d) != names(s) || two_users::road_text(d.road) != two_users::road_text(s.road)) continue;
      if (!same_button(d, s)) out.push_back({s, d});
      break;
    }
  }
  return out;
}

// The fields a save's check takes: every one with KAL_TWO_USERS_ALL_FIELDS
// set, else at most kFieldsOfASave spread over the form (the settings page
// has a hundred).
constexpr std::size_t kFieldsOfASave = 8;

std::vector<std::size_t> fields_taken(const Found& save) {
  const std::size_t n = save.fields.size();
  std::vector<std::size_t> out;
  const bool all = std::getenv("KAL_TWO_USERS_ALL_FIELDS") != nullptr || n <= kFieldsOfASave;
  for (std::size_t k = 0; k < (all ? n : kFieldsOfASave); ++k) out.push_back(all ? k : k * n / kFieldsOfASave);
  return out;
}

// The pairs of a save's field and another page's save of a field that
// stores the same field of the same record: at most kOtherFormsOfAField
// other forms a field, kOtherFormsOfASave a save.
constexpr std::size_t kOtherFormsOfAField = 3, kOtherFormsOfASave = 6;

struct ThroughAnother {
  const Field *f, *g;
  const Found* other;
  const Field* og;
};

std::vector<ThroughAnother> other_forms(const Found& save, const std::vector<Found>& saves) {
  std::vector<ThroughAnother> out;
  for (const Field& g : save.fields) {
    if (!plain(g)) continue;
    std::size_t of_g = 0;
    for (const Found& other : saves) {
      if (two_users::road_text(other.road) == two_users::road_text(save.road) || of_g >= kOtherFormsOfAField) continue;
      for (const Field& og : other.fields) {
        if (!plain(og) || overlap(og.effect, g.effect).empty()) continue;
        // F: a field of the save that stores neither.
        const Field* f = nullptr;
        for (const Field& cand : save.fields)
          if (!f && &cand != &g && plain(cand) && overlap(cand.effect, g.effect).empty() &&
              overlap(cand.effect, og.effect).empty())
            f = &cand;
        if (f) out.push_back({f, &g, &other, &og}), ++of_g;
        break;
      }
    }
    if (out.size() >= kOtherFormsOfASave) break;
  }
  return out;
}

// The actions that change a record the save stores into (not remove it):
// those that change a field the save's page shows first, at most
// kActionsOfASave; each with a field of the save that it does not change
// (none: the save pressed untouched).
constexpr std::size_t kActionsOfASave = 3;

std::vector<std::pair<const Found*, const Field*>> colleagues_actions(const Found& save) {
  std::set<std::pair<std::string, std::string>> records;
  for (const Field& fd : save.fields)
    for (const std::string& l : fd.effect)
      if (const Change c = two_users::parse(l); !c.field.empty()) records.insert({c.table, c.key});
  std::vector<std::pair<const Found*, const Field*>> shown, other;
  for (const Found& act : two_users::walk().actions) {
    if (same_button(act, save) || removes(act.alone)) continue;
    bool on_record = false, on_shown = false;
    for (const std::string& l : act.alone) {
      const Change c = two_users::parse(l);
      if (c.added || c.field.empty() || !records.count({c.table, c.key})) continue;
      on_record = true;
      for (const Field& fd : save.fields) on_shown = on_shown || !overlap(fd.effect, {l}).empty();
    }
    if (!on_record) continue;
    const Field* f = nullptr;
    for (const Field& fd : save.fields)
      if (!f && plain(fd) && overlap(fd.effect, act.alone).empty()) f = &fd;
    (on_shown ? shown : other).push_back({&act, f});
  }
  shown.insert(shown.end(), other.begin(), other.end());
  if (shown.size() > kActionsOfASave) shown.resize(kActionsOfASave);
  return shown;
}

// The save that stores a list of the button's page (its own button first)
// and the list's field there.
std::pair<const Found*, const Field*> save_of_list(const Found& x, const std::string& list) {
  std::pair<const Found*, const Field*> best{nullptr, nullptr};
  for (const Found& s : two_users::walk().saves) {
    if (two_users::road_text(s.road) != two_users::road_text(x.road)) continue;
    for (const Field& fd : s.fields)
      if (fd.name == list && plain(fd) && (!best.first || same_button(s, x))) best = {&s, &fd};
  }
  return best;
}


// Whether the page shows the step's button (the form it belongs to).
bool shows_button(const Tab& t, const Step& s) {
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(t.page());
  return two_users::find_button(all, s).form != nullptr;
}

// The records the changes add, as (table, key).
std::set<std::pair<std::string, std::string>> added_records(const Lines& changes) {
  std::set<std::pair<std::string, std::string>> out;
  for (const std::string& l : changes)
    if (const Change c = two_users::parse(l); c.added) out.insert({c.table, c.key});
  return out;
}

// Whether the action is a form's button that makes a record (a new
// record's "Zatwierdź", a list's "Dodaj", a trip's "Wprowadź nowy dojazd").
bool makes_a_record(const Found& f) { return !f.link && adds_only(f.alone); }

// The record-making press of the form (on the page) is its record's own:
// the form names no stored record (a new record's form), or the walk found
// it acting with nothing typed (a button that adds a record whatever is
// typed).
bool own_record(const Tab& t, const Found& f) {
  return f.step.typed.empty() || two_users::named_records(t.page(), f.step).empty();
}

// A list's new-record button pressed again (the road from the menu) after
// the first record was saved: the second form makes a record of its own,
// the first stays as it was.
bool two_in_a_row(Bench& b, const Found& f) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const kal::tabs::Form form = *p.form;
  const bool own = own_record(a, f);
  Step first = f.step;
  first.typed = typed_to_make(form, f, 200);
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return false;
  const Snapshot s1 = b.snapshot();
  const Lines d1 = two_users::changes(s0, s1);
  const auto made = added_records(d1);
  if (made.empty()) return true;  // acts only where the walk found it
  const Made m = made_of(s1, d1, form, first.typed);
  if (m.table.empty() && !own) return true;  // a save that also makes a record once
  Tab a2 = b.w().a();
  if (!b.at(true, a2, f.road)) return false;
  const std::vector<kal::tabs::Form> all2 = kal::tabs::forms(a2.page());
  const two_users::Pressed p2 = two_users::find_button(all2, f.step);
  if (!p2.form) return false;
  Step second = f.step;
  second.typed = typed_anew(*p2.form, first.typed, 260);
  if (!two_users::take(a2, second)) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("two records made in a row");
  const Lines d2 = two_users::changes(s1, s2);
  std::string typed_second;
  for (const auto& [name, value] : second.typed)
    if (name == m.name) typed_second = value;
  const std::string variant =
      "the form opened again by " + (f.road.empty() ? std::string("the menu") : f.road.back().text()) +
      " after the first made " + (m.table.empty() ? made.begin()->first + "[" + made.begin()->second + "]"
                                                  : m.table + "[" + m.key + "] with " + m.name + "='" + m.value + "'") +
      (typed_second.empty() ? "" : ", " + m.name + "='" + typed_second + "' typed");
  // A record the first made may come to name one the second made (the
  // item of equipment its last repair): a link to the new record, not a
  // correction.
  const auto made2 = added_records(d2);
  const auto links_to_second = [&](const Change& c) {
    return made2.count({two_users::referenced_table(c.table + "_" + c.field), c.to}) > 0;
  };
  Lines first_changed;
  for (const std::string& l : d2)
    if (const Change c = two_users::parse(l); !c.added && made.count({c.table, c.key}) && !links_to_second(c))
      first_changed.push_back(l);
  std::set<std::string> tables;
  for (const auto& [table, key] : made) tables.insert(table);
  bool again = false;
  for (const auto& [table, key] : added_records(d2)) again = again || tables.count(table);
  const std::string said = a2.shows("poprawiono") ? " (the page says \"poprawiono\")" : "";
  if (!first_changed.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "the second form's save changed the record the first made" + said,
                                        first_changed, &a2);
  else if (!again)
    ADD_FAILURE() << two_users::finding(f, variant, "the second form made no record" + said, d2, &a2);
  else if (!m.table.empty()) {
    // Typed as the first typed it (a value the walk could not vary), the
    // record the first made may serve the second too (an owner of that
    // name is that firm).
    bool held = typed_second == m.value && holds(s2, m, m.key, typed_second);
    for (const auto& [table, key] : added_records(d2)) held = held || (table == m.table && holds(s2, m, key, typed_second));
    if (!held)
      ADD_FAILURE() << two_users::finding(f, variant, "no record the second form made holds what was typed", d2, &a2);
  }
  return true;
}

// The page of a draft with a line (a row button found by the walk on a page
// reached from the form's page by steps that change nothing): the road to
// it and the row button; none when the form has no lines.
const Found* draft_with_a_line(const Found& f) {
  for (const Found& r : two_users::walk().row_buttons) {
    if (r.road.size() <= f.road.size()) continue;
    bool from_form = true;
    for (std::size_t i = 0; i < f.road.size() && from_form; ++i)
      from_form = f.road[i].text() == r.road[i].text();
    if (from_form) return &r;
  }
  return nullptr;
}

// Whether the walk found the button removing a stored record pressed alone
// (a value list's "Usuń 1." beside its new value's form): a row of a list,
// no line of the record the form makes.
bool removes_a_listed_record(const Step& s) {
  for (const Found& a : two_users::walk().actions)
    if (a.step.press && a.step.where == s.where && a.step.name == s.name &&
        two_users::digits_hashed(a.step.caption) == two_users::digits_hashed(s.caption) && removes(a.alone))
      return true;
  return false;
}

// The buttons of the form beside the record-making one, one of each
// caption (a row's buttons "Usuń 1.", "Usuń 2." are one), but those that
// remove a listed record.
std::vector<Step> buttons_beside(const Tab& t, const Step& made_by) {
  std::vector<Step> out;
  std::set<std::string> seen;
  for (const Step& s : two_users::buttons_of(t.page(), made_by))
    if (!(s.where == made_by.where && s.name == made_by.name && s.caption == made_by.caption) &&
        !removes_a_listed_record(s) && seen.insert(s.name + "\n" + two_users::digits_hashed(s.caption)).second)
      out.push_back(s);
  return out;
}

// The form's record-making page for the checks of its line buttons: the
// draft with a line when the walk found one, else the form's own page.
Road draft_road(const Found& f) {
  const Found* rows = draft_with_a_line(f);
  return rows ? rows->road : f.road;
}

// The buttons a record made by the form is corrected with after Back, on
// the draft's page: none when what it makes holds no value typed (nothing
// to judge a correction by).  At most kButtonsBeside.
constexpr std::size_t kButtonsBeside = 8;

std::vector<Step> buttons_to_correct_with(Bench& b, const Found& f, const Road& draft) {
  Tab a = b.w().a();
  if (!b.at(true, a, draft)) return {};
  std::vector<Step> out = buttons_beside(a, f.step);
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (out.empty() || !p.form) return {};
  const kal::tabs::Form form = *p.form;
  Step first = f.step;
  first.typed = typed_to_make(form, f, 320);
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return {};
  const Snapshot s1 = b.snapshot();
  if (made_of(s1, two_users::changes(s0, s1), form, first.typed).table.empty()) return {};
  if (out.size() > kButtonsBeside) out.resize(kButtonsBeside);
  return out;
}

// The presses of a correction after Back judged one by one by what their
// pages said against the files (judge_press): what was wrong, press by
// press, and whether a page on the way said something in red.
struct Judged {
  std::vector<two_users::Typed> varied;
  Lines wrong;
  bool red = false;

  void press(const std::string& what, const Tab& t, const Snapshot& before, const Snapshot& after, bool correction) {
    const two_users::Said said = two_users::said_of(t);
    red = red || said.red;
    const Lines w = two_users::judge_press(said, correction, two_users::changes(before, after), after, varied);
    if (w.empty()) return;
    wrong.push_back(what + ": the page said " + two_users::said_text(said) +
                    (said.red ? " (" + two_users::said_in_red(t) + ")" : ""));
    for (const std::string& l : w) wrong.push_back("  " + l);
  }
  std::string text() const {
    std::string out = "what the pages said against the table files:";
    for (const std::string& l : wrong) out += "\n    " + l;
    return out;
  }
};

// A record made by its form; Back to the form's page (a draft with a line
// where there is one), the value the record holds typed otherwise and
// another button of the form pressed with it (a line's "Dodaj", "Usuń 1.",
// a pick, whose choice is then followed: another firm, other goods), then
// the record-making button pressed again on the page that returned: the
// typed value (and the firm picked for the record) is stored in the record
// made, or the page said in red that nothing of the press was stored.
// Never a page that says "poprawiono" while what it showed as typed was
// lost.
bool corrected_with_a_button(Bench& b, const Found& f, const Road& draft, const Step& x, int salt) {
  Tab a = b.w().a();
  if (!b.at(true, a, draft)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const kal::tabs::Form form = *p.form;
  Tab back = a;
  Step first = f.step;
  first.typed = typed_to_make(form, f, salt);
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return false;
  const Snapshot s1 = b.snapshot();
  const Made m = made_of(s1, two_users::changes(s0, s1), form, first.typed);
  if (m.table.empty()) return true;  // no typed text went into what it made
  const std::string v2 = value_instead(form, m, salt + 30);
  if (v2.empty()) return true;
  Step press = x;
  for (const auto& [name, value] : first.typed)
    if (form.field(name)) press.typed.emplace_back(name, name == m.name ? v2 : value);
  std::string said;  // what the pages on the way said in red
  const auto note = [&](const Tab& t) {
    if (says(t) && two_users::red(t)) said += (said.empty() ? "" : " | ") + two_users::said_in_red(t);
  };
  const kal::tabs::Control* typed_into = form.field(m.name);
  Judged judged;
  judged.varied = {{m.name, typed_into ? typed_into->type : "text", v2, m.table, m.key, m.field}};
  if (!two_users::take(back, press)) return true;
  note(back);
  Snapshot before = b.snapshot();
  judged.press(x.text(), back, s1, before, false);
  std::string picked, id;
  if (!shows_button(back, f.step)) {
    if (!two_users::choose(back, form, &picked, &id)) return true;  // it leads elsewhere
    note(back);
    const Snapshot chosen = b.snapshot();
    judged.press("the choice " + picked + "=" + id, back, before, chosen, false);
    before = chosen;
    if (!shows_button(back, f.step)) return true;
  }
  Step save = f.step;
  save.typed.clear();
  if (!two_users::take(back, save)) return true;
  note(back);
  const Snapshot s2 = b.snapshot();
  // A correction still, unless a press on the way stored the value.
  judged.press(f.step.text() + " untouched", back, before, s2, !holds(before, m, m.key, v2));
  b.compared("a record made, corrected after Back with another button");
  const Lines d = two_users::changes(s1, s2);
  Lines lost;
  if (!holds(s2, m, m.key, v2))
    lost.push_back(m.table + "[" + m.key + "]." + m.field + " is '" +
                   kal::tabs::field(s2, m.table, m.key, m.field) + "', typed '" + v2 + "'");
  // A pick of the record's own field ("Transakcje_Id_Firmy"): the record
  // takes it.
  const std::string own_field = picked.rfind(m.table + "_", 0) == 0 ? picked.substr(m.table.size() + 1) : "";
  if (!own_field.empty() && s1.at(m.table).at(m.key).count(own_field) &&
      kal::tabs::field(s2, m.table, m.key, own_field) != id)
    lost.push_back(m.table + "[" + m.key + "]." + own_field + " is '" + kal::tabs::field(s2, m.table, m.key, own_field) +
                   "', picked '" + id + "'");
  const std::string variant = "made " + m.table + "[" + m.key + "], Back, " + m.name + "='" + v2 + "' typed with " +
                              x.text() + (picked.empty() ? "" : ", " + picked + "=" + id + " picked") + ", then " +
                              f.step.text();
  if (lost.empty()) {
    if (!judged.wrong.empty()) ADD_FAILURE() << two_users::finding(f, variant, judged.text(), d, &back);
    return true;
  }
  std::string what = "what was typed was not stored:";
  for (const std::string& l : lost) what += "\n    " + l;
  for (const auto& [table, key] : added_records(d))
    if (table == m.table) what += "\n  it made " + table + "[" + key + "] instead";
  if (!judged.wrong.empty()) what += "\n  " + judged.text();
  if (said.empty())
    ADD_FAILURE() << two_users::finding(f, variant,
                                        what + "\n  and nothing said so in red" +
                                            (back.shows("poprawiono") ? " (the page says \"poprawiono\")" : ""),
                                        d, &back);
  else if (!d.empty() || !judged.wrong.empty())
    ADD_FAILURE() << two_users::finding(f, variant, what + "\n  said in red (" + said + ")" +
                                        (d.empty() ? "" : ", yet stored the rest"), d, &back);
  return true;
}

// --- corrections after Back, field by field -------------------------------------------------------

// How a correction after Back changes one field of the form that made a
// record: to another value; emptied (a text, a text area; a box
// unticked); put back to what the fresh form showed (a list: the option it
// showed, its first when none is chosen).
enum class Vary { anew, emptied, put_back };

const char* vary_name(Vary v) {
  switch (v) {
    case Vary::anew: return "changed";
    case Vary::emptied: return "emptied";
    case Vary::put_back: return "put back to what the fresh form showed";
  }
  return "";
}

// A field of a record-making form that a correction varies, where the
// record the form made stores it, and how it is varied.
struct Varied {
  std::string control;
  std::string table, field;
  Vary how;
};

// The fields of a record-making form that a correction varies, learned
// from a press that made a record; whether that press typed every field
// of the form (else only what the walk typed to make one).
struct Corrections {
  std::vector<Varied> varied;
  bool every_field = true;
  bool returned = false;  // the press returned a page of the record's own form (returned_save)
};

// The fields of the form a user may change that a correction varies: not
// an Id typed as a number (it names a record; another number names none).
std::vector<const kal::tabs::Control*> variable(const kal::tabs::Form& form) {
  std::vector<const kal::tabs::Control*> out;
  for (const kal::tabs::Control* c : two_users::editable(form))
    if (!(c->type == "text" && c->name.find("Id_") != std::string::npos)) out.push_back(c);
  return out;
}

bool is_variable(const kal::tabs::Form& form, const std::string& name) {
  for (const kal::tabs::Control* c : variable(form))
    if (c->name == name) return true;
  return false;
}

// Whether the control is named after the field: "..._<field>" or the field
// itself (a row's ".<n>" aside).
bool named_after(std::string control, const std::string& field) {
  const std::size_t dot = control.rfind('.');
  if (dot != std::string::npos && dot + 1 < control.size() &&
      std::all_of(control.begin() + static_cast<std::ptrdiff_t>(dot) + 1, control.end(),
                  [](unsigned char ch) { return std::isdigit(ch); }))
    control.erase(dot);
  if (control == field) return true;
  return control.size() > field.size() && control.compare(control.size() - field.size(), field.size(), field) == 0 &&
         control[control.size() - field.size() - 1] == '_';
}

// Whether the text is a date as a form shows one ("14.12.2026",
// "2026-12-14").
bool is_date(const std::string& v) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](unsigned char ch) { return std::isdigit(ch); });
  };
  if (v.size() != 10) return false;
  if (v[2] == '.' && v[5] == '.') return digits(0, 2) && digits(3, 2) && digits(6, 4);
  return v[4] == '-' && v[7] == '-' && digits(0, 4) && digits(5, 2) && digits(8, 2);
}

// A field of a record: where a form's field is stored.
struct Place {
  std::string table, key, field;
};

// Where a press (its changes, the files after it) stored what was typed
// into the control on the record it made: a field of a record it added
// that holds the value.  A text with letters is found by its value; any
// other value (a number, a date, an option, a box's mark) only in a field
// the control is named after, so that no count or Id matches by chance.  A
// field the control is named after first; within the table and field
// given, when given.
Place stored_where(const Snapshot& after, const Lines& changes, const kal::tabs::Control& c, const std::string& typed,
                   const std::string& table = "", const std::string& field = "") {
  const bool letters = std::any_of(typed.begin(), typed.end(), [](unsigned char ch) { return std::isalpha(ch); });
  Place best;
  int best_score = -1;
  const auto consider = [&](const std::string& t, const std::string& k, const std::string& f, const std::string& v) {
    if (!table.empty() && (t != table || f != field)) return;
    const bool named = named_after(c.name, f);
    if (!named && (!letters || f == "Id" || f.rfind("Id_", 0) == 0)) return;
    if (!two_users::holds_typed(typed, c.type, v)) return;
    const int score = named ? (c.name.find(t) != std::string::npos ? 2 : 1) : 0;
    if (score > best_score) best = {t, k, f}, best_score = score;
  };
  for (const std::string& l : changes) {
    const Change ch = two_users::parse(l);
    if (ch.added && after.count(ch.table) && after.at(ch.table).count(ch.key))
      for (const auto& [f, v] : after.at(ch.table).at(ch.key)) consider(ch.table, ch.key, f, v);
  }
  return best;
}

// What a record-making press types to learn where the record stores each
// field: what typed_to_make types, and every field a correction may vary
// typed with a value of its own other than the form shows (salt and on).
// A number the walk typed into a field shown empty (a name, a code) is
// typed anew too: a record another check made may hold it, and a name
// must stay unique.  The salts are above those of the walk's values.
Params typed_to_learn(const kal::tabs::Form& form, const Found& f, int salt) {
  Params typed = typed_to_make(form, f, salt);
  int k = 0;
  for (const kal::tabs::Control* c : variable(form)) {
    const std::string shown = two_users::shown_value(form, *c);
    const auto it = std::find_if(typed.begin(), typed.end(), [&](const auto& t) { return t.first == c->name; });
    std::string v = it != typed.end() ? it->second : shown;
    const bool walks = shown.empty() && !v.empty() &&
                       std::all_of(v.begin(), v.end(), [](unsigned char ch) { return std::isdigit(ch); });
    for (int tries = 0; tries < 5 && (v == shown || (walks && tries == 0)); ++tries)
      v = two_users::changed_value(form, *c, salt + 50 + k++);
    if (v == shown) continue;
    if (it != typed.end())
      it->second = v;
    else
      typed.emplace_back(c->name, v);
  }
  return typed;
}

// The fields a correction of a record-making form varies (the form on its
// own page), learned from a press that made a record there: where each
// field typed went.  None when the form adds its record to another (a
// line's "Dodaj": pressed again with a value changed, it adds another).
// Each field is changed, emptied (a text, a text area, a box) and put back
// (but where the fresh form showed nothing: then it is emptied); at most
// kFieldsOfACorrection fields, spread over the form (every field with
// KAL_TWO_USERS_ALL_CORRECTIONS set).
constexpr std::size_t kFieldsOfACorrection = 3;
// The salts of a press's values: salt to salt + kAsSalt.
constexpr int kAsSalt = 100;

bool all_corrections() { return std::getenv("KAL_TWO_USERS_ALL_CORRECTIONS") != nullptr; }

// The salt of a press's values: each takes kAsSalt of its own, above the
// salts of the walk's values, so that no two presses of a shard type the
// same name (a value list takes a name it has as if it were added).
int next_salt() {
  static int salt = 3000;
  return salt += kAsSalt;
}

// A press of the record-making button on a copy of the page with the
// values typed.  A value the page refuses in red, quoting it ("Niemożliwa
// data '3062' w polu ...": a date shown empty, typed a number), is typed
// no more (the form sends what it shows) and the button pressed again.
// Refused in red otherwise, where the road to the form ends with a pick
// (its button, then its choice: a user is a firm picked first), the pick
// is made again with the list's next choice (a firm that has a user makes
// no other) and the button pressed on the page it returned.  At most
// kMakingRounds presses.  What was typed in the end, the page pressed
// (what Back shows), the page the press returned, the files before and
// after it and what it changed.
constexpr int kMakingRounds = 4;

struct Making {
  bool pressed = false;  // the page showed the button
  Params typed;
  Tab page, tab;
  Snapshot before, after;
  Lines changes;
  bool made() const { return !added_records(changes).empty(); }
  bool typed_into(const std::string& name) const {
    return std::any_of(typed.begin(), typed.end(), [&](const auto& t) { return t.first == name; });
  }
};

Making make_record(Bench& b, const Tab& page, const Found& f, Params typed) {
  Making m{false, std::move(typed), page, page, {}, {}, {}};
  const bool picked = f.road.size() >= 2 && f.road[f.road.size() - 2].press && !f.road.back().press;
  int choice = 0;
  for (int round = 0; round < kMakingRounds; ++round) {
    m.tab = m.page;
    Step press = f.step;
    press.typed = m.typed;
    m.before = b.snapshot();
    if (!(m.pressed = two_users::take(m.tab, press))) return m;
    m.after = b.snapshot();
    m.changes = two_users::changes(m.before, m.after);
    if (m.made() || !two_users::red(m.tab)) return m;
    const std::string said = two_users::said_in_red(m.tab);
    const std::size_t was = m.typed.size();
    m.typed.erase(std::remove_if(m.typed.begin(), m.typed.end(),
                                 [&](const auto& t) {
                                   return !t.second.empty() && said.find("'" + t.second + "'") != std::string::npos;
                                 }),
                  m.typed.end());
    if (m.typed.size() != was) continue;
    if (!picked) return m;
    // The pick made again, with its next choice.
    const std::vector<kal::tabs::Form> all = kal::tabs::forms(m.page.page());
    const two_users::Pressed p = two_users::find_button(all, f.step);
    Tab again = m.page;
    std::string name, id;
    if (!p.form || !two_users::take(again, f.road[f.road.size() - 2]) ||
        !two_users::choose(again, *p.form, &name, &id, nullptr, choice++) || !shows_button(again, f.step))
      return m;
    m.page = again;
  }
  return m;
}

// A record made by its form on the draft's page (road), one field typed
// there; Back, that field varied (every other as the first press typed
// it) and another button of the form (beside) pressed with it, its pick's
// choice followed, then the record-making button pressed untouched on the
// page that returned, as corrected_with_a_button does.  Every press after
// Back is judged by what its page said against the files (judge_press);
// in the end the record holds the field as varied, or a page on the way
// said in red that nothing of its press was stored.
bool corrected_beside(Bench& b, const Found& f, const Road& road, const Corrections& cs, const Varied& v,
                      const Step& beside, int salt) {
  Tab a = b.w().a();
  if (!b.at(true, a, road)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const kal::tabs::Form form = *p.form;
  const kal::tabs::Control* c = form.field(v.control);
  if (!c) return true;  // not on this page of the form
  const std::string shown = two_users::shown_value(form, *c);
  // A value of the field other than those given, typed by a user.
  const auto other = [&](const std::set<std::string>& not_these, int from) {
    for (int k = 0; k < 8; ++k)
      if (const std::string x = two_users::changed_value(form, *c, from + k); !not_these.count(x)) return x;
    return std::string();
  };
  std::string v1, v2;
  switch (v.how) {
    case Vary::anew: v1 = other({shown}, salt), v2 = other({shown, v1, ""}, salt + 10); break;
    case Vary::emptied: v1 = c->type == "checkbox" ? c->value : other({shown, ""}, salt), v2 = ""; break;
    case Vary::put_back: v1 = other({shown}, salt), v2 = shown; break;
  }
  if ((v1.empty() && c->type != "checkbox") || v1 == v2 || (v.how == Vary::anew && v2.empty())) return true;
  Params typed = cs.every_field ? typed_to_learn(form, f, salt) : typed_to_make(form, f, salt);
  const auto it = std::find_if(typed.begin(), typed.end(), [&](const auto& t) { return t.first == v.control; });
  if (it != typed.end())
    it->second = v1;
  else
    typed.emplace_back(v.control, v1);
  const Making m = make_record(b, a, f, typed);
  // Made nothing here: on fresh tables.
  if (!m.made()) return false;
  Tab back = m.page;
  if (!m.typed_into(v.control)) return true;  // the page refused it typed so
  const Snapshot& s1 = m.after;
  const Place at = stored_where(s1, m.changes, *c, v1, v.table, v.field);
  if (at.table.empty()) return true;  // the field went elsewhere here
  Step press = beside;
  for (const auto& [name, value] : m.typed)
    if (form.field(name)) press.typed.emplace_back(name, name == v.control ? v2 : value);
  const std::string shown_as =
      v.how == Vary::put_back ? " ('" + v2 + "')" : v.how == Vary::anew ? " to '" + v2 + "'" : "";
  const std::string variant = "made " + at.table + "[" + at.key + "] with " + v.control + "='" + v1 + "', Back, " +
                              v.control + " " + vary_name(v.how) + shown_as + ", with " + beside.text();
  Judged judged;
  judged.varied = {{v.control, is_date(v1) ? "date" : c->type, v2, at.table, at.key, at.field}};
  if (!two_users::take(back, press)) return true;
  Snapshot before = b.snapshot();
  judged.press(beside.text(), back, s1, before, false);
  if (!shows_button(back, f.step)) {
    std::string picked, id;
    if (!two_users::choose(back, form, &picked, &id)) return true;  // it leads elsewhere
    const Snapshot chosen = b.snapshot();
    judged.press("the choice " + picked + "=" + id, back, before, chosen, false);
    before = chosen;
    if (!shows_button(back, f.step)) return true;
  }
  Step save = f.step;
  save.typed.clear();
  // A correction still, unless a press on the way stored the field.
  const bool correction = !two_users::holds_typed(v2, c->type, kal::tabs::field(before, at.table, at.key, at.field));
  if (!two_users::take(back, save)) return true;
  const Snapshot after = b.snapshot();
  judged.press(f.step.text() + " untouched", back, before, after, correction);
  const std::string stored = kal::tabs::field(after, at.table, at.key, at.field);
  if (!judged.red && !two_users::holds_typed(v2, judged.varied[0].type, stored))
    judged.wrong.push_back("in the end " + at.table + "[" + at.key + "]." + at.field + " is '" + stored +
                           "', and no page on the way said in red that it was not stored");
  b.compared(std::string("a record made, a field ") + vary_name(v.how) +
             " in its correction after Back with another button");
  if (!judged.wrong.empty())
    ADD_FAILURE() << two_users::finding(f, variant, judged.text(), two_users::changes(s1, after), &back);
  return true;
}

// The value typed into the field; empty when none is.
std::string typed_value(const Params& typed, const std::string& name) {
  for (const auto& [n, v] : typed)
    if (n == name) return v;
  return "";
}

// The record a press of its form made (m, on the form's page) corrected
// after Back: the record-making button pressed again for each variation
// of the form's fields (cs) in turn, typed over what the last press that
// stored something typed, so that each varies one field alone, as a user
// who goes Back to put right one thing after another.  Each press is
// judged by what its page said against the files (judge_press).
void corrected_field_by_field(Bench& b, const Found& f, const kal::tabs::Form& form, const Making& m,
                              const Corrections& cs, const std::map<std::string, Place>& places, int salt) {
  Params last = m.typed;  // what the last press that stored something typed
  Snapshot before = m.after;
  int k = 0;
  for (const Varied& v : cs.varied) {
    const auto at = places.find(v.control);
    const kal::tabs::Control* c = form.field(v.control);
    if (at == places.end() || !c || !m.typed_into(v.control)) continue;
    const std::string shown = two_users::shown_value(form, *c), was = typed_value(last, v.control);
    std::string now = v.how == Vary::put_back ? shown : "";
    if (v.how == Vary::anew)
      for (int tries = 0; tries < 8 && (now.empty() || now == was || now == shown); ++tries)
        now = two_users::changed_value(form, *c, salt + 10 + k++);
    if (now == was || (v.how == Vary::anew && (now.empty() || now == shown))) continue;
    Params typed = last;
    for (auto& [name, value] : typed)
      if (name == v.control) value = now;
    Tab back = m.page;
    Step again = f.step;
    again.typed = typed;
    if (!two_users::take(back, again)) return;
    const Snapshot after = b.snapshot();
    const Lines d = two_users::changes(before, after);
    b.compared(std::string("a record made, a field ") + vary_name(v.how) + " in its correction after Back");
    const two_users::Said said = two_users::said_of(back);
    const std::string type = is_date(was) || is_date(now) ? "date" : c->type;
    const Lines wrong = two_users::judge_press(said, true, d, after, {{v.control, type, now, at->second.table,
                                                                         at->second.key, at->second.field}});
    if (!wrong.empty()) {
      std::string what = "the page said " + two_users::said_text(said) + ":";
      for (const std::string& l : wrong) what += "\n    " + l;
      ADD_FAILURE() << two_users::finding(f,
                                          "made " + at->second.table + "[" + at->second.key + "], Back, " + v.control +
                                              " " + vary_name(v.how) + (now.empty() ? "" : " ('" + now + "')") +
                                              ", the last press that stored typed '" + was + "'",
                                          what, d, &back);
    }
    if (!d.empty()) last = typed;
    before = after;
  }
}

// The walk's save whose button the page shows and that stores a field of a
// record the changes added: the form of the record made that its making
// press returned (a new card's page after the card list's "Dodaj").  Of
// several, the one that does least else (besides).
const Found* returned_save(const Tab& t, const Lines& made) {
  std::set<std::string> tables;
  for (const auto& [table, key] : added_records(made)) tables.insert(table);
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(t.page());
  const Found* best = nullptr;
  for (const Found& s : two_users::walk().saves) {
    if (!two_users::find_button(all, s.step).form || (best && !(besides(s) < besides(*best)))) continue;
    for (const Field& fd : s.fields)
      if (plain(fd) && tables.count(two_users::parse(fd.effect.front()).table)) {
        best = &s;
        break;
      }
  }
  return best;
}

// A record made as the walk made it; on the page its press returned, the
// record's own form (returned_save), its fields typed and saved; Back to
// that page, and the save pressed again for each field changed, emptied
// and put back to what the page showed, in turn, typed over what the last
// press that stored something typed (each varies one field alone): stored,
// or said in red (and nothing written); never told it was sent already; a
// page that says "poprawiono" stored it (judge_press).  At most
// kFieldsOfACorrection fields, spread over the form.
bool corrected_on_its_page(Bench& b, const Found& f, int salt) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const Making m = make_record(b, a, f, typed_to_make(*p.form, f, salt));
  if (!m.made()) return false;  // made nothing here: on fresh tables
  const Found* save = returned_save(m.tab, m.changes);
  if (!save) return true;
  const Tab page = m.tab;  // the made record's page, as Back shows it
  const std::vector<kal::tabs::Form> forms = kal::tabs::forms(page.page());
  const two_users::Pressed sp = two_users::find_button(forms, save->step);
  if (!sp.form) return true;
  const kal::tabs::Form& form = *sp.form;
  // The fields of the save that store a field of the record made; a row's
  // field (".<n>") where the row is the record made ("<table>_Id.<n>").
  std::vector<std::pair<const kal::tabs::Control*, Place>> fields;
  for (const Field& fd : save->fields) {
    const kal::tabs::Control* c = form.field(fd.name);
    if (!plain(fd) || !c) continue;
    const Change e = two_users::parse(fd.effect.front());
    std::size_t dot = fd.name.rfind('.');
    if (dot != std::string::npos && (dot + 1 == fd.name.size() ||
                                     !std::all_of(fd.name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, fd.name.end(),
                                                  [](unsigned char ch) { return std::isdigit(ch); })))
      dot = std::string::npos;
    const kal::tabs::Control* row =
        dot == std::string::npos ? nullptr : form.field(e.table + "_Id" + fd.name.substr(dot));
    for (const auto& [table, key] : added_records(m.changes))
      if (table == e.table && (dot == std::string::npos || (row && row->value == key)))
        fields.push_back({c, {table, key, e.field}});
  }
  const std::size_t n = fields.size();
  const bool every = all_corrections() || n <= kFieldsOfACorrection;
  std::vector<std::pair<const kal::tabs::Control*, Place>> taken;
  for (std::size_t k = 0; k < (every ? n : kFieldsOfACorrection); ++k)
    taken.push_back(fields[every ? k : k * n / kFieldsOfACorrection]);
  // The first save: each field a value of its own, other than the page
  // shows and not empty.
  int k = 0;
  Params last;
  for (const auto& [c, at] : taken) {
    const std::string shown = two_users::shown_value(form, *c);
    std::string v;
    for (int tries = 0; tries < 8 && (v.empty() || v == shown); ++tries)
      v = two_users::changed_value(form, *c, salt + k++);
    if (!v.empty() && v != shown) last.emplace_back(c->name, v);
  }
  if (last.empty()) return true;
  Tab first = page;
  Step press = save->step;
  press.typed = last;
  Snapshot before = b.snapshot();
  if (!two_users::take(first, press)) return true;
  Snapshot after = b.snapshot();
  if (two_users::changes(before, after).empty()) return true;  // the save stores none of them here
  before = after;
  for (const auto& [c, at] : taken) {
    const std::string shown = two_users::shown_value(form, *c);
    const bool can_empty = c->type == "text" || c->type == "textarea" || c->type == "checkbox";
    for (const Vary how : {Vary::anew, Vary::emptied, Vary::put_back}) {
      if ((how == Vary::emptied && !can_empty) || (how == Vary::put_back && can_empty && shown.empty())) continue;
      const std::string was = typed_value(last, c->name);
      std::string now = how == Vary::put_back ? shown : "";
      if (how == Vary::anew)
        for (int tries = 0; tries < 8 && (now.empty() || now == was || now == shown); ++tries)
          now = two_users::changed_value(form, *c, salt + k++);
      if (now == was || (how == Vary::anew && (now.empty() || now == shown))) continue;
      Params typed = last;
      for (auto& [name, value] : typed)
        if (name == c->name) value = now;
      Tab back = page;
      press.typed = typed;
      if (!two_users::take(back, press)) return true;
      after = b.snapshot();
      const Lines d = two_users::changes(before, after);
      b.compared(std::string("a record made, a field ") + vary_name(how) +
                 " in a correction after Back on the page that made it returned");
      const two_users::Said said = two_users::said_of(back);
      const std::string type = is_date(was) || is_date(now) ? "date" : c->type;
      Lines wrong = two_users::judge_press(said, false, d, after, {{c->name, type, now, at.table, at.key, at.field}});
      const std::string stored = kal::tabs::field(after, at.table, at.key, at.field);
      if (said.repeated) wrong.push_back("a value changed after Back was told the form was sent already");
      if (!said.red && !two_users::holds_typed(now, type, stored))
        wrong.push_back("not stored: " + at.table + "[" + at.key + "]." + at.field + " is '" + stored + "', " +
                        c->name + (now.empty() ? " emptied" : " typed '" + now + "'"));
      if (!wrong.empty()) {
        std::string what = "the page said " + two_users::said_text(said) + ":";
        for (const std::string& l : wrong) what += "\n    " + l;
        ADD_FAILURE() << two_users::finding(f,
                                            "made " + at.table + "[" + at.key + "], on the page that returned " +
                                                save->step.text() + ", Back, " + c->name + " " + vary_name(how) +
                                                (now.empty() ? "" : " ('" + now + "')") +
                                                ", the last press that stored typed '" + was + "'",
                                            what, d, &back);
      }
      if (!d.empty()) last = typed;
      before = after;
    }
  }
  return true;
}

// The fields of a record-making form that a correction varies (cs), learned
// from a press that made a record on the form's page (every field typed a
// value of its own, or what the walk typed to make one when that is
// refused): where the record made holds each.  Then that record corrected
// after Back field by field (corrected_field_by_field).  False when the
// form made no record here (on fresh tables then).
bool corrections_of(Bench& b, const Found& f, Corrections& out) {
  out = {};
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form) return false;
  const kal::tabs::Form form = *p.form;
  const int salt = next_salt();
  Making m = make_record(b, a, f, typed_to_learn(form, f, salt));
  if (!m.pressed) return false;
  if (!m.made()) {
    // Refused with every field typed: what the walk typed to make one.
    out.every_field = false;
    m = make_record(b, a, f, typed_to_make(form, f, next_salt()));
    if (!m.made()) return false;
  }
  out.returned = returned_save(m.tab, m.changes) != nullptr;
  const Snapshot& s1 = m.after;
  const Lines& d = m.changes;
  std::vector<std::pair<const kal::tabs::Control*, Place>> stored;
  for (const auto& [name, value] : m.typed) {
    const kal::tabs::Control* c = form.field(name);
    if (!c || !is_variable(form, name)) continue;
    const Place at = stored_where(s1, d, *c, value);
    if (at.table.empty()) continue;
    if (made_into(s1, {at.table, at.key, at.field, name, value}, form)) {
      out.varied.clear();
      return true;
    }
    stored.push_back({c, at});
  }
  std::map<std::string, Place> places;  // where the record made holds each field taken
  const std::size_t n = stored.size();
  const bool every = all_corrections() || n <= kFieldsOfACorrection;
  for (std::size_t k = 0; k < (every ? n : kFieldsOfACorrection); ++k) {
    const auto& [c, at] = stored[every ? k : k * n / kFieldsOfACorrection];
    places[c->name] = at;
    const bool can_empty = c->type == "text" || c->type == "textarea" || c->type == "checkbox";
    if (c->type != "checkbox") out.varied.push_back({c->name, at.table, at.field, Vary::anew});
    if (can_empty) out.varied.push_back({c->name, at.table, at.field, Vary::emptied});
    if (!can_empty || !two_users::shown_value(form, *c).empty())
      out.varied.push_back({c->name, at.table, at.field, Vary::put_back});
  }
  corrected_field_by_field(b, f, form, m, out, places, salt);
  return true;
}

// Whether no action before it in the walk is the same button on the same
// road (the walk found a new record's button pressed alone, and again
// with what its probe typed): its form's corrections are taken once.
bool first_of_its_button(const Found& f) {
  for (const Found& a : two_users::walk().actions) {
    if (&a == &f) return true;
    if (!a.link && same_button(a, f)) return false;
  }
  return true;
}

// The buttons of a form that show a row of it ("Usuń 1."), one of each
// caption's shape.
std::set<std::string> row_buttons(const Tab& t, const Step& of) {
  std::set<std::string> out;
  for (const Step& s : two_users::buttons_of(t.page(), of))
    if (two_users::digits_hashed(s.caption) != s.caption) out.insert(s.caption);
  return out;
}

// The buttons of the form beside the record-making one on the draft's page
// that a correction is pressed with, each of the first kButtonsBeside
// pressed once on the draft's page to see what it does: first those that
// change the draft's lines (a line's "Dodaj", "Usuń 1."), then those that
// show a pick list, then the others that show the form again; none that
// leads elsewhere.  At most kButtonsOfACorrection (every one with
// KAL_TWO_USERS_ALL_CORRECTIONS set).
constexpr std::size_t kButtonsOfACorrection = 3;

std::vector<Step> buttons_on_the_draft(Bench& b, const Found& f, const Road& draft) {
  Tab a = b.w().a();
  if (!b.at(true, a, draft)) return {};
  std::vector<Step> lines, picks, others, all = buttons_beside(a, f.step);
  if (!all_corrections() && all.size() > kButtonsBeside) all.resize(kButtonsBeside);
  const std::set<std::string> rows = row_buttons(a, f.step);
  for (const Step& x : all) {
    Tab t = a;
    if (!two_users::take(t, x)) continue;
    bool pick = false;
    for (const kal::tabs::Form& form : kal::tabs::forms(t.page())) pick = pick || form.field("backhref");
    if (shows_button(t, f.step))
      (row_buttons(t, f.step) != rows ? lines : others).push_back(x);
    else if (pick)
      picks.push_back(x);
  }
  lines.insert(lines.end(), picks.begin(), picks.end());
  lines.insert(lines.end(), others.begin(), others.end());
  if (!all_corrections() && lines.size() > kButtonsOfACorrection) lines.resize(kButtonsOfACorrection);
  return lines;
}

// The variations a correction beside each button takes: kVariationsBeside
// of the form's, taken in turn, so that the buttons of a form meet its
// fields and ways spread; every one with KAL_TWO_USERS_ALL_CORRECTIONS set.
constexpr std::size_t kVariationsBeside = 1;

std::vector<const Varied*> varied_beside(const Corrections& cs, std::size_t button) {
  std::vector<const Varied*> out;
  const std::size_t n = cs.varied.size();
  if (all_corrections() || n <= kVariationsBeside) {
    for (const Varied& v : cs.varied) out.push_back(&v);
    return out;
  }
  for (std::size_t k = 0; k < kVariationsBeside; ++k) out.push_back(&cs.varied[(button * kVariationsBeside + k) % n]);
  return out;
}

// A record made from a draft with a line; Back to the draft's page, a
// line's button ("Usuń 1.") pressed there: it acts on the line of the
// record made, or says in red that the line is not on the record and
// changes nothing.  Never an empty list that changed nothing and said
// nothing.
bool old_draft_row(Bench& b, const Found& f, const Found& row) {
  Tab a = b.w().a();
  if (!b.at(true, a, row.road)) return false;
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(a.page());
  const two_users::Pressed p = two_users::find_button(all, f.step);
  if (!p.form || !shows_button(a, row.step)) return true;  // the row is of another form
  Tab back = a;
  Step first = f.step;
  first.typed = typed_to_make(*p.form, f, 700);
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return false;
  const Snapshot s1 = b.snapshot();
  const auto made = added_records(two_users::changes(s0, s1));
  if (made.empty()) return true;
  if (!two_users::take(back, row.step)) return true;
  const Snapshot s2 = b.snapshot();
  b.compared("a row's button on a draft's page after the draft was stored");
  const Lines d = two_users::changes(s1, s2);
  std::string records;
  for (const auto& [table, key] : made) records += (records.empty() ? "" : ", ") + table + "[" + key + "]";
  const std::string variant = row.step.text() + " on the draft's page after it was stored as " + records;
  if (d.empty() && says(back) && !two_users::red(back))
    ADD_FAILURE() << two_users::finding(f, variant,
                                        "it changed nothing and said nothing in red (the line is not on the record)",
                                        {}, &back);
  else if (!d.empty() && two_users::red(back))
    ADD_FAILURE() << two_users::finding(f, variant, "it said in red that it acted on nothing, yet changed the tables", d,
                                        &back);
  return true;
}

// --- pages held while the same user works in another tab ----------------------------------------

// The addresses that open a record (a link of the walk's roads that names
// it by "<table>_Id" and changed nothing), for every record of its table:
// the links of each shape in turn, so that records of every kind come up.
std::vector<std::string> record_links(const Snapshot& s) {
  std::vector<std::pair<std::string, std::string>> shapes;  // the link before and after the Id, its table
  std::set<std::string> seen, acting;
  for (const Found& f : two_users::walk().actions)
    if (f.link) acting.insert(two_users::digits_hashed(f.step.where));
  const auto take_link = [&](const Step& st) {
    const std::size_t q = st.where.find('?');
    if (st.press || q == std::string::npos || acting.count(two_users::digits_hashed(st.where))) return;
    std::size_t at = q + 1;
    while (at < st.where.size()) {
      std::size_t end = st.where.find('&', at);
      if (end == std::string::npos) end = st.where.size();
      const std::string p = st.where.substr(at, end - at);
      const std::size_t eq = p.find('=');
      const std::string table = eq == std::string::npos ? "" : two_users::named_table(p.substr(0, eq));
      if (!table.empty() && s.count(table)) {
        const std::string head = st.where.substr(0, at + eq + 1), tail = st.where.substr(end);
        if (seen.insert(head + "#" + tail).second) shapes.push_back({head + "\n" + tail, table});
        return;
      }
      at = end + 1;
    }
  };
  for (const auto* list : {&two_users::walk().actions, &two_users::walk().saves})
    for (const Found& f : *list)
      for (const Step& st : f.road) take_link(st);
  std::vector<std::vector<std::string>> each;
  for (const auto& [link, table] : shapes) {
    const std::size_t nl = link.find('\n');
    each.emplace_back();
    for (const auto& [key, fields] : s.at(table))
      if (key.find('#') == std::string::npos) each.back().push_back(link.substr(0, nl) + key + link.substr(nl + 1));
  }
  std::vector<std::string> out;
  for (std::size_t i = 0;; ++i) {
    bool any = false;
    for (const auto& links : each)
      if (i < links.size()) out.push_back(links[i]), any = true;
    if (!any) break;
  }
  return out;
}

// What a user does in another tab while a page waits in one: opens
// kOthersOpened records of every kind, then jumps to a repair by its
// barcode ("Przejdź" on the repairs list).
constexpr std::size_t kOthersOpened = 40;

std::string work_elsewhere(Bench& b, const std::string& code) {
  Tab other(b.w().server(), code);
  const std::vector<std::string> links = record_links(b.snapshot());
  std::size_t opened = 0;
  for (const std::string& l : links) {
    if (opened >= kOthersOpened) break;
    other.follow_href(l + (l.find('?') == std::string::npos ? "?" : "&") + "sess_code=" + code);
    if (other.status() == 200) ++opened;
  }
  // The last repair of the list, which no road of the walk holds.
  std::string number;
  const Snapshot now = b.snapshot();
  for (const auto& [key, r] : now.at("Naprawy"))
    if (key.size() < 7 && r.count("numer") && !r.at("numer").empty() && r.at("flags") == "0") number = r.at("numer");
  two_users::home(other);
  other.press("Przejdź", {{"Nbarcode", number}});
  return std::to_string(opened) + " records opened and the barcode jump to " + number + " in another tab";
}

// A page held: the tab, and what its save types (a field it stores alone,
// found so on fresh tables) or that it makes a record.
struct Held {
  const Found* f;
  const Field* field = nullptr;  // none: a new record's form
  Tab tab;
};

// Every save's page and every new record's form, held in a tab of A's
// session while A opens kOthersOpened other records and jumps to a repair
// by its barcode in another tab; then each saved: it stores what was typed
// (a new record's form makes its record) and is not refused.
void held_pages(Bench& b, int shard) {
  std::vector<Held> held;
  static const std::vector<Found> saves = distinct_saves();
  for (const Found* save : share(saves, shard)) {
    const Field* field = field_beside(*save, {});
    if (!field) continue;
    // Stored alone on this road, on these tables.
    Tab t = b.w().a();
    if (!b.at(true, t, save->road)) continue;
    const std::string v = other_value(t, save->step, field->name, 6);
    const Snapshot s0 = b.snapshot();
    if (v.empty() || !two_users::take(t, typing(save->step, {{field->name, v}}))) continue;
    if (!two_users::not_stored(field->effect, s0, b.snapshot(), v, field->type).empty()) continue;
    held.push_back({save, field, b.w().a()});
  }
  for (const Found* f : share(two_users::walk().actions, shard))
    if (makes_a_record(*f)) held.push_back({f, nullptr, b.w().a()});
  std::vector<Held> shown;
  for (Held& h : held)
    if (b.at(true, h.tab, h.f->road) && shows_button(h.tab, h.f->step) &&
        (h.field || two_users::named_records(h.tab.page(), h.f->step).empty()))
      shown.push_back(h);
  std::map<std::string, std::string> elsewhere;  // by session
  for (const Held& h : shown)
    if (!elsewhere.count(h.tab.code())) elsewhere[h.tab.code()] = work_elsewhere(b, h.tab.code());
  for (Held& h : shown) {
    const std::string variant = "held while " + elsewhere[h.tab.code()];
    SCOPED_TRACE(h.f->name());
    const Snapshot s0 = b.snapshot();
    if (h.field) {
      const std::string v = other_value(h.tab, h.f->step, h.field->name, 7);
      if (v.empty() || !two_users::take(h.tab, typing(h.f->step, {{h.field->name, v}}))) continue;
      const Snapshot s1 = b.snapshot();
      b.compared("a page held while its user worked elsewhere");
      const Lines lost = two_users::not_stored(h.field->effect, s0, s1, v, h.field->type);
      if (two_users::red(h.tab))
        ADD_FAILURE() << two_users::finding(*h.f, variant + ", " + h.field->name + "='" + v + "' typed",
                                            "the save was refused in red", two_users::changes(s0, s1), &h.tab);
      else if (!lost.empty())
        ADD_FAILURE() << two_users::finding(*h.f, variant + ", " + h.field->name + "='" + v + "' typed",
                                            "what was typed was not stored", lost, &h.tab);
    } else {
      const std::vector<kal::tabs::Form> all = kal::tabs::forms(h.tab.page());
      const two_users::Pressed p = two_users::find_button(all, h.f->step);
      if (!p.form) continue;
      Step make = h.f->step;
      // As the walk made one: what it typed, its words typed anew, or
      // nothing.
      make.typed = typed_anew(*p.form, h.f->step.typed, 800);
      if (!two_users::take(h.tab, make)) continue;
      const Snapshot s1 = b.snapshot();
      b.compared("a new record's form held while its user worked elsewhere");
      const Lines d = two_users::changes(s0, s1);
      if (two_users::red(h.tab))
        ADD_FAILURE() << two_users::finding(*h.f, variant, "the new record's form was refused in red", d, &h.tab);
      else if (added_records(d).empty())
        ADD_FAILURE() << two_users::finding(*h.f, variant, "the new record's form made no record", d, &h.tab);
    }
  }
}

TEST_P(TwoUsers, Fields) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  static const std::vector<Found> saves = distinct_saves();
  for (const Found* save : share(saves, GetParam())) {
    const auto& fields = save->fields;
    for (std::size_t i : fields_taken(*save)) {
      // G: the next field whose changes are other than F's.
      const Field* g = nullptr;
      for (std::size_t k = 1; k < fields.size() && !g; ++k) {
        const Field& cand = fields[(i + k) % fields.size()];
        if (overlap(cand.effect, fields[i].effect).empty()) g = &cand;
      }
      if (!g) continue;
      SCOPED_TRACE(save->name() + " / " + fields[i].name);
      b.run(save->name() + " / " + fields[i].name, [&] { return both_fields(b, *save, fields[i], *g); });
    }
    // Each field the page shows, stored by a colleague through another
    // form that writes it; the record changed by a colleague's action.
    for (const ThroughAnother& t : other_forms(*save, saves)) {
      const std::string name = save->name() + " / " + t.f->name + " / " + t.other->name() + " / " + t.og->name;
      SCOPED_TRACE(name);
      b.run(name, [&] { return through_another_form(b, *save, *t.f, *t.g, *t.other, *t.og); });
    }
    for (const auto& [act, f] : colleagues_actions(*save)) {
      const std::string name = save->name() + " / after " + act->name();
      SCOPED_TRACE(name);
      b.run(name, [&, act = act, f = f] { return after_a_colleagues_action(b, *save, f, *act); });
    }
  }
  // Every list shown with no option chosen, on the page of every save and
  // action: pressed untouched after a colleague chose another option.
  std::vector<Found> pressed = saves;
  for (const Found& f : two_users::walk().actions)
    if (!f.link && !f.unchosen.empty()) pressed.push_back(f);
  std::set<std::string> done;
  for (const Found* f : share(pressed, GetParam()))
    for (const std::string& list : f->unchosen) {
      const auto [save, field] = save_of_list(*f, list);
      if (!save || !done.insert(f->name() + "\n" + list).second) continue;
      SCOPED_TRACE(f->name() + " / " + list);
      b.run(f->name() + " / " + list, [&, s = save, fd = field] { return untouched_list(b, *f, *s, *fd); });
    }
}

TEST_P(TwoUsers, Twice) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    SCOPED_TRACE(f->name());
    b.run(f->name(), [&] { return twice(b, *f); });
    if (makes_a_record(*f)) b.run(f->name() + " / two in a row", [&] { return two_in_a_row(b, *f); });
  }
}

TEST_P(TwoUsers, Colleague) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    SCOPED_TRACE(f->name());
    b.run(f->name(), [&] { return colleague_did_the_same(b, *f); });
    for (const Found* save : saves_of_page(*f)) {
      const Field* g = field_beside(*save, f->alone);
      if (!g) continue;
      b.run(f->name() + " / " + g->name, [&] { return colleague_saved_another_field(b, *f, *save, *g); });
      break;
    }
  }
  // Every other button of a save's form that stores, after a colleague
  // saved each field the save's check takes; another field typed with it:
  // the next one whose changes are other than G's.
  static const std::vector<OtherButton> others = other_buttons();
  std::vector<Found> buttons;
  for (const OtherButton& o : others) buttons.push_back(o.button);
  for (const Found* x : share(buttons, GetParam())) {
    const Found& save = others[static_cast<std::size_t>(x - buttons.data())].save;
    const auto& fields = save.fields;
    for (std::size_t i : fields_taken(save)) {
      const Field& g = fields[i];
      if (!plain(g)) continue;
      const Field* f = nullptr;
      for (std::size_t k = 1; k < fields.size() && !f; ++k) {
        const Field& cand = fields[(i + k) % fields.size()];
        if (plain(cand) && overlap(cand.effect, g.effect).empty()) f = &cand;
      }
      const std::string name = x->name() + " / after a colleague saved " + g.name;
      SCOPED_TRACE(name);
      b.run(name, [&, f = f] { return other_button_after_a_colleague(b, *x, save, g, f); });
    }
  }
}

TEST_P(TwoUsers, Left) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    SCOPED_TRACE(f->name());
    int records = 0;
    for (const auto& [table, key] : acted_on(*f)) {
      const Found* leaver = leaver_of(table, key, *f);
      if (!leaver || records++ >= 2) continue;
      for (Leaving how : {Leaving::since_shown, Leaving::id_given_again, Leaving::opened_from_an_older_list,
                          Leaving::posted_again})
        b.run(f->name() + " / " + leaving_name(how),
              [&, t = table, k = key] { return after_leaving(b, *f, *leaver, t, k, how); });
    }
  }
}

TEST_P(TwoUsers, BackChanged) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  // Every save with its first field; every action with a field a save of its
  // page stores, when the action stores it too.
  for (const Found* save : share(two_users::walk().saves, GetParam())) {
    const Field* field = field_beside(*save, {});
    if (!field) continue;
    SCOPED_TRACE(save->name());
    b.run(save->name(), [&] { return back_changed(b, *save, field, false); });
  }
  // A state button also with a field of its form typed at its first post.
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    if (removes(f->alone)) continue;  // nothing is left to store into
    const Field* field = nullptr;
    for (const Found* save : saves_of_page(*f))
      if ((field = field_beside(*save, f->alone))) break;
    const bool state = !f->link && changes_state(f->alone);
    if (!field && !state) continue;
    SCOPED_TRACE(f->name());
    b.run(f->name(), [&, field = field] { return back_changed(b, *f, field, state); });
  }
  // Every form that made a record, corrected after Back.
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    if (f->link || !adds_only(f->alone)) continue;
    SCOPED_TRACE(f->name() + " / corrected after Back");
    b.run(f->name() + " / corrected after Back", [&] { return made_and_corrected(b, *f); });
  }
  // Every form that made a record, corrected after Back with each other
  // button of its form (a line's, a pick); a row's button on the page of
  // its draft after the draft was stored.
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    if (!makes_a_record(*f)) continue;
    const Road draft = draft_road(*f);
    int salt = 400;
    for (const Step& x : buttons_to_correct_with(b, *f, draft)) {
      const std::string name = f->name() + " / corrected after Back with " + x.text();
      SCOPED_TRACE(name);
      salt += 40;
      b.run(name, [&] { return corrected_with_a_button(b, *f, draft, x, salt); });
    }
    if (const Found* row = draft_with_a_line(*f)) {
      const std::string name = f->name() + " / " + row->step.text() + " after the draft was stored";
      SCOPED_TRACE(name);
      b.run(name, [&] { return old_draft_row(b, *f, *row); });
    }
  }
  // Every form that made a record, corrected after Back with one of its
  // fields changed, emptied or put back to what the fresh form showed:
  // alone, and beside each other button of its form.
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    if (!makes_a_record(*f) || !first_of_its_button(*f)) continue;
    Corrections cs;
    {
      const std::string name = f->name() + " / corrected after Back field by field";
      SCOPED_TRACE(name);
      b.run(name, [&] { return corrections_of(b, *f, cs); });
    }
    if (std::getenv("KAL_TWO_USERS_TRACE")) {
      std::printf("corrections of %s:", f->name().c_str());
      for (const Varied& v : cs.varied)
        std::printf(" %s %s (%s.%s);", v.control.c_str(), vary_name(v.how), v.table.c_str(), v.field.c_str());
      std::printf("%s\n", cs.returned ? " and on the page its press returned" : "");
    }
    if (cs.returned) {
      const std::string name = f->name() + " / its record's page corrected after Back";
      SCOPED_TRACE(name);
      b.run(name, [&] { return corrected_on_its_page(b, *f, next_salt()); });
    }
    if (cs.varied.empty()) continue;
    const Road draft = draft_road(*f);
    const std::vector<Step> beside = buttons_on_the_draft(b, *f, draft);
    for (std::size_t i = 0; i < beside.size(); ++i)
      for (const Varied* v : varied_beside(cs, i)) {
        const std::string name = f->name() + " / " + v->control + " " + vary_name(v->how) + " after Back with " +
                                 beside[i].text();
        SCOPED_TRACE(name);
        b.run(name, [&] { return corrected_beside(b, *f, draft, cs, *v, beside[i], next_salt()); });
      }
  }
}

TEST_P(TwoUsers, Held) {
  Bench b;
  ASSERT_TRUE(b.started()) << b.w().log();
  held_pages(b, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shard, TwoUsers, testing::Range(0, kShards));

// A button pressed with nothing touched writes into no field what its
// form showed there in place of the stored value: a rate shown for two
// rows written into both, the first option of a list shown with no option
// chosen (a browser shows and posts it; nobody chose it).  From what the
// walk saw when it pressed each button alone.
TEST(TwoUsersWalk, ButtonsPressedUntouchedWriteNothingTheyOnlyShowed) {
  for (const Found& f : two_users::walk().actions)
    if (!f.wrote_shown.empty()) {
      std::string lists;
      for (const std::string& u : f.unchosen) lists += (lists.empty() ? "" : ", ") + u;
      ADD_FAILURE() << two_users::finding(
          f, "pressed with nothing touched" + (lists.empty() ? "" : "; shown with no option chosen: " + lists),
          "it wrote what the form showed over what was stored", f.wrote_shown);
    }
}

// Every link and button that names a record, by whatever parameter,
// carries the record's stamp: a record that left since is then acted on by
// nothing.  From what the walk saw of every link it followed and every
// button it pressed.
TEST(TwoUsersWalk, EveryLinkAndButtonThatNamesARecordCarriesItsStamp) {
  for (const two_users::Unstamped& u : two_users::walk().unstamped)
    ADD_FAILURE() << two_users::finding(u.at, "the stamp of " + u.record,
                                        "it names " + u.record + " by " + u.by + " (" + u.how +
                                            ") but carries no stamp of it",
                                        u.at.alone);
}

// No file of the install directory (the tables, the settings, the
// session files) nor the program's console output holds a password the
// walk typed (on the users' form, which stores it), when the walk ended.
TEST(TwoUsersWalk, NoFileHoldsATypedPassword) {
  const two_users::Walk& w = two_users::walk();
  bool typed = false;
  for (const auto* list : {&w.actions, &w.saves})
    for (const Found& f : *list) {
      for (const auto& [name, value] : f.step.typed) typed = typed || value.rfind(two_users::kPasswordMark, 0) == 0;
      for (const Field& fd : f.fields) typed = typed || fd.type == "password";
    }
  EXPECT_TRUE(typed) << "the walk stored no password it typed";
  for (const std::string& l : w.passwords_kept)
    ADD_FAILURE() << "FINDING [a password typed] " << l << ": no file the program writes holds a password as typed";
}

// The oracle's judgement of a value typed into a field that a save stores:
// lost when the field stays as it was, unless a record the save made holds
// what was typed (not merely another value).
TEST(TwoUsersOracle, JudgesALostValueAgainstWhatWasTyped) {
  const Snapshot before = {{"Srodki_transportu", {{"1", {{"nazwa", "Bus"}}}}}};
  const Lines effect = {"Srodki_transportu[1].nazwa: 'Bus' -> 'Bus a'"};
  struct Row {
    const char* name;
    std::map<std::string, std::string> bus, made;  // record 1 now, record 2 made meanwhile (none: empty)
    bool lost;
  } rows[] = {
      {"stored in its record", {{"nazwa", "Bus b"}}, {}, false},
      {"left as it was", {{"nazwa", "Bus"}}, {}, true},
      {"in a record of its own that the save made", {{"nazwa", "Bus"}}, {{"nazwa", "Bus b"}}, false},
      {"a record made meanwhile holds another value", {{"nazwa", "Bus"}}, {{"nazwa", "Osobowy"}}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Snapshot now = before;
    now["Srodki_transportu"]["1"] = r.bus;
    if (!r.made.empty()) now["Srodki_transportu"]["2"] = r.made;
    EXPECT_EQ(two_users::not_stored(effect, before, now, "Bus b", "text").empty(), !r.lost);
  }
}

// The oracle's judgement of a press of a correction after Back: what the
// page said against what the press wrote and what the record holds of
// the fields it varied (a registration emptied, a rate put back to the
// fresh form's 0,00, a role put back to the first option).
TEST(TwoUsersOracle, JudgesWhatAPageSaidOfACorrectionAgainstTheFiles) {
  const Snapshot after = {{"Srodki_transportu", {{"3", {{"nr_rej", ""}, {"stawka", "0.00"}}}}},
                          {"Users", {{"2", {{"Id_User_types", "2"}}}}}};
  const two_users::Typed emptied{"Srodki_transportu_nr_rej", "text", "", "Srodki_transportu", "3", "nr_rej"};
  const two_users::Typed rate_back{"Srodki_transportu_stawka", "text", "0,00", "Srodki_transportu", "3", "stawka"};
  const two_users::Typed role_back{"Users_Id_User_types", "select", "1", "Users", "2", "Id_User_types"};
  const Lines wrote = {"Srodki_transportu[3].nr_rej: 'TR 9' -> ''"};
  using two_users::Said;
  struct Row {
    const char* name;
    Said said;
    bool correction;
    Lines diff;
    std::vector<two_users::Typed> varied;
    const char* wrong;  // a part of the first line of what is wrong; nullptr: nothing is
  } rows[] = {
      {"poprawiono, the field emptied and stored", {true, false, false}, true, wrote, {emptied, rate_back}, nullptr},
      {"poprawiono, the role not put back", {true, false, false}, true, {}, {role_back}, "poprawiono"},
      {"sent already, nothing written, no correction", {false, true, false}, false, {}, {}, nullptr},
      {"sent already, yet written", {false, true, false}, false, wrote, {}, "yet the press changed"},
      {"a correction told it was sent already", {false, true, false}, true, {}, {role_back}, "sent already"},
      {"a correction that said nothing, stored", {false, false, false}, true, wrote, {emptied}, "said nothing"},
      {"in red, nothing written", {false, false, true}, true, {}, {role_back}, nullptr},
      {"in red, yet written", {false, false, true}, true, wrote, {emptied}, "in red"},
      {"a line's button on the way that said nothing", {false, false, false}, false, wrote, {role_back}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Lines wrong = two_users::judge_press(r.said, r.correction, r.diff, after, r.varied);
    if (!r.wrong) {
      EXPECT_EQ(wrong, Lines{});
      continue;
    }
    ASSERT_FALSE(wrong.empty());
    EXPECT_NE(wrong[0].find(r.wrong), std::string::npos) << wrong[0];
  }
  // What the record's field holds of an empty value: an empty text, a zero
  // number or date, a box's "no".
  EXPECT_TRUE(two_users::holds_typed("", "text", "0.00"));
  EXPECT_TRUE(two_users::holds_typed("", "textarea", ""));
  EXPECT_TRUE(two_users::holds_typed("", "checkbox", "N"));
  EXPECT_FALSE(two_users::holds_typed("", "text", "TR 9"));
  EXPECT_FALSE(two_users::holds_typed("", "checkbox", "1"));
  EXPECT_TRUE(two_users::holds_typed("0,00", "text", "0.00"));
  EXPECT_TRUE(two_users::holds_typed("", "date", std::to_string(std::time(nullptr))));
  EXPECT_FALSE(two_users::holds_typed("", "date", "1500000000"));
  EXPECT_FALSE(two_users::holds_typed("", "text", std::to_string(std::time(nullptr))));
}

// The walk reaches the pages of every kind of record, and finds their
// actions and saves.
TEST(TwoUsersWalk, FindsTheActionsAndSavesOfEveryKindOfRecord) {
  const two_users::Walk& w = two_users::walk();
  std::set<std::string> tables;
  for (const auto* list : {&w.actions, &w.saves})
    for (const Found& f : *list)
      for (const std::string& l : f.alone) tables.insert(two_users::parse(l).table);
  for (const char* t : {"Naprawy", "Transakcje", "Towary_transakcje", "Towary", "Serwis", "Cykle", "Karty", "Dojazdy",
                        "Plany", "Firmy", "Serwis_zewnetrzny", "Users", "ustawienia", "Jednostki_metryczne"})
    EXPECT_TRUE(tables.count(t)) << t << " is changed by nothing the walk found";
  if (std::getenv("KAL_TWO_USERS_TRACE")) {
    std::printf("%d pages, %d requests\n", w.pages, w.requests);
    for (const Found& f : w.actions) std::printf("action %s\n", f.name().c_str());
    for (const Found& f : w.saves) {
      std::printf("save %s\n", f.name().c_str());
      for (const Field& fd : f.fields) std::printf("    %s: %s\n", fd.name.c_str(), testing::PrintToString(fd.effect).c_str());
    }
    for (const std::string& s : w.skipped) std::printf("skipped %s\n", s.c_str());
  }
}

}  // namespace
