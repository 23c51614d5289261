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
#include <cstdio>
#include <cstring>
#include <string>

#include "db/mgs.hpp"
#include "mages/mages.hpp"
#include "pagemgr/pagemgr.hpp"
#include "platform/commit.hpp"
#include "platform/textfile.hpp"
#include "server/serv.hpp"
#include "server/winservice.hpp"

// The start-up sequence up to the server loop, and the shut-down after it.
// 0, or the code of the step that failed: parseargs 1, init -1 to -4, an
// interrupted commit that cannot be completed -5, a file of the workshop
// that exists but cannot be read (a table, the departures, the users, the
// sessions, the settings) or tables that cannot be made -6, a commit record
// naming files that are not its commit's own -7.  A start that fails has
// written nothing: no session file, no backup, no heartbeat.
int main0(int argc, char** argv) {
  if (int rc = parseargs(argc, argv)) return rc;
  if (int rc = init()) return rc;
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
  // A file that is there but cannot be read stops the start: an empty
  // table in its place would be written over it at its first save.
  if (mages_init() < 0 || pagemgr_init() < 0) {
    std::printf("main0() the program does not start: a file it needs could not be read (see above); make it "
                "readable and start the program again\n");
    // Freed without a save: nothing is written.
    pagemgr_delete(&_pagemgr);
    mages_shut();
    return -6;
  }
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
