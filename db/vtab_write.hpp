// The database layer's own access to the members that change stored fields
// (<T>_tab_update_<F>, <T>_tab_upd_<F>, <T>_tab_update) and to the records of
// a table as they are changed.  The loading and saving of tables, the page
// manager's sessions and users and the tests of the tables include it; the
// pages never do: they write through the page glue (mages/glue_impl.hpp),
// which makes its own key.  A page module that reads it does not compile,
// whatever it defines or undefines first (mages/page_source.hpp).
#pragma once

#include "db/vtab_table.hpp"

static_assert(!vtab_page_source(0), "a page writes a stored field through the glue's calls (mages/README.md, \"One way to write\")");

// The key the changing members take.
vtab_write_key vtab_writer();

// A record of a table, to change in place: no indexed field may change this
// way (db/README.md).
template <class R>
R* vtab_row_to_write(const R* row, vtab_write_key) {
  return const_cast<R*>(row);
}
