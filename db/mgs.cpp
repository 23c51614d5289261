#include "db/mgs.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "db/vtab_departures.hpp"
#include "db/vtab_file.hpp"
#include "lib/console.hpp"
#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"

// Every table of the list has its slot in the root, in the list's order.
namespace {
constexpr int kSlotCount = 0
#define MGS_X_COUNT(T) +1
    MGS_TABLES(MGS_X_COUNT, MGS_X_COUNT)
#undef MGS_X_COUNT
    ;
static_assert(kSlotCount == 39);
#define MGS_X_CHECK(T)                                                                    \
  static_assert(offsetof(mgs, _##T##_tab) / sizeof(void*) == vtab_meta<T>::options.mgs_slot, \
                #T ": the root's list and the table's slot differ");
MGS_TABLES(MGS_X_CHECK, MGS_X_CHECK)
#undef MGS_X_CHECK

std::string& data_path_storage() {
  static std::string path = "dat";
  return path;
}

// The data directory the tables were last loaded from; empty before any load.
std::string& loaded_path_storage() {
  static std::string path;
  return path;
}

std::string table_path(const char* name) { return kal::path_join(MGS_DATA_PATH, std::string(name) + ".dat"); }

// Whether each slot's file was there when the program last read it, or a
// save of it was committed since (one byte a slot: the loads of start-up
// set theirs side by side).  Such a file found missing when it is read
// again was removed under the program, which holds what it held: the table
// stays as it is and its file is written back; one never there is an
// empty table.
std::vector<char>& seen_slots() {
  static std::vector<char> slots(kSlotCount, 0);
  return slots;
}

// The slots whose file was found missing when it was read again: written
// back whole by the next save of the table, at the latest at the end of the
// next request (mgs_write_back).
std::vector<char>& write_back_slots() {
  static std::vector<char> slots(kSlotCount, 0);
  return slots;
}

// What a load made of a table's file.
enum load_result { file_loaded = 0, file_missing = 1, file_unreadable = 2 };

template <class T>
int load_table(typename vtab_meta<T>::tab* tab) {
  const std::string path = table_path(vtab_meta<T>::name);
  kal::TextIn in;
  if (tab == nullptr || vtab_file_open(path, in) != 0) {
    const int err = tab == nullptr ? ENOMEM : errno;
    kal::console_printf("Can't open table date file '%s' to read !\n", path.c_str());
    // Only a file that is not there is an empty table.
    if (kal::read_failure_state(err) == kal::file_state::missing) return file_missing;
    kal::console_printf("mgs_load() %s\n", kal::unreadable_text(path, err).c_str());
    return file_unreadable;
  }
  seen_slots()[vtab_meta<T>::options.mgs_slot] = 1;
  int rc = vtab_api<T>::tab_load(in, tab);
  kal::console_printf("mgs_load() filename='%s' done rc=%d\n", path.c_str(), rc);
  if (vtab_unkeyed_said(tab, path, "mgs_load()")) return file_unreadable;
  return file_loaded;
}

// The load of one table, run on whichever thread takes it.
struct load_job {
  std::function<int()> load;
  std::uintmax_t bytes = 0;  // the file's size: the greatest loads are begun first
  int result = file_loaded;
  std::string said;  // its console lines
};

template <class T>
load_job load_job_of(typename vtab_meta<T>::tab* tab) {
  load_job job;
  job.load = [tab] { return load_table<T>(tab); };
  std::error_code error;
  job.bytes = std::filesystem::file_size(table_path(vtab_meta<T>::name), error);
  if (error) job.bytes = 0;
  return job;
}

// Runs the loads on up to as many threads as the machine has cores (the
// tables are independent of each other, and most of a load's time goes into
// building records and indexes), then prints what each load said in the
// order of the jobs.  The calling thread takes its share, and all the loads
// when no thread can be started.  The number of files not read; *unreadable
// counts those of them that exist.
int run_loads(std::vector<load_job>& jobs, int* unreadable) {
  std::vector<load_job*> by_size;
  for (load_job& j : jobs) by_size.push_back(&j);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const load_job* a, const load_job* b) { return a->bytes > b->bytes; });
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < by_size.size(); i = next++) {
      kal::console_capture capture(by_size[i]->said);
      by_size[i]->result = by_size[i]->load();
    }
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8) - 1;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the loads left over run here
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  int failed = 0;
  for (const load_job& j : jobs) {
    std::fputs(j.said.c_str(), stdout);
    failed += j.result != file_loaded;
    *unreadable += j.result == file_unreadable;
  }
  return failed;
}

