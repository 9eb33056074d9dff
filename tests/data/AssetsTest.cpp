// Every picture and sound the play and the game-wide tables load must be in the
// built package, decode through the game's own readers, and have the size,
// frame layout, transparency and length its drawing or playing code relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"
#include "engine/sound/TSoundData.h"

namespace {

// The package of the build: the tests run in <build>/bin, beside assets/.
class Assets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildNameMap(); }
  static void TearDownTestSuite() {
    ClearNameMap();
    ClosePackages();
  }
};

struct Picture {
  int width = 0, height = 0, side = 0;
  bool alpha = false;
  std::vector<uint8_t> bgra;  // side x side pixels
  uint8_t A(int x, int y) const { return bgra[(size_t(y) * side + x) * 4 + 3]; }
};

// Loads a texture the way the game names it (no extension): PNG first, then JPEG.
::testing::AssertionResult LoadPicture(const std::string& name, Picture* pic) {
  for (const char* ext : {".png", ".jpg"}) {
    const TString file = TString((name + ext).c_str());
    if (ResolveName(file, true).kind == TResolvedName::kNone) continue;
    if (ResolveName(file, true).kind != TResolvedName::kPackage)
      return ::testing::AssertionFailure() << name << ext << " is not in the package";
    uint8_t* pixels = nullptr;
    const bool ok = ext[1] == 'p'
                        ? LoadPngImage(file, &pixels, &pic->width, &pic->height, &pic->side, &pic->alpha)
                        : LoadJpegImage(file, &pixels, &pic->width, &pic->height, &pic->side);
    if (!ok) return ::testing::AssertionFailure() << name << ext << " does not decode";
    pic->bgra.assign(pixels, pixels + size_t(pic->side) * pic->side * 4);
    std::free(pixels);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << name << " is missing";
}

// How a texture is drawn: its size, its frames (side by side, or a grid) and
// whether it carries transparency.
struct Expected {
  const char* name;
  int width, height;
  int columns = 1, rows = 1;
  bool alpha = true;
};

// The 77 global textures by index. Sizes follow the drawing code: interface art
// is drawn at 5/3, image buttons are strips of three frames, the dialog's middle
// tile is 97 x 93 with 35-pixel sides, the iris blade is at least 347 wide.
const Expected kGlobal[77] = {
    {"translation/trans", 512, 512, 1, 1, false},
    {"dialog/top_left", 35, 26},
    {"dialog/top", 97, 26},
    {"dialog/top_right", 35, 26},
    {"dialog/center_left", 35, 93},
    {"dialog/center", 97, 93, 1, 1, false},
    {"dialog/center_right", 35, 93},
    {"dialog/bottom_left", 35, 26},
    {"dialog/bottom", 97, 26},
    {"dialog/bottom_right", 35, 26},
    {"menuscreen/button", 528, 26, 3},
    {"menuscreen/change_button", 78, 26, 3},
    {"dialog/button", 252, 24, 3},
    {"profiledialog/selected_item", 200, 20},
    {"dialog/slider_empty", 156, 12},
    {"dialog/slider_full", 156, 12},
    {"dialog/slider_thumb", 14, 16},
    {"dialog/edit", 180, 22},
    {"dialog/checkbox", 48, 24, 2},
    {"dialog/arrow_btn_left", 66, 22, 3},
    {"dialog/arrow_btn_right", 66, 22, 3},
    {"profiledialog/border_top", 190, 8},
    {"profiledialog/border_bottom", 190, 8},
    {"profiledialog/border_left", 6, 40},
    {"profiledialog/border_right", 6, 40},
    {"menuscreen/bird", 992, 24, 31},
    {"gamescreen/game_btn", 192, 24, 3},
    {"gamescreen/blick", 16, 16},
    {"gamescreen/border_center", 32, 8},
    {"gamescreen/hole", 128, 128},
    {"gamescreen/border_left", 8, 8},
    {"gamescreen/border_small", 16, 8},
    {"gamescreen/teleport", 64, 64},
    {"gamescreen/darkwhirl", 128, 128},
    {"gamescreen/ball_spark", 32, 32},
    {"gamescreen/white_light", 64, 64},
    {"gamescreen/canvas", 64, 64},
    {"gamescreen/powerbar_full", 28, 78},
    {"cursor/arrow", 32, 32},
    {"cursor/circle", 32, 32},
    {"gamescreen/laser", 32, 32},
    {"gamescreen/red_spark", 32, 32},
    {"gamescreen/powerbar_full_hover", 28, 78},
    {"gamescreen/powerbar_hover", 28, 78},
    {"gamescreen/teleportation", 240, 240, 5, 5},
    {"gamescreen/teleport_hole", 64, 64},
    {"gamescreen/sand", 16, 16},
    {"gamescreen/bonus_glow", 64, 64},
    {"gamescreen/bonus_spark", 32, 32},
    {"gamescreen/yellow_spark", 32, 32},
    {"gamescreen/fire_core", 32, 32},
    {"gamescreen/fire_spark", 32, 32},
    {"gamescreen/laser_line", 512, 8},
    {"gamescreen/laser_point", 16, 16},
    {"gamescreen/laser_fade", 32, 8},
    {"gamescreen/flash", 256, 32},
    {"gamescreen/enemy_canvas", 64, 64},
    {"gamescreen/enemy_laser", 32, 32},
    {"gamescreen/thinkingbar", 162, 10},
    {"gamescreen/thinkingbar_full", 162, 10},
    {"gamescreen/light_effect/ray", 256, 32},
    {"arcadescreen/black_rect", 8, 8, 1, 1, false},
    {"arcadescreen/nextlev_btn", 90, 30, 3},
    {"arcadescreen/prevlev_btn", 90, 30, 3},
    {"gamescreen/slot", 20, 20},
    {"howtoplayscreen/powerbar", 20, 72},
    {"howtoplayscreen/powerbar_full", 16, 60},
    {"howtoplayscreen/bonus_plate", 64, 64},
    {"gamescreen/hint_light", 128, 64},
    {"translation/white_rect", 8, 8, 1, 1, false},
    {"highscorescreen/up", 66, 22, 3},
    {"highscorescreen/down", 66, 22, 3},
    {"highscorescreen/left", 66, 22, 3},
    {"highscorescreen/right", 66, 22, 3},
    {"gamescreen/papyrus", 180, 90},
    {"highscorescreen/mode_left", 66, 22, 3},
    {"highscorescreen/mode_right", 66, 22, 3},
};

// The families, by the printf pattern the game fills in.
struct Family {
  const char* pattern;
  int count;
  Expected look;
};

const Family kFamilies[] = {
    {"gamescreen/ball_%02d", 8, {"", 64, 64}},
    {"gamescreen/own_marble_%02d", 12, {"", 64, 64}},
    {"gamescreen/wall%02d", 10, {"", 128, 128, 1, 1, false}},
    {"bonus/%d/b_00000", 7, {"", 64, 64}},
    {"gamescreen/bonus_border/%02d", 24, {"", 64, 16}},
    {"gamescreen/fire/%02d", 20, {"", 64, 64}},
    {"gamescreen/board%02d", 10, {"", 800, 600, 1, 1, false}},
};

// Checks one picture against its expectations: size, transparency, and that
// every frame holds something (a strip painted only in its first frame, or a
// grid read the wrong way, leaves empty frames).
void CheckPicture(const std::string& name, const Expected& e, Picture* out = nullptr) {
  SCOPED_TRACE(name);
  Picture pic;
  ASSERT_TRUE(LoadPicture(name, &pic));
  EXPECT_EQ(pic.width, e.width);
  EXPECT_EQ(pic.height, e.height);
  EXPECT_LE(std::max(pic.width, pic.height), 1024);  // the largest texture the display takes
  EXPECT_EQ(pic.alpha, e.alpha);
  ASSERT_EQ(pic.width % e.columns, 0);
  ASSERT_EQ(pic.height % e.rows, 0);
  const int fw = pic.width / e.columns, fh = pic.height / e.rows;
  bool anyClear = false;
  for (int f = 0; f < e.columns * e.rows; ++f) {
    const int x0 = (f % e.columns) * fw, y0 = (f / e.columns) * fh;
    int shown = 0;
    for (int y = y0; y < y0 + fh; ++y)
      for (int x = x0; x < x0 + fw; ++x) {
        shown += pic.A(x, y) > 16;
        anyClear |= pic.A(x, y) < 255;
      }
    EXPECT_GT(shown, fw * fh / 50) << "frame " << f << " is empty";
  }
  if (e.alpha) {
    EXPECT_TRUE(anyClear) << "a sprite with no transparent pixel";
  }
  if (out) *out = std::move(pic);
}

TEST_F(Assets, EveryGlobalTextureByIndex) {
  for (const Expected& e : kGlobal) CheckPicture(e.name, e);
}

TEST_F(Assets, EveryFamilyMember) {
  for (const Family& fam : kFamilies)
    for (int i = 0; i < fam.count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, fam.pattern, i);
      CheckPicture(name, fam.look);
    }
}

