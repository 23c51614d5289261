// One request, one commit.
//
// A request (or a long job) may change several files that only make sense
// together: a document, its lines and the stock they moved; a repair and the
// rows that hang on it; the sessions and the session's variables.  Each file
// is replaced atomically by its rewrite (platform/textfile.hpp), but a crash
// between two of them would leave the files disagreeing.
//
// While a CommitScope is open, a durable rewrite made under a JoinCommit guard
// does not replace its file at once: its temporary file is written and
// handed to the scope.  The scope's commit() then syncs every temporary (once,
// however often the file was rewritten), checks that every file can be
// replaced (its temporary is there, the file is absent or no directory, its
// directory can be written), writes one commit record listing every such
// pair (temporary file, file), syncs it, renames the temporaries over their
// files and syncs their directories.  A failure or a crash before the record
// is whole leaves every old file in place; once the record is whole the
// commit is made: a crash, or a rename that fails, leaves the record and the
// temporaries not yet renamed, and commit_recover() completes them at the
// next start.  A file rewritten twice in one scope is renamed once, with its
// last contents.
//
// The record names the files relative to the install directory (the current
// directory), so that an install directory copied elsewhere completes its
// commit in the copy.
//
// Files a made commit could not replace are carried by the running program
// into its next commit: that commit's record lists them too (a file it
// rewrote again with its own new contents instead), so that the record
// always covers everything outstanding, and renames them with its own.
//
// While the scope is open, read_file() and file_exists() see the rewrites it
// holds, so that what a request saved, it also reads back; so they do the
// files a made commit has not replaced yet.
//
// A joined rewrite that fails fails the whole scope: its commit() then
// replaces nothing, and every old file stays as it was.  Every such failure
// is kept (the file and the system's error), so that whoever ends the
// request can say what was not stored, whatever its pages said.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kal {

// A joined rewrite that failed: the file it was to replace (relative to the
// install directory when it lies inside it) and the system's words for why
// ("No space left on device").
struct CommitFailure {
  std::string file;
  std::string error;
};

// The commit record's name in the install directory (the current directory).
inline constexpr char kCommitRecord[] = "commit.txt";

class CommitScope {
 public:
  // Opens a commit whose record is record_path; inside an open scope a new
  // scope is part of the outer one (its commit() does nothing; the outer one
  // commits everything).
  explicit CommitScope(std::string record_path = kCommitRecord);
  CommitScope(const CommitScope&) = delete;
  CommitScope& operator=(const CommitScope&) = delete;
  // A scope left without commit() drops what it holds: the old files stay.
  ~CommitScope();
  // Makes every rewrite the scope holds land together.  0 on success (also
  // when it held nothing); -1 when a joined rewrite failed (its caller heard
  // of it when it happened; failures() names every one, *err gives all
  // their reasons), -2 when the commit itself could not be made (nothing of
  // it landed); either way with a console message and the reason in *err.
  // -3 when the commit was made but a file of it could not be replaced: the
  // files renamed so far hold the change, the others keep their old
  // contents until the next commit or the next start completes them (the
  // reason, naming the file, in *err).
  int commit(std::string* err = nullptr);
  // Whether this scope is the one that commits (not nested in another).
  bool outermost() const { return outermost_; }
  // After a commit() that gave -1: the joined rewrites that failed, each
  // file once, in the order they failed.
  const std::vector<CommitFailure>& failures() const { return failures_; }

 private:
  bool outermost_;
  bool done_ = false;
  std::vector<CommitFailure> failures_;
};

// While one is alive (they nest), durable rewrites join the open commit, if
// any.  join = false makes the guard a no-op.
class JoinCommit {
 public:
  explicit JoinCommit(bool join = true);
  JoinCommit(const JoinCommit&) = delete;
  JoinCommit& operator=(const JoinCommit&) = delete;
  ~JoinCommit();

 private:
  bool join_;
};

// Whether a rewrite made now would join a commit.
bool commit_joining();
// Runs fn if the open commit is dropped instead of landing (for caches of
// what a file holds); run at once never, dropped after a commit that was
// made (also one whose files the next commit or start replaces).
// Without an open commit, nothing is kept.
void commit_on_abort(std::function<void()> fn);

