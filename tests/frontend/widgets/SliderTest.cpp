// The slider: the knob band that starts a drag, the value from a click and a
// drag with its 25-pixel margins, the end of a drag, stored values out of
// range, and where the bars and the knob are drawn.
#include <cmath>
#include <limits>

#include "WidgetDrawFixture.h"
#include "game/frontend/widgets/Slider.h"

namespace {

class SliderTest : public WidgetDrawTest {
 protected:
  // The game's slider art: bars of 156 x 12 texels (W = 260 pixels), a knob
  // of 14 x 16, so at y 100 the knob band runs from (int)(100 + 10 - 13.3)
  // = 96 to 96 + 26 = 122.
  Slider GameSlider(int x, int y) {
    return Slider(x, y, "Music Volume", GlobalTexture(15), GlobalTexture(14), GlobalTexture(16), GetColor(13),
                  gRes.fonts[kFontCentred].get());
  }
};

TEST_F(SliderTest, ClickOnTheKnobBandStartsADragAndSetsTheValue) {
  Slider s = GameSlider(90, 100);
  ASSERT_EQ(s.BarWidth(), 260);
  struct Case {
    int x, y;
    bool taken;
    float value;
  } cases[] = {
      {90, 96, true, 0.0f},   {350, 122, true, 1.0f}, {220, 110, true, 0.5f},
      {114, 110, true, 0.0f}, {115, 110, true, 0.0f}, {324, 110, true, 1.0f - 1.0f / 210.0f},
      {325, 110, true, 1.0f}, {89, 110, false, -1},   {351, 110, false, -1},
      {200, 95, false, -1},   {200, 123, false, -1},
  };
  for (const Case& c : cases) {
    Slider t = s;
    t.value = -1;
    EXPECT_EQ(t.OnMouseDown(c.x, c.y), c.taken) << c.x << "," << c.y;
    EXPECT_EQ(t.dragging, c.taken);
    EXPECT_FLOAT_EQ(t.value, c.value) << c.x << "," << c.y;
  }
}

TEST_F(SliderTest, DragFollowsThePointerUntilReleased) {
  Slider s = GameSlider(90, 100);
  EXPECT_FALSE(s.OnDrag(200)) << "no drag before a press";
  EXPECT_FLOAT_EQ(s.value, 0);
  ASSERT_TRUE(s.OnMouseDown(200, 110));
  struct Step {
    int x;
    float value;
  } steps[] = {{-500, 0.0f}, {114, 0.0f}, {115 + 105, 0.5f}, {115 + 21, 0.1f}, {5000, 1.0f}};
  for (const Step& step : steps) {
    EXPECT_TRUE(s.OnDrag(step.x));
    EXPECT_NEAR(s.value, step.value, 1e-6) << step.x;
  }
  s.OnMouseUp();
  EXPECT_FALSE(s.dragging);
  EXPECT_FALSE(s.OnDrag(200));
  EXPECT_FLOAT_EQ(s.value, 1.0f) << "released: the value stays";
  // A press off the slider starts nothing.
  EXPECT_FALSE(s.OnMouseDown(10, 10));
  EXPECT_FALSE(s.OnDrag(200));
}

TEST_F(SliderTest, StoredValuesAreClampedIntoRange) {
  Slider s = GameSlider(90, 100);
  struct Case {
    float in, out;
  } cases[] = {{0.25f, 0.25f},
               {-3.0f, 0.0f},
               {1000.0f, 1.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) {
    s.SetValue(c.in);
    EXPECT_FLOAT_EQ(s.value, c.out) << c.in;
  }
}

// Solid bars (red filled, green empty) and a blue knob at (100, 100): the
// knob's centre k = (int)(210 * value) + 25 pixels from the left, the knob
// (int)(14 * 1.66667 / 2) = 11 pixels left of it and 3 above the bar; the
// filled part left of the knob, the empty part right of it.
TEST_F(SliderTest, BarsSplitAtTheKnob) {
  Slider s(100, 100, "", FilledTexture(156, 12, 0xFFFF0000u), FilledTexture(156, 12, 0xFF00FF00u),
           FilledTexture(14, 16, 0xFF0000FFu), GetColor(13), nullptr);
  struct Case {
    float value;
    int knobLeft;
  } cases[] = {{0.0f, 114}, {0.5f, 219}, {1.0f, 324}};
  for (const Case& c : cases) {
    s.value = c.value;
    const gfx::ArgbImage image = Frame([&] { s.Draw(); });
    // Above the bar only the knob shows.
    int left = -1;
    for (int x = 0; x < 800 && left < 0; ++x)
      if (InkOf(image.At(x, 98)) == Ink::kBlue) left = x;
    EXPECT_NEAR(left, c.knobLeft, 1) << c.value;
    EXPECT_EQ(InkOf(image.At(c.knobLeft + 11, 110)), Ink::kBlue) << c.value;
    EXPECT_EQ(InkOf(image.At(102, 110)), Ink::kRed) << c.value;
    EXPECT_EQ(InkOf(image.At(c.knobLeft - 4, 110)), Ink::kRed) << c.value;
    EXPECT_EQ(InkOf(image.At(std::min(c.knobLeft + 27, 357), 110)), Ink::kGreen) << c.value;
    EXPECT_EQ(InkOf(image.At(364, 110)), Ink::kNone) << "the empty bar ends with the filled bar's width";
    EXPECT_EQ(InkOf(image.At(200, 122)), Ink::kNone) << "bars are 20 pixels high";
  }
}

}  // namespace