// --- the departures of keys, on disk -----------------------------------------------------------
//
// How often a record of each key left its table (db/vtab_departures.hpp),
// kept beside the tables so that a form shown before a restart still tells
// its record from a newer one of the same Id.  A line a table that had
// departures: its name, how often it was emptied, then "<key>:<count>" for
// each key, then "damaged:<key>" for each key of a record a load dropped,
// then, for the repairs, "numer:<key>:<number>" for each such record's
// number (which no repair is given again, mages/repairs), separated by
// blanks.  A number keeps its blanks, control characters, "%" and bytes
// above 126 as "%" and two hexadecimal digits.  Written with the tables a
// request saves, in the same commit.

constexpr char kDamagedWord[] = "damaged";
constexpr char kNumberWord[] = "numer";

template <class T>
constexpr bool keyed_by_z() {
  return std::is_same_v<typename vtab_meta<T>::key_kind, vtab_kind_z>;
}

// A number as its token holds it.
std::string number_token_text(std::string_view number) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : number) {
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b < 127 && c != '%') {
      text += c;
      continue;
    }
    text += '%';
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// The number a token holds; false for a "%" not followed by two
// hexadecimal digits.
bool number_of_token_text(std::string_view text, std::string* out) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string number;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      number += text[i];
      continue;
    }
    const int hi = i + 2 < text.size() ? digit(text[i + 1]) : -1, lo = hi >= 0 ? digit(text[i + 2]) : -1;
    if (lo < 0) return false;
    number += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *out = std::move(number);
  return true;
}

// The numbers of the repairs the loads dropped, by their keys: those of
// this run's loads, and those the departures kept of earlier ones.
std::map<std::uint32_t, std::string> dropped_numbers() {
  std::map<std::uint32_t, std::string> numbers;
  for (const auto& [key, row] : vtab_dropped_rows<Naprawy>())
    if (!row.numer.is_null() && !row.numer.empty()) numbers.emplace(key, std::string(row.numer.view()));
  return numbers;
}

std::string departures_text() {
  std::string text;
  auto line = [&](const char* name, const vtab_departures& d, const std::map<std::uint32_t, std::string>& numbers) {
    if (d.by_key.empty() && d.emptied == 0 && d.damaged.empty()) return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys(d.by_key.begin(), d.by_key.end());
    std::sort(keys.begin(), keys.end());
    text += name;
    text += ' ' + std::to_string(d.emptied);
    for (const auto& [key, count] : keys) text += ' ' + std::to_string(key) + ':' + std::to_string(count);
    for (const std::uint32_t key : d.damaged) text += std::string(" ") + kDamagedWord + ':' + std::to_string(key);
    for (const auto& [key, number] : numbers)
      text += std::string(" ") + kNumberWord + ':' + std::to_string(key) + ':' + number_token_text(number);
    text += '\n';
  };
#define MGS_X_LINE(T)                                                                             \
  if constexpr (keyed_by_z<T>())                                                                  \
    line(#T, vtab_departures_of<T>(),                                                             \
         std::is_same_v<T, Naprawy> ? dropped_numbers() : std::map<std::uint32_t, std::string>{});
  MGS_TABLES(MGS_X_LINE, MGS_X_LINE)
#undef MGS_X_LINE
  return text;
}

// Writes the departures when any changed since they were written last: with
// the request's commit (a commit that does not land leaves them to be
// written again).  0, or 1 when the file could not be written.
int save_departures() {
  std::vector<vtab_departures*> changed;
#define MGS_X_CHANGED(T) \
  if constexpr (keyed_by_z<T>()) if (vtab_departures_of<T>().unsaved) changed.push_back(&vtab_departures_of<T>());
  MGS_TABLES(MGS_X_CHANGED, MGS_X_CHANGED)
#undef MGS_X_CHANGED
  if (changed.empty()) return 0;
  const std::string path = kal::path_join(MGS_DATA_PATH, mgs_departures_file);
  if (kal::write_text_file(path, departures_text()) != 0) return 1;
  for (vtab_departures* d : changed) d->unsaved = false;
  kal::commit_on_abort([changed] {
    for (vtab_departures* d : changed) d->unsaved = true;
  });
  return 0;
}

