// How often a record of each key left a table of type R while the program
// ran (tab_removes, or given another key by an update of the key field),
// and how often such a table was emptied whole
// (tab_remove_all): a record given the key afterwards is another record.
// The forms tell by it whether the record they showed is still the one its
// key names (mages/mgs_form_shown.hpp), and a dictionary's new entry passes
// over the Ids that left it (mages/dict_refs.hpp).  Kept for tables keyed by
// an unsigned 32-bit Id; the database root's making (mgs_new) starts the
// counts anew, its loading (mgs_load) reads those kept on disk.
#pragma once

#include <cstdint>
#include <unordered_map>

struct vtab_departures {
  std::unordered_map<std::uint32_t, std::uint32_t> by_key;
  std::uint32_t emptied = 0;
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
