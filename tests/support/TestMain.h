// How a test program tells CTest what happened: it fails when any case
// failed, and it is skipped (exit 77) only when every case it ran skipped.
// A single skipped case among passing ones leaves the program passed, and
// never hides a failing case.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

constexpr int kEverythingSkipped = 77;

// Runs every selected case (after InitGoogleTest) and answers the exit status.
inline int RunAllTestsAndReport() {
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (result != 0 || run.failed_test_count() > 0 || run.ad_hoc_test_result().Failed())
    return result ? result : 1;
  if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count()) {
    std::printf("every case of this run skipped: reported as skipped\n");
    return kEverythingSkipped;
  }
  return 0;
}

}  // namespace testsupport
