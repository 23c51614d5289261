#include "pagemgr/pagemgr.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "db/mgs.hpp"
#include "db/vtab_departures.hpp"
#include "db/vtab_file.hpp"
#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"

pagemgr* _pagemgr = nullptr;

namespace kal {

std::string pagemgr_path(const char* file_name) { return path_join(MGS_DATA_PATH, file_name); }

}  // namespace kal

namespace {

constexpr char kSessionsFile[] = "Sessions.dat";
constexpr char kUsersFile[] = "Users.dat";
constexpr char kUserTypesFile[] = "User_types.dat";

// Where a table's file stands: what it held when last read or written, and
// whether it was there then.
struct FileState {
  std::string& on_disk;
  bool& known;
  bool& seen;
};

// A file that holds no line at all, or nothing but blanks: not even the
// version line a save always writes.
bool blank_or_unterminated(const std::string& text) {
  if (text.find('\n') == std::string::npos) return true;
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Loads one file; 1 when it could not be opened, else 0.  errno_out gets the
// reason of a failed open.
template <class Tab, class Save, class Load>
int load_one(const char* file_name, Tab* tab, FileState st, Save save, Load load, int* errno_out, int* rc_out,
             std::string* text_out) {
  const std::string path = kal::pagemgr_path(file_name);
  kal::TextIn in;
  if (vtab_file_open(path, in) != 0) {
    *errno_out = errno;
    const bool missing = kal::read_failure_state(*errno_out) == kal::file_state::missing;
    std::printf("Can't open table date file '%s' to read !\n", path.c_str());
    if (!missing) std::printf("pagemgr_load() %s\n", kal::unreadable_text(path, *errno_out).c_str());
    std::fflush(stdout);
    if (missing) {
      // A missing file is an empty table: nothing to write until it changes.
      kal::TextOut empty;
      save(empty, tab);
      st.on_disk = empty.text();
      st.known = true;
    }
    return 1;
  }
  *rc_out = load(in, tab);
  std::printf("pagemgr_load() filename='%s' done rc=%d\n", path.c_str(), *rc_out);
  std::fflush(stdout);
  st.on_disk = in.text();
  st.known = true;
  st.seen = true;
  if (text_out) *text_out = in.text();
  return 0;
}

// The files found missing when they were read again, which the program
// holds: the next save writes each back whole, and says so.
std::set<std::string> write_back_due;

// Writes a table's file when its text differs from what the file holds.
template <class Tab, class Save>
int save_one(const char* file_name, Tab* tab, FileState st, Save save) {
  const std::string path = kal::pagemgr_path(file_name);
  kal::TextOut out(path);
  save(out, tab);
  if (st.known && out.text() == st.on_disk) return 0;
  kal::JoinCommit join;
  // Should the rewrite not land, the file's contents are no longer known,
  // and it is there only if it was before.
  const bool due = write_back_due.count(file_name) != 0;
  kal::commit_on_abort([known = &st.known, seen = &st.seen, was = st.seen, due, file_name] {
    *known = false;
    *seen = was;
    if (due) write_back_due.insert(file_name);
  });
  if (vtab_file_commit(out, &tab->damaged) != 0) {
    std::printf("Can't open table date file '%s' to write !\n", path.c_str());
    std::fflush(stdout);
    return 1;
  }
  if (write_back_due.erase(file_name) != 0) std::printf("pagemgr_save() %s\n", kal::written_back_text(path).c_str());
  st.on_disk = out.text();
  st.known = true;
  st.seen = true;
  return 0;
}

// The users' and user types' files whose rewrite a dropped commit held:
// read again at the end of the request, and again after every later one
// for as long as that fails.  While a file could not be read again, its
// table holds a change that was not stored, and the file is not written
// (read_again_error, the reason of the last try; 0 once it was read).
bool users_dropped = false;
bool user_types_dropped = false;
int users_read_again_error = 0;
int user_types_read_again_error = 0;
// What such a table held when its file was last tried (the file as a save
// would write it): a save of the same writes nothing new, and is no change
// of the request that makes it (the saves at the end of every request).
std::string users_held;
std::string user_types_held;

// The save of a file that could not be read again: nothing is written; a
// table that holds nothing but what it held when the file was last tried
// stores nothing new (0), else the open commit fails with why (1, after a
// console line).
template <class Tab, class Save>
int refuse_unread(const char* file_name, int err, const Tab* tab, Save save, const std::string& held) {
  kal::TextOut now;
  save(now, tab);
  if (now.text() == held) return 0;
  const std::string why = "cannot write '" + kal::pagemgr_path(file_name) +
                          "': it could not be read again after a change that was not stored (" +
                          std::strerror(err) + ")";
  std::printf("Can't open table date file '%s' to write ! %s\n", kal::pagemgr_path(file_name).c_str(), why.c_str());
  std::fflush(stdout);
  kal::commit_fail(kal::pagemgr_path(file_name), err, why);
  return 1;
}

// Reads a table again from its file into a new table put in *slot: 1 when
// it was, 0 when the file could not be read whole (the table stays, and
// *error says why: the system's error, or EIO for a file that did not load
// whole).  A file simply missing (its directory there) is an empty table
// while it was never there; one that was there keeps the table as the
// program holds it (1, with a console line), and the next save writes it
// back whole.  versioned: a file that must begin with its version line (a
// blank one did not load whole).
template <class Tab, class New, class Save, class Load, class Delete>
int reload_one(const char* file_name, Tab** slot, FileState st, bool versioned, New make, Save save, Load load,
               Delete del, int* error, std::string* held) {
  Tab* fresh = make();
  if (!fresh) {
    *error = ENOMEM;
    return 0;
  }
  std::string held_text = st.on_disk;
  const bool held_known = st.known;
  const bool held_seen = st.seen;
  int err = 0, rc = 0;
  std::string text;
  const int failed = load_one(file_name, fresh, st, save, load, &err, &rc, &text);
  const std::string path = kal::pagemgr_path(file_name);
  const bool missing = failed && kal::read_again_state(path, err) == kal::file_state::missing;
  if (missing && held_seen) {
    // Removed under the program: what it holds is all there is of it.
    st.on_disk = held_text;
    st.known = false;
    st.seen = held_seen;
    del(&fresh);
    *error = 0;
    write_back_due.insert(file_name);
    std::printf("pagemgr_reload_dropped() %s\n", kal::missing_text(path).c_str());
    std::fflush(stdout);
    return 1;
  }
  int why = 0;
  if (failed) why = missing ? 0 : err;
  else if (rc != 0 || fresh->damaged != 0 || (versioned && blank_or_unterminated(text))) why = EIO;
  if (why != 0) {
    if (why != *error)
      std::printf("pagemgr_reload_dropped() '%s' could not be read again whole (%s); the table holds a change that "
                  "was not stored, and the file is not written until it is read again (after every request)\n",
                  kal::pagemgr_path(file_name).c_str(), std::strerror(why));
    *error = why;
    st.on_disk = held_text;
    st.known = held_known;
    st.seen = held_seen;
    del(&fresh);
    kal::TextOut kept;
    save(kept, *slot);
    *held = kept.text();
    return 0;
  }
  *error = 0;
  write_back_due.erase(file_name);
  del(slot);
  *slot = fresh;
  std::printf("pagemgr_reload_dropped() '%s' read again: the commit that held its rewrite was dropped\n",
              kal::pagemgr_path(file_name).c_str());
  return 1;
}

}  // namespace

pagemgr* pagemgr_new() {
  pagemgr* pm = new (std::nothrow) pagemgr();
  if (!pm) return nullptr;
  // Nothing of an earlier page manager's is to be read again or written
  // back, nor are the keys its loads dropped kept.
  users_dropped = user_types_dropped = false;
  write_back_due.clear();
  users_read_again_error = user_types_read_again_error = 0;
  vtab_departures_of<Sessions>() = {};
  vtab_departures_of<Users>() = {};
  vtab_departures_of<User_types>() = {};
  vtab_dropped_rows<Sessions>().clear();
  vtab_dropped_rows<Users>().clear();
  vtab_dropped_rows<User_types>().clear();
  pm->_Sessions_tab = Sessions_tab_new();
  pm->_Users_tab = Users_tab_new();
  pm->_User_types_tab = User_types_tab_new();
  if (!pm->_Sessions_tab || !pm->_Users_tab || !pm->_User_types_tab) pagemgr_delete(&pm);
  return pm;
}

int pagemgr_delete(pagemgr** pm) {
  if (!pm || !*pm) return 0;
  if ((*pm)->_Sessions_tab) Sessions_tab_delete(&(*pm)->_Sessions_tab);
  if ((*pm)->_Users_tab) Users_tab_delete(&(*pm)->_Users_tab);
  if ((*pm)->_User_types_tab) User_types_tab_delete(&(*pm)->_User_types_tab);
  delete *pm;
  *pm = nullptr;
  return 0;
}

int pagemgr_load(pagemgr* pm) {
  if (!pm) {
    std::printf("pagemgr_load() ERROR struct pagemgr *p==NULL !\n");
    std::fflush(stdout);
    return -7;
  }
  std::printf("pagemgr_load() start ...\n");
  std::fflush(stdout);
  int failed = 0, unreadable = 0;
  auto unread = [](int err) { return kal::read_failure_state(err) == kal::file_state::unreadable; };
  int err = 0, rc = 0;
  const int sessions_failed =
      load_one(kSessionsFile, pm->_Sessions_tab, {pm->on_disk_Sessions, pm->known_Sessions, pm->seen_Sessions},
               Sessions_tab_save, Sessions_tab_load, &err, &rc, nullptr);
  failed += sessions_failed;
  if (sessions_failed && unread(err)) ++unreadable;
  if (vtab_unkeyed_said(pm->_Sessions_tab, kal::pagemgr_path(kSessionsFile), "pagemgr_load()")) ++unreadable;

  std::string users_text;
  err = 0;
  rc = 0;
  const int users_failed = load_one(kUsersFile, pm->_Users_tab, {pm->on_disk_Users, pm->known_Users, pm->seen_Users},
                                    Users_tab_save, Users_tab_load, &err, &rc, &users_text);
  failed += users_failed;
  // A users file that is there but did not load whole must not pass for "no
  // users yet", in which everybody would work as administrator.
  if (users_failed ? unread(err) : (rc != 0 || pm->_Users_tab->damaged != 0 || blank_or_unterminated(users_text))) {
    pm->users_damaged = true;
    std::printf("pagemgr_load(): '%s' could not be read whole; log-ins are refused and the file is left as it is "
                "until it is restored\n",
                kal::pagemgr_path(kUsersFile).c_str());
    std::fflush(stdout);
  }

  if (users_failed && unread(err)) ++unreadable;
  if (vtab_unkeyed_said(pm->_Users_tab, kal::pagemgr_path(kUsersFile), "pagemgr_load()")) ++unreadable;
  err = 0;
  const int types_failed = load_one(kUserTypesFile, pm->_User_types_tab,
                                    {pm->on_disk_User_types, pm->known_User_types, pm->seen_User_types},
                                    User_types_tab_save, User_types_tab_load, &err, &rc, nullptr);
  failed += types_failed;
  if (types_failed && unread(err)) ++unreadable;
  if (vtab_unkeyed_said(pm->_User_types_tab, kal::pagemgr_path(kUserTypesFile), "pagemgr_load()")) ++unreadable;
  std::printf("pagemgr_load() DONE\n");
  std::fflush(stdout);
  return unreadable ? -8 : failed;
}

std::vector<std::string> pagemgr_files() {
  return {kal::pagemgr_path(kSessionsFile), kal::pagemgr_path(kUsersFile), kal::pagemgr_path(kUserTypesFile)};
}

int pagemgr_save_Sessions(pagemgr* pm) {
  if (!pm || !pm->_Sessions_tab) return 0;
  return save_one(kSessionsFile, pm->_Sessions_tab, {pm->on_disk_Sessions, pm->known_Sessions, pm->seen_Sessions},
                  Sessions_tab_save);
}

int pagemgr_save_Users(pagemgr* pm) {
  if (!pm || !pm->_Users_tab) return 0;
  if (users_dropped && users_read_again_error != 0)
    return refuse_unread(kUsersFile, users_read_again_error, pm->_Users_tab, Users_tab_save, users_held);
  if (pm->users_damaged) {
    // Written over, the file would lose for good the users it still holds.
    if (!pm->told_users_not_written)
      std::printf("pagemgr_save_Users(): '%s' did not load whole and is not written\n",
                  kal::pagemgr_path(kUsersFile).c_str());
    pm->told_users_not_written = true;
    return 0;
  }
  kal::commit_on_abort([] { users_dropped = true; });
  return save_one(kUsersFile, pm->_Users_tab, {pm->on_disk_Users, pm->known_Users, pm->seen_Users}, Users_tab_save);
}

int pagemgr_save_User_types(pagemgr* pm) {
  if (!pm || !pm->_User_types_tab) return 0;
  if (user_types_dropped && user_types_read_again_error != 0)
    return refuse_unread(kUserTypesFile, user_types_read_again_error, pm->_User_types_tab, User_types_tab_save,
                         user_types_held);
  kal::commit_on_abort([] { user_types_dropped = true; });
  return save_one(kUserTypesFile, pm->_User_types_tab,
                  {pm->on_disk_User_types, pm->known_User_types, pm->seen_User_types}, User_types_tab_save);
}

int pagemgr_reload_dropped() {
  pagemgr* pm = _pagemgr;
  int reloaded = 0;
  if (users_dropped) {
    if (pm && pm->_Users_tab && !pm->users_damaged) {
      const int read = reload_one(kUsersFile, &pm->_Users_tab, {pm->on_disk_Users, pm->known_Users, pm->seen_Users},
                                  vtab_meta<Users>::options.header_line, Users_tab_new, Users_tab_save,
                                  Users_tab_load, Users_tab_delete, &users_read_again_error, &users_held);
      reloaded += read;
      users_dropped = read == 0;
    } else {
      users_dropped = false;
      users_read_again_error = 0;
    }
  }
  if (user_types_dropped) {
    if (pm && pm->_User_types_tab) {
      const int read =
          reload_one(kUserTypesFile, &pm->_User_types_tab,
                     {pm->on_disk_User_types, pm->known_User_types, pm->seen_User_types},
                     vtab_meta<User_types>::options.header_line, User_types_tab_new, User_types_tab_save,
                     User_types_tab_load, User_types_tab_delete, &user_types_read_again_error,
                     &user_types_held);
      reloaded += read;
      user_types_dropped = read == 0;
    } else {
      user_types_dropped = false;
      user_types_read_again_error = 0;
    }
  }
  return reloaded;
}

bool kal::pagemgr_file_seen(const char* file_name) {
  const pagemgr* pm = _pagemgr;
  if (!pm || !file_name) return false;
  const std::string name = file_name;
  if (name == kSessionsFile) return pm->seen_Sessions;
  if (name == kUsersFile) return pm->seen_Users;
  return name == kUserTypesFile && pm->seen_User_types;
}

int pagemgr_save(pagemgr* pm) {
  return pagemgr_save_Sessions(pm) + pagemgr_save_Users(pm) + pagemgr_save_User_types(pm);
}

int pagemgr_init() {
  std::printf("pagemgr_init() start ...\n");
  if (_pagemgr) {
    std::printf("pagemgr_init() _pagemgr!=NULL return 0;\n");
    return 0;
  }
  _pagemgr = pagemgr_new();
  if (!_pagemgr) {
    std::printf("pagemgr_init() _pagemgr==NULL return -9;\n");
    return -9;
  }
  std::printf("pagemgr_init() _pagemgr->_Sessions_tab=%p;\n", static_cast<void*>(_pagemgr->_Sessions_tab));
  std::printf("pagemgr_init() _pagemgr->_Users_tab=%p;\n", static_cast<void*>(_pagemgr->_Users_tab));
  std::printf("pagemgr_init() _pagemgr->_User_types_tab=%p;\n", static_cast<void*>(_pagemgr->_User_types_tab));
  const int err = pagemgr_load(_pagemgr);
  if (err != 0) std::printf("pagemgr_init(): pagemgr_load() err=%d\n", err);
  std::printf("pagemgr_init(): pagemgr_load() DONE\n");
  std::printf("pagemgr_init() DONE err=%d\n", err);
  std::fflush(stdout);
  return err;
}

int pagemgr_shut() {
  if (!_pagemgr) return 0;
  const int err = pagemgr_save(_pagemgr);
  if (err != 0) std::printf("pagemgr_shut(): pagemgr_save() err=%d\n", err);
  const int del = pagemgr_delete(&_pagemgr);
  if (del != 0) std::printf("pagemgr_shut(): pagemgr_delete() err=%d\n", del);
  return del;
}
