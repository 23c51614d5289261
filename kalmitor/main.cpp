// kalmitor: the workshop server.
//
//   kalmitor -console [HttpHost=<host>] [HttpPort=<port>] [Install_Dir=<directory>]
//   kalmitor -install[suffix] HttpPort=<port> Install_Dir=<directory> ...
//   kalmitor -consolereg[suffix] | -remove[suffix] | -help
//
// Defaults: host 0.0.0.0, port 3522, the install directory of the registry
// (or /var/lib/kalmitor/).  The program changes into the install directory
// (creating it when needed), loads the settings and the tables from it, and
// serves until "GET /stop" from this machine, SIGTERM or SIGINT (or the
// service's stop).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "db/mgs.hpp"
#include "mages/mages.hpp"
#include "pagemgr/generation.hpp"
#include "pagemgr/pagemgr.hpp"
#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/install_lock.hpp"
#include "platform/service.hpp"
#include "platform/textfile.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"
#include "server/winservice.hpp"

namespace {

// The install directory (the current one) by its full name, for the console.
std::string install_dir_name() {
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::current_path(error);
  return error ? std::string(".") : dir.string();
}

bool same_file_name(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// Every file the start reads, judged before it writes anything: the commit
// record, then every table, the departures, the users, the user types, the
// sessions, the generations and the settings as the recovery of an
// interrupted commit will leave them (a file it replaces is judged by the
// temporary that replaces it).  The number of files that are there but cannot be read, each named
// on the console with the system's error.
int unreadable_start_files() {
  std::vector<std::pair<std::string, std::string>> renames;
  int err = 0;
  if (kal::commit_pending_renames(&renames, &err) != 0) {
    std::printf("main0() %s\n", kal::unreadable_text(kal::kCommitRecord, err).c_str());
    return 1;
  }
  std::vector<std::string> files = mgs_files();
  for (std::string& file : pagemgr_files()) files.push_back(std::move(file));
  for (std::string& file : kal::generation_files()) files.push_back(std::move(file));
  files.emplace_back(kal::kSettingsFile);
  int unreadable = 0;
  for (const std::string& file : files) {
    const std::string* replaced_by = nullptr;
    for (const auto& [tmp, path] : renames)
      if (same_file_name(path, file)) replaced_by = &tmp;
    if (kal::read_state(replaced_by ? *replaced_by : file, &err) != kal::file_state::unreadable) continue;
    ++unreadable;
    if (replaced_by == nullptr) {
      std::printf("main0() %s\n", kal::unreadable_text(file, err).c_str());
      continue;
    }
    std::printf("main0() %s; it is to replace '%s', as the interrupted commit recorded in '%s' has it\n",
                kal::unreadable_text(*replaced_by, err).c_str(), file.c_str(), kal::kCommitRecord);
  }
  return unreadable;
}

// The lock of the data directory, as its links resolve, beside the
// install's: two installs whose tables are one directory (through a link)
// would each write over what the other stored.  0, or -8 after the console
// line that names the install holding it.  A data directory that is not
// there (or a link to nothing, which the start judges with the tables) has
// nothing to lock; one that is the install directory itself is held by
// its lock already.
int lock_data_directory(kal::InstallLock& lock) {
  struct stat data {}, install {};
  if (::stat(MGS_DATA_PATH, &data) != 0 || !S_ISDIR(data.st_mode)) return 0;
  if (::stat(".", &install) == 0 && install.st_dev == data.st_dev && install.st_ino == data.st_ino) return 0;
  long holder = 0;
  const int err = lock.take(MGS_DATA_PATH, &holder);
  if (err == 0) return 0;
  std::error_code error;
  std::string dir = std::filesystem::canonical(MGS_DATA_PATH, error).string();
  if (error) dir = MGS_DATA_PATH;
  const std::string other = err == EWOULDBLOCK ? kal::process_directory(holder) : std::string();
  if (err != EWOULDBLOCK)
    std::printf("main0() the program does not start: its data directory '%s' cannot be locked for this program "
                "alone: %s\n",
                dir.c_str(), std::strerror(err));
  else if (!other.empty())
    std::printf("main0() the program does not start: its data directory '%s' is in use by the program of the install "
                "directory '%s', process %ld; stop that one first, or give this install a data directory of its own\n",
                dir.c_str(), other.c_str(), holder);
  else
    std::printf("main0() the program does not start: its data directory '%s' is in use by the program of another "
                "install directory (process %ld); stop that one first, or give this install a data directory of its "
                "own\n",
                dir.c_str(), holder);
  return -8;
}

}  // namespace

// The start-up sequence up to the server loop, and the shut-down after it.
// 0, or the code of the step that failed: parseargs 1, init -1 to -4, an
// interrupted commit that cannot be completed -5, a file of the workshop
// that exists but cannot be read (a table, the departures, the users, the
// sessions, a generation, the settings, the commit record) or tables that cannot be made
// -6, a commit record naming files that are not its commit's own -7, an
// install directory or a data directory that another program holds (or
// whose lock cannot be taken) -8.  A start that fails has written nothing: no session file, no
// backup, no heartbeat, no table.
int main0(int argc, char** argv) {
  if (int rc = parseargs(argc, argv)) return rc;
  // One program per install, for the whole run: a second one, on any port,
  // goes before it reads or writes anything.  The system drops the lock
  // when the process ends, however it ends.
  kal::InstallLock lock;
  long holder = 0;
  if (const int err = lock.take(".", &holder)) {
    if (err != EWOULDBLOCK)
      std::printf("main0() the program does not start: the install directory '%s' cannot be locked for this "
                  "program alone: %s\n",
                  install_dir_name().c_str(), std::strerror(err));
    else if (holder > 0)
      std::printf("main0() the program does not start: the install directory '%s' is in use by another program, "
                  "process %ld; stop that one first, or start this one on another install directory\n",
                  install_dir_name().c_str(), holder);
    else
      std::printf("main0() the program does not start: the install directory '%s' is in use by another program "
                  "(its process id could not be found); stop that one first, or start this one on another install "
                  "directory\n",
                  install_dir_name().c_str());
    return -8;
  }
  kal::InstallLock data_lock;
  if (lock_data_directory(data_lock) != 0) return -8;
  // Run as a service, this is the service's process now: the one stop and
  // kill aim at.
  kal::service_name_this_process();
  if (int rc = init()) return rc;
  // Every file the start reads is judged before anything is written: a
  // file that is there but cannot be read stops the start with every file
  // as it was, since an empty table in its place would be written over it.
  if (unreadable_start_files() != 0) {
    std::printf("main0() the program does not start: a file it needs could not be read (see above); make it "
                "readable and start the program again\n");
    return -6;
  }
  // A commit interrupted by a crash (or by a rename that failed) is
  // completed when its record is whole, else dropped; then the temporary
  // files of saves cut short go: settings, sessions and heartbeat here,
  // tables in the data directory.  A commit that still cannot be completed
  // keeps its record and its temporaries: the program does not start on
  // files that disagree, nor overwrite the record with a later commit.
  // The files are read only after it, as the commit left them.
  const int recovered = kal::commit_recover();
  if (recovered == -2) {
    std::printf("main0() the program does not start: '%s' names files that are not its commit's own (see above); "
                "nothing was renamed; check it, empty it and start the program again\n",
                kal::kCommitRecord);
    return -7;
  }
  if (recovered < 0) {
    std::printf("main0() the program does not start: the commit recorded in '%s' could not be completed (see "
                "above); make the files it names replaceable and start the program again\n",
                kal::kCommitRecord);
    return -5;
  }
  kal::remove_rewrite_leftovers(".");
  kal::remove_rewrite_leftovers(MGS_DATA_PATH);
  // Read whole before the first write (a file that cannot be read after
  // all stops the start here), then the start's own writes.
  if (mages_init() < 0 || pagemgr_init() < 0 || kal::generation_load() < 0 || mages_first_writes() < 0) {
    std::printf("main0() the program does not start: a file it needs could not be read (see above); make it "
                "readable and start the program again\n");
    // Freed without a save.
    pagemgr_delete(&_pagemgr);
    mages_shut();
    return -6;
  }
  // Tables older than what the sessions last saw (put back from a backup)
  // end every session; from here on every commit that changes the data
  // numbers the tables anew, for the sessions too.
  sess_follow_tables();
  kal::commit_set_data_writer(kal::generation_advance);
  proj_run = mages_run;
  run();
  mages_shut();
  pagemgr_shut();
  return 0;
}

namespace {

bool take(const char* arg, const char* prefix, std::string* value) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0) return false;
  *value = arg + n;
  return true;
}

// The program's main hook: its arguments are name=value pairs (entry 0 is the
// name it runs under).
int kalmitor_main(int argc, char** argv) {
  global_install_dir.clear();
  std::string name = "kalmitor", host = "0.0.0.0", port = "3522", dir;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i] ? argv[i] : "";
    if (i == 0) name = arg;
    if (take(arg, "HttpHost=", &host) || take(arg, "HttpPort=", &port)) continue;
    if (take(arg, "Install_Dir=", &dir)) global_install_dir = dir;
  }
  // Without "Install_Dir=": the registry's, or the default one.
  service_mages_init();
  char* args[] = {name.data(), host.data(), port.data(), nullptr};
  return main0(3, args);
}

// The server writes a few console lines for every request: they go out
// together (server/serv.cpp), not as one write each.
const WinServiceHooks kalmitor_hooks = {"KALMITOR", "KALMITOR", "", 2, "SOFTWARE\\KALMITOR", kalmitor_main, true};

}  // namespace

int main(int argc, char** argv) { return winservice_main(kalmitor_hooks, argc, argv); }
