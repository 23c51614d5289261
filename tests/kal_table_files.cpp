// The blank records and table files of every table
// (tests/kal_table_files.hpp), made once for every test program.
#include "tests/kal_table_files.hpp"

namespace kal::tables {

#define KAL_TABLE_FILES_OF(T) \
  template T blank<T>();      \
  template std::string table_file<T>(const std::vector<T>&);
MGS_TABLES(KAL_TABLE_FILES_OF, KAL_TABLE_FILES_OF)
KAL_TABLE_FILES_OF(Users)
KAL_TABLE_FILES_OF(User_types)
#undef KAL_TABLE_FILES_OF

}  // namespace kal::tables
