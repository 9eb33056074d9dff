// The image button: its hit area at the interface scale, the hover, press and
// keyboard states with their sounds, disabled and hidden buttons, and which
// colours its label is drawn in.
#include "WidgetDrawFixture.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kHover = 3, kClick = 2;

class ImageButtonTest : public WidgetDrawTest {
 protected:
  // "dialog/button": 252 x 24 texels, three frames of 84 x 24, so a frame
  // covers (int)(252 * 1.66667 / 3) = 140 x (int)(24 * 1.66667) = 40 pixels.
  ImageButton Button(int x, int y) {
    return ImageButton(x, y, GlobalTexture(12), gRes.fonts[kFontCentred].get(), "OK", 0.7f);
  }
};

TEST_F(ImageButtonTest, HitAreaIsOneFrameAtTheInterfaceScaleEdgesIncluded) {
  ImageButton b = Button(100, 200);
  ASSERT_EQ(TextureWidth(b.texture), 252);
  EXPECT_EQ(b.Width(), 140);
  EXPECT_EQ(b.Height(), 40);
  EXPECT_FLOAT_EQ(b.textScale, 0.8f);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{100, 200, true},  {240, 240, true},  {170, 220, true}, {99, 220, false},
               {241, 220, false}, {170, 199, false}, {170, 241, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(b.OnMouseMove(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(b.state, c.inside ? ImageButton::kHover : ImageButton::kNormal) << c.x << "," << c.y;
  }
}

TEST_F(ImageButtonTest, HoverSoundOncePerEntryAndClickOnPress) {
  ImageButton a = Button(100, 200), b = Button(300, 200);
  TakePlays(kHover);
  EXPECT_TRUE(a.OnMouseMove(150, 210));
  EXPECT_TRUE(a.OnMouseMove(160, 215));  // still on it: no second sound
  EXPECT_EQ(TakePlays(kHover), 1);
  // Across to the other button: one sound for the new entry.
  EXPECT_FALSE(a.OnMouseMove(350, 210));
  EXPECT_TRUE(b.OnMouseMove(350, 210));
  EXPECT_EQ(TakePlays(kHover), 1);
  EXPECT_EQ(a.state, ImageButton::kNormal);

  EXPECT_TRUE(b.OnMouseDown());
  EXPECT_EQ(b.state, ImageButton::kPressed);
  EXPECT_EQ(TakePlays(kClick), 1);
  EXPECT_FALSE(b.OnMouseDown());  // a press needs the hover state
  // Moving while pressed keeps quiet and returns to hover; leaving it resets it.
  EXPECT_TRUE(b.OnMouseMove(351, 211));
  EXPECT_EQ(b.state, ImageButton::kHover);
  EXPECT_EQ(TakePlays(kHover), 0);
  EXPECT_FALSE(b.OnMouseMove(10, 10));
  EXPECT_EQ(b.state, ImageButton::kNormal);
  EXPECT_FALSE(b.OnMouseDown());  // released outside: nothing to press
  EXPECT_EQ(TakePlays(kClick), 0);
}

TEST_F(ImageButtonTest, KeyboardPressCountsWhereverThePointerIs) {
  ImageButton b = Button(100, 200);
  b.OnMouseMove(0, 0);
  b.Activate();
  EXPECT_TRUE(b.OnMouseDown());
  EXPECT_EQ(b.state, ImageButton::kPressed);
}

// A key stands for its own button only: another button the pointer left
// hovered refuses the press, and a key press a disabled or hidden button
// refused leaves it as it was, so a later click cannot fire it.
TEST_F(ImageButtonTest, AKeyPressFiresOnlyItsButtonAndArmsNoRefusingOne) {
  struct Case {
    bool enabled, visible;
    int before;
  };
  for (const Case& c : {Case{true, true, ImageButton::kNormal}, Case{false, true, ImageButton::kNormal},
                        Case{true, false, ImageButton::kNormal}, Case{false, true, ImageButton::kHover}}) {
    ImageButton key = Button(100, 200), hovered = Button(300, 200);
    ASSERT_TRUE(hovered.OnMouseMove(350, 210));
    key.state = c.before;
    key.enabled = c.enabled;
    key.visible = c.visible;
    bool keyTook = false, hoveredTook = false;
    key.PressByKey([&] {
      hoveredTook = hovered.OnMouseDown();
      keyTook = key.OnMouseDown();
    });
    const bool takes = c.enabled && c.visible;
    EXPECT_FALSE(hoveredTook) << c.enabled << c.visible;
    EXPECT_EQ(keyTook, takes) << c.enabled << c.visible;
    EXPECT_EQ(key.state, takes ? ImageButton::kPressed : c.before) << c.enabled << c.visible;
    key.enabled = key.visible = true;
    EXPECT_EQ(key.OnMouseDown(), c.before == ImageButton::kHover && !takes) << "armed by the key";
    EXPECT_TRUE(hovered.OnMouseDown()) << "the hovered button takes a click after the key";
  }
}

TEST_F(ImageButtonTest, DisabledOrHiddenButtonsIgnoreThePointer) {
  for (bool hidden : {false, true}) {
    ImageButton b = Button(100, 200);
    b.Activate();
    (hidden ? b.visible : b.enabled) = false;
    TakePlays(kHover);
    EXPECT_FALSE(b.OnMouseMove(150, 210));
    EXPECT_FALSE(b.OnMouseMove(0, 0));
    EXPECT_EQ(b.state, ImageButton::kHover) << "state unchanged";
    EXPECT_FALSE(b.OnMouseDown());
    EXPECT_EQ(TakePlays(kHover) + TakePlays(kClick), 0);
  }
}

// The label's colours, on a see-through strip over black: red text, green
// hover text, blue shadow.
class ImageButtonLabel : public ImageButtonTest {
 protected:
  gfx::ArgbImage Draw(int state, bool enabled = true, bool shadow = true) {
    ImageButton b(300, 300, FilledTexture(252, 24, 0), gRes.fonts[kFontCentred].get(), "MMMM", 1.0f);
    b.SetColors(TColor(1, 0, 0, 1), TColor(0, 1, 0, 1), TColor(0, 0, 1, shadow ? 1.0f : 0.0f));
    b.state = state;
    b.enabled = enabled;
    return Frame([&] { b.Draw(); });
  }
};

TEST_F(ImageButtonLabel, DrawsTextOverItsShadowInTheStatesColour) {
  const gfx::ArgbImage normal = Draw(ImageButton::kNormal);
  const InkStats red = Measure(normal, Ink::kRed), blue = Measure(normal, Ink::kBlue);
  EXPECT_GT(red.count, 50);
  EXPECT_GT(blue.count, 10);
  EXPECT_EQ(Measure(normal, Ink::kGreen).count, 0);
  // The text sits one pixel left of and above its shadow.
  EXPECT_LT(red.meanX, blue.meanX);
  EXPECT_LT(red.meanY, blue.meanY);

  const gfx::ArgbImage hover = Draw(ImageButton::kHover), pressed = Draw(ImageButton::kPressed);
  EXPECT_EQ(Measure(hover, Ink::kRed).count, 0);
  const InkStats up = Measure(hover, Ink::kGreen), down = Measure(pressed, Ink::kGreen);
  ASSERT_GT(up.count, 50);
  EXPECT_NEAR(down.meanY - up.meanY, 1.0, 0.2) << "pressed text moves down a pixel";
  EXPECT_NEAR(down.meanX, up.meanX, 0.2);
}

TEST_F(ImageButtonLabel, DisabledDrawsTheLabelOnceInTheShadowColour) {
  const gfx::ArgbImage image = Draw(ImageButton::kNormal, false);
  EXPECT_GT(Measure(image, Ink::kBlue).count, 50);
  EXPECT_EQ(Measure(image, Ink::kRed).count, 0);
  EXPECT_EQ(Measure(image, Ink::kGreen).count, 0);
}

TEST_F(ImageButtonLabel, ClearShadowIsLeftOut) {
  const gfx::ArgbImage image = Draw(ImageButton::kNormal, true, false);
  EXPECT_GT(Measure(image, Ink::kRed).count, 50);
  EXPECT_EQ(Measure(image, Ink::kBlue).count, 0);
}

TEST_F(ImageButtonLabel, HiddenDrawsNothing) {
  ImageButton b = Button(300, 300);
  b.visible = false;
  const gfx::ArgbImage image = Frame([&] { b.Draw(); });
  for (uint32_t p : image.pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

}  // namespace
