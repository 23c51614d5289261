// Two users on every page reachable from the menu.  The walk
// (two_users_walk.cpp) finds every button and link that changes something and
// every save with the fields it stores; each kind of check below takes them in
// shards, each shard on a server of its own:
//
//   Fields         a colleague saves field G between A's showing the form and
//                  A's saving field F (after A saved G himself earlier): both
//                  stay stored.
//   Twice          an action posted twice from one rendered page, and posted
//                  again after Back (A opened the page afresh meanwhile): the
//                  second post changes nothing and is not refused.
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
//                  refused, never told it was sent already.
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

  ~Bench() {
    for (const std::string& l : lost_) std::printf("lost its way: %s\n", l.c_str());
    std::printf("started again on fresh tables %d times\n", restarts_);
  }

 private:
  Workshop w_;
  bool started_ = false;
  int restarts_ = 0;
  std::vector<std::string> lost_;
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
  return c ? two_users::changed_value(*p.form, *c, salt) : "";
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

// --- the checks ---------------------------------------------------------------------------------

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
  const Lines d4 = two_users::changes(s3, b.snapshot());
  if (!d4.empty())
    ADD_FAILURE() << two_users::finding(f, "after Back", "posted again after Back, it acted a second time", d4,
                                        &back);
  else if (says(back) && two_users::red(back))
    ADD_FAILURE() << two_users::finding(f, "after Back", "posted again after Back, it was refused in red", {}, &back);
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

// Posted again after Back with the value of a field it stores changed.
bool back_changed(Bench& b, const Found& f, const Field& field) {
  Tab a = b.w().a();
  if (!b.at(true, a, f.road)) return false;
  Tab back = a;
  const std::string first = other_value(a, f.step, field.name, 1), second = other_value(a, f.step, field.name, 2);
  if (first == second) return true;
  const Snapshot s0 = b.snapshot();
  if (!two_users::take(a, typing(f.step, {{field.name, first}}))) return false;
  const Snapshot s1 = b.snapshot();
  if (!two_users::not_stored(field.effect, s0, s1).empty()) return true;  // the button does not store it here
  if (!two_users::take(back, typing(f.step, {{field.name, second}}))) return false;
  const Snapshot s2 = b.snapshot();
  const Lines lost = two_users::not_stored(field.effect, s1, s2);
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

// A saves G, opens the form again; B opens it, saves G otherwise; A, on the
// form shown before B's save, changes F alone and saves.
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
  const std::string variant = "field " + f.name + " while a colleague saved " + g.name;
  const Lines undone = two_users::undone(theirs, s1b, s3);
  const Lines lost = two_users::not_stored(f.effect, s2, s3);
  if (!undone.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's save put back what the colleague changed", undone, &a2);
  if (!lost.empty())
    ADD_FAILURE() << two_users::finding(save, variant, "A's own change was not stored", lost, &a2);
  if (two_users::red(a2))
    ADD_FAILURE() << two_users::finding(save, variant, "A's save was refused in red", two_users::changes(s2, s3), &a2);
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
    b.run(save->name(), [&] { return back_changed(b, *save, *field); });
  }
  for (const Found* f : share(two_users::walk().actions, GetParam())) {
    if (removes(f->alone)) continue;  // nothing is left to store into
    for (const Found* save : saves_of_page(*f)) {
      const Field* field = field_beside(*save, f->alone);
      if (!field) continue;
      SCOPED_TRACE(f->name());
      b.run(f->name(), [&] { return back_changed(b, *f, *field); });
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, TwoUsers, testing::Range(0, kShards));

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
