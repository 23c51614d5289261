/*
 * Reads and writes the program's files. Text is kept on disk with "\r\n" line ends and turned back
 * into "\n" on reading. Every read first asks commit_detail::pending() whether an open commit
 * holds a newer temporary for the path, and reads that instead. read_file_within() and
 * name_within() keep a relative path inside a directory and refuse links and special files.
 * AtomicFile writes to a temporary beside the target and renames it over the target on commit, or
 * hands it to the joined commit; remove_rewrite_leftovers() deletes "<path>.tmp<pid>" temporaries
 * whose process has ended.
 */
#include "platform/textfile.hpp"

#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

namespace kal {

// Puts a "\r" before every "\n", even one that already follows a "\r", so "a\r\nb" becomes
// "a\r\r\nb". The reserve allows for about one line end per 16 bytes.
std::string text_to_disk(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Drops only a "\r" that is directly followed by "\n"; a lone "\r" stays. So "a\r\r\nb" reads back
// as "a\r\nb", and text_from_disk(text_to_disk(s)) gives s back exactly.
std::string text_from_disk(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(c);
  }
  return out;
}

namespace {

// Reads the whole of an open file and closes it.  0, or -1 with errno kept.
int read_open_file(int fd, std::string& out) {
  // When fstat fails, the directory check and the reserve are skipped and the read itself reports
  // the error.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved because close() may overwrite it.
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Why an open of name in dir failed: a link or something else that is no
// plain file or directory refuses the path; anything else is a missing file.
int within_failure(int dir, const char* name) {
  // The open's errno is kept before fstatat() can change it.
  const int e = errno;
  struct stat st {};
  // The entry is examined without following links, so a symlink, fifo or device at the name is
  // refused with ELOOP.
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    errno = ELOOP;
    return kReadWithinRefused;
  }
  // ELOOP from O_NOFOLLOW with a plain file or directory now at the name means the entry changed
  // between the calls; it is reported as missing (ENOENT).
  errno = e == ELOOP ? ENOENT : e;
  return errno == ENOENT || errno == ENOTDIR ? kReadWithinMissing : kReadWithinError;
}

}  // namespace

int read_file(const std::string& path, std::string& out) {
  // What the open commit holds for the file is its contents now.
  if (const std::string* tmp = commit_detail::pending(path)) return read_file(*tmp, out);
  out.clear();
  // Only a plain file is opened: nothing else holds the program up.
  const int fd = open_to_read(path);
  // errno is whatever open_to_read() left.
  if (fd < 0) return -1;
  return read_open_file(fd, out);
}

int read_file_within(const std::string& dir, std::string_view relative, std::string& out) {
  out.clear();
  // A path that path_is_confined() rejects is refused with EACCES before anything is opened.
  if (!path_is_confined(relative)) {
    errno = EACCES;
    return kReadWithinRefused;
  }
  const std::string base = dir.empty() ? std::string(".") : dir;
  const std::string whole = base == "." ? std::string(relative) : path_join(base, relative);
  // A file the open commit rewrote is the program's own.
  if (const std::string* tmp = commit_detail::pending(whole)) return read_file(*tmp, out) == 0 ? 0 : kReadWithinError;

  std::vector<std::string> parts;
  // Splits on "/" and skips empty and "." parts, so "a//./b/" gives {"a","b"}. The "<=" test also
  // visits the piece after a final slash.
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  // "", "." or "/" name no file, only the directory itself, so they are refused with EISDIR.
  if (parts.empty()) {
    errno = EISDIR;
    return kReadWithinRefused;
  }
  // The base directory is opened following links; only the steps below it are refused when they
  // are links.
  Fd at(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) return errno == ENOENT || errno == ENOTDIR ? kReadWithinMissing : kReadWithinError;
  // Each step from the directory down, none of them through a link.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(at.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return within_failure(at.fd, parts[i].c_str());
    ::close(at.release());
    at.fd = next;
  }
  const char* name = parts.back().c_str();
  // Non-blocking, so that a pipe put in the file's place holds nobody up.
  Fd file(::openat(at.fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return within_failure(at.fd, name);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return kReadWithinError;
  // Anything but a plain file is refused: a directory with EISDIR, anything else with EACCES.
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return kReadWithinRefused;
  }
  // release() because read_open_file() closes the descriptor itself.
  return read_open_file(file.release(), out) == 0 ? 0 : kReadWithinError;
}

namespace {

// Whether the real path of path lies inside the real directory root (or is it).
bool real_path_inside(const std::string& path, const std::string& root) {
  // realpath() allocates its result, which the unique_ptr frees with std::free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return false;
  const std::string_view p = real.get();
  if (root == "/") return true;
  // The prefix must end at a "/", so "/data2/x" does not lie inside "/data".
  return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/');
}

}  // namespace

// Returns 0 when relative, under dir, names no directory, link target or special file that lies
// outside dir; otherwise it returns kReadWithinRefused with errno set.
int name_within(const std::string& dir, std::string_view relative) {
  if (!path_is_confined(relative)) {
    errno = EACCES;
    return kReadWithinRefused;
  }
  const std::string base = dir.empty() ? std::string(".") : dir;
  std::unique_ptr<char, decltype(&std::free)> root(::realpath(base.c_str(), nullptr), &std::free);
  // No directory, nothing in it that could lead out.
  if (!root) return 0;
  std::string at = path_join(base, relative);
  struct stat st {};
  // stat() follows links, so a link to a plain file passes here and is judged below by where it
  // really leads.
  if (::stat(at.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : ELOOP;
      return kReadWithinRefused;
    }
  } else {
    // Not there yet: the nearest directory on its way that is.
    do {
      // Walks up one component at a time: for a missing "d/x/y/z" it tries "d/x/y", then "d/x",
      // and stops at the first one that exists or at base.
      const std::size_t slash = at.rfind('/');
      at = slash == std::string::npos ? base : at.substr(0, slash);
    } while (at != base && ::stat(at.c_str(), &st) != 0);
  }
  if (!real_path_inside(at, root.get())) {
    errno = EACCES;
    return kReadWithinRefused;
  }
  return 0;
}

int read_text_file(const std::string& path, std::string& out) {
  std::string raw;
  // On failure out is left empty and errno is whatever read_file() set.
  if (read_file(path, raw) != 0) {
    out.clear();
    return -1;
  }
  out = text_from_disk(raw);
  return 0;
}

namespace {

// The identity (device, inode) and change marks (size, mtime, ctime) the file had when its text
// was cached.
struct CachedText {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime, ctime;
  std::string text;
};

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

int read_text_file_cached(const std::string& path, std::string& out) {
  // Only plain files up to 1 MiB are cached, for at most 256 paths.
  constexpr off_t kLargest = 1 << 20;
  constexpr std::size_t kFiles = 256;
  static std::unordered_map<std::string, CachedText> cache;
  // A file with a pending commit temporary bypasses the cache, so the pending contents are never
  // cached under the path.
  if (commit_detail::pending(path) != nullptr) return read_text_file(path, out);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    // An entry is removed once its file is gone; errno is restored afterwards for the caller.
    cache.erase(path);
    out.clear();
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kLargest) {
    cache.erase(path);
    return read_text_file(path, out);
  }
  auto it = cache.find(path);
  // A hit needs the device, inode, size, mtime and ctime all unchanged; any difference rereads the
  // file.
  if (it != cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      it->second.size == st.st_size && same_time(it->second.mtime, st.st_mtim) &&
      same_time(it->second.ctime, st.st_ctim)) {
    out = it->second.text;
    return 0;
  }
  if (read_text_file(path, out) != 0) {
    if (it != cache.end()) cache.erase(it);
    return -1;
  }
  // A file changed just now may change again within the same clock tick
  // without its times showing it: keep it only once it has been still for a
  // while.
  const std::time_t now = std::time(nullptr);
  // Example: a file changed at t=100 and read at t=101 is returned but not cached; from t=102 on
  // it is cached.
  const bool settled = now - st.st_mtim.tv_sec >= 2 && now - st.st_ctim.tv_sec >= 2;
  if (!settled) {
    if (it != cache.end()) cache.erase(it);
    return 0;
  }
  // A new path arriving when 256 are held clears the whole cache; no single entry is evicted.
  if (it == cache.end() && cache.size() >= kFiles) cache.clear();
  cache[path] = CachedText{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, out};
  return 0;
}

bool file_exists(const std::string& path) {
  // A file with only a pending commit temporary counts as existing; stat() follows links.
  if (commit_detail::pending(path) != nullptr) return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

namespace {

int fail(const std::string& path, const char* step, int e, std::string* err) {
  // Builds "step 'path': reason", prints it and gives it to err. errno is set last so the caller
  // sees the failing call's code.
  std::string why = std::string(step) + " '" + path + "': " + std::strerror(e);
  std::printf("atomic_rewrite() %s\n", why.c_str());
  if (err) *err = why;
  errno = e;  // for the caller that tells it
  return -1;
}

// "a/b" gives "a", "/x" gives "/", and "x" gives ".".
std::string dir_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

AtomicFile::~AtomicFile() {
  // A rewrite that was never finished removes its temporary.
  if (!done_) drop_temporary();
}

AtomicFile::AtomicFile(std::string path, bool durable)
    : path_(std::move(path)), durable_(durable), joined_(durable && commit_joining()) {}

void AtomicFile::failed(const char* step, const std::string& name, int e) {
  // Only the first failure is kept; later ones are ignored because the temporary is already gone.
  if (fail_step_ != nullptr) return;
  fail_step_ = step;
  fail_name_ = name;
  fail_errno_ = e;
  drop_temporary();
}

void AtomicFile::drop_temporary() {
  // The temporary is unlinked only while it is still open, which is never after finish() has
  // closed it.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
  fd_ = -1;
}

bool AtomicFile::open_temporary() {
  if (fd_ >= 0) return true;
  // After a failure or after finish(), no new temporary is made, so later writes are ignored.
  if (fail_step_ != nullptr || done_) return false;
  if (path_.empty()) {
    failed("no file name for", path_, EINVAL);
    return false;
  }
  // The "<path>.tmp<pid>" form is the one leftover_pid() parses; O_TRUNC empties a leftover with
  // the same name.
  tmp_ = joined_ ? commit_detail::temp_name(path_) : path_ + ".tmp" + std::to_string(::getpid());
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    failed("cannot create", tmp_, errno);
    return false;
  }
  return true;
}

void AtomicFile::write(std::string_view bytes) {
  if (!open_temporary()) return;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  // Loops because write() may write only part of the bytes; an interrupted write is retried.
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed("cannot write", tmp_, errno);
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  written_ += bytes.size();
  // A durable file's pages start on their way to the disk while the rest is
  // being made, so that the sync at the end has less left to wait for.
  constexpr uint64_t kAhead = uint64_t{4} << 20;
  // With 4 MiB between them, writing out starts for the bytes from flushing_ to written_; a single
  // large write can make the range longer than 4 MiB.
  if (durable_ && written_ - flushing_ >= kAhead) {
    ::sync_file_range(fd_, static_cast<off_t>(flushing_), static_cast<off_t>(written_ - flushing_),
                      SYNC_FILE_RANGE_WRITE);
    flushing_ = written_;
  }
}

int AtomicFile::commit(std::string* err) {
  std::string why;
  const int rc = finish(&why);
  // A joined rewrite that failed fails the commit it belongs to.
  if (rc != 0 && joined_) commit_detail::fail(path_, error_, why);
  if (err) *err = why;
  return rc;
}

int AtomicFile::finish(std::string* err) {
  const auto failing = [&](const std::string& name, const char* step, int e) {
    error_ = e;
    return fail(name, step, e, err);
  };
  // A second finish() fails with EINVAL and leaves the file alone.
  if (done_) return failing(path_, "already committed", EINVAL);
  // This must come before done_ is set, because open_temporary() refuses once done_ is true.
  open_temporary();  // nothing written: an empty file
  done_ = true;
  if (fail_step_ != nullptr) return failing(fail_name_, fail_step_, fail_errno_);
  // A joined rewrite is synced by its commit, once, however often the
  // request rewrote the file.
  if (durable_ && !joined_ && ::fsync(fd_) != 0) {
    int e = errno;
    drop_temporary();
    return failing(tmp_, "cannot sync", e);
  }
  // fd_ is cleared before close() so drop_temporary() and the destructor never close it a second
  // time.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp_.c_str());
    return failing(tmp_, "cannot close", e);
  }
  // Keep the permissions of the file being replaced.
  struct stat st {};
  // Keeps the replaced file's mode bits (stat follows links). A new file keeps 0644 less the
  // umask; a failed chmod is ignored.
  if (::stat(path_.c_str(), &st) == 0) ::chmod(tmp_.c_str(), st.st_mode & 07777);
  if (joined_) {
    // Renamed with the other files of its commit.
    commit_detail::add(path_, tmp_);
    return 0;
  }
  // The temporary sits in the target's own directory, so rename() swaps the file in a single step.
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp_.c_str());
    return failing(path_, "cannot replace", e);
  }
  if (!durable_) return 0;
  // Make the rename itself durable.
  int dfd = ::open(dir_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

namespace {

int rewrite(const std::string& path, std::string_view bytes, std::string* err, bool durable) {
  AtomicFile file(path, durable);
  file.write(bytes);
  return file.commit(err);
}

}  // namespace

int atomic_rewrite(const std::string& path, std::string_view bytes, std::string* err) {
  return rewrite(path, bytes, err, true);
}

int replace_file_nosync(const std::string& path, std::string_view bytes, std::string* err) {
  return rewrite(path, bytes, err, false);
}

int write_text_file(const std::string& path, std::string_view text, std::string* err) {
  // Writes durably, converting "\n" to "\r\n" on the way.
  return atomic_rewrite(path, text_to_disk(text), err);
}

long leftover_pid(std::string_view name) {
  // Uses the last ".tmp", and a name that begins with it is rejected. "cfg.tmp1234" gives 1234,
  // while "cfg.tmp0123", "cfg.tmp" and "cfg.tmp12x" give 0.
  const std::size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos || at == 0) return 0;
  std::string_view digits = name.substr(at + 4);
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid <= INT_MAX ? pid : 0;
}

