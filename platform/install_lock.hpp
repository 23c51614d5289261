// One program per install.
//
// The server holds an exclusive lock on its install directory for as long as
// it runs: flock() on a descriptor of the directory itself, opened for
// reading, so that taking the lock writes nothing and leaves no file behind,
// and the system drops it when the process ends, however it ends (a kill -9
// leaves nothing to clean).  The descriptor is closed on exec, so that a
// program the server starts (lp, a shipped script, dbf2txt) never holds it.
// The process holding a directory's lock is found in /proc/locks by the
// directory's device and inode.  The lock is on the directory itself, as
// links resolve: two names leading to one directory share its lock.
#pragma once

#include <string>

namespace kal {

class InstallLock {
 public:
  InstallLock() = default;
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  // Gives the lock up.
  ~InstallLock();

  // Takes the lock of the directory dir, without waiting: 0; EWOULDBLOCK
  // when another process holds it (*holder, when given, gets that process's
  // id, 0 when it cannot be found); else the system's error why the
  // directory could not be opened or locked.  A lock held already is kept.
  int take(const std::string& dir, long* holder = nullptr);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The id of the process holding the lock of the directory dir; 0 when no
// process does, or when the system does not say.
long install_lock_holder(const std::string& dir);

// The current directory of the process pid (the server's is its install
// directory); empty when the system does not say.
std::string process_directory(long pid);

}  // namespace kal
