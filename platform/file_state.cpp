#include "platform/file_state.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/commit.hpp"

namespace kal {

file_state read_failure_state(int err) { return err == ENOENT ? file_state::missing : file_state::unreadable; }

file_state read_failure_state(int err, bool seen) {
  return err == ENOENT && seen ? file_state::unreadable : read_failure_state(err);
}

int unread_error(int err, bool seen) { return read_failure_state(err, seen) == file_state::unreadable ? err : 0; }

file_state read_state(const std::string& path, int* err) {
  int ignored = 0;
  if (err == nullptr) err = &ignored;
  *err = 0;
  if (const std::string* tmp = commit_detail::pending(path)) return read_state(*tmp, err);
  // What the name leads to is looked at before it is opened.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *err = errno;
    return read_failure_state(*err);
  }
  auto not_plain = [&](const struct stat& s) {
    *err = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
    return file_state::unreadable;
  };
  if (!S_ISREG(st.st_mode)) return not_plain(st);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return read_failure_state(*err);
  }
  // The file may have been replaced between the look and the open.
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    const int why = errno;
    const file_state state = looked ? not_plain(st) : file_state::unreadable;
    if (!looked) *err = why;
    ::close(fd);
    return state;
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

}  // namespace kal
