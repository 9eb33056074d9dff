/*
 * Passes once the test program builds, links and runs.
 */
#include <gtest/gtest.h>

TEST(BuildSmoke, TestsRun) { EXPECT_EQ(2 + 2, 4); }