// The number of the text; false for anything but plain decimal digits of
// an unsigned 32-bit number.
bool u32_of(std::string_view text, std::uint32_t* out) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const unsigned long long n = std::stoull(std::string(text));
  if (n > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(n);
  return true;
}

// 0, also for no file; -1 when the file exists but cannot be read, after
// a console line.
int load_departures() {
  std::string text;
  const std::string path = kal::path_join(MGS_DATA_PATH, mgs_departures_file);
  if (kal::read_text_file(path, text) != 0) {
    const int err = errno;
    if (kal::read_failure_state(err) == kal::file_state::missing) return 0;
    std::printf("mgs_load() %s\n", kal::unreadable_text(path, err).c_str());
    return -1;
  }
  std::string_view rest = text;
  std::map<vtab_departures*, std::set<std::uint32_t>> damaged_on_disk;
  vtab_departures* const repairs = &vtab_departures_of<Naprawy>();
  std::map<std::uint32_t, std::string> numbers_on_disk;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    vtab_departures* d = nullptr;
#define MGS_X_FIND(T) \
  if constexpr (keyed_by_z<T>()) if (name == #T) d = &vtab_departures_of<T>();
    MGS_TABLES(MGS_X_FIND, MGS_X_FIND)
#undef MGS_X_FIND
    if (!d || blank == std::string_view::npos) {
      std::printf("mgs_load() %s: a line of no table left out\n", mgs_departures_file);
      continue;
    }
    line.remove_prefix(blank + 1);
    std::uint32_t emptied = 0;
    const std::size_t first = line.find(' ');
    if (!u32_of(line.substr(0, first), &emptied)) continue;
    // A count read is never less than one the program holds already.
    d->emptied = std::max(d->emptied, emptied);
    line.remove_prefix(first == std::string_view::npos ? line.size() : first + 1);
    std::set<std::uint32_t>& kept = damaged_on_disk[d];
    while (!line.empty()) {
      const std::size_t next = line.find(' ');
      const std::string_view pair = line.substr(0, next);
      line.remove_prefix(next == std::string_view::npos ? line.size() : next + 1);
      const std::size_t colon = pair.find(':');
      std::uint32_t key = 0, count = 0;
      if (colon != std::string_view::npos && pair.substr(0, colon) == kDamagedWord) {
        if (u32_of(pair.substr(colon + 1), &key) && key != 0) kept.insert(key);
        continue;
      }
      if (colon != std::string_view::npos && pair.substr(0, colon) == kNumberWord) {
        const std::string_view rest_of = pair.substr(colon + 1);
        const std::size_t second = rest_of.find(':');
        std::string number;
        if (d == repairs && second != std::string_view::npos && u32_of(rest_of.substr(0, second), &key) &&
            key != 0 && number_of_token_text(rest_of.substr(second + 1), &number) && !number.empty())
          numbers_on_disk[key] = std::move(number);
        continue;
      }
      if (colon == std::string_view::npos || !u32_of(pair.substr(0, colon), &key) ||
          !u32_of(pair.substr(colon + 1), &count))
        continue;
      std::uint32_t& held = d->by_key[key];
      held = std::max(held, count);
    }
  }
  // The numbers of repairs dropped before: a number this run's load read
  // of the same record stays.
  bool numbers_kept = true;
  for (const auto& [key, number] : dropped_numbers()) {
    const auto on_disk = numbers_on_disk.find(key);
    numbers_kept = numbers_kept && on_disk != numbers_on_disk.end() && on_disk->second == number;
  }
  for (auto& [key, number] : numbers_on_disk) {
    auto [it, added] = vtab_dropped_rows<Naprawy>().try_emplace(key);
    if (!added) continue;
    it->second.Id = key;
    it->second.numer = number;
  }
  // The keys of records the tables' loads dropped join those the file
  // keeps; the file is written again only when it lacks one of them (or
  // one of the numbers).
  for (auto& [d, kept] : damaged_on_disk) {
    const bool all_kept = std::includes(kept.begin(), kept.end(), d->damaged.begin(), d->damaged.end());
    d->damaged.insert(kept.begin(), kept.end());
    if (all_kept && (d != repairs || numbers_kept)) d->unsaved = false;
  }
  return 0;
}

