// What every page module reads before a line of its own: the last header of
// the pages' precompiled header (mages/CMakeLists.txt), which the compiler
// reads first, so that nothing a page defines or undefines comes before it.
// It holds a page to the one way to write (mages/README.md, "One way to
// write") where a macro of the build would not: a page may undefine a
// macro, it cannot undeclare what is declared here.
#pragma once

#include "db/vtab_table.hpp"

// The database layer's door (db/vtab_write.hpp) refuses to be read here.
constexpr bool vtab_page_source(int) { return true; }

// A page that declares the database layer's maker of write keys itself
// (vtab_write_key vtab_writer();) and calls it: the call is ambiguous with
// this overload, which makes nothing.
vtab_write_key vtab_writer(...) = delete;
