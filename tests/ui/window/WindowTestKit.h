// Test windows that write what happens to them into one shared log, and a
// window manager with a controllable host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/script/TWindowScript.h"
#include "ui/window/TMessage.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace wintest {

using Log = std::vector<std::string>;

// Logs "<name>.<op>[ x,y]" for every event operation and OnMessage; answers
// true for the operations named in `takes`. `hook` runs after logging.
class Probe : public TWindow {
 public:
  Probe(const char* name, Log* log, std::set<std::string> takes = {}) : mLog(log), mTakes(std::move(takes)) {
    SetName(name);
  }
  std::function<void(const std::string& op)> hook;

  bool OnMouseDown(TPoint p) override { return Note("down", p); }
  bool OnMouseButton(TPoint p, int code) override { return Note("button" + std::to_string(code), p); }
  bool OnMouseUp(TPoint p) override { return Note("up", p); }
  bool OnMouseMove(TPoint p) override { return Note("move", p); }
  bool OnMouseLeave() override { return Note("leave"); }
  bool OnMouseHover(TPoint p) override { return Note("hover", p); }
  bool OnKeyDown(int key, int) override { return Note("key" + std::to_string(key)); }
  bool OnChar(int ch) override { return Note("char" + std::to_string(ch)); }
  bool OnMessage(TMessage* m) override { return Note("msg" + std::to_string(m->type) + ":" + m->text.CStr()); }
  void OnFocus(TWindow*) override { Note("focus"); }

 private:
  bool Note(const std::string& op, TPoint p) {
    std::string where = " ";
    where += std::to_string(p.x);
    where += ',';
    where += std::to_string(p.y);
    return Note(op, where);
  }
  bool Note(const std::string& op, const std::string& where = "") {
    const std::string name = GetName().CStr();
    if (mLog) mLog->push_back(name + "." + op + where);
    const bool taken = mTakes.count(op) > 0;
    // A copy: the hook may destroy this window (and the member) while it runs.
    if (hook) {
      const auto call = hook;
      call(op);
    }
    return taken;
  }
  Log* mLog;
  std::set<std::string> mTakes;
};

// A modal window that logs its messages before the modal behaviour.
class ModalProbe : public TModalWindow {
 public:
  ModalProbe(const char* name, Log* log) : mLog(log) { SetName(name); }
  bool OnMessage(TMessage* m) override {
    if (mLog) mLog->push_back(std::string(GetName().CStr()) + ".msg" + std::to_string(m->type) + ":" + m->text.CStr());
    return TModalWindow::OnMessage(m);
  }

 private:
  Log* mLog;
};

// A script runtime that records what reaches it and deletes it.
class RecordingScript : public TWindowScript {
 public:
  explicit RecordingScript(Log* log) : mLog(log) {}
  bool DeliverMessage(TMessage* message, TLuaFunction*) override {
    if (message) mLog->push_back("script:" + std::to_string(message->type) + ":" + message->text.CStr());
    delete message;
    return true;
  }
  void ResetCreation(TWindow* w) override { mLog->push_back(std::string("creation:") + (w ? w->GetName().CStr() : "-")); }

 private:
  Log* mLog;
};

inline TEvent Event(int type, int x = 0, int y = 0, int detail = 0) {
  TEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.detail = detail;
  return e;
}

// A manager on a fixed clock with no engine behind it, its root 800x600.
class ManagerFixture : public ::testing::Test {
 public:
  void SetUp() override {
    manager = std::make_unique<TWindowManager>();
    TWindowManagerHost& host = manager->Host();
    host.time = [this] { return now; };
    host.isFullScreen = [] { return false; };
    host.isFlipDone = [] { return true; };
    host.fastFrames = [] { return true; };
    host.postQuit = [this](int code) { quits.push_back(code); };
    host.mouseMode = [this] { return mouseMode; };
    host.runEngineTasks = [](int) {};
    host.viewport = [] { return TRect(0, 0, 800, 600); };
    // No frames: these tests need no display (the frame tests turn drawing on).
    manager->SetDrawingSuspended(true);
    root = new ModalProbe("root", &log);
    manager->SetMainWindow(root);
  }
  void TearDown() override { manager.reset(); }

  // A child window of `parent` at (x, y) with the size given.
  Probe* Add(TWindow* parent, const char* name, TRect r, std::set<std::string> takes = {}) {
    auto* w = new Probe(name, &log, std::move(takes));
    parent->AddChild(w, false);
    w->MoveTo(r.left, r.top);
    w->SetSize(r.right - r.left, r.bottom - r.top);
    return w;
  }
  ModalProbe* Push(const char* name, TRect r = TRect()) {
    auto* m = new ModalProbe(name, &log);
    m->MoveTo(r.left, r.top);
    m->SetSize(r.right - r.left, r.bottom - r.top);
    manager->PushModal(m);
    return m;
  }
  void Send(int type, int x = 0, int y = 0, int detail = 0) { manager->HandleEvent(Event(type, x, y, detail)); }

  std::unique_ptr<TWindowManager> manager;
  ModalProbe* root = nullptr;
  Log log;
  std::vector<int> quits;
  uint32_t now = 1000;
  int mouseMode = 0;
};

}  // namespace wintest
