// How far the tables' history went, as the tables hold it and as the
// sessions last saw it.
//
// Every commit that changes the workshop's data (a table, the settings, the
// users: kal::commit_note_data, platform/commit.hpp; a save that writes a
// table as it was counts too) numbers the tables anew: the next generation goes, in that same commit, into two files, one
// beside the tables (kTablesGenerationFile in MGS_DATA_PATH, and so in every
// backup with them), the other beside the sessions' files in the install
// directory (kSessionsGenerationFile), which no backup holds.  They land
// together or not at all: a plain restart, a kill at any step of a commit
// with the start's recovery, and a copy of the whole install leave them
// equal.  Every page a session drew was drawn from tables no newer than the
// sessions' number.
//
// Tables put back from a backup, or any older copy of them put in place,
// bring back an older number of their own, while the sessions' stays: a
// start that finds the tables' number below the sessions' ends every
// session (sess_follow_tables, server/sess.hpp), since a page held from
// before may show a record the tables no longer hold, whose Id a new record
// then takes.  That start numbers the tables anew above both, so that no
// number is ever given twice.  An install from before keeps neither file: a
// missing file counts as 0, so its sessions stay, while tables without a
// number under sessions that saw one (a backup of an older version put
// back) end them; so does a file whose number does not read.
//
// Each file holds the number in decimal and a line end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kal {

inline constexpr char kTablesGenerationFile[] = "generation.txt";
inline constexpr char kSessionsGenerationFile[] = "sess_generation.txt";

// The two files: the tables' ("dat/generation.txt") and the sessions'.
std::vector<std::string> generation_files();

// Reads both files (what was held before is forgotten): 0, or -1 when one
// is there but cannot be read, with a console line naming it (the start
// stops).  A number that does not read is said on the console.
int generation_load();

// After generation_load: whether the tables are older than the sessions
// saw, or a number could not be told (a file that does not read as one).
// *why, when given, gets the console's words for it.
bool generation_tables_older(std::string* why = nullptr);

// The generation the program holds: the greatest read, or the last one
// written.
std::uint64_t generation_now();

// Writes the next generation into both files, joined to the open commit,
// and holds it (given back should the commit not land).  0, or 1 when a
// file could not be written: the commit then stores nothing.  The data
// writer of every commit (kal::commit_set_data_writer).
int generation_advance();

// Writes the generation the program holds into dir's tables' file (a
// backup), at once.  0, or 1 when it could not be written.
int generation_copy(const std::string& dir);

}  // namespace kal