// Related pictures must agree where the drawing code joins them.
TEST_F(Assets, PiecesThatJoinAgree) {
  Picture arrow, circle, center, left, right;
  CheckPicture("cursor/arrow", kGlobal[38], &arrow);
  CheckPicture("cursor/circle", kGlobal[39], &circle);
  // The arrow's tip is its hot spot (3, 2): the first opaque pixel, nothing above or left of it.
  EXPECT_EQ(arrow.A(3, 2), 255);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (y < 2 || x < 3) {
        EXPECT_EQ(arrow.A(x, y), 0) << x << "," << y;
      }
  // The aiming ring is centred on its hot spot (16, 16).
  EXPECT_GT(circle.A(16, 16), 128);
  for (int d : {8, 9, 10})
    EXPECT_EQ(circle.A(16 + d, 16) > 64, circle.A(16 - d, 16) > 64) << d;
  // The middle dialog tiles repeat down and across: the centre's top and bottom
  // rows must continue each other, like its left and right columns.
  CheckPicture("dialog/center", kGlobal[5], &center);
  CheckPicture("dialog/center_left", kGlobal[4], &left);
  CheckPicture("dialog/center_right", kGlobal[6], &right);
  auto diff = [](const Picture& a, int ax, int ay, const Picture& b, int bx, int by) {
    const uint8_t* p = &a.bgra[(size_t(ay) * a.side + ax) * 4];
    const uint8_t* q = &b.bgra[(size_t(by) * b.side + bx) * 4];
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
  };
  double vertical = 0, horizontal = 0, joinL = 0, joinR = 0;
  for (int x = 0; x < 97; ++x) vertical += diff(center, x, 0, center, x, 92);
  for (int y = 0; y < 93; ++y) {
    horizontal += diff(center, 0, y, center, 96, y);
    joinL += diff(left, 34, y, center, 0, y);
    joinR += diff(center, 96, y, right, 0, y);
  }
  EXPECT_LT(vertical / 97, 12);
  EXPECT_LT(horizontal / 93, 12);
  EXPECT_LT(joinL / 93, 12);
  EXPECT_LT(joinR / 93, 12);
}

