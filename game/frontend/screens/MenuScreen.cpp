/*
 * Runs the main menu: a layered scene with moving clouds and passing birds, and a column of
 * buttons that lead to the other screens and dialogs. The buttons are built from one table and
 * then placed for the edition in use. Update advances the cloud phase, moves the birds, removes
 * finished ones and now and then starts another; Draw paints from back to front out of that state.
 * A click goes to the buttons in enum order, and the first to accept it decides the action.
 */
#include "game/frontend/screens/MenuScreen.h"

#include <cstdlib>

#include "engine/core/TVertexArray.h"
#include "engine/host/HostChannel.h"
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "engine/texture/TTexture.h"
#include "engine/texture/TTextureData.h"
#include "game/frontend/app/GameOptions.h"
#include "game/frontend/screens/CentredText.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "platform/gfx/GfxTypes.h"

namespace {

constexpr int kButtonTexture = 10;
constexpr int kBirdTexture = 25;
constexpr int kButtonX = 253;
constexpr char kFooterLabel[] = "footer";

// A row is found by its button's enum value, so the table and the enum must keep the same order.
// In both editions the visible buttons end up 47 pixels apart.
struct ButtonSpec {
  const char* label;
  float scale;
  int y;        // standard edition
  int corvexY;  // first web edition (the hall of fame is hidden there)
};
// By MenuScreen::Button.
constexpr ButtonSpec kButtonSpecs[MenuScreen::kButtonCount] = {
    {"start", 1.0f, 260, 277},        {"hall of fame", 0.85f, 307, 307}, {"download", 0.85f, 448, 418},
    {"how to play", 0.85f, 354, 324}, {"options", 0.85f, 401, 371},      {"more info", 0.85f, 495, 465},
};

// The cloud band: x 71 to 733, y 228 to 528.
constexpr float kBandLeft = 71, kBandRight = 733, kBandTop = 228, kBandBottom = 528;

// The opacity goes into the top byte, above full red, green and blue, so a vertex fades the
// texture without tinting it.
uint32_t WhiteWithAlpha(float alpha) {
  return ColorByte(alpha) << 24 | 0xFFFFFFu;
}

// Here u and v are fractions of the image, and usedU and usedV shrink them to the part of the
// surface it fills. An image 600 wide on a surface 1024 wide turns u = 1 into about 0.586.
TLitVertex CloudVertex(float x, float y, float u, float v, float alpha, float usedU, float usedV) {
  return TLitVertex{x, y, 0.1f, 0.5f, WhiteWithAlpha(alpha), 0xFF000000u, u * usedU, v * usedV};
}

}  // namespace

// The web edition hands the request to the host page and stops there. Otherwise the engine opens
// the address, and without an engine nothing happens.
void OpenDownloadPage() {
  if (gCorvexEdition) {
    HostGoDeluxe();
    return;
  }
  if (TEngine* engine = TEngine::Instance()) engine->OpenUrl(gDownloadUrl);
}

std::unique_ptr<CScreen> MakeMenuScreen() {
  return std::make_unique<MenuScreen>();
}

MenuScreen::MenuScreen()
    : mBack(TTexture::Get("menuscreen/back")),
      mClouds(TTexture::Get("menuscreen/clouds")),
      mLeft(TTexture::Get("menuscreen/left")),
      mLeftPart(TTexture::Get("menuscreen/left_part")),
      mRight(TTexture::Get("menuscreen/right")),
      mRightPart(TTexture::Get("menuscreen/right_part")),
      mTop(TTexture::Get("menuscreen/top")) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtonSpecs[i];
    // Built at the standard height first; PlaceButtons sets the final one once all the buttons
    // exist, since it reaches into each of them.
    mButtons[i] = std::make_unique<ImageButton>(kButtonX, spec.y, GlobalTexture(kButtonTexture), layout,
                                                GetText(spec.label), spec.scale);
  }
  PlaceButtons();
  mDefaultButton = mButtons[kStart].get();
}

MenuScreen::~MenuScreen() = default;

void MenuScreen::PlaceButtons() {
  for (int i = 0; i < kButtonCount; ++i)
    mButtons[i]->y = gCorvexEdition ? kButtonSpecs[i].corvexY : kButtonSpecs[i].y;
  mButtons[kHallOfFame]->visible = !gCorvexEdition;
}

