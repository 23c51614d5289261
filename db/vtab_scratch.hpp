// A table of a page's own making that is never stored (the sums of a
// report): its owner changes its records in place, which no stored table
// allows a page (db/vtab_write.hpp).
#pragma once

#include <cstdint>

#include "db/vtab_table.hpp"

template <class T>
class vtab_scratch {
 public:
  using Tab = typename vtab_meta<T>::tab;

  vtab_scratch() : tab_(vtab_api<T>::tab_new()) {}
  ~vtab_scratch() {
    if (tab_) vtab_api<T>::tab_delete(&tab_);
  }
  vtab_scratch(const vtab_scratch&) = delete;
  vtab_scratch& operator=(const vtab_scratch&) = delete;

  // The table (empty at first; NULL when memory ran out), for its queries
  // and inserts.
  Tab* tab() const { return tab_; }

  // The first record of this table with that key, to change in place (its
  // key and indexed fields excepted: the indexes find it by them); NULL when
  // none.
  T* to_change(typename vtab_meta<T>::key_kind::arg key) {
    const T* row = nullptr;
    if (tab_)
      vtab_meta<T>::for_each_field([&](auto f) {
        if constexpr (decltype(f)::pos == 0) row = decltype(f)::ops::get(tab_, key, VTAB_CMP_EQUAL);
      });
    return const_cast<T*>(row);
  }

 private:
  Tab* tab_;
};