// The screens' and dialogs' own pictures, loaded by name. Full screens are
// 480 x 360 (5/3 of them fill the display); the rest as the screens place them.
const Expected kScreens[] = {
    {"splashscreens/splash1", 480, 360, 1, 1, false},
    {"splashscreens/splash2", 480, 360, 1, 1, false},
    {"splashscreens/nimbo", 150, 78},
    {"loadscreen/background", 480, 360, 1, 1, false},
    {"loadscreen/loadingbar", 96, 16},
    {"menuscreen/back", 397, 180, 1, 1, false},
    {"menuscreen/clouds", 256, 128},
    {"menuscreen/top", 480, 144},
    {"menuscreen/left", 80, 221, 1, 1, false},
    {"menuscreen/right", 77, 221, 1, 1, false},
    {"menuscreen/left_part", 328, 137},
    {"menuscreen/right_part", 84, 140},
    {"storyscreen/top", 480, 30, 1, 1, false},
    {"storyscreen/back00", 480, 250, 1, 1, false},
    {"storyscreen/bottom", 480, 84, 1, 1, false},
    {"arcadescreen/back", 480, 360, 1, 1, false},
    {"arcadescreen/trans", 196, 150, 1, 1, false},
    {"howtoplayscreen/back", 480, 360, 1, 1, false},
    {"moreinfoscreen/back", 480, 360, 1, 1, false},
    {"moreinfoscreen/shot01", 192, 144, 1, 1, false},
    {"moreinfoscreen/shot02", 192, 144, 1, 1, false},
    {"moreinfoscreen/shot03", 192, 144, 1, 1, false},
    {"moreinfoscreen/shot04", 192, 144, 1, 1, false},
    {"creditsdialog/top", 205, 24},
    {"creditsdialog/bottom", 205, 46},
    {"highscorescreen/back", 480, 360, 1, 1, false},
    {"highscorescreen/info", 118, 100},
    {"highscorescreen/o1icon", 10, 10},
};

const Expected& Screen(const char* name) {
  for (const Expected& e : kScreens)
    if (std::strcmp(e.name, name) == 0) return e;
  ADD_FAILURE() << name << " is not in the table";
  return kScreens[0];
}