// The slots of the tables whose rewrite a dropped commit held: read again
// by mgs_reload_dropped, and again after every later request for as long
// as that fails.
std::vector<bool>& dropped_slots() {
  static std::vector<bool> slots(kSlotCount, false);
  return slots;
}

// Why the last reading again of a dropped slot failed (errno); 0 when it
// did not.  While it holds, the table holds a change that was not stored,
// and its file is not written.
std::vector<int>& read_again_errors() {
  static std::vector<int> errors(kSlotCount, 0);
  return errors;
}

// Reads the table of *slot again from its file into a new table put in
// *slot: 0, or the errno why the file could not be read (the table stays as
// it is then).  *rc gets the load's result.  A file simply missing (its
// directory there) is an empty table while the program never found it
// there nor wrote it; one that went missing since keeps the table as the
// program holds it (*kept set, with a console line) and is written back
// whole by the next save.  A file that is there but cannot be read, or
// whose directory is gone, is not taken (the system's error), nor is a file
// with a damaged record whose key cannot be read (EIO).
template <class T>
int read_table_again(typename vtab_meta<T>::tab** slot, int* rc, bool* kept, const char* who) {
  constexpr int s = vtab_meta<T>::options.mgs_slot;
  const std::string path = table_path(vtab_meta<T>::name);
  *kept = false;
  kal::TextIn in;
  const bool opened = vtab_file_open(path, in) == 0;
  if (!opened) {
    const int err = errno;
    if (kal::read_again_state(path, err) == kal::file_state::unreadable) return err;
    if (seen_slots()[s]) {
      write_back_slots()[s] = 1;
      *kept = true;
      std::printf("%s %s\n", who, kal::missing_text(path).c_str());
      return 0;
    }
    in = kal::TextIn();  // never there: an empty table
  }
  typename vtab_meta<T>::tab* fresh = vtab_api<T>::tab_new();
  if (fresh == nullptr) return ENOMEM;
  *rc = in.text().empty() ? 0 : vtab_api<T>::tab_load(in, fresh);
  if (vtab_unkeyed_said(fresh, path, who)) {
    vtab_api<T>::tab_delete(&fresh);
    return EIO;
  }
  if (opened) seen_slots()[s] = 1;
  write_back_slots()[s] = 0;
  vtab_api<T>::tab_delete(slot);
  *slot = fresh;
  return 0;
}

// The same after a dropped commit: 1 when the table was read again, 0 when
// not (*error says why: the table keeps its slot marked).
template <class T>
int reload_table(typename vtab_meta<T>::tab** slot, int* error) {
  const std::string path = table_path(vtab_meta<T>::name);
  int rc = 0;
  bool kept = false;
  const int err = read_table_again<T>(slot, &rc, &kept, "mgs_reload_dropped()");
  if (err != 0) {
    // Said once for each reason, not after every request.
    if (err != *error)
      std::printf("mgs_reload_dropped() cannot read '%s' again: %s; the table holds a change that was not stored, "
                  "and the file is not written until it is read again (after every request)\n",
                  path.c_str(), std::strerror(err));
    *error = err;
    return 0;
  }
  *error = 0;
  if (!kept)
    std::printf("mgs_reload_dropped() '%s' read again (rc=%d): the commit that held its rewrite was dropped\n",
                path.c_str(), rc);
  return 1;
}

