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
//                  makes another.
//   Colleague      an action posted from a page shown before a colleague did
//                  the same, or saved another field of the record: it undoes
//                  nothing of his; after his same action it acts on nothing
//                  and says so in red.
//   Left           an action posted after the record or row it names left
//                  (removed, flagged deleted, its Id given to another; or A
//                  opened it from a list shown before it left; or A posts it
//                  again after it left): nothing but the colleague's doing,
//                  and the page says so in red.
//   BackChanged    posted again after Back with a value changed: stored, never
//                  refused, never told it was sent already.  A state button
//                  stores a field of its form typed with the new state.  A
//                  form that made a record, corrected after Back, changes
//                  that record (a form that added a line adds another).
//
// Two checks read the walk alone (TwoUsersWalk): a button pressed with
// nothing touched writes nothing its form only showed (a rate shown for two
// rows, the first option of a list shown with none chosen), and every link
// and button that names a record by any parameter carries its stamp.
//
// One kind of check: --gtest_filter='*TwoUsers*Twice*'; one shard:
// --gtest_filter='Shard/TwoUsers.Twice/2'; the actions of one page or button
// only: KAL_TWO_USERS_ONLY=<part of its name> (all shards then take them).
// The table files compared are every .dat file and the settings, without the
// stamps of a record's last change ("czas_modyfikacji"), which change by
// themselves.  The cases a walk does not reach by itself are the rows of
// TwoUsersCases at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    if (check()) return;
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

  ~Bench() {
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
  if (!two_users::not_stored(g.effect, s0, s1).empty()) return true;  // not stored alone here
  const Lines theirs = two_users::changes(s0, s1);
  if (!two_users::take(a, f.step)) return false;
  const Snapshot s2 = b.snapshot();
  const Lines undone = two_users::undone(theirs, s0, s2);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(f, "after a colleague saved " + g.name,
                                        "it undid the colleague's change", undone, &a);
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
  if (!two_users::not_stored(field.effect, s0, s1).empty()) return true;  // the button does not store it here
  const Lines effect = two_users::on_made(field.effect, s0, s1);
  if (!two_users::take(back, typing(f.step, {{field.name, second}}))) return false;
  const Snapshot s2 = b.snapshot();
  const Lines lost = two_users::not_stored(effect, s1, s2);
  const std::string variant = "after Back with " + field.name + " changed";
  if (!lost.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "the value changed after Back was not stored", lost, &back);
  else if (two_users::red(back))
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
    const Lines lost = two_users::not_stored(f.effect, s3, s4);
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
    if (!two_users::not_stored(f.effect, s, b.snapshot()).empty()) return true;
    a = b.w().a();
    if (!b.at(true, a, save.road)) return false;
  }
  const std::string g1 = other_value(a, save.step, g.name, 1);
  if (g1.empty() && g.type != "checkbox") return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, typing(save.step, {{g.name, g1}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(g.effect, s0, s1).empty()) return true;
  // A field the page computes from G (a price from a margin) is not F's.
  if (!overlap(two_users::changes(s0, s1), f.effect).empty()) return true;
  Tab a2 = b.w().a(), c = b.w().b();
  if (!b.at(true, a2, save.road) || !b.at(false, c, save.road)) return false;
  const std::string g2 = other_value(c, save.step, g.name, 2), f1 = other_value(a2, save.step, f.name, 3);
  if ((g2.empty() && g.type != "checkbox") || (f1.empty() && f.type != "checkbox")) return true;
  const Snapshot s1b = b.snapshot();
  if (!two_users::take(c, typing(save.step, {{g.name, g2}}))) return false;
  const Snapshot s2 = b.snapshot();
  if (!two_users::not_stored(g.effect, s1b, s2).empty()) return true;
  const Lines theirs = two_users::changes(s1b, s2);
  if (!two_users::take(a2, typing(save.step, {{f.name, f1}}))) return false;
  const Snapshot s3 = b.snapshot();
  b.compared("fields");
  const std::string variant = "field " + f.name + " while a colleague saved " + g.name;
  const Lines undone = two_users::undone(theirs, s1b, s3);
  const Lines lost = two_users::not_stored(f.effect, s2, s3);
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
  if (!two_users::not_stored(overlap(og.effect, g.effect), s0, s1).empty()) return true;  // not stored alone here
  const Lines theirs = two_users::changes(s0, s1);
  if (!two_users::take(a, typing(save.step, {{f.name, fv}}))) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("through another form");
  const std::string variant = "field " + f.name + " while a colleague stored " + og.name + " through " + other.name();
  const Lines undone = two_users::undone(theirs, s0, s2), lost = two_users::not_stored(f.effect, s1, s2);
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
    const Lines lost = two_users::not_stored(f->effect, s1, s2);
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
  if (!two_users::not_stored(list.effect, s0, s1).empty()) return true;  // not stored alone here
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
  // What the walk typed when it made one; else every text of the form
  // typed anew, to find the one the record holds.
  Params typed = f.step.typed;
  if (typed.empty()) {
    int salt = 60;
    for (const kal::tabs::Control* c : two_users::editable(form))
      if ((c->type == "text" || c->type == "textarea") && c->name.find("Id_") == std::string::npos)
        if (const std::string v = two_users::changed_value(form, *c, ++salt); !v.empty()) typed.emplace_back(c->name, v);
  }
  Step first = f.step;
  first.typed = typed;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, first)) return false;
  const Snapshot s1 = b.snapshot();
  const Made m = made_of(s1, two_users::changes(s0, s1), form, typed);
  if (m.table.empty()) return true;  // no typed text went into what it made
  const bool adds = made_into(s1, m, form);
  Step second = first;
  std::string v2;
  for (auto& [name, value] : second.typed)
    if (name == m.name) {
      for (int salt = 90; salt < 95 && (v2.empty() || v2 == m.value); ++salt)
        v2 = two_users::changed_value(form, *form.field(name), salt);
      value = v2;
    }
  if (v2.empty() || v2 == m.value) return true;
  if (!two_users::take(back, second)) return false;
  const Snapshot s2 = b.snapshot();
  b.compared("a record made, corrected after Back");
  const Lines d = two_users::changes(s1, s2);
  const std::string variant = std::string(adds ? "added a record" : "made a record") + " (" + m.table + "[" + m.key +
                              "]), posted again after Back with " + m.name + " changed";
  std::string again;  // the record of that table the second post made
  for (const std::string& l : d)
    if (const Change c = two_users::parse(l); c.added && c.table == m.table) again = c.key;
  const auto holds = [&](const std::string& key) {
    const auto t = s2.find(m.table);
    return t != s2.end() && t->second.count(key) && t->second.at(key).count(m.field) &&
           two_users::stores(v2, "text", t->second.at(key).at(m.field));
  };
  if (two_users::red(back))
    ADD_FAILURE() << two_users::finding(f, variant, "it was refused in red", d, &back);
  else if (two_users::told_repeated(back))
    ADD_FAILURE() << two_users::finding(f, variant, "it was told it was sent already", d, &back);
  else if (adds && again.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "it added nothing: a changed post is a new intent", d, &back);
  else if (adds && !holds(again))
    ADD_FAILURE() << two_users::finding(f, variant, "the record it added does not hold the changed value", d, &back);
  else if (!adds && !again.empty())
    ADD_FAILURE() << two_users::finding(f, variant, "it made a second record instead of changing the first", d, &back);
  else if (!adds && !holds(m.key))
    ADD_FAILURE() << two_users::finding(f, variant, "the record it made does not hold the changed value", d, &back);
  return true;
}