// The workshop's own data (a table, the settings, the users) was rewritten
// under the open commit: the request that holds it acted.  Whether that
// happened since the outermost scope opened.
void commit_note_data();
bool commit_data_noted();
// Whether a rewrite joined to the open commit failed (the commit will then
// land nothing).
bool commit_failed_so_far();
// What follows the data: writer, when set, runs in every outermost commit
// that noted data and holds rewrites, before anything of it is synced, and
// what it rewrites under a JoinCommit guard lands with the data or not at
// all (the tables' generation, pagemgr/generation.hpp); its rewrite that
// fails fails the commit.  Set once by the program's start; nullptr none.
void commit_set_data_writer(int (*writer)());
// Fails the open commit, as a joined rewrite of path that failed with the
// system's error err does, with why on the console: for a save refused
// before it wrote anything.  Nothing without an open commit.
void commit_fail(const std::string& path, int err, const std::string& why);

// At start-up, before any file is read: completes the commit a crash
// interrupted after its record was whole, or removes the temporary files of
// one whose record was not; then empties the record.  One console line per
// file.  The number of files replaced; -1 when the record cannot be read
// (other than missing) or a file of a whole record could not be replaced:
// the record and the temporaries not yet renamed are kept then, and the
// program must not go on with the files as they are.
// Only this program's own temporaries are touched: every entry of the
// record must name a temporary as commit_detail::temp_name names it
// ("<file>.c<seq>.tmp<pid>", beside its file) and the file it replaces,
// both inside the install directory (the current one) by their real paths:
// no ".." or absolute path leading out, no directory on the way that is a
// link to elsewhere, no file that is a link leading out, a temporary that
// is a plain file.  Older records named the files by absolute paths: those
// inside the install directory are taken as the relative names they are.
// A record naming anything else (a table file as the temporary, a file
// outside) is refused whole: -2, with a console line for each such entry;
// nothing is renamed or removed and the record is kept as it is, for the
// administrator, and the program must not start.  A start also forgets the
// files this process still had to replace: the record lists them.
// Before it, nothing is renamed unless every file of a whole record can be
// replaced (as a commit checks its files before its record is written): a
// directory in a file's place stops the start with every file as it was.
int commit_recover(const std::string& record_path = kCommitRecord);

// What commit_recover() would rename, for a start that judges every file
// it is going to read before anything is written: the pairs (temporary,
// file) of a whole record of this program's own whose temporaries are
// there, named relative to the install directory; none for no record, one
// that is not whole, or one commit_recover() refuses.  0; -1 when the
// record is there but cannot be read (*err gets the system's error).
// Nothing is written or said.
int commit_pending_renames(std::vector<std::pair<std::string, std::string>>* renames, int* err,
                           const std::string& record_path = kCommitRecord);

namespace commit_detail {
// Used by the rewrites of platform/textfile.cpp.
// The temporary file name of a joined rewrite of path.
std::string temp_name(const std::string& path);
// The joined rewrite of path is whole in tmp (not synced yet: the commit
// syncs it).
void add(const std::string& path, const std::string& tmp);
// A joined rewrite of path failed with the system's error err: the whole
// commit fails, with why (which names the file) among its reasons.
void fail(const std::string& path, int err, const std::string& why);
// The temporary file that holds path's contents in the open commit, or
// nullptr.
const std::string* pending(const std::string& path);
// Called, when set, once a commit's record is whole and before any file is
// replaced: where the tests stop a process the way a crash would.
extern void (*after_record)();
}  // namespace commit_detail

// A test hook for tests that run the real program: the environment variable
// KAL_TEST_COMMIT_DIE_AT=<step>:<n>, read once, makes the process die with
// SIGKILL (no destructor runs, nothing buffered is written) right after the
// n-th step of that kind of any commit that reaches it:
//   temporary:<n>  the n-th temporary file handed to the commit is whole
//                  (the commit syncs them all just before its record; a kill
//                  cannot tell a synced file from one that is not);
//   record:1       the record is whole and synced (only a commit of more
//                  than one file, or one carrying files of an earlier
//                  commit, writes one);
//   rename:<n>     the n-th temporary is renamed over its file.
// Without the variable (or with anything else in it) nothing happens; no
// request can set it.

}  // namespace kal
