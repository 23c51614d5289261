#include "platform/file_state.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/commit.hpp"

namespace kal {

namespace {

// The directory path names its file in ("." for a name without one).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether a link whose target is missing stands where path leads: the
// nearest of path and the directories above it that is there at all is
// such a link.
bool dangling_on_the_way(std::string path) {
  for (;;) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
      return S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (errno != ENOENT) return false;
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    path.resize(slash);
  }
}

// errno for a name that could not be looked at or opened with e.
int failure_of(const std::string& path, int e) { return e == ENOENT && dangling_on_the_way(path) ? ENOLINK : e; }

int not_plain(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }

}  // namespace

int open_to_read(const std::string& path) {
  // What the name leads to is looked at before it is opened: a device is
  // never opened, a pipe never waited for.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    errno = failure_of(path, errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = not_plain(st);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    errno = failure_of(path, errno);
    return -1;
  }
  // The file may have been replaced between the look and the open.
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = not_plain(st);
    return -1;
  }
  return fd;
}

file_state read_failure_state(int err) { return err == ENOENT ? file_state::missing : file_state::unreadable; }

file_state read_again_state(const std::string& path, int err) {
  if (err != ENOENT) return read_failure_state(err);
  struct stat st {};
  const bool directory_there = ::stat(directory_of(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return directory_there ? file_state::missing : file_state::unreadable;
}

file_state read_state(const std::string& path, int* err) {
  int ignored = 0;
  if (err == nullptr) err = &ignored;
  *err = 0;
  if (const std::string* tmp = commit_detail::pending(path)) return read_state(*tmp, err);
  const int fd = open_to_read(path);
  if (fd < 0) {
    *err = errno;
    return read_failure_state(*err);
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    *err = errno;
    ::close(fd);
    return file_state::unreadable;
  }
  ::close(fd);
  return file_state::readable;
}

std::string unreadable_text(const std::string& path, int err) {
  return "'" + path + "' exists but cannot be read: " + std::strerror(err);
}

std::string missing_text(const std::string& path) {
  return "'" + path + "' is missing; what the program holds of it is written back whole by the next save";
}

std::string written_back_text(const std::string& path) {
  return "'" + path + "' was missing; written back whole from what the program holds";
}

}  // namespace kal
