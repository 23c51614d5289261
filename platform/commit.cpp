#include "platform/commit.hpp"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_state.hpp"
#include "platform/textfile.hpp"

namespace kal {

namespace {

constexpr char kHeader[] = "KALMITOR commit";

struct Entry {
  std::string path;  // as the rewrite named it
  std::string tmp;
};

// The open commit.  One thread saves (the server loop); the loads that run
// side by side at start-up write nothing.
struct State {
  int depth = 0;  // open scopes
  int joins = 0;  // live JoinCommit guards
  unsigned long seq = 0;  // the outermost scopes opened so far
  std::string record;
  std::string cwd;  // the current directory when the scope opened, with a "/"
  std::vector<Entry> entries;  // in the order of their first rewrite
  std::unordered_map<std::string, std::size_t> by_path;  // absolute path -> entry
  bool failed = false;
  bool data = false;  // commit_note_data() since the outermost scope opened
  unsigned long temporaries = 0;  // handed to the outermost scope so far
  std::string why;  // every failed rewrite's reason, "; " between them
  std::vector<CommitFailure> failures;
  std::vector<std::function<void()>> on_abort;
  // The files of a commit that was made (its record whole) but whose
  // renames did not all succeed: their temporaries stay, the record names
  // them, and the next commit (or the next start) replaces them.  Named
  // relative to the install directory, as the record names them; kept
  // across scopes.
  std::vector<Entry> outstanding;

