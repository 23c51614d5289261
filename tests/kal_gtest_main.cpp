// The main of every test program: GoogleTest's, except that a run that
// passed with a selected case skipped (Chromium missing, say) exits with the
// code named by KAL_SKIPPED_EXIT when that is set, so that CTest, which runs
// a program's suites in one process, reports the test as skipped rather than
// passed.  A run with a failure fails, whatever it skipped: the code is the
// exit status, not a pattern in the output (GoogleTest prints its
// "[  SKIPPED ]" lines in a failing run's summary too, and CTest's
// SKIP_REGULAR_EXPRESSION wins over a failing status).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  const ::testing::UnitTest& u = *::testing::UnitTest::GetInstance();
  const char* skipped_exit = std::getenv("KAL_SKIPPED_EXIT");
  if (rc == 0 && skipped_exit && *skipped_exit && u.skipped_test_count() > 0) {
    std::printf("%d of %d cases skipped: the run is reported as skipped\n", u.skipped_test_count(),
                u.test_to_run_count());
    return std::atoi(skipped_exit);
  }
  return rc;
}
