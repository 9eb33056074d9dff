// The small dialogs' world: the front end's headless fixture, a sound manager
// on a silent hand-driven device (volumes and directly played sounds can be
// read back), and a plain grey screen that opens dialogs by name and passes
// the pointer and keys to them in display coordinates.
#pragma once

#include <memory>

#include "engine/host/HostChannel.h"
#include "engine/sound/TSoundManager.h"
#include "frontend/FrontEndFixture.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/ImageButton.h"
#include "platform/audio/Audio.h"

// A screen that draws nothing but grey and is open from the start.
class PlainScreen : public CScreen {
 public:
  PlainScreen() { mFade = 0; }
  void Draw() override {
    TRenderer::Instance()->FillRect(TRect(0, 0, 800, 600), TColor(0.5f, 0.5f, 0.5f, 1), nullptr);
  }
};

class DialogFixture : public FrontEndFixture {
 protected:
  // Ticks from the request until a dialog is fully open: one to build it,
  // sixty-one to unroll (sixty steps of 0.05 in floats end just short of 3).
  static constexpr int kOpenTicks = 62;

  void SetUp() override {
    HostReset();
    ASSERT_EQ(audio::SoundDevice::Create(audio::DeviceKind::Manual, &device), audio::kOk);
    audio::OverrideDefaultDevice(device);
    sound = std::make_unique<TSoundManager>();
    TSoundManager::SetCurrent(sound.get());
    ASSERT_TRUE(sound->InitDevice());
    FrontEndFixture::SetUp();
    screen = std::make_unique<PlainScreen>();
  }

  void TearDown() override {
    screen.reset();
    FrontEndFixture::TearDown();
    TSoundManager::SetCurrent(nullptr);
    sound.reset();
    audio::OverrideDefaultDevice(nullptr);
    HostReset();
  }

  // Opens the dialog over the screen and waits until it is fully open;
  // answers it as its own type (null when the table built something else).
  template <typename D>
  D* Open(const char* name, int argument) {
    screen->RequestDialog(name, argument);
    Tick(*screen, kOpenTicks);
    return dynamic_cast<D*>(screen->GetDialog());
  }

  // Display point of a point in the open dialog's local coordinates.
  int DisplayX(int x) const { return x - screen->GetDialog()->LocalX(0); }
  int DisplayY(int y) const { return y - screen->GetDialog()->LocalY(0); }

  // The pointer as the application window passes it on, in local coordinates.
  void MoveTo(int x, int y) { screen->MouseMove(DisplayX(x), DisplayY(y)); }
  void Press(int x, int y) { screen->MouseDown(DisplayX(x), DisplayY(y)); }
  void Release(int x, int y) { screen->MouseUp(DisplayX(x), DisplayY(y)); }
  void Click(int x, int y) {
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
  }
  void Key(int key) { screen->KeyChar(key); }

  // The middle of a button, in local coordinates.
  static int MidX(const ImageButton& b) { return b.x + b.Width() / 2; }
  static int MidY(const ImageButton& b) { return b.y + b.Height() / 2; }

  CDialog* Dialog() const { return screen->GetDialog(); }
  std::string NextDialog() const { return Dialog()->GetNextDialogName().CStr(); }
  std::string NextScreen() const { return Dialog()->GetNextScreenName().CStr(); }

  std::shared_ptr<audio::SoundDevice> device;
  std::unique_ptr<TSoundManager> sound;
  std::unique_ptr<PlainScreen> screen;
};
