// The check box and the link button: their areas, states and sounds.
#include "WidgetDrawFixture.h"
#include "game/frontend/widgets/CheckBox.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "game/frontend/widgets/LinkButton.h"
#include "ui/text/TTextLayout.h"

namespace {

// Effect numbers that index gRes.soundPlayLists, both directly and through TakePlays.
constexpr int kHover = 3, kClick = 2;

using CheckBoxTest = WidgetDrawTest;

// "dialog/checkbox" is a 48 x 24 strip: the click area reaches
// (int)(48 * 4.16667) = 200 right and (int)(24 * 1.16667) = 28 down.
TEST_F(CheckBoxTest, ClickAreaCoversTheBoxAndItsLabel) {
  CheckBox box(120, 150, "Show Hints", GlobalTexture(18), GetColor(13), gRes.fonts[kFontLeft].get());
  ASSERT_EQ(TextureWidth(box.texture), 48);
  // Both far edges belong to the area: 120 + 200 = 320 and 150 + 28 = 178 still hit, while 321 and
  // 179 miss.
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{120, 150, true},  {320, 178, true},  {250, 160, true}, {119, 160, false},
               {321, 160, false}, {200, 149, false}, {200, 179, false}};
  // One box takes all the clicks, so the state carries over: the three hits leave it true, false,
  // true, and each miss after them must keep it true.
  bool checked = false;
  for (const Case& c : cases) {
    EXPECT_EQ(box.OnClick(c.x, c.y), c.inside) << c.x << "," << c.y;
    if (c.inside) checked = !checked;
    EXPECT_EQ(box.checked, checked) << c.x << "," << c.y;
  }
}

TEST_F(CheckBoxTest, ClickSoundIsNotCapped) {
  CheckBox box(120, 150, "Mute", GlobalTexture(18), GetColor(13), nullptr);
  // Six clicks already playing through the capped player.
  gRes.soundPlayLists[kClick].assign(kMaxSoundInstances, 10.0f);
  // Proves that the cap is reached; otherwise the sound counted below could have come through the
  // capped player.
  ASSERT_FALSE(PlayGameSound(kClick));
  const size_t before = sound->GetActiveCount();
  ASSERT_TRUE(box.OnClick(130, 160));
  EXPECT_EQ(sound->GetActiveCount(), before + 1);
  EXPECT_EQ(gRes.soundPlayLists[kClick].size(), size_t(kMaxSoundInstances)) << "not counted as capped";
}

TEST_F(CheckBoxTest, DrawsTheFrameOfItsState) {
  // Left frame red (unchecked), right frame green (checked), 24 x 24 texels each.
  std::shared_ptr<TTexture> strip = TTexture::Create(48, 24, true);
  uint32_t* pixels = nullptr;
  int pitch = 0;
  // The pitch counts pixels, not bytes, since it is used to index a uint32_t array.
  ASSERT_TRUE(strip && strip->Lock(&pixels, &pitch));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) pixels[y * pitch + x] = x < 24 ? 0xFFFF0000u : 0xFF00FF00u;
  strip->Unlock();
  CheckBox box(100, 100, "", strip, GetColor(13), nullptr);
  for (bool checked : {false, true}) {
    box.checked = checked;
    const gfx::ArgbImage image = Frame([&] { box.Draw(); });
    // A frame of 24 texels covers 40 pixels, x 100 to 140. Were the whole strip drawn, x 142 would
    // show the green half even when unchecked.
    EXPECT_EQ(InkOf(image.At(120, 120)), checked ? Ink::kGreen : Ink::kRed);
    EXPECT_EQ(InkOf(image.At(142, 120)), Ink::kNone) << "one frame, 40 pixels wide";
  }
}

using LinkButtonTest = WidgetDrawTest;

TEST_F(LinkButtonTest, UnderlinedLabelWithHoverAndPress) {
  LinkButton link(132, 227, 180, 28, gRes.fonts[kFontCentred].get(), "Privacy Policy", 0.9f);
  EXPECT_STREQ(link.markup.CStr(), "<u>Privacy Policy</u>");
  TColor expected;
  expected.SetBytes(14, 9, 213, 255);
  EXPECT_FLOAT_EQ(link.normalColor.b, expected.b);
  EXPECT_FLOAT_EQ(link.normalColor.r, expected.r);
  expected.SetBytes(56, 51, 247, 255);
  EXPECT_FLOAT_EQ(link.hoverColor.g, expected.g);

  // Empties the list, so that the next count holds only the hover sounds of the moves below.
  TakePlays(kHover);
  // A press counts only once a move has put the pointer on the link.
  EXPECT_FALSE(link.OnMouseDown());
  EXPECT_TRUE(link.OnMouseMove(132, 227));
  EXPECT_TRUE(link.OnMouseMove(312, 255));  // edges included
  // Two moves inside give one sound, as only the entry plays it.
  EXPECT_EQ(TakePlays(kHover), 1);
  EXPECT_TRUE(link.OnMouseDown());
  EXPECT_EQ(link.state, 2);
  EXPECT_EQ(TakePlays(kClick), 1);
  EXPECT_FALSE(link.OnMouseMove(313, 255));
  EXPECT_EQ(link.state, 0);

  // The point (200, 240) is inside the area, so a visible link would accept the move, and the
  // press would take the state to 2.
  link.state = 1;
  link.visible = false;
  EXPECT_FALSE(link.OnMouseMove(200, 240));
  EXPECT_FALSE(link.OnMouseDown());
  EXPECT_EQ(link.state, 1) << "hidden: unchanged";
}

TEST_F(LinkButtonTest, DrawsInTheStatesColour) {
  LinkButton link(100, 100, 300, 40, gRes.fonts[kFontCentred].get(), "Privacy Policy", 1.0f);
  // InkOf classes both default colours, (14, 9, 213) and (56, 51, 247), as blue, so pure red and
  // green are needed to tell the states apart.
  link.normalColor = TColor(1, 0, 0, 1);
  link.hoverColor = TColor(0, 1, 0, 1);
  const gfx::ArgbImage normal = Frame([&] { link.Draw(); });
  link.state = 1;
  const gfx::ArgbImage hover = Frame([&] { link.Draw(); });
  EXPECT_GT(Measure(normal, Ink::kRed).count, 50);
  EXPECT_EQ(Measure(normal, Ink::kGreen).count, 0);
  EXPECT_GT(Measure(hover, Ink::kGreen).count, 50);
  EXPECT_EQ(Measure(hover, Ink::kRed).count, 0);
}

}  // namespace
