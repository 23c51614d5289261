// The page manager: the three tables of the web frame itself, the browser
// sessions, the users and the user types, with their files "Sessions.dat",
// "Users.dat" (with the version line) and "User_types.dat" (without) in the
// data directory.
//
// The files are read once at start-up and written whole, through a temporary
// file, only when their contents changed.  A "Users.dat" that exists but
// could not be read whole (unreadable, empty, cut short, records that do not
// load) is never written over, and while it is so the log-in is refused
// (users_login_refused(), pagemgr/users_auth.hpp): an empty users table must
// not silently turn everybody into an administrator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagemgr/Sessions.hpp"
#include "pagemgr/User_types.hpp"
#include "pagemgr/Users.hpp"

struct pagemgr {
  Sessions_tab* _Sessions_tab = nullptr;
  Users_tab* _Users_tab = nullptr;
  User_types_tab* _User_types_tab = nullptr;

  // What each file held when it was last read or written (LF line ends); a
  // save whose text equals it writes nothing.
  std::string on_disk_Sessions;
  std::string on_disk_Users;
  std::string on_disk_User_types;
  bool known_Sessions = false;
  bool known_Users = false;
  bool known_User_types = false;
  // Whether each file was there when it was last read, or a save of it
  // was committed since: found missing later, it was moved or removed under
  // the program, and is not an empty table.
  bool seen_Sessions = false;
  bool seen_Users = false;
  bool seen_User_types = false;
  // What the sessions table holds that "Sessions.dat" does not (the sessions
  // module says so and decides when to write): rows made, removed, or given
  // another code or state (changed), or only later times of activity
  // (active); and when the file was last written (seconds).
  bool changed_Sessions = false;
  bool active_Sessions = false;
  std::int64_t written_Sessions = 0;
  // "Users.dat" exists but did not load whole: log-ins are refused and the
  // file is left as it is.
  bool users_damaged = false;
  bool told_users_not_written = false;
};

// The one page manager of the program; NULL until pagemgr_init.
extern pagemgr* _pagemgr;

// Creates and loads _pagemgr (nothing when it exists): the pagemgr_load
// result, or -9 when it could not be created.  A negative result stops the
// program's start.
int pagemgr_init();
// Saves and frees _pagemgr; the delete's result, 0 when there is none.
int pagemgr_shut();

pagemgr* pagemgr_new();
// Frees the tables and the page manager, sets *pm to NULL; 0.
int pagemgr_delete(pagemgr** pm);
// Loads the three files into the (empty) tables: the number of files that
// could not be opened (0 to 3; a missing file is an empty table), -7 for a
// NULL page manager, -8 when a file exists but cannot be read (permission,
// a directory in its place, an I/O error, a damaged record whose key cannot
// be read), with a console line naming it and the system's error (or the
// line): written over later, it would lose what it holds.
int pagemgr_load(pagemgr* pm);
// The files pagemgr_load reads, for the start to judge before it writes
// anything.
std::vector<std::string> pagemgr_files();
// Saves the three files: the number that could not be written (0 to 3).
int pagemgr_save(pagemgr* pm);
// 0 written or unchanged, 1 when the file could not be written.
int pagemgr_save_Sessions(pagemgr* pm);
int pagemgr_save_Users(pagemgr* pm);
int pagemgr_save_User_types(pagemgr* pm);
// Reads "Users.dat" and "User_types.dat" of _pagemgr again when a dropped
// commit (platform/commit.hpp) held their rewrite, so that the program holds
// what the files hold: to be called once the request that made the commit
// has ended.  A file that cannot be read whole (there but unreadable, a
// link whose target is missing, a pipe, a directory, its directory gone, a
// users file without its version line, a damaged record) leaves its table
// as the program holds it, with a console line, and is tried again at every
// later call; until it is read, a save of it writes nothing and fails the
// open commit with the reason (the file is never written over with a change
// the page said was not stored, and the users never become none because
// their file could not be read).  A file simply missing (its directory
// there) that was there before leaves its table as the program holds it
// too, with a console line, and the next save (at the end of the next
// request) writes it back whole, saying so.
// The sessions stay as they are: their file is behind the table by design
// (activity times), and a save writes them whole.  The number of tables
// read again.
int pagemgr_reload_dropped();

namespace kal {

// The path of a page-manager file in the database's data directory
// MGS_DATA_PATH ("dat/Users.dat").
std::string pagemgr_path(const char* file_name);

// Whether _pagemgr's file of that name ("Users.dat") was there when it was
// last read, or a save of it was committed since: one found missing then
// was moved or removed under the program, and is not an empty table (the
// program holds it, and writes it back).
bool pagemgr_file_seen(const char* file_name);

}  // namespace kal
