// What a loader finds where a file of the workshop should be.
//
// A file that is not there is empty: no table rows yet, no users, no
// settings.  A file that is there but cannot be read (a directory in its
// place, a file of another owner, an I/O error, a pipe, a device, a socket,
// a link whose target is missing) is never taken as empty, since an empty
// table saved later would replace everything it holds.  Every loader of the
// program decides between the two here, by the same rule, and every read of
// a file of the install opens it through open_to_read(), which judges what
// is there before it opens anything and never waits.
#pragma once

#include <string>

namespace kal {

enum class file_state {
  readable,    // a plain file, read to its end
  missing,     // not there: empty
  unreadable,  // there, but it cannot be read
};

// Opens the file at path for reading without ever blocking: what is there
// by that name is looked at first, and nothing but a plain file (or a link
// leading to one) is opened, so that a pipe, a device or a socket holds
// nobody up.  A descriptor (closed on exec), or -1 with errno set:
//   ENOENT   nothing by that name, no link either, on the way to it neither
//   ENOLINK  a link whose target is missing: the name's own, or that of a
//            directory on the way (the data kept on a share not mounted)
//   EISDIR   a directory
//   EINVAL   a pipe, a device, a socket
// or the system's error (EACCES, ENOTDIR, ELOOP, EIO...).
int open_to_read(const std::string& path);

// What a read that failed with the system's error err says of its file:
// missing for ENOENT alone; unreadable for anything else (EACCES, EISDIR,
// ENOLINK, EINVAL, EIO, ...), ENOTDIR too: a file standing where a
// directory of the path should be is something in the way, not an absent
// file.
file_state read_failure_state(int err);
// The same for the file at path read again while the program runs: missing
// only when nothing is there by its name and the directory it is in is
// there.  A data directory moved away is no file to be written back into a
// new one: unreadable, until it is back.
file_state read_again_state(const std::string& path, int err);

// Judges the file at path as read_file() would read it (what the open
// commit holds for it, when it holds something), without keeping its
// bytes: readable only for a plain file read to its end.  *err, when given,
// gets the system's error of a file that is missing or unreadable (as
// open_to_read gives it), 0 for a readable one.
file_state read_state(const std::string& path, int* err = nullptr);

// The console's words for a file that is there but cannot be read:
// "'<path>' exists but cannot be read: <the system's error>".
std::string unreadable_text(const std::string& path, int err);
// For a file of a table the program holds, found missing when it was read
// again: "'<path>' is missing; what the program holds of it is written back
// whole by the next save".
std::string missing_text(const std::string& path);
// For such a file when that save writes it: "'<path>' was missing; written
// back whole from what the program holds".
std::string written_back_text(const std::string& path);

}  // namespace kal