int Pixels(int texels) {
  return static_cast<int>(texels * 1.66667f);
}

TEST_F(Assets, EveryScreenPicture) {
  for (const Expected& e : kScreens) CheckPicture(e.name, e);
  // The load screen shows splashes until a number is missing.
  Picture none;
  EXPECT_FALSE(LoadPicture("splashscreens/splash3", &none));
}

// The pause, try-again and game-over panel carries its brown text (115, 54,
// 15) at 4.5:1 or more: every pixel of the sheet's middle, where the text
// stands, is that much lighter. And the dialogs' bottom roller holds the
// sheet from its top row down to the rod, so no gap shows under the panel.
TEST_F(Assets, ThePanelSheetCarriesItsTextAndTheRollerItsSheet) {
  const auto luminance = [](double r, double g, double b) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const double ink = luminance(115 / 255.0, 54 / 255.0, 15 / 255.0);
  Picture papyrus;
  ASSERT_TRUE(LoadPicture("gamescreen/papyrus", &papyrus));
  double worst = 100;
  for (int y = papyrus.height / 4; y < papyrus.height * 3 / 4; ++y)
    for (int x = papyrus.width / 8; x < papyrus.width * 7 / 8; ++x) {
      const uint8_t* p = &papyrus.bgra[(size_t(y) * papyrus.side + x) * 4];
      worst = std::min(worst, (luminance(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0) + 0.05) / (ink + 0.05));
    }
  EXPECT_GE(worst, 4.5);

  Picture bottom;
  ASSERT_TRUE(LoadPicture("dialog/bottom", &bottom));
  for (int x = 0; x < bottom.width; ++x) {
    int y = 0;
    while (y < bottom.height && bottom.A(x, y) == 255) ++y;
    EXPECT_GE(y, bottom.height / 2) << "column " << x << " is open from row " << y;
  }
}

// Lettering set into a picture stays inside it: the portal badge's name
// leaves its last columns clear.
TEST_F(Assets, LetteringStaysInsideItsPicture) {
  Picture badge;
  ASSERT_TRUE(LoadPicture("splashscreens/nimbo", &badge));
  for (int y = 0; y < badge.height; ++y)
    for (int x = badge.width - 3; x < badge.width; ++x) EXPECT_LT(badge.A(x, y), 16) << x << ", " << y;
}