  void clear() {
    entries.clear();
    by_path.clear();
    failed = false;
    why.clear();
    failures.clear();
    on_abort.clear();
  }
};

State& state() {
  static State s;
  return s;
}

std::string current_dir() {
  std::string dir;
  char buf[4096];
  if (::getcwd(buf, sizeof buf) != nullptr) dir = buf;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string absolute_in(const std::string& cwd, const std::string& path) {
  std::filesystem::path p = !path.empty() && path[0] == '/' ? std::filesystem::path(path)
                                                            : std::filesystem::path(cwd + path);
  return p.lexically_normal().string();
}

// The name of path relative to the directory dir (which ends with "/"), as
// the record keeps it; false when path does not lie below dir.
bool relative_to(const std::string& dir, const std::string& path, std::string* out) {
  const std::string abs = absolute_in(dir, path);
  if (abs.size() <= dir.size() || abs.compare(0, dir.size(), dir) != 0) return false;
  *out = abs.substr(dir.size());
  return true;
}

// Whether a name read from a record stays inside the install directory: a
// relative name with no ".." among its parts.
bool stays_inside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (const auto& part : std::filesystem::path(name))
    if (part == "..") return false;
  return true;
}

// Whether the text is a positive number as std::to_string writes it.
bool positive_number(std::string_view text) {
  return !text.empty() && text.size() <= 20 && text[0] != '0' &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The test hook of the header (KAL_TEST_COMMIT_DIE_AT): the step of a commit
// at which the process dies, read from the environment once.
enum class Step { none, temporary, record, rename };

struct DieAt {
  Step step = Step::none;
  unsigned long n = 0;
};

DieAt die_at_from_environment() {
  DieAt d;
  const char* env = std::getenv("KAL_TEST_COMMIT_DIE_AT");
  if (env == nullptr) return d;
  const std::string_view text(env);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !positive_number(text.substr(colon + 1))) return d;
  const std::string_view step = text.substr(0, colon);
  if (step == "temporary") d.step = Step::temporary;
  else if (step == "record") d.step = Step::record;
  else if (step == "rename") d.step = Step::rename;
  d.n = std::strtoul(std::string(text.substr(colon + 1)).c_str(), nullptr, 10);
  return d;
}

// The n-th step of its kind in the commit being made is done: the process
// dies here when the hook names it, as a kill -9 would (no destructor runs,
// nothing buffered is written).
void step_done(Step step, unsigned long n) {
  static const DieAt die_at = die_at_from_environment();
  if (die_at.step == step && die_at.n == n) ::raise(SIGKILL);
}

// Whether tmp is named as the commit names a temporary of path
// (commit_detail::temp_name): "<path>.c<seq>.tmp<pid>", beside the file.
bool temporary_of(const std::string& tmp, const std::string& path) {
  if (path.empty() || path.back() == '/' || tmp.size() <= path.size() || tmp.compare(0, path.size(), path) != 0)
    return false;
  std::string_view rest(tmp);
  rest.remove_prefix(path.size());
  if (rest.substr(0, 2) != ".c") return false;
  rest.remove_prefix(2);
  const std::size_t at = rest.find(".tmp");
  return at != std::string_view::npos && positive_number(rest.substr(0, at)) && positive_number(rest.substr(at + 4));
}

// The real path of path (every link resolved), or the errno why not.
int real_path(const std::string& path, std::string* out) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return errno;
  *out = real;
  std::free(real);
  return 0;
}

// Whether a real path is the directory root (a real path ending with "/")
// or lies below it.
bool within(const std::string& root, const std::string& real) {
  const std::string_view base = root.size() > 1 ? std::string_view(root).substr(0, root.size() - 1) : root;
  return real == base || (real.size() > root.size() && real.compare(0, root.size(), root) == 0);
}

std::string dir_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void sync_dirs_of(const std::vector<std::string>& paths) {
  std::set<std::string> dirs;
  for (const std::string& p : paths) dirs.insert(dir_of(p));
  for (const std::string& d : dirs) sync_dir(d);
}

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string trailer(const std::string& body, std::size_t files) {
  char line[64];
  std::snprintf(line, sizeof line, "end %zu %016" PRIx64 "\n", files, fnv1a(body));
  return line;
}

// Writes text to fd from its start, truncates the file there and syncs it.
bool write_synced(int fd, const std::string& name, const std::string& text, std::string* why) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = "cannot write '" + name + "': " + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0 || ::fdatasync(fd) != 0) {
    *why = "cannot sync '" + name + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

// Writes the record in place and syncs it: the moment the commit is made.
// A record that did not exist yet has its directory synced too.  Only for a
// record that lists nothing still to be done: a write cut short leaves a
// record that is not whole, and the next start drops what it lists.
int write_record(const std::string& record, const std::string& text, std::string* why) {
  bool created = false;
  int fd = ::open(record.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created = fd >= 0;
  }
  if (fd < 0) {
    *why = "cannot open '" + record + "': " + std::strerror(errno);
    return -1;
  }
  const bool ok = write_synced(fd, record, text, why);
  ::close(fd);
  if (!ok) return -1;
  if (created) sync_dir(dir_of(absolute_in(current_dir(), record)));
  return 0;
}

// Replaces a record that still lists files to be replaced: the new record
// is written beside it and renamed over it, so that one of the two is whole
// at every moment.
int replace_record(const std::string& record, const std::string& text, std::string* why) {
  const std::string tmp = record + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = "cannot open '" + tmp + "': " + std::strerror(errno);
    return -1;
  }
  const bool ok = write_synced(fd, tmp, text, why);
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), record.c_str()) != 0)
    *why = "cannot replace '" + record + "': " + std::strerror(errno);
  if (!ok || !why->empty()) {
    ::unlink(tmp.c_str());
    return -1;
  }
  sync_dir(dir_of(absolute_in(current_dir(), record)));
  return 0;
}

