// The database root: one table of every kind of business record, created,
// loaded, saved and freed together.  The running program has one, `_mgs`;
// every page that changes a table saves that table at once through its
// mgs_save_<T>.
//
// Each table lives in "<T>.dat" in the data directory MGS_DATA_PATH.  A save
// writes the whole file through the atomic rewrite, so a failed save leaves
// the old file whole; a table that loaded with damage has its file kept aside
// first (vtab_file_commit).  While a request's commit is open
// (platform/commit.hpp), the saves of the tables' own files land together at
// its end; copies written elsewhere (a backup) land at once.
#pragma once

#include <string>
#include <vector>

#include "db/all_tables.hpp"

// The tables in slot order, which is also the order of creation, loading,
// saving and freeing.  X for a table the root saves, N for the postcodes,
// which come with the installation and are never written.
#define MGS_TABLES(X, N)      \
  X(Firmy)                    \
  X(Firmy_typy)               \
  X(Formy_platnosci)          \
  X(Jednostki_metryczne)      \
  X(Magazyny)                 \
  X(Naprawy)                  \
  X(Naprawy_przyjmujacy)      \
  X(Naprawy_wykonawcy)        \
  X(Naprawy_typy)             \
  X(Naprawy_stany)            \
  X(Panstwa)                  \
  X(Serwis)                   \
  X(Serwis_zewnetrzny)        \
  X(Stawki_VAT)               \
  X(Towary)                   \
  X(Towary_magazyn)           \
  X(Towary_transakcje)        \
  X(Towary_typy)              \
  X(Transakcje)               \
  X(Transakcje_typy)          \
  X(Waluty)                   \
  N(Kody_poczt)               \
  X(Serwis_typy)              \
  X(Serwis_ramy)              \
  X(Serwis_kolory)            \
  X(Towary_rodzaje)           \
  X(Plany)                    \
  X(Karty)                    \
  X(Karty_wykonane_prace)     \
  X(Karty_wymienione_czesci)  \
  X(Srodki_transportu)        \
  X(Koszty)                   \
  X(Dojazdy)                  \
  X(Serwisanci_koszty)        \
  X(Cykle)                    \
  X(Transakcje_ext)           \
  X(Naprawy_ext)              \
  X(Sprzet_ext)               \
  X(Naprawy_roczna)

#define MGS_X_SLOT(T) T##_tab* _##T##_tab;
struct mgs {
  MGS_TABLES(MGS_X_SLOT, MGS_X_SLOT)
};
#undef MGS_X_SLOT

// The one root of the program (NULL until the start-up creates it).
extern mgs* _mgs;

// The data directory, "dat" (relative to the install directory) unless a
// backup points it elsewhere.  Backslashes in it are taken as "/".  Saves
// into another directory than the one mgs_load read (a backup) write their
// copies only: the file of a table that loaded with damage is kept aside at
// its own first overwrite, whatever was copied before.
extern const char* MGS_DATA_PATH;
// Sets MGS_DATA_PATH to a copy of path (NULL: "dat").
void setMGS_DATA_PATH(const char* path);

// The file beside the tables that keeps how often a record of each key
// left its table, and the keys of the records loads dropped
// (db/vtab_departures.hpp): written with the tables a request saves, read
// by mgs_load.
inline constexpr const char* mgs_departures_file = "Odejscia.txt";
// Writes the departures as the program holds them into dir's file of that
// name, at once: a backup's copy beside its tables, which the Ids of the
// tables depend on.  0, also when no record ever left a table (no file is
// written then, as none is in the data directory); 1 after a console line
// when the file could not be written.
int mgs_copy_departures(const std::string& dir);