// Where the screens put their pictures, the pictures meet: no gap opens
// between the layers of the menu or the bands of the story page, and the
// pieces stay inside the places the screens give them.
TEST_F(Assets, ScreenPiecesMeetWhereTheScreensPutThem) {
  Picture back, clouds, top, left, right, leftPart, rightPart;
  CheckPicture("menuscreen/back", Screen("menuscreen/back"), &back);
  CheckPicture("menuscreen/top", Screen("menuscreen/top"), &top);
  CheckPicture("menuscreen/left", Screen("menuscreen/left"), &left);
  CheckPicture("menuscreen/right", Screen("menuscreen/right"), &right);
  CheckPicture("menuscreen/left_part", Screen("menuscreen/left_part"), &leftPart);
  CheckPicture("menuscreen/right_part", Screen("menuscreen/right_part"), &rightPart);
  // The view at (71, 228), framed by the top above, the pilasters at (0, 233)
  // and (672, 233) down to the screen's bottom, the balustrade at (126, 372).
  EXPECT_GE(Pixels(top.height), 228);
  for (int y = 0; y < 228 * 3 / 5; ++y)
    for (int x = 0; x < top.width; x += 7)
      ASSERT_EQ(top.A(x, y), 255) << "the top lets the black through at " << x << "," << y;
  EXPECT_GE(Pixels(left.width), 71 + 2);
  EXPECT_LE(672, 71 + Pixels(back.width) - 2);
  EXPECT_GE(672 + Pixels(right.width), 800);
  EXPECT_GE(233 + Pixels(left.height), 600);
  EXPECT_GE(233 + Pixels(right.height), 600);
  EXPECT_GE(372 + Pixels(leftPart.height), 600);
  EXPECT_GE(126 + Pixels(leftPart.width), 672);
  // The balustrade's rail covers the lower edge of the view.
  int rail = 0;
  while (rail < leftPart.height && leftPart.A(leftPart.width / 2, rail) < 255) ++rail;
  EXPECT_LT(372 + Pixels(rail), 228 + Pixels(back.height));
  EXPECT_LE(532 + Pixels(rightPart.width), 672 + Pixels(right.width) / 2);
  // The clouds are laid with texture coordinates 0 to 1, so their texture is a
  // power of two each way, and they wrap from the bottom edge to the top.
  CheckPicture("menuscreen/clouds", Screen("menuscreen/clouds"), &clouds);
  EXPECT_EQ(clouds.width & (clouds.width - 1), 0);
  EXPECT_EQ(clouds.height & (clouds.height - 1), 0);
  double wrap = 0;
  for (int x = 0; x < clouds.width; ++x) wrap += std::abs(clouds.A(x, 0) - clouds.A(x, clouds.height - 1));
  EXPECT_LT(wrap / clouds.width, 12);

  // The story page: the view hangs 2 pixels under the top band, the bottom
  // band reaches over its lower edge; the place's name (y 11 to 41) fits the
  // top band and the story box (y 475 on) and the play button (330, 550) the bottom one.
  Picture storyTop, storyBack, storyBottom;
  CheckPicture("storyscreen/top", Screen("storyscreen/top"), &storyTop);
  CheckPicture("storyscreen/back00", Screen("storyscreen/back00"), &storyBack);
  CheckPicture("storyscreen/bottom", Screen("storyscreen/bottom"), &storyBottom);
  for (const Picture* p : {&storyTop, &storyBack, &storyBottom}) EXPECT_EQ(p->width, 480);
  EXPECT_GE(Pixels(storyTop.height), 41);
  EXPECT_GE(Pixels(storyTop.height) - 2 + Pixels(storyBack.height), 600 - Pixels(storyBottom.height));
  EXPECT_LE(600 - Pixels(storyBottom.height), 475 - 5);

  // The credits' pieces cover the 340-pixel text box where the text enters and
  // leaves: at (51, 24) down to y 62, and from (51, 233) to the box's bottom (307).
  Picture creditsTop, creditsBottom;
  CheckPicture("creditsdialog/top", Screen("creditsdialog/top"), &creditsTop);
  CheckPicture("creditsdialog/bottom", Screen("creditsdialog/bottom"), &creditsBottom);
  EXPECT_GE(creditsTop.height, 23);
  EXPECT_GE(creditsBottom.height, 45);
  EXPECT_GE(51 + Pixels(creditsTop.width), 390);
  EXPECT_EQ(creditsTop.width, creditsBottom.width);

  // Small pieces: the portal's badge at (-10, 470) stays on the screen, the
  // member's mark fits a row of the list, the curtain covers the preview board
  // (238, 143)-(553, 380) from (232, 137), the loading bar fits (320, 556).
  Picture badge, mark, curtain, bar;
  CheckPicture("splashscreens/nimbo", Screen("splashscreens/nimbo"), &badge);
  CheckPicture("highscorescreen/o1icon", Screen("highscorescreen/o1icon"), &mark);
  CheckPicture("arcadescreen/trans", Screen("arcadescreen/trans"), &curtain);
  CheckPicture("loadscreen/loadingbar", Screen("loadscreen/loadingbar"), &bar);
  EXPECT_LE(badge.height, 78);
  EXPECT_LE(mark.height, 12);
  EXPECT_GE(232 + Pixels(curtain.width), 553);
  EXPECT_GE(137 + Pixels(curtain.height), 380);
  EXPECT_LE(556 + Pixels(bar.height), 600);
  EXPECT_LE(320 + Pixels(bar.width), 800);
}

// Decodes a sound through the game's sound data: in memory, decoded at load
// when short, read through its decoder when long. Samples of all channels.
::testing::AssertionResult LoadSound(const std::string& name, std::vector<int16_t>* pcm, int* channels,
                                     double* seconds) {
  const TString file(name.c_str());
  if (ResolveName(file, true).kind != TResolvedName::kPackage)
    return ::testing::AssertionFailure() << name << " is not in the package";
  auto* f = new TFile;
  if (!f->Open(file, kFileReadBinary)) {
    delete f;
    return ::testing::AssertionFailure() << name << " does not open";
  }
  TSoundData data;
  if (!data.Open(f, false)) return ::testing::AssertionFailure() << name << " does not decode";
  *channels = data.mChannels;
  *seconds = data.mLength;
  pcm->clear();
  if (data.mPcm) {
    pcm->resize(size_t(data.mDecodedBytes) / 2);
    std::memcpy(pcm->data(), data.mPcm.get(), pcm->size() * 2);
  } else {
    std::vector<uint8_t> chunk(1 << 16);
    bool ended = false;
    while (!ended) {
      const int32_t got = ReadPcm(data.mDecoder.get(), chunk.data(), int32_t(chunk.size()), &ended);
      if (got <= 0) break;
      const size_t at = pcm->size();
      pcm->resize(at + size_t(got) / 2);
      std::memcpy(pcm->data() + at, chunk.data(), size_t(got) / 2 * 2);
    }
  }
  if (pcm->empty()) return ::testing::AssertionFailure() << name << " has no samples";
  return ::testing::AssertionSuccess();
}

