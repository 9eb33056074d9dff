// The backend for tests and runs without a display: no native windows; windows of
// "other processes" are the ones a test declares, and what is posted to them is kept
// for the test to read.
#include <deque>
#include <map>
#include <vector>

#include "platform/window/Backend.h"
#include "platform/window/TestHooks.h"

namespace win {
namespace {

// One declared window. The inbox holds posted and sent messages together in arrival order, and an
// empty reply stands for a host that does not respond.
struct ForeignWindow {
  int width = 640, height = 480;
  HWND firstChild = 0;
  std::deque<Msg> inbox;
  ForeignReply reply;
};

// Built on first use and shared by the backend and the test hooks, so its contents outlive any one
// NullBackend.
std::map<HWND, ForeignWindow>& Foreign() {
  static std::map<HWND, ForeignWindow> windows;
  return windows;
}

std::vector<WindowBackend::Monitor> DefaultMonitors() {
  const Rect screen{0, 0, 1920, 1080};
  return {{screen, screen}};
}

std::vector<TestMessageBox>& Boxes() {
  static std::vector<TestMessageBox> boxes;
  return boxes;
}

std::vector<WindowBackend::Monitor>& MonitorList() {
  static std::vector<WindowBackend::Monitor> monitors = DefaultMonitors();
  return monitors;
}

class NullBackend final : public WindowBackend {
 public:
  bool IsForeignWindow(HWND h) override { return Foreign().count(h) != 0; }
  // Gives 0 both for an undeclared window and for one with no child set.
  HWND FirstForeignChild(HWND h) override {
    auto it = Foreign().find(h);
    return it == Foreign().end() ? 0 : it->second.firstChild;
  }
  bool ForeignClientSize(HWND h, int* w, int* hgt) override {
    auto it = Foreign().find(h);
    if (it == Foreign().end()) return false;
    *w = it->second.width;
    *hgt = it->second.height;
    return true;
  }
  bool PostForeign(HWND h, uint32_t m, WPARAM wp, LPARAM lp) override {
    auto it = Foreign().find(h);
    if (it == Foreign().end()) return false;
    // The last field is 0 for a posted message and 1 for a sent one, so a test can tell them
    // apart.
    it->second.inbox.push_back(Msg{h, m, wp, lp, 0});
    return true;
  }
  bool SendForeign(HWND h, uint32_t m, WPARAM wp, LPARAM lp, uint32_t, LRESULT* result) override {
    auto it = Foreign().find(h);
    if (it == Foreign().end()) return false;
    // Recorded before the reply is checked, so a send that returns false still shows up in the
    // inbox. In that case *result is left untouched.
    it->second.inbox.push_back(Msg{h, m, wp, lp, 1});
    if (!it->second.reply) return false;  // a host that never answers
    *result = it->second.reply(m, wp, lp);
    return true;
  }
  bool SetClipboard(const std::string&) override { return false; }
  // Returns a copy, so a later TestSetMonitors does not change a list already handed out.
  std::vector<Monitor> Monitors() override { return MonitorList(); }
  void MessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t icon) override {
    Boxes().push_back({owner, text, caption, icon});
  }
};

}  // namespace

WindowBackend* MakeNullBackend() { return new NullBackend(); }

void TestAddForeignWindow(HWND hwnd, int width, int height, ForeignReply reply) {
  ForeignWindow w;
  w.width = width;
  w.height = height;
  w.reply = std::move(reply);
  // Declaring the same handle again replaces the whole record, dropping its queued messages and
  // first child.
  Foreign()[hwnd] = std::move(w);
}

void TestSetMonitors(const std::vector<std::pair<Rect, Rect>>& monitors) {
  MonitorList().clear();
  for (const auto& [area, work] : monitors) MonitorList().push_back({area, work});
  // An empty list restores the single 1920x1080 screen, so there is at least one monitor after
  // this call.
  if (MonitorList().empty()) MonitorList() = DefaultMonitors();
}

void TestRemoveForeignWindow(HWND hwnd) { Foreign().erase(hwnd); }

std::vector<TestMessageBox> TestTakeMessageBoxes() {
  std::vector<TestMessageBox> out;
  // The swap empties the shared list, so a box is handed out only once.
  out.swap(Boxes());
  return out;
}

void TestClearForeignWindows() { Foreign().clear(); }

// Takes the oldest message first. False means either an unknown window or an empty inbox, and *msg
// is then unchanged.
bool TestTakeForeignMessage(HWND hwnd, Msg* msg) {
  auto it = Foreign().find(hwnd);
  if (it == Foreign().end() || it->second.inbox.empty()) return false;
  *msg = it->second.inbox.front();
  it->second.inbox.pop_front();
  return true;
}

// An undeclared parent is ignored, so add it first. The child handle is stored without a check.
void TestSetForeignFirstChild(HWND parent, HWND child) {
  auto it = Foreign().find(parent);
  if (it != Foreign().end()) it->second.firstChild = child;
}

}  // namespace win
