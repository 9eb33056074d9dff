// A test program for the test support's own tests: one case of each outcome,
// picked with --gtest_filter.
#include <gtest/gtest.h>

TEST(Probe, Passes) {
  SUCCEED();
}
TEST(Probe, Skips) {
  GTEST_SKIP() << "cannot run here";
}
TEST(Probe, Fails) {
  ADD_FAILURE() << "a failing case";
}
// A skip after a failure is still a failure.
TEST(Probe, FailsThenSkips) {
  ADD_FAILURE() << "a failing case";
  GTEST_SKIP() << "and then a skip";
}