template <class T>
int save_table(typename vtab_meta<T>::tab* tab) {
  const std::string path = table_path(vtab_meta<T>::name);
  // A damaged load concerns the file the table came from: a copy written
  // elsewhere (a backup) neither keeps it aside nor forgets the damage.
  const std::string& loaded = loaded_path_storage();
  const bool own_file = loaded.empty() || loaded == MGS_DATA_PATH;
  // A table whose file could not be read again after a dropped commit holds
  // a change that was not stored: neither its file, nor a copy of it, nor
  // the repairs export is written until the file is read again.
  constexpr int slot = vtab_meta<T>::options.mgs_slot;
  if (const int err = read_again_errors()[slot]; tab != nullptr && dropped_slots()[slot] && err != 0) {
    const std::string file = kal::path_join(loaded.empty() ? std::string(MGS_DATA_PATH) : loaded,
                                            std::string(vtab_meta<T>::name) + ".dat");
    const std::string why = "cannot write '" + file +
                            "': it could not be read again after a change that was not stored (" +
                            std::strerror(err) + ")";
    std::printf("Can't open table date file '%s' to write ! %s\n", path.c_str(), why.c_str());
    if (own_file) kal::commit_fail(file, err, why);
    return 1;
  }
  // The table's own file lands with the other files the request changes,
  // and so do the files written from it beside the tables (the repairs'
  // exports): they never hold what the tables do not, a commit dropped or
  // cut short by a crash leaves them as it leaves the tables, and one that
  // cannot be written stores nothing of the request.  A copy (a backup) is
  // written at once, and the exports with it, from the tables as they landed.
  kal::JoinCommit join(own_file);
  if constexpr (std::is_same_v<T, Naprawy>) mgs_Naprawy_export();
  if (tab != nullptr) {
    if (own_file) {
      kal::commit_note_data();
      // Should the commit not land, the table is read again from its file,
      // which is there only if it was before.
      kal::commit_on_abort([was = seen_slots()[slot], back = write_back_slots()[slot]] {
        dropped_slots()[slot] = true;
        seen_slots()[slot] = was;
        write_back_slots()[slot] = back;
      });
      seen_slots()[slot] = 1;
    }
    // The file's bytes straight away, into the rewrite's temporary file as
    // they are made.
    kal::TextOut out(path, kal::TextOut::disk_form);
    out.stream();
    vtab_api<T>::tab_save(out, tab);
    if (vtab_file_commit(out, own_file ? &tab->damaged : nullptr) == 0) {
      if (!own_file) return 0;
      if (write_back_slots()[slot]) std::printf("mgs_save() %s\n", kal::written_back_text(path).c_str());
      write_back_slots()[slot] = 0;
      return save_departures();
    }
  }
  std::printf("Can't open table date file '%s' to write !\n", path.c_str());
  return 1;
}

}  // namespace

mgs* _mgs = nullptr;
const char* MGS_DATA_PATH = "dat";

void setMGS_DATA_PATH(const char* path) {
  std::string copy = path ? path : "dat";  // path may be MGS_DATA_PATH itself
  data_path_storage() = std::move(copy);
  MGS_DATA_PATH = data_path_storage().c_str();
}

