// The dialog base: the frame's size from its tiles, the unroll and roll-up by
// ticks, local coordinates, keys, and what it draws while opening.
#include "FrontEndFixture.h"
#include "game/frontend/dialogs/CDialog.h"

namespace {

class DialogTest : public FrontEndFixture {};

// Records what reaches the subclass.
class ProbeDialog : public CDialog {
 public:
  explicit ProbeDialog(int across = 2, int down = 2) { SetSizeInTiles(across, down); }
  void OnMouseDown(int x, int y) override { downs.push_back({x, y}); }
  void OnKeyChar(int key) override { keys.push_back(key); }
  void OnUpdate() override { ++updates; }
  void Draw() override { ++draws; }
  void Tick(int n) {
    for (int i = 0; i < n; ++i) Update();
  }
  std::vector<std::pair<int, int>> downs;
  std::vector<int> keys;
  int updates = 0, draws = 0;
};

TEST_F(DialogTest, FrameSizeFromTheTiles) {
  // 2 x 2 tiles of a 60 x 60 centre with 20-texel sides: (int)(160 x 1.66667)
  // by (int)(120 x 1.66667).
  const CDialog::FrameSize hand = CDialog::FrameSizeOf(2, 2, 60, 60, 20, 20);
  EXPECT_EQ(hand.width, 266);
  EXPECT_EQ(hand.height, 200);
  // The game's frame: a 97 x 93 centre and 35-texel sides.
  ProbeDialog dialog(2, 2);
  EXPECT_EQ(dialog.GetWidth(), 440);
  EXPECT_EQ(dialog.GetHeight(), 310);
  ProbeDialog one(1, 1);
  EXPECT_EQ(one.GetWidth(), 278);  // (int)(167 x 1.66667)
  EXPECT_EQ(one.GetHeight(), 155);
}

TEST_F(DialogTest, UnrollsInSixtyTicksAndRollsUpBack) {
  ProbeDialog dialog;
  dialog.Tick(20);
  EXPECT_NEAR(dialog.GetProgress(), 1.0f, 1e-4);
  EXPECT_EQ(dialog.GetShownHeight(), 0);
  dialog.Tick(20);
  EXPECT_NEAR(dialog.GetShownHeight(), 155, 1);  // half of 310
  dialog.Tick(25);
  EXPECT_EQ(dialog.GetProgress(), CDialog::kFullyOpen);
  EXPECT_EQ(dialog.GetShownHeight(), 310);
  EXPECT_EQ(dialog.updates, 65);

  dialog.Close();
  dialog.Close();  // a second close changes nothing but its sound
  int ticks = 0;
  while (!dialog.IsFinished() && ticks < 200) {
    dialog.Tick(1);
    ++ticks;
  }
  // 60 ticks back to 0, finished one tick later.
  EXPECT_GE(ticks, 61);
  EXPECT_LE(ticks, 62);
  EXPECT_EQ(dialog.GetProgress(), 0.0f);
}

TEST_F(DialogTest, InputInLocalCoordinatesOnlyWhileOpen) {
  ProbeDialog dialog;          // 440 x 310 about (400, 320)
  dialog.MouseDown(400, 320);  // at once: open is set, the panel has no height yet
  dialog.Tick(70);
  dialog.MouseDown(180, 165);
  EXPECT_EQ(dialog.downs, (std::vector<std::pair<int, int>>{{220, 0}, {0, 0}}));
  dialog.KeyChar(13);  // no default button: an ordinary key
  dialog.KeyChar(27);
  dialog.KeyChar(0x141);
  EXPECT_EQ(dialog.keys, (std::vector<int>{13, 27, 0x141}));
  dialog.CloseToDialog("OptionsDialog", 5);
  dialog.MouseDown(400, 320);
  dialog.KeyChar(65);
  EXPECT_EQ(dialog.downs.size(), 2u);
  EXPECT_EQ(dialog.keys.size(), 3u);
  EXPECT_EQ(dialog.GetNextDialogName(), TString("OptionsDialog"));
  EXPECT_EQ(dialog.GetNextDialogArgument(), 5);
}

// While opening only the bars show; once unrolled the parchment fills the
// panel, and nothing is drawn outside it.
TEST_F(DialogTest, DrawsBarsFirstThenThePanel) {
  ProbeDialog dialog;
  dialog.Tick(10);
  const gfx::ArgbImage early = Frame([&] { dialog.DrawFrame(); });
  EXPECT_EQ(Rgb(early, 400, 200), 0u);  // the bars lie about the centre line (y 279 to 361)
  EXPECT_GT(Brightness(early, 400, 300), 20);
  EXPECT_EQ(dialog.draws, 0);
  dialog.Tick(60);
  const gfx::ArgbImage open = Frame([&] { dialog.DrawFrame(); });
  EXPECT_GT(Brightness(open, 400, 320), 100);
  EXPECT_GT(Brightness(open, 200, 200), 100);
  EXPECT_EQ(Rgb(open, 170, 320), 0u);  // left of the panel (x0 = 180)
  EXPECT_EQ(Rgb(open, 400, 590), 0u);
  EXPECT_EQ(dialog.draws, 1);
  if (HasFailure()) SaveFrame(open, "dialog");
}

}  // namespace
