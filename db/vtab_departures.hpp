// How often a record of each key left a table of type R while the program
// ran (tab_removes, or given another key by an update of the key field),
// and how often such a table was emptied whole
// (tab_remove_all): a record given the key afterwards is another record.
// The forms tell by it whether the record they showed is still the one its
// key names (mages/mgs_form_shown.hpp), and a dictionary's new entry passes
// over the Ids that left it (mages/dict_refs.hpp).  Kept for tables keyed by
// an unsigned 32-bit Id; the database root's making (mgs_new) starts the
// counts anew, its loading (mgs_load) reads those kept on disk.
//
// Kept with them: the keys of the records a load dropped because their
// lines were damaged (db/vtab_file.hpp).  Whatever still names such a record
// (a repair its owner, an extension row its repair) must never come to name
// a new one, so a new record's key is above every one of them: the greatest
// of the key (<T>_tab_max_<key>, db/vtab_engine.hpp), which every new key is
// taken above, counts them.  They outlive the damaged lines, which the file
// loses at its next rewrite (its original is kept aside then).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

struct vtab_departures {
  std::unordered_map<std::uint32_t, std::uint32_t> by_key;
  std::uint32_t emptied = 0;
  // The keys of records dropped at a load (never 0, which is no key).
  std::set<std::uint32_t> damaged;
  // Changed since the counts were last written to disk.
  bool unsaved = false;
  // A record of the key left.
  void left(std::uint32_t key) {
    ++by_key[key];
    unsaved = true;
  }
  void all_left() {
    ++emptied;
    unsaved = true;
  }
  // A record of the key was dropped at a load; throws std::bad_alloc.
  void damaged_key(std::uint32_t key) {
    if (key != 0 && damaged.insert(key).second) unsaved = true;
  }
  // The greatest key of a dropped record from lo to hi; 0 when none.
  std::uint32_t highest_damaged(std::uint32_t lo = 1, std::uint32_t hi = UINT32_MAX) const {
    auto it = damaged.upper_bound(hi);
    if (it == damaged.begin()) return 0;
    --it;
    return *it >= lo ? *it : 0;
  }
  // Both counts of a key as one number.
  std::uint64_t of(std::uint32_t key) const {
    const auto it = by_key.find(key);
    return (static_cast<std::uint64_t>(emptied) << 32) | (it == by_key.end() ? 0u : it->second);
  }
};

template <class R>
vtab_departures& vtab_departures_of() {
  static vtab_departures d;
  return d;
}

// What could be read of the records of R the loads of this run dropped, by
// their keys: the fields before the broken one, the others empty.  For what a
// table's pages keep taken besides the key (a repair's number, which the
// departures keep too: the repairs dropped by earlier runs join these at the
// load, with their key and number alone).  Started anew with the departures.
template <class R>
std::map<std::uint32_t, R>& vtab_dropped_rows() {
  static std::map<std::uint32_t, R> rows;
  return rows;
}
