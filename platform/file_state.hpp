// What a loader finds where a file of the workshop should be.
//
// A file that is not there is empty: no table rows yet, no users, no
// settings.  A file that is there but cannot be read (a directory in its
// place, a file of another owner, an I/O error, a pipe) is never taken as
// empty, since an empty table saved later would replace everything it
// holds.  Every loader of the program decides between the two here, by the
// same rule.
#pragma once

#include <string>

namespace kal {

enum class file_state {
  readable,    // a plain file, read to its end
  missing,     // not there: empty
  unreadable,  // there, but it cannot be read
};

// What a read that failed with the system's error err says of its file:
// missing for ENOENT alone; unreadable for anything else (EACCES, EISDIR,
// EIO, ...), ENOTDIR too: a file standing where a directory of the path
// should be is something in the way, not an absent file.
file_state read_failure_state(int err);
// The same for a file read again while the program runs: seen, the file was
// there when the program last read it (or a save of it was committed
// since), so that, missing now, it was moved or removed under the program
// and is unreadable, never an empty table to be written over it.
file_state read_failure_state(int err, bool seen);
// The errno of a read again that failed with err that says the file cannot
// be read (err itself); 0 for a file that is not there and never was.
int unread_error(int err, bool seen);

// Judges the file at path as read_file() would read it (what the open
// commit holds for it, when it holds something), without keeping its
// bytes: readable only for a plain file read to its end.  Nothing that is
// not a plain file is opened, so a pipe or a device holds nobody up.
// *err, when given, gets the system's error of a file that is missing or
// unreadable (EISDIR for a directory, EINVAL for anything else that is no
// plain file), 0 for a readable one.
file_state read_state(const std::string& path, int* err = nullptr);

// The console's words for a file that is there but cannot be read:
// "'<path>' exists but cannot be read: <the system's error>".
std::string unreadable_text(const std::string& path, int err);

}  // namespace kal
