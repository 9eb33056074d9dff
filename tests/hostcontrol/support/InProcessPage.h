// A page inside the test's own process, as a browser holds its controls: the
// control library loaded once, a page window on the test's display, controls
// made in it side by side, and a pump that dispatches each control whose
// descriptor is readable. A control released from one of its callbacks is
// never touched again by the pump.
#pragma once

#include <dlfcn.h>
#include <poll.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hostcontrol/vantorelctl.h"
#include "platform/sys/Sys.h"

// After every other header: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace pagetest {

class InProcessPage {
 public:
  // One control of the page and what its callbacks saw.
  struct Slot {
    InProcessPage* page = nullptr;
    vantorelctl* control = nullptr;  // null once released
    unsigned long window = 0;        // the control's window, once made
    std::map<std::string, std::string> params;
    std::vector<std::string> events;
    std::string diagnostics;
    // Called from the script callback with each event; from the diagnostics
    // callback with each line. Either may release the control.
    std::function<void(Slot&, const std::string&)> onEvent, onDiagnostic;
    bool releasedInCallback = false;
    int eventsAfterRelease = 0;
    int diagnosticsAfterRelease = 0;
  };

  // Loads `library` and makes a page window of width x height; Ok() tells.
  InProcessPage(const char* library, int width, int height) {
    mLibrary = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary) return;
    using ApiFunction = const vantorelctl_api_v1* (*)(int);
    const auto entry = reinterpret_cast<ApiFunction>(dlsym(mLibrary, "vantorelctl_api"));
    api = entry ? entry(VANTORELCTL_ABI_VERSION) : nullptr;
    // An X server sometimes refuses a connection made just after another client
    // closed one; a few short retries ride that out.
    for (int i = 0; i < 10 && !display; ++i) {
      display = XOpenDisplay(nullptr);
      if (!display) sys::SleepMs(20);
    }
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, 0x808080);
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~InProcessPage() {
    Clear();
    if (display) {
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
    // The library stays loaded: a control's thread may outlive its release.
  }
  InProcessPage(const InProcessPage&) = delete;
  InProcessPage& operator=(const InProcessPage&) = delete;

  bool Ok() const { return api && display; }

  // Releases every control and forgets them.
  void Clear() {
    for (Slot* s : mSlots) {
      if (s->control) api->release(s->control);
      delete s;
    }
    mSlots.clear();
  }

  // Makes a control with its callbacks, parameters read; no window yet.
  Slot& Add(std::map<std::string, std::string> params = {}) {
    Slot* s = new Slot;
    s->page = this;
    s->params = std::move(params);
    s->control = api->create();
    mSlots.push_back(s);
    api->set_script_callback(s->control, OnScript, s);
    api->set_diagnostics_callback(s->control, OnDiagnostic, s);
    api->load_parameters(s->control, ReadParam, s);
    return *s;
  }
  // Makes the control's window inside the page; the callbacks may release it.
  vantorelctl_status CreateWindow(Slot& s, int x, int y, int width, int height) {
    const vantorelctl_status status =
        api->create_window(s.control, nullptr, window, x, y, width, height, &s.window);
    Settle(s);
    return status;
  }
  // Releases the control (from outside any callback).
  void Release(Slot& s) {
    if (!s.control) return;
    api->release(s.control);
    s.control = nullptr;
  }
  // Dispatches the controls until `done` answers true or `ms` have passed.
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    const uint32_t start = sys::Ticks();
    for (;;) {
      if (done()) return true;
      if (sys::Ticks() - start >= static_cast<uint32_t>(ms)) return false;
      std::vector<pollfd> fds;
      std::vector<Slot*> polled;
      for (Slot* s : mSlots) {
        if (!s->control) continue;
        fds.push_back({api->descriptor(s->control), POLLIN, 0});
        polled.push_back(s);
      }
      if (fds.empty()) {
        sys::SleepMs(10);
        continue;
      }
      poll(fds.data(), fds.size(), 10);
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        api->dispatch(polled[i]->control);
        Settle(*polled[i]);
      }
    }
  }
  bool AllIn(vantorelctl_state state) const {
    for (const Slot* s : mSlots)
      if (!s->control || api->state(s->control) != state) return false;
    return true;
  }

  const vantorelctl_api_v1* api = nullptr;
  Display* display = nullptr;
  Window window = 0;

 private:
  // A control released from its callback was freed when the call returned.
  static void Settle(Slot& s) {
    if (s.releasedInCallback) s.control = nullptr;
  }
  static void OnScript(void* context, const char* text) {
    Slot& s = *static_cast<Slot*>(context);
    if (s.releasedInCallback) ++s.eventsAfterRelease;
    s.events.emplace_back(text);
    if (s.onEvent) s.onEvent(s, text);
  }
  static void OnDiagnostic(void* context, const char* line) {
    Slot& s = *static_cast<Slot*>(context);
    if (s.releasedInCallback) ++s.diagnosticsAfterRelease;
    s.diagnostics += line + std::string("\n");
    if (s.onDiagnostic) s.onDiagnostic(s, line);
  }
  static int ReadParam(void* context, const char* name, const char** value) {
    const auto& params = static_cast<Slot*>(context)->params;
    const auto it = params.find(name);
    if (it == params.end()) return 0;
    *value = it->second.c_str();
    return 1;
  }

  void* mLibrary = nullptr;
  std::vector<Slot*> mSlots;
};

// Releases the slot's control from inside the callback that runs this.
inline void ReleaseFromCallback(InProcessPage::Slot& s) {
  if (s.releasedInCallback) return;
  s.releasedInCallback = true;
  s.page->api->release(s.control);
}

}  // namespace pagetest
