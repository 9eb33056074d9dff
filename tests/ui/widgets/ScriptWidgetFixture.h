// The layout-script runtime and window manager of the script tests with the
// standard window classes installed, no frames drawn, and helpers to press
// the mouse at screen points and read what reached the scripts.
#pragma once

#include <string>
#include <vector>

#include "ui/script/WindowScriptFixture.h"
#include "ui/widgets/StandardWindowLinks.h"
#include "ui/window/WindowTestKit.h"

class ScriptWidgetFixture : public WindowScriptFixture {
 protected:
  void SetUp() override {
    SetWindowClassLinks(mLinks);
    WindowScriptFixture::SetUp();
    mManager->SetDrawingSuspended(true);
    mScript->SetDeliveryListener([this](int type, const TString& name) {
      mReceived.push_back(std::to_string(type) + ":" + name.CStr());
    });
  }
  void TearDown() override {
    WindowScriptFixture::TearDown();
    SetWindowClassLinks(nullptr);
  }

  void Send(int type, int x = 0, int y = 0, int detail = 0) {
    mManager->HandleEvent(wintest::Event(type, x, y, detail));
  }
  // A left click at a screen point, then the queued messages' delivery.
  void ClickAt(int x, int y) {
    Send(TEvent::kMouseMove, x, y);
    Send(TEvent::kLeftDown, x, y);
    Send(TEvent::kLeftUp, x, y);
    mManager->DeliverMessages();
  }
  // What the scripts received since the last call, as "TYPE:NAME".
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    out.swap(mReceived);
    return out;
  }

  std::vector<std::string> mReceived;
  // Installed before the runtime is made; a derived fixture may replace them.
  TWindowClassLinks* mLinks = &StandardWindowLinks();
};
