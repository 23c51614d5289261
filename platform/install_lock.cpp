#include "platform/install_lock.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/textfile.hpp"

namespace kal {

namespace {

// The process holding a flock() lock on the file of that device and inode,
// as /proc/locks lists it:
//   "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10952949 0 EOF"
// (the device's major and minor numbers in hexadecimal, the inode in
// decimal); a process waiting for a lock ("1: -> FLOCK ...") holds none.
long holder_of(dev_t dev, ino_t ino) {
  std::string text;
  if (read_file("/proc/locks", text) != 0) return 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w && f.size() < 6;) f.push_back(w);
    if (f.size() < 6 || f[1] != "FLOCK") continue;
    const std::string& at = f[5];
    const std::size_t c1 = at.find(':'), c2 = at.find(':', c1 == std::string::npos ? 0 : c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long maj = std::strtoul(at.c_str(), &end, 16);
    if (end != at.c_str() + c1) continue;
    const unsigned long min = std::strtoul(at.c_str() + c1 + 1, &end, 16);
    if (end != at.c_str() + c2) continue;
    const unsigned long long inode = std::strtoull(at.c_str() + c2 + 1, &end, 10);
    if (*end != '\0') continue;
    if (maj != ::major(dev) || min != ::minor(dev) || inode != static_cast<unsigned long long>(ino)) continue;
    const long pid = std::strtol(f[4].c_str(), &end, 10);
    if (*end == '\0' && pid > 0) return pid;
  }
  return 0;
}

}  // namespace

InstallLock::~InstallLock() {
  if (fd_ >= 0) ::close(fd_);
}

int InstallLock::take(const std::string& dir, long* holder) {
  if (holder != nullptr) *holder = 0;
  if (fd_ >= 0) return 0;
  // Opened for reading only: taking the lock writes nothing.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = 0;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
    struct stat st {};
    if (err == EWOULDBLOCK && holder != nullptr && ::fstat(fd, &st) == 0) *holder = holder_of(st.st_dev, st.st_ino);
    ::close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

std::string process_directory(long pid) {
  if (pid <= 0) return {};
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

long install_lock_holder(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return 0;
  return holder_of(st.st_dev, st.st_ino);
}

}  // namespace kal
