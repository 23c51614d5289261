// The records of every table (tests/kal_records.hpp), made once for every
// test program.
#include "tests/kal_records.hpp"

namespace kal {

#define KAL_RECORDS_OF(T) template std::vector<record_fields> records<T>(const std::string&);
MGS_TABLES(KAL_RECORDS_OF, KAL_RECORDS_OF)
KAL_RECORDS_OF(Users)
KAL_RECORDS_OF(User_types)
#undef KAL_RECORDS_OF

}  // namespace kal