// Reads again from its file every table of _mgs whose rewrite a dropped
// commit held (platform/commit.hpp), so that the program holds what the disk
// holds and the pages show what was stored: to be called once the request
// or the job that made the commit has ended, when no page holds records.  A
// file that cannot be read leaves its table as the program holds it, with a
// console line, and is tried again at every later call; until it is read, a
// save of that table writes neither its file nor a copy of it (a backup's):
// it fails with the reason, and fails the open commit with it.  A file that
// is there but cannot be read includes a link whose target is missing, a
// pipe, a device, a socket and a directory, and so does one whose directory
// is gone (the data directory moved away).  A file simply missing (no such
// file, its directory there) is an empty table only while the program never
// found it there nor wrote it; one that was there (removed under the
// program, a directory in its place then removed) leaves the table as the
// program holds it, with a console line, and is written back whole by the
// next save of it, at the latest at the end of the next request
// (mgs_write_back).  A file with a damaged record whose key cannot be read
// is not taken either.  The
// counts of the records that left the tables stay as they are (they never
// go down): a form shown before the dropped change, of a record the change
// had removed, is refused rather than taken for the record read back.  The
// number of tables read again.
int mgs_reload_dropped();

// A new root holding a new empty table in every slot; NULL when memory runs
// out (nothing is kept then).
mgs* mgs_new();
// Loads every table from its file, in slot order, onto what it holds: for
// each "mgs_load() filename='%s' done rc=%d\n" with the load's result, or
// "Can't open table date file '%s' to read !\n" for a file that cannot be
// read (that table stays as it was).  Then the departures.  The number of
// tables not read.  *unreadable (when given) counts the files that exist but
// cannot be read (permission, a directory in their place, an I/O error),
// each with a console line naming it and the system's error: the program
// does not start on them, since an empty table in place of one would be
// written over its file; only a missing file is an empty table.  A file
// with a damaged record whose key cannot be read counts among them, with a
// console line naming it and the line: a new record might take that key.
// The keys of the records the loads dropped (db/vtab_departures.hpp) are
// kept with the departures.
int mgs_load(mgs* root, int* unreadable = nullptr);
// The files mgs_load reads, in MGS_DATA_PATH: every table's and the
// departures', for the start to judge before it writes anything.
std::vector<std::string> mgs_files();
// Reads the table named (its slot's name, "Naprawy") of _mgs again from its
// file, as mgs_load does: 0, or -1 with a console line when it could not be
// read (the table stays as it was; mgs_reload_dropped says when a missing
// file cannot be read, and when it is written back instead).
int mgs_read_again(const char* name);
// Writes back, whole from what _mgs holds, every table whose file was found
// missing when it was read again and has not been saved since (with a
// console line naming each), joining the open commit like any save: called
// at the end of every request.  The number of files not written.
int mgs_write_back();
// Writes one table's file from memory: 0, or 1 after "Can't open table date
// file '%s' to write !\n" when it could not be written (the old file is then
// whole), or was not since the file could not be read again after a dropped
// commit (mgs_reload_dropped).  mgs_save_Naprawy first runs the repairs
// export (not for that reason, though), whose files join the open commit
// with the table's own (while a backup writes its copy: at once).  Every
// table but the postcodes has one.
#define MGS_X_SAVE(T) int mgs_save_##T(mgs* root);
#define MGS_X_NOSAVE(T)
MGS_TABLES(MGS_X_SAVE, MGS_X_NOSAVE)
#undef MGS_X_SAVE
#undef MGS_X_NOSAVE
// Every mgs_save_<T> in slot order; the number of files not written.
int mgs_save(mgs* root);
// Frees every table in slot order, then the root; sets *root to NULL; 0.
int mgs_delete(mgs** root);

// A check of the root on its own: loads a root from the data directory and
// prints its goods, firms and goods types; 0.  Nothing in the program calls it.
int main_msg();

// Of the repair pages: the repairs export, which every save of the repairs
// table runs first (its result is not looked at here: a file of it that
// cannot be written fails the commit it joined), and the start-up pass that
// makes repeated repair Ids unique in "Naprawy.dat" once every table file was
// read (*rewritten, when given, tells whether it rewrote the file; the table
// is then read again from it).
int mgs_Naprawy_export();
int Naprawy_repair_Ids(bool* rewritten = nullptr);
