// The regular-expression machinery of the tests, instantiated once
// (tests/kal_regex.hpp).
#include "tests/kal_regex.hpp"

#ifdef KAL_REGEX_SHARED
KAL_REGEX_TEMPLATES()
#endif
