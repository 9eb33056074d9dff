// Each small dialog fully open over a plain grey screen (the credits well
// into their scroll), against pictures
// checked by eye (VANTOREL_UPDATE_GOLDEN=1 rewrites them), and without a
// missing text or picture in the log.
#include <string>

#include "DialogFixture.h"
#include "engine/services/Settings.h"
#include "tests/platform/gfx/GoldenImage.h"

namespace {

struct GoldenCase {
  const char* name;
  const char* dialog;
  int argument;
  int ticks;  // after opening
};

class DialogGolden : public DialogFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(DialogGolden, MatchesItsPicture) {
  const GoldenCase& c = GetParam();
  SetConfig("version", "1.0");
  screen->RequestDialog(c.dialog, c.argument);
  Tick(*screen, kOpenTicks + c.ticks);
  ASSERT_TRUE(screen->GetDialog());
  ASSERT_EQ(screen->GetDialog()->GetProgress(), 3.0f);
  const gfx::ArgbImage image = DrawScreen(*screen);
  const std::string folder = VANTOREL_SOURCE_DIR "/tests/frontend/dialogs/golden";
  const std::string difference = gfxtest::CompareWithGolden(image, folder, c.name, 3);
  if (!difference.empty()) SaveFrame(image, c.name);
  EXPECT_EQ(difference, "") << "drawn frame kept in " << root;
  const std::string log = Log();
  for (const char* missing : {"Missing string for label", "Texture not found", "Some font not found"})
    EXPECT_EQ(log.find(missing), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogGolden,
                         ::testing::Values(GoldenCase{"options", "OptionsDialog", 0, 0},
                                           GoldenCase{"credits", "CreditsDialog", 0, 4000},
                                           GoldenCase{"policy", "PolicyDialog", 0, 0},
                                           GoldenCase{"yesno", "YesNoDialog", 1, 0}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