mgs* mgs_new() {
  mgs* root = new (std::nothrow) mgs{};
  if (root == nullptr) return nullptr;
  bool made = true;
  // Nothing of an earlier root's is to be read again.
  dropped_slots().assign(kSlotCount, false);
  read_again_errors().assign(kSlotCount, 0);
  seen_slots().assign(kSlotCount, 0);
  write_back_slots().assign(kSlotCount, 0);
  // The records that left the tables (and those their loads dropped) are
  // counted anew for the new root's.
#define MGS_X_NEW(T)                  \
  vtab_departures_of<T>() = {};       \
  vtab_dropped_rows<T>().clear();     \
  if (made) made = (root->_##T##_tab = T##_tab_new()) != nullptr;
  MGS_TABLES(MGS_X_NEW, MGS_X_NEW)
#undef MGS_X_NEW
  if (!made) {
    std::printf("mgs_new(): out of memory\n");
    mgs_delete(&root);
  }
  return root;
}

int mgs_load(mgs* root, int* unreadable) {
  int not_read = 0;
  if (unreadable == nullptr) unreadable = &not_read;
  *unreadable = 0;
  if (root == nullptr) return 0;
  loaded_path_storage() = MGS_DATA_PATH;
  std::vector<load_job> jobs;
#define MGS_X_LOAD(T) jobs.push_back(load_job_of<T>(root->_##T##_tab));
  MGS_TABLES(MGS_X_LOAD, MGS_X_LOAD)
#undef MGS_X_LOAD
  const int failed = run_loads(jobs, unreadable);
  if (load_departures() != 0) ++*unreadable;
  return failed;
}

std::vector<std::string> mgs_files() {
  std::vector<std::string> files;
#define MGS_X_FILE(T) files.push_back(table_path(vtab_meta<T>::name));
  MGS_TABLES(MGS_X_FILE, MGS_X_FILE)
#undef MGS_X_FILE
  files.push_back(kal::path_join(MGS_DATA_PATH, mgs_departures_file));
  return files;
}

int mgs_copy_departures(const std::string& dir) {
  const std::string text = departures_text();
  if (text.empty()) return 0;  // nothing left any table: no file, as in the data directory
  const std::string path = kal::path_join(dir, mgs_departures_file);
  if (kal::write_text_file(path, text) != 0) {
    std::printf("mgs_copy_departures() cannot write '%s'\n", path.c_str());
    return 1;
  }
  return 0;
}

int mgs_reload_dropped() {
  std::vector<bool>& dropped = dropped_slots();
  std::vector<int>& errors = read_again_errors();
  int reloaded = 0;
  auto reload = [&](int slot, const std::function<int(int*)>& read) {
    if (!dropped[slot]) return;
    if (_mgs == nullptr) {
      dropped[slot] = false;
      errors[slot] = 0;
      return;
    }
    const int read_now = read(&errors[slot]);
    reloaded += read_now;
    dropped[slot] = read_now == 0;  // kept until its file is read
  };
#define MGS_X_RELOAD(T)                                                      \
  reload(vtab_meta<T>::options.mgs_slot, [](int* error) { return reload_table<T>(&_mgs->_##T##_tab, error); });
  MGS_TABLES(MGS_X_RELOAD, MGS_X_RELOAD)
#undef MGS_X_RELOAD
  return reloaded;
}

int mgs_read_again(const char* name) {
  if (_mgs == nullptr || name == nullptr) return -1;
  int err = -1, rc = 0;
  bool kept = false;
#define MGS_X_READ(T) \
  if (std::strcmp(name, #T) == 0) err = read_table_again<T>(&_mgs->_##T##_tab, &rc, &kept, "mgs_read_again()");
  MGS_TABLES(MGS_X_READ, MGS_X_READ)
#undef MGS_X_READ
  const std::string path = table_path(name);
  if (err > 0) std::printf("mgs_read_again() cannot read '%s': %s\n", path.c_str(), std::strerror(err));
  if (err == 0 && !kept) std::printf("mgs_load() filename='%s' done rc=%d\n", path.c_str(), rc);
  return err == 0 ? 0 : -1;
}

int mgs_write_back() {
  std::vector<char>& back = write_back_slots();
  int failed = 0;
#define MGS_X_BACK(T) \
  if (back[vtab_meta<T>::options.mgs_slot]) failed += mgs_save_##T(_mgs);
#define MGS_X_NOBACK(T) back[vtab_meta<T>::options.mgs_slot] = 0;
  if (_mgs != nullptr) {
    MGS_TABLES(MGS_X_BACK, MGS_X_NOBACK)
  }
#undef MGS_X_BACK
#undef MGS_X_NOBACK
  return failed;
}

#define MGS_X_SAVE(T) \
  int mgs_save_##T(mgs* root) { return save_table<T>(root ? root->_##T##_tab : nullptr); }
#define MGS_X_NOSAVE(T)
MGS_TABLES(MGS_X_SAVE, MGS_X_NOSAVE)
#undef MGS_X_SAVE
#undef MGS_X_NOSAVE

int mgs_save(mgs* root) {
  int failed = 0;
#define MGS_X_SAVE(T) failed += mgs_save_##T(root);
#define MGS_X_NOSAVE(T)
  MGS_TABLES(MGS_X_SAVE, MGS_X_NOSAVE)
#undef MGS_X_SAVE
#undef MGS_X_NOSAVE
  return failed;
}

int mgs_delete(mgs** root) {
  if (root == nullptr || *root == nullptr) return 0;
#define MGS_X_DELETE(T) T##_tab_delete(&(*root)->_##T##_tab);
  MGS_TABLES(MGS_X_DELETE, MGS_X_DELETE)
#undef MGS_X_DELETE
  delete *root;
  *root = nullptr;
  return 0;
}

int main_msg() {
  mgs* root = mgs_new();
  if (root == nullptr) return 0;
  int rc = mgs_load(root);
  if (rc != 0) std::printf("mgs_load() err=%d\n", rc);
  Towary_tab_print(root->_Towary_tab);
  Firmy_tab_print(root->_Firmy_tab);
  Towary_typy_tab_print(root->_Towary_typy_tab);
  rc = mgs_delete(&root);
  if (rc != 0) std::printf("mgs_delete() err=%d\n", rc);
  return 0;
}
