// The main of every GoogleTest program of the project (see TestMain.h).
#include "support/TestMain.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return testsupport::RunAllTestsAndReport();
}
