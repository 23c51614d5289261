// The records inserted into tables keyed by an unsigned 32-bit Id while the
// log is on (tab_insert), and those given another key (an update of the key
// field: a planned repair accepted): the session's memory of acted pages
// turns it on for a request, so that it knows which records the request made
// (mages/mgs_form_shown.hpp, kal::form_made).  Loading a table from its
// file does not insert, and is never noted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct vtab_insert_log {
  // More inserts than this in one request (an import) are too many to name:
  // the log then holds none of them and says so.
  static constexpr std::size_t most = 256;
  bool on = false;
  bool too_many = false;
  struct entry {
    const char* table;
    std::uint32_t id;
    std::uint32_t from;  // the key it had before; 0 for a record inserted
  };
  std::vector<entry> made;

  void note(const char* table, std::uint32_t id, std::uint32_t from = 0) {
    if (!on || too_many) return;
    if (made.size() >= most) {
      too_many = true;
      made.clear();
      return;
    }
    made.push_back({table, id, from});
  }
  void start() {
    on = true;
    too_many = false;
    made.clear();
  }
  void stop() {
    on = false;
    too_many = false;
    made.clear();
  }
};

inline vtab_insert_log& vtab_inserts() {
  static vtab_insert_log log;
  return log;
}
