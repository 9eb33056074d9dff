/*
 * Sets up a software display once, draws the field into it for each picture and saves the render
 * target as a PNG. StartPictures must succeed before WritePicture is called, and EndPictures takes
 * everything down again. The fonts and the text drawer live in one global object, whose presence
 * also tells WritePicture that the display was set up.
 */
#include "tools/playsim/FieldPicture.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "game/play/Intellect.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameResources.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/SurfacePng.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// Members are destroyed in reverse order, so the text drawer goes before the fonts even when
// nothing resets it by hand.
struct PictureWorld {
  std::unique_ptr<TFontTable> fonts;
  std::unique_ptr<TZnMiniVecDraw> text;
};
std::unique_ptr<PictureWorld> gWorld;

}  // namespace

bool StartPictures() {
  gfx::GfxMachine::Get().Reset();
  TRenderer::Instance();  // makes the display object
  TPlatformData* display = TPlatformData::Instance();
  if (!display || !display->SetDisplay(kWidth, kHeight, false, true, true, false)) {
    std::fprintf(stderr, "playsim: cannot set up the software display\n");
    return false;
  }
  TRenderer::Instance()->PushClipRect(TRect(0, 0, kWidth, kHeight));
  gWorld = std::make_unique<PictureWorld>();
  gWorld->fonts = std::make_unique<TFontTable>();
  gWorld->text = std::make_unique<TZnMiniVecDraw>();
  TGlobalResLoadingTask task;
  // Runs the loading task to its end here, so no picture is drawn with resources still half
  // loaded.
  while (task.Run()) {
  }
  return true;
}

bool WritePicture(PlayField& field, const Intellect* intellect, const std::string& path, bool asPreview) {
  TRenderer* renderer = TRenderer::Instance();
  if (gWorld) renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
  if (!gWorld || !renderer->BeginDraw(false)) {
    std::fprintf(stderr, "playsim: cannot draw a frame\n");
    return false;
  }
  {
    TScoped2d scope(renderer->Begin2d());
    const bool simulation = field.mSimulation;
    if (asPreview) field.mSimulation = true;  // for the drawing only: the play goes on as a player's
    field.Draw();
    // Puts back the caller's value, not simply false, so a field that was already a simulation
    // remains one.
    field.mSimulation = simulation;
    if (intellect && !asPreview) intellect->Draw();
  }
  // The target is copied once the 2D scope has closed and before the frame ends.
  const gfx::ArgbImage screen = gfx::SurfaceToImage(*TPlatformData::Instance()->Device().renderTarget);
  renderer->EndDraw(false);
  gfx::ArgbImage frame;
  frame.width = std::min(screen.width, kWidth);
  frame.height = std::min(screen.height, kHeight);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(screen.At(x, y) | 0xFF000000u);
  if (!gfx::WritePng(path, frame)) {
    std::fprintf(stderr, "playsim: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

void EndPictures() {
  // The game's resources and the text objects are released while the renderer still exists; the
  // renderer and the display host go last.
  ReleaseGameResources();
  if (gWorld) {
    gWorld->text.reset();  // its glyph cache points into the fonts
    gWorld.reset();
  }
  TRenderer::Destroy();
  ResetDisplayHost();
}