bool leftover_process_runs(long pid) {
  if (pid == ::getpid()) return false;  // our own files are from before our start
  // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
  // user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int remove_rewrite_leftovers(const std::string& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // A directory that cannot be opened counts as holding no leftovers.
  if (!d) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const long pid = leftover_pid(e->d_name);
    if (pid > 0 && !leftover_process_runs(pid)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = dir.empty() ? name : dir + "/" + name;
    struct stat st {};
    // lstat() so that only plain files are removed and a link is never followed to its target.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) {
      std::printf("remove_rewrite_leftovers() removed '%s', left by an interrupted save\n", path.c_str());
      ++removed;
    }
  }
  return removed;
}

void TextOut::printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // A copy is needed because the first vsnprintf() uses up ap, and the longer retry needs the
  // arguments again.
  va_copy(ap2, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  // A formatting error writes nothing.
  if (n < 0) {
    va_end(ap2);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<std::size_t>(n)));
  } else {
    // Example: a 600-character result gets n=600, which does not fit in 512, so a 601-byte string
    // holds the terminator and is cut back to 600.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    big.resize(static_cast<std::size_t>(n));
    write(big);
  }
  va_end(ap2);
}

void TextOut::spill() {
  // With disk_ set, buf_ already holds "\r\n" line ends from append_disk() and is written as it
  // is; otherwise it is converted first.
  if (disk_) file_->write(buf_);
  else file_->write(text_to_disk(buf_));
  buf_.clear();
}

void TextOut::append_disk(std::string_view s) {
  for (;;) {
    // Every "\n" is appended as "\r\n", so "a\nb" becomes "a\r\nb" in buf_.
    const void* lf = s.empty() ? nullptr : std::memchr(s.data(), '\n', s.size());
    if (!lf) break;
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - s.data());
    buf_.append(s.data(), n);
    buf_.append("\r\n", 2);
    s.remove_prefix(n + 1);
  }
  buf_.append(s);
}

bool TextIn::getline(std::string& line, bool* had_lf) {
  line.clear();
  // false only once everything is read. "a\nb" gives "a" (had_lf true), then "b" (false), then
  // false; "a\n" yields no empty last line.
  if (pos_ >= buf_.size()) {
    if (had_lf) *had_lf = false;
    return false;
  }
  auto nl = buf_.find('\n', pos_);
  if (nl == std::string::npos) {
    line.assign(buf_, pos_, std::string::npos);
    pos_ = buf_.size();
    if (had_lf) *had_lf = false;
  } else {
    line.assign(buf_, pos_, nl - pos_);
    pos_ = nl + 1;
    if (had_lf) *had_lf = true;
  }
  return true;
}

}  // namespace kal