double PeakDb(const std::vector<int16_t>& pcm, int* clipped) {
  int peak = 0;
  *clipped = 0;
  for (int16_t s : pcm) {
    peak = std::max(peak, std::abs(int(s)));
    *clipped += s == 32767 || s == -32768;
  }
  return 20 * std::log10(std::max(1, peak) / 32768.0);
}

const char* const kEffects[18] = {"transition-open", "transition-close", "click", "hover", "scroll-open",
                                  "scroll-close", "bonus_born", "contact", "death", "fire_ball_contact",
                                  "flash", "game-over", "get_bonus", "power_max", "shock", "teleport",
                                  "victory", "wall_contact"};

// The level of the loudest tenth of a second, in dB of full scale: how loud a
// sound seems, whatever its length.
double LoudestDb(const std::vector<int16_t>& pcm, int channels, int rate) {
  const size_t window = size_t(rate / 10) * size_t(channels);
  double run = 0, best = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    run += double(pcm[i]) * pcm[i];
    if (i >= window) run -= double(pcm[i - window]) * pcm[i - window];
    best = std::max(best, run);
  }
  return 10 * std::log10(std::max(best, 1.0) / double(std::min(window, pcm.size())) / (32768.0 * 32768.0));
}

TEST_F(Assets, EverySoundEffectIsShortCleanAndLevel) {
  std::vector<double> loudness;
  for (const char* effect : kEffects) {
    const std::string name = std::string("audio/sfx/") + effect + ".ogg";
    SCOPED_TRACE(name);
    std::vector<int16_t> pcm;
    int channels = 0, clipped = 0;
    double seconds = 0;
    ASSERT_TRUE(LoadSound(name, &pcm, &channels, &seconds));
    EXPECT_GT(seconds, 0.03);
    EXPECT_LT(seconds, 2.0);  // effects are short enough to be decoded at load
    const double peak = PeakDb(pcm, &clipped);
    EXPECT_GE(peak, -3.0);
    EXPECT_LE(peak, -1.0);
    EXPECT_EQ(clipped, 0);
    loudness.push_back(LoudestDb(pcm, channels, 44100));
  }
  // Mixed to a similar loudness: none stands out from the middle one by more than 5 dB.
  ASSERT_EQ(loudness.size(), 18u);
  std::vector<double> sorted = loudness;
  std::sort(sorted.begin(), sorted.end());
  const double middle = sorted[9];
  for (size_t i = 0; i < 18; ++i) EXPECT_NEAR(loudness[i], middle, 5.0) << kEffects[i];
}

TEST_F(Assets, TheMusicLoopsWithoutAJump) {
  std::vector<int16_t> pcm;
  int channels = 0, clipped = 0;
  double seconds = 0;
  ASSERT_TRUE(LoadSound("audio/music/game01.ogg", &pcm, &channels, &seconds));
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
  const double peak = PeakDb(pcm, &clipped);
  EXPECT_GE(peak, -3.0);
  EXPECT_LE(peak, -1.0);
  EXPECT_EQ(clipped, 0);
  ASSERT_EQ(pcm.size() % size_t(channels), 0u);
  // The step from the last frame back to the first is no bigger than the
  // steps the music makes on its own near either end.
  const size_t frames = pcm.size() / size_t(channels);
  for (int c = 0; c < channels; ++c) {
    auto at = [&](size_t frame) { return int(pcm[frame * size_t(channels) + size_t(c)]); };
    int local = 0;
    for (size_t i = 1; i < 2000; ++i)
      local = std::max({local, std::abs(at(i) - at(i - 1)), std::abs(at(frames - i) - at(frames - i - 1))});
    const int join = std::abs(at(0) - at(frames - 1));
    EXPECT_LE(join, local * 3 / 2 + 16) << "channel " << c;
    // The ends are not simply silent: the tune plays through the loop point.
    EXPECT_GT(local, 200) << "channel " << c;
  }
}

}  // namespace
