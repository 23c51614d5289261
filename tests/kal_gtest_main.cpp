// The main of every test program: GoogleTest's, except that a run whose every
// selected case was skipped (Chromium missing, say) exits with the code named
// by KAL_ALL_SKIPPED_EXIT when that is set, so that CTest, which runs a whole
// suite in one process, reports the suite as skipped rather than passed.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  const ::testing::UnitTest& u = *::testing::UnitTest::GetInstance();
  const char* skipped_exit = std::getenv("KAL_ALL_SKIPPED_EXIT");
  if (rc == 0 && skipped_exit && *skipped_exit && u.successful_test_count() == 0 && u.skipped_test_count() > 0)
    return std::atoi(skipped_exit);
  return rc;
}
