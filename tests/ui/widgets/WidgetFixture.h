// The standard windows' world: the layout-script runtime over a window
// manager (WindowScriptFixture) with the standard window classes installed,
// a small headless display, the font table with the tests' monospace font
// ("mono") and the vector-font renderer.
#pragma once

#include <memory>
#include <string>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "platform/gfx/Gfx.h"
#include "tests/ui/script/WindowScriptFixture.h"
#include "tests/ui/text/FontBuilder.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"
#include "ui/widgets/StandardWindowLinks.h"

class WidgetFixture : public WindowScriptFixture {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;

  void SetUp() override {
    InstallStandardWindowLinks();
    gfx::GfxMachine::Get().Reset();
    TRenderer::Instance();  // makes the display object
    ASSERT_TRUE(TPlatformData::Instance()->SetDisplay(kWidth, kHeight, false, true, true, false));
    TRenderer::Instance()->PushClipRect(TRect(0, 0, kWidth, kHeight));
    mFonts = std::make_unique<TFontTable>();
    mDraw = std::make_unique<TZnMiniVecDraw>();
    mFonts->Insert("mono", std::make_unique<TVecFont>(fonttest::MonoFont({{32, 126}})));
    WindowScriptFixture::SetUp();
    mManager->Host().viewport = [] { return TRect(0, 0, kWidth, kHeight); };
    auto* root = static_cast<TScreen*>(mManager->GetMainWindow());
    root->SetSize(kWidth, kHeight);
    root->SetColor(TColor(0, 0, 0, 1));  // each frame starts black
    root->SetOpaque(true);
  }

  void TearDown() override {
    WindowScriptFixture::TearDown();
    SetWindowClassLinks(nullptr);
    mDraw.reset();
    mFonts.reset();
    TRenderer::Destroy();
    ResetDisplayHost();
    gfx::GfxMachine::Get().Reset();
  }

  // A mouse or key event through the window manager, as the event pump sends it.
  void Send(int type, int x = 0, int y = 0, int detail = 0, int modifiers = 0) {
    TEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.detail = detail;
    e.modifiers = modifiers;
    mManager->HandleEvent(e);
  }
  void Click(int x, int y) {
    Send(TEvent::kMouseMove, x, y);
    Send(TEvent::kLeftDown, x, y);
    Send(TEvent::kLeftUp, x, y);
  }
  // Draws one frame now.
  void Frame() {
    Advance(1000);
    Send(TEvent::kPaint);
  }
  uint32_t Pixel(int x, int y) {
    return TPlatformData::Instance()->Device().renderTarget->ReadArgb(x, y) & 0xFFFFFF;
  }

  std::unique_ptr<TFontTable> mFonts;
  std::unique_ptr<TZnMiniVecDraw> mDraw;
};
