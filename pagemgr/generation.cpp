/*
 * Keeps the tables' and the sessions' generation numbers in one process-wide Held that
 * generation_load fills from both files, with now set to the greater of the two.
 * generation_tables_older judges only what that load read, and generation_now, generation_advance
 * and generation_copy start from its now, so the load comes first. generation_advance writes now+1
 * into both files inside the open commit and puts now back if the commit aborts.
 */
#include "pagemgr/generation.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "db/mgs.hpp"
#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"

namespace kal {

namespace {

// What a file told of its generation.
struct Read {
  std::uint64_t number = 0;  // 0 for a missing file
  // Left true for a missing file, so only text that fails to parse marks a file as unreadable as a
  // number.
  bool told = true;          // false: the file holds no number
};

struct Held {
  Read tables, sessions;
  std::uint64_t now = 0;
};

// A function-local static, built on first use and shared by every function here.
Held& held() {
  static Held h;
  return h;
}

std::string tables_path() { return path_join(MGS_DATA_PATH, kTablesGenerationFile); }

std::string text_of(std::uint64_t number) { return std::to_string(number) + "\n"; }

// Reads one file: 0 (missing counts 0), or -1 when it is there but cannot
// be read.
int read_one(const std::string& path, Read* out) {
  *out = Read{};
  int err = 0;
  const file_state state = read_state(path, &err);
  if (state == file_state::missing) return 0;
  std::string text;
  if (state == file_state::unreadable || read_text_file(path, text) != 0) {
    std::printf("generation_load() %s\n", unreadable_text(path, state == file_state::unreadable ? err : errno).c_str());
    return -1;
  }
  std::string_view digits(text);
  // Only one trailing line end is dropped: "12\n" gives 12, while "12 \n" stops parsing short of
  // end and counts as untold.
  if (!digits.empty() && digits.back() == '\n') digits.remove_suffix(1);
  const char* end = digits.data() + digits.size();
  const auto [at, ec] = std::from_chars(digits.data(), end, out->number);
  if (digits.empty() || ec != std::errc() || at != end) {
    out->number = 0;
    out->told = false;
    std::printf("generation_load() '%s' holds no generation number ('%.40s')\n", path.c_str(),
                std::string(digits).c_str());
  }
  return 0;
}

}  // namespace

std::vector<std::string> generation_files() { return {tables_path(), kSessionsGenerationFile}; }

int generation_load() {
  Held& h = held();
  h = Held{};
  const int tables = read_one(tables_path(), &h.tables);
  const int sessions = read_one(kSessionsGenerationFile, &h.sessions);
  // E.g. tables 5 and sessions 7 give now 7, so the next advance writes 8, above both.
  h.now = std::max(h.tables.number, h.sessions.number);
  // Both files are read even when the first fails, so each fault gets its console line.
  return tables == 0 && sessions == 0 ? 0 : -1;
}

bool generation_tables_older(std::string* why) {
  const Held& h = held();
  std::string said;
  if (!h.tables.told || !h.sessions.told)
    said = "a generation number does not read ('" + tables_path() + "', '" + kSessionsGenerationFile + "')";
  else if (h.tables.number < h.sessions.number)
    said = "the tables are of generation " + std::to_string(h.tables.number) + ", older than the " +
           std::to_string(h.sessions.number) + " the sessions saw: they were put back from a backup or an older copy";
  if (why) *why = said;
  return !said.empty();
}

std::uint64_t generation_now() { return held().now; }

int generation_advance() {
  Held& h = held();
  const std::uint64_t was = h.now;
  const std::uint64_t next = was + 1;
  const std::string text = text_of(next);
  JoinCommit join;
  // A failed write returns before now changes.
  if (write_text_file(tables_path(), text) != 0 || write_text_file(kSessionsGenerationFile, text) != 0) return 1;
  h.now = next;
  // An aborted commit puts back the number held before, so the next advance writes the same one.
  commit_on_abort([was] { held().now = was; });
  return 0;
}

int generation_copy(const std::string& dir) {
  if (write_text_file(path_join(dir, kTablesGenerationFile), text_of(held().now)) == 0) return 0;
  std::printf("generation_copy() cannot write '%s'\n", path_join(dir, kTablesGenerationFile).c_str());
  return 1;
}

}  // namespace kal
