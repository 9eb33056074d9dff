// The layout scripts' FillRect on the screen: the rectangle is cut to the
// root window and filled under its own clip, and numbers out of range or not
// numbers at all are cut as well, never converted as they stand.
#include "WidgetFixture.h"

namespace {

class ScriptFillTest : public WidgetFixture {};

TEST_F(ScriptFillTest, FillsTheRectangleCutToTheRootWindow) {
  const struct {
    const char* call;
    TRect filled;
  } cases[] = {
      {"FillRect({10, 20, 30, 25}, {0, 0, 1, 1})", TRect(10, 20, 30, 25)},
      {"FillRect({-50, 230, 1000, 500}, {0, 0, 1, 1})", TRect(0, 230, kWidth, kHeight)},
      // Huge numbers saturate and not-a-number counts as 0, in the colour too.
      {"FillRect({0/0, -1e300, 1e300, 10}, {0/0, 0, 1, 1})", TRect(0, 0, kWidth, 10)},
      {"FillRect({1e300, 0, 1e300, 10}, {0, 0, 1, 1})", TRect()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    TPlatformData::Instance()->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    Do(c.call);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside =
            x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
        wrong += Pixel(x, y) != (inside ? 0x0000FFu : 0u);
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