// --- the shards ---------------------------------------------------------------------------------

class TwoUsers : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (two_users::walk().actions.empty()) GTEST_SKIP() << "the walk found nothing";
  }
};

// The saves whose fields no save before them in the walk stores (the
// repair's "Zatwierdź", "Powrót" and state buttons store the same form).
std::vector<Found> distinct_saves() {
  std::vector<Found> out;
  std::map<std::string, std::size_t> of_fields;
  // The changes of a save's probe that are none of its fields'.
  const auto others = [](const Found& s) {
    std::size_t n = s.alone.size();
    for (const Field& f : s.fields) n -= std::min(n, f.effect.size());
    return n;
  };
  const auto acts = [](const Found& s) {
    for (const Found& a : two_users::walk().actions)
      if (a.name() == s.name() && two_users::road_text(a.road) == two_users::road_text(s.road)) return true;
    return false;
  };
  for (const Found& s : two_users::walk().saves) {
    std::string names;
    for (const Field& f : s.fields) names += f.name + "\n";
    const auto it = of_fields.find(names);
    if (it == of_fields.end()) {
      of_fields[names] = out.size();
      out.push_back(s);
    } else if (std::make_pair(acts(s), others(s)) < std::make_pair(acts(out[it->second]), others(out[it->second]))) {
      out[it->second] = s;  // a save that does least else (not "Wprowadź nowy dojazd")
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