// Syncs a temporary of the commit; false (with why) when it cannot.
bool sync_temporary(const std::string& tmp, std::string* why) {
  // Never waited for, whatever stands in its place.
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    *why = "cannot sync '" + tmp + "': " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Whether the rename of the entry's temporary over its file can be expected
// to succeed: the temporary is there, the file is absent or no directory,
// and the directory can be written.  Checked before the commit is made, so
// that what usually stops a rename stops the whole commit instead.
bool replaceable(const Entry& e, std::string* why) {
  struct stat st {};
  if (::lstat(e.tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "the temporary file '" + e.tmp + "' of '" + e.path + "' is missing";
    return false;
  }
  int err = 0;
  if (::lstat(e.path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) err = EEXIST;
  } else if (errno != ENOENT) {
    err = errno;
  }
  if (err == 0 && ::access(dir_of(e.path).c_str(), W_OK | X_OK) != 0) err = errno;
  if (err == 0) return true;
  *why = "cannot replace '" + e.path + "': " +
         (err == EEXIST ? std::string("it is not a regular file") : std::string(std::strerror(err)));
  return false;
}

// Empties the record (a commit it lists is done or dropped).
void empty_record(const std::string& record) {
  const int fd = ::open(record.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

// Drops what the open commit holds: the temporaries go, the old files stay.
// The files of an earlier commit still to be replaced are not its own.
void discard(State& s) {
  for (const Entry& e : s.entries) ::unlink(e.tmp.c_str());
  std::vector<std::function<void()>> undo = std::move(s.on_abort);
  s.clear();
  for (auto& fn : undo) fn();
}

// Whether an entry read from a record is one of this program's commit: its
// names relative to the install directory cwd (absolute ones inside it, as
// older records wrote them, are made relative), the temporary named as the
// commit names those of its file, the directory of both really (links
// resolved) inside the install directory root, the temporary, when there,
// a plain file, and the file, when it is a link, one that leads inside.
// "" when it is, else why not.
std::string own_entry(const std::string& root, const std::string& cwd, Entry* e) {
  for (std::string* name : {&e->path, &e->tmp}) {
    std::string inside;
    if (name->find('\0') != std::string::npos) return "a name holds a NUL byte";
    if (!name->empty() && (*name)[0] == '/' && relative_to(cwd, *name, &inside) && stays_inside(inside))
      *name = inside;
    else if (!stays_inside(*name))
      return "'" + *name + "' lies outside the install directory '" + cwd + "'";
    if (std::filesystem::path(*name).lexically_normal().string() != *name)
      return "'" + *name + "' is not a plain name of a file";
  }
  if (!temporary_of(e->tmp, e->path)) return "'" + e->tmp + "' is not named as a temporary file of '" + e->path + "'";
  struct stat st {};
  const bool made = ::lstat(e->tmp.c_str(), &st) == 0;
  if (made && !S_ISREG(st.st_mode)) return "the temporary '" + e->tmp + "' is not a plain file";
  std::string real;
  const std::string dir = dir_of(e->path);
  if (const int err = real_path(dir, &real)) {
    // A directory that is not there holds no temporary: nothing to do.
    if (err == ENOENT && !made) return "";
    return "its directory '" + dir + "' cannot be resolved: " + std::strerror(err);
  }
  if (!within(root, real)) return "its directory '" + dir + "' is really '" + real + "', outside the install directory";
  if (::lstat(e->path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (real_path(e->path, &real) != 0 || !within(root, real))
      return "'" + e->path + "' is a link that leads outside the install directory";
  }
  return "";
}

int failure(const std::string& why, std::string* err, int rc) {
  std::printf("commit() nothing of this change was saved: %s\n", why.c_str());
  if (err) *err = why;
  return rc;
}

// Renames every temporary over its file and syncs their directories.  The
// entries whose rename failed (those files keep their old contents, their
// temporaries stay), with the first failure in *why.
std::vector<Entry> land(const std::vector<Entry>& entries, std::string* why) {
  std::vector<Entry> left;
  std::vector<std::string> renamed;
  for (const Entry& e : entries) {
    if (::rename(e.tmp.c_str(), e.path.c_str()) != 0) {
      const int err = errno;
      if (left.empty()) *why = "cannot replace '" + e.path + "': " + std::strerror(err);
      std::printf("commit() cannot replace '%s': %s\n", e.path.c_str(), std::strerror(err));
      left.push_back(e);
      continue;
    }
    renamed.push_back(e.path);
    step_done(Step::rename, renamed.size());
  }
  sync_dirs_of(renamed);
  return left;
}

}  // namespace

CommitScope::CommitScope(std::string record_path) {
  State& s = state();
  outermost_ = s.depth == 0;
  ++s.depth;
  if (outermost_) {
    s.clear();
    s.data = false;
    s.record = std::move(record_path);
    s.cwd = current_dir();
    s.temporaries = 0;
    ++s.seq;
  }
}

void commit_note_data() {
  if (state().depth > 0) state().data = true;
}

bool commit_data_noted() { return state().depth > 0 && state().data; }

bool commit_failed_so_far() { return state().depth > 0 && state().failed; }

namespace {
int (*data_writer)() = nullptr;
}  // namespace

void commit_set_data_writer(int (*writer)()) { data_writer = writer; }

void commit_fail(const std::string& path, int err, const std::string& why) {
  if (state().depth > 0) commit_detail::fail(path, err, why);
}

CommitScope::~CommitScope() {
  State& s = state();
  if (outermost_ && !done_ && !s.entries.empty()) {
    std::printf("commit() dropped %zu file(s) never committed\n", s.entries.size());
    discard(s);
  }
  if (outermost_ && !done_) s.clear();
  --s.depth;
}

int CommitScope::commit(std::string* err) {
  State& s = state();
  if (done_) return 0;
  done_ = true;
  if (!outermost_) return s.failed ? -1 : 0;
  if (data_writer && s.data && !s.failed && !s.entries.empty()) {
    JoinCommit join;
    data_writer();
  }
  if (s.failed) {
    const std::string why = s.why;
    failures_ = std::move(s.failures);
    discard(s);
    return failure(why, err, -1);
  }
  if (s.entries.empty()) {
    s.clear();
    return 0;
  }
  std::string why;
  // Every temporary is whole on the disk before anything names it, and
  // every file can be replaced, as far as that can be told beforehand.
  for (const Entry& e : s.entries)
    if (!sync_temporary(e.tmp, &why) || !replaceable(e, &why)) {
      discard(s);
      return failure(why, err, -2);
    }
  // This commit's files, named as the record names them (relative to the
  // install directory), after those an earlier commit left to replace,
  // unless this one rewrote them again.
  std::vector<Entry> all;
  std::vector<std::string> superseded;  // temporaries of those rewritten again
  const bool pending_before = !s.outstanding.empty();
  for (const Entry& o : s.outstanding) {
    if (s.by_path.count(absolute_in(s.cwd, o.path)) != 0) superseded.push_back(o.tmp);
    else all.push_back(o);
  }
  const std::size_t carried = all.size();
  std::string unnamed;  // why a file cannot be named in the record
  for (const Entry& e : s.entries) {
    Entry named;
    if (!relative_to(s.cwd, e.path, &named.path) || !relative_to(s.cwd, e.tmp, &named.tmp)) {
      if (unnamed.empty()) unnamed = "'" + e.path + "' lies outside the install directory";
      named = e;
    } else if (named.tmp.find_first_of("\t\n") != std::string::npos ||
               named.path.find_first_of("\t\n") != std::string::npos) {
      if (unnamed.empty()) unnamed = "a file name holds a tab or a line end: '" + e.path + "'";
    }
    all.push_back(std::move(named));
  }
  // More than one file, or files an earlier commit left: the record first,
  // so that a crash or a failure during the renames is completed at the
  // next start.
  const bool recorded = all.size() > 1 || pending_before;
  if (recorded) why = unnamed;
  if (recorded && why.empty()) {
    std::string body = std::string(kHeader) + "\n";
    for (const Entry& e : all) body += e.tmp + "\t" + e.path + "\n";
    const std::string text = body + trailer(body, all.size());
    if (pending_before) replace_record(s.record, text, &why);
    else write_record(s.record, text, &why);
  }
  if (!why.empty()) {
    discard(s);
    return failure(why, err, -2);
  }
  if (recorded) step_done(Step::record, 1);
  if (recorded && commit_detail::after_record) commit_detail::after_record();
  // The commit is made: the record names none of the superseded
  // temporaries, and whatever happens to the renames, the change stands.
  for (const std::string& tmp : superseded) ::unlink(tmp.c_str());
  s.outstanding.clear();
  std::vector<std::function<void()>> undo = std::move(s.on_abort);
  s.clear();
  std::vector<Entry> left = land(all, &why);
  if (left.empty()) return 0;
  if (!recorded) {
    // One file, no record: nothing landed.
    for (const Entry& e : left) ::unlink(e.tmp.c_str());
    for (auto& fn : undo) fn();
    return failure(why, err, -2);
  }
  // The record and the temporaries stay: renamed with the next commit, or
  // at the next start.
  bool own = false;
  for (std::size_t i = 0; i < all.size(); ++i)
    for (const Entry& l : left) own = own || (i >= carried && l.path == all[i].path);
  s.outstanding = std::move(left);
  if (!own) {
    std::printf("commit() files of an earlier commit still cannot be replaced (%s); '%s' keeps them for the next "
                "start\n",
                why.c_str(), s.record.c_str());
    return 0;
  }
  std::printf("commit() this change was stored in part: %s; '%s' keeps the rest for the next commit or the next "
              "start\n",
              why.c_str(), s.record.c_str());
  if (err) *err = why;
  return -3;
}

JoinCommit::JoinCommit(bool join) : join_(join) {
  if (join_) ++state().joins;
}

JoinCommit::~JoinCommit() {
  if (join_) --state().joins;
}

bool commit_joining() {
  const State& s = state();
  return s.depth > 0 && s.joins > 0;
}

void commit_on_abort(std::function<void()> fn) {
  State& s = state();
  if (s.depth > 0 && fn) s.on_abort.push_back(std::move(fn));
}

namespace commit_detail {

void (*after_record)() = nullptr;

std::string temp_name(const std::string& path) {
  return path + ".c" + std::to_string(state().seq) + ".tmp" + std::to_string(::getpid());
}

void add(const std::string& path, const std::string& tmp) {
  State& s = state();
  const std::string key = absolute_in(s.cwd, path);
  auto it = s.by_path.find(key);
  if (it != s.by_path.end()) {
    // The earlier temporary goes, unless it is this one named otherwise.
    Entry& e = s.entries[it->second];
    if (absolute_in(s.cwd, e.tmp) != absolute_in(s.cwd, tmp)) ::unlink(e.tmp.c_str());
    e.tmp = tmp;
  } else {
    s.by_path.emplace(key, s.entries.size());
    s.entries.push_back({path, tmp});
  }
  step_done(Step::temporary, ++s.temporaries);
}

void fail(const std::string& path, int err, const std::string& why) {
  State& s = state();
  s.failed = true;
  CommitFailure f;
  if (!relative_to(s.cwd, path, &f.file)) f.file = path;
  for (const CommitFailure& known : s.failures)
    if (known.file == f.file) return;  // told once, with its first reason
  f.error = std::strerror(err);
  s.failures.push_back(std::move(f));
  s.why += (s.why.empty() ? "" : "; ") + why;
}

const std::string* pending(const std::string& path) {
  const State& s = state();
  if (s.entries.empty() && s.outstanding.empty()) return nullptr;
  const std::string cwd = s.depth > 0 ? s.cwd : current_dir();
  const std::string key = absolute_in(cwd, path);
  auto it = s.by_path.find(key);
  if (it != s.by_path.end()) return &s.entries[it->second].tmp;
  // A file an earlier commit could not replace yet holds its temporary's
  // contents.
  for (const Entry& o : s.outstanding)
    if (absolute_in(cwd, o.path) == key) return &o.tmp;
  return nullptr;
}

}  // namespace commit_detail

namespace {

// The pairs a record names, whether it is whole, and its entries judged as
// commit_recover() judges them (own_entry, which makes their names relative
// to the install directory, the current one).  0; 1 for no record (or an
// empty one); -1 when the record cannot be read (*err gets why).
struct Record {
  std::vector<Entry> entries;
  bool whole = false;
  bool refused = false;  // an entry is not this program's own (each said on the console)
};

int read_record(const std::string& record_path, Record* out, int* err, bool say) {
  std::string text;
  if (read_file(record_path, text) != 0) {
    *err = errno;
    return read_failure_state(*err) == file_state::missing ? 1 : -1;
  }
  if (text.empty()) return 1;
  const std::string head = std::string(kHeader) + "\n";
  if (text.compare(0, head.size(), head) == 0) {
    std::size_t at = head.size();
    while (at < text.size()) {
      const std::size_t nl = text.find('\n', at);
      if (nl == std::string::npos) break;
      const std::string line = text.substr(at, nl - at);
      if (line.compare(0, 4, "end ") == 0) {
        out->whole = nl + 1 == text.size() && text.substr(at) == trailer(text.substr(0, at), out->entries.size());
        break;
      }
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) break;
      out->entries.push_back({line.substr(tab + 1), line.substr(0, tab)});
      at = nl + 1;
    }
  }
  // Only this program's own temporaries are renamed (or removed), each
  // into the file it was written for, and only inside the install
  // directory (the current one).
  const std::string cwd = current_dir();
  std::string root;
  if (real_path(".", &root) != 0) root = cwd;
  if (root.empty() || root.back() != '/') root += '/';
  for (Entry& e : out->entries) {
    const std::string why = own_entry(root, cwd, &e);
    if (why.empty()) continue;
    if (say)
      std::printf("commit_recover() the record '%s' names '%s' -> '%s': %s\n", record_path.c_str(), e.tmp.c_str(),
                  e.path.c_str(), why.c_str());
    out->refused = true;
  }
  return 0;
}

}  // namespace

int commit_pending_renames(std::vector<std::pair<std::string, std::string>>* renames, int* err,
                           const std::string& record_path) {
  renames->clear();
  *err = 0;
  Record record;
  const int rc = read_record(record_path, &record, err, false);
  if (rc < 0) return -1;
  if (rc > 0 || !record.whole || record.refused) return 0;
  for (const Entry& e : record.entries)
    if (file_exists(e.tmp)) renames->emplace_back(e.tmp, e.path);
  return 0;
}

int commit_recover(const std::string& record_path) {
  // A start: the record, not the process, says what is still to replace.
  state().outstanding.clear();
  Record record;
  int err = 0;
  if (const int rc = read_record(record_path, &record, &err, true); rc != 0) {
    if (rc > 0) return 0;
    // It may hold a commit that was made: the program does not start
    // without it.
    std::printf("commit_recover() cannot read '%s': %s\n", record_path.c_str(), std::strerror(err));
    return -1;
  }
  std::vector<Entry>& entries = record.entries;
  const bool whole = record.whole;
  // A record naming anything else (a table file as the temporary, a file
  // outside, a directory of the install that leads elsewhere) is refused
  // whole: nothing is renamed or removed, the record stays for the
  // administrator, and the program does not start.
  if (record.refused) {
    std::printf("commit_recover() '%s' is refused whole: nothing it names was renamed or removed, and it is kept "
                "as it is\n",
                record_path.c_str());
    return -2;
  }
  // Every file of a whole record is looked at before the first rename, so
  // that what usually stops a rename (a directory in the file's place, a
  // directory that cannot be written) stops the start with nothing renamed.
  if (whole) {
    std::vector<Entry> waiting;
    bool blocked = false;
    for (const Entry& e : entries) {
      if (!file_exists(e.tmp)) continue;
      waiting.push_back(e);
      std::string why;
      if (replaceable(e, &why)) continue;
      std::printf("commit_recover() %s\n", why.c_str());
      blocked = true;
    }
    if (blocked) {
      state().outstanding = waiting;
      std::printf("commit_recover() the interrupted commit is not complete: '%s' and the temporary files it names "
                  "are kept, nothing renamed, until every file it names can be replaced\n",
                  record_path.c_str());
      return -1;
    }
  }
  int replaced = 0;
  std::vector<std::string> touched;
  std::vector<Entry> stuck;
  for (const Entry& e : entries) {
    if (!file_exists(e.tmp)) continue;  // renamed before the stop, or never made
    if (whole) {
      if (::rename(e.tmp.c_str(), e.path.c_str()) == 0) {
        std::printf("commit_recover() '%s' replaced, as the interrupted commit had it\n", e.path.c_str());
        touched.push_back(e.path);
        ++replaced;
      } else {
        std::printf("commit_recover() cannot replace '%s': %s\n", e.path.c_str(), std::strerror(errno));
        stuck.push_back(e);
      }
    } else if (::unlink(e.tmp.c_str()) == 0) {
      std::printf("commit_recover() removed '%s' of a commit never made; '%s' stays as it was\n", e.tmp.c_str(),
                  e.path.c_str());
    }
  }
  sync_dirs_of(touched);
  // What this process still had to replace is what the record lists.
  state().outstanding = stuck;
  if (!stuck.empty()) {
    // The record and the temporaries stay, for a start that can replace
    // the files.
    std::printf("commit_recover() the interrupted commit is not complete: '%s' and the temporary files it names "
                "are kept until every file it names can be replaced\n",
                record_path.c_str());
    return -1;
  }
  empty_record(record_path);
  return replaced;
}

}  // namespace kal