void MenuScreen::Update() {
  // At 0.0005 a tick, one cloud cycle takes about 2000 ticks.
  mCloudPhase += kCloudStep;
  if (mCloudPhase > 1) mCloudPhase = 0;
  for (size_t i = 0; i < mSprites.size();) {
    if (mSprites[i].done) {
      // Erasing moves the next bird into slot i, so the index stays put; advancing it here would
      // skip that bird's update.
      mSprites.erase(mSprites.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    mSprites[i].Update();
    ++i;
  }
  // A new bird is added after the loop, so it gets its first update on the next tick.
  if (rand() % kBirdChance == 0) StartBird();
}

void MenuScreen::StartBird() {
  const bool fromLeft = rand() % 2 == 0;
  // Both heights are drawn separately from 200 to 399, so flights slope at random. The x values
  // always differ, which gives every flight a defined slope.
  const int fromY = rand() % 200 + 200;
  const int toY = rand() % 200 + 200;
  mSprites.emplace_back(fromLeft ? 50 : 750, fromY, fromLeft ? 750 : 50, toY, GlobalTexture(kBirdTexture));
}

// One press acts on one button. The buttons never overlap, so a click finds
// at most one; Enter activates the start button, which is asked first, so a
// button left hovered by the pointer does not fire with it.
void MenuScreen::OnMouseDown(int, int) {
  for (int i = 0; i < kButtonCount; ++i) {
    if (mButtons[i]->OnMouseDown()) {
      ActOn(static_cast<Button>(i));
      return;
    }
  }
}

void MenuScreen::ActOn(Button which) {
  switch (which) {
    case kStart:
      RequestDialog("StartDialog", 0);
      break;
    case kHallOfFame:
      RequestScreen("HiscoreScreen", 0);
      break;
    case kDownload:
      OpenDownloadPage();
      break;
    case kHowToPlay:
      RequestScreen("HowToPlayScreen", 0);
      break;
    case kOptions:
      RequestDialog("OptionsDialog", 0);
      break;
    case kMoreInfo:
      RequestScreen("MoreInfoScreen", 0);
      break;
    case kButtonCount:
      break;
  }
}

void MenuScreen::OnMouseMove(int x, int y) {
  // Each button is told of every move, with no early exit, so the one the pointer has just left
  // hears of it as well.
  for (const auto& button : mButtons) button->OnMouseMove(x, y);
}

void MenuScreen::Draw() {
  DrawSprite(mBack, 71, 228);
  DrawClouds();
  // Birds pass over the clouds but behind the side and top pictures that follow, wherever they
  // overlap.
  for (const MenuSprite& sprite : mSprites) sprite.Draw();
  DrawSprite(mRightPart, 532, 300);
  DrawSprite(mLeft, 0, 233);
  if (mLeftPart)
    DrawSpriteRect(mLeftPart, 126, 372, 0, 0, mLeftPart->GetWidth() - 1, mLeftPart->GetHeight(), 1);
  DrawSprite(mRight, 672, 233);
  DrawSprite(mTop, 0, 0);
  for (const auto& button : mButtons) button->Draw();
  DrawFooter();
}

// The cloud picture slides down the band over one cycle of the phase: its
// upper copy fades out towards its lower edge, the part below fades towards
// the bottom of the band.
void MenuScreen::DrawClouds() const {
  const TTextureData* data = mClouds ? mClouds->GetData() : nullptr;
  // Sizes of zero are turned away here because both are divisors below.
  if (!data || data->mSurfaceWidth <= 0 || data->mSurfaceHeight <= 0) return;
  // Texture coordinates reach over the image only, not the surface's padding.
  const float uu = static_cast<float>(data->mWidth) / static_cast<float>(data->mSurfaceWidth);
  const float vv = static_cast<float>(data->mHeight) / static_cast<float>(data->mSurfaceHeight);
  const float t = mCloudPhase;
  // m is the seam between the two pieces, and it climbs as t grows: 528 at t = 0, 378 at 0.5 and
  // 228 at 1.
  const float m = (1 - t) * 300 + kBandTop;
  TLitVertex upper[4] = {
      CloudVertex(kBandLeft, kBandTop, 0.2f, 1 - t, 1, uu, vv),
      CloudVertex(kBandRight, kBandTop, 1, 1 - t, 1, uu, vv),
      CloudVertex(kBandRight, m, 1, 0, t, uu, vv),
      CloudVertex(kBandLeft, m, 0.2f * t, 0, t, uu, vv),
  };
  // Both pieces use opacity t and the same left u at the seam, so they join without a step there.
  // At t = 1 this piece fills the band with the same corner values the upper one has at t = 0,
  // which hides the phase's jump back to 0.
  TLitVertex lower[4] = {
      CloudVertex(kBandLeft, m, 0.2f * t, 1, t, uu, vv),
      CloudVertex(kBandRight, m, 1, 1, t, uu, vv),
      CloudVertex(kBandRight, kBandBottom, 1, 1 - t, 0, uu, vv),
      CloudVertex(kBandLeft, kBandBottom, 0, 1 - t, 0, uu, vv),
  };
  TRenderer* renderer = TRenderer::Instance();
  gfx::GfxMaterial white{};
  white.diffuse = white.ambient = white.specular = white.emissive = gfx::GfxColorValue{1, 1, 1, 1};
  renderer->SetMaterial(white);
  renderer->SetTexture(mClouds);
  // A fan of four vertices makes two triangles, so the corners must be listed in order around the
  // rectangle.
  renderer->DrawVertices(gfx::D3DPT_TRIANGLEFAN, TVertexArray(upper, 4, TVertexArray::kPreLit));
  renderer->DrawVertices(gfx::D3DPT_TRIANGLEFAN, TVertexArray(lower, 4, TVertexArray::kPreLit));
}

void MenuScreen::DrawFooter() const {
  DrawCentredText(GetText(kFooterLabel), 0, 580, 800, 20, 0.8f, -6, TColor(1, 1, 1, 1));
}
