// The control object: page parameters, its window, the launch of the game on a
// thread of its own, the page channel both ways, and the shutdown.
//
// Every member function runs on the host's thread. The launch thread shares only
// the LaunchShared record (atomic flags, the process, the diagnostics queue and a
// wake-up descriptor) and never calls Xlib; it asks for redraws through the wake-up
// descriptor, which the host sees as the control's descriptor becoming readable.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "hostcontrol/ControlWindow.h"
#include "hostcontrol/MessageChannel.h"
#include "hostcontrol/PageParameters.h"
#include "hostcontrol/vantorelctl.h"

namespace vctl {

struct LaunchShared;

class Control final : public WindowListener {
 public:
  Control();
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  vantorelctl_status LoadParameters(vantorelctl_param_reader reader, void* context);
  vantorelctl_status CreateWindow(const char* displayName, unsigned long parent, int x, int y, int width,
                                  int height, unsigned long* window);
  vantorelctl_status Invoke(int32_t id, const vantorelctl_args* args, vantorelctl_variant* result,
                            unsigned* argError);
  int Descriptor() const { return mPollFd; }
  void Dispatch();
  void SetScriptSink(vantorelctl_text_sink sink, void* context);
  void SetDiagnosticsSink(vantorelctl_text_sink sink, void* context);
  vantorelctl_state State() const;
  const char* DrawnText() const { return mText.c_str(); }
  // Ends the game and everything of the launch; returns within its time bound.
  void Release();

  // WindowListener
  void OnChannelMessage(const win::xbridge::Packet& packet) override;
  void OnChildShown() override;
  void OnWindowGone() override;

 private:
  void StartLaunch();
  void Refresh();
  void FlushDiagnostics();
  void Diagnose(const std::string& line);
  // Reads the window's events until `done` answers true or `ms` have passed.
  template <typename Done>
  bool WaitWhilePumping(Done done, int ms);
  void StopGame();
  void WakeIfQueued();

  PageParameters mParams;
  ControlWindow mWindow;
  MessageBuffer mBuffer;
  std::shared_ptr<LaunchShared> mShared;
  std::thread mThread;
  int mPollFd = -1;
  bool mThreadStarted = false;
  bool mReleased = false;
  // What the host thread has seen of the launch (read in this order: done first).
  bool mLaunched = false;
  bool mChildSeen = false;  // a window appeared inside the control window
  bool mDoneSeen = false;
  std::string mText;
  vantorelctl_text_sink mScriptSink = nullptr;
  void* mScriptContext = nullptr;
  vantorelctl_text_sink mDiagnosticsSink = nullptr;
  void* mDiagnosticsContext = nullptr;
};

}  // namespace vctl
