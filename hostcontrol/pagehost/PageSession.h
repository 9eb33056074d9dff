// One page with one control in it: loads the control library, passes the page's
// parameters, makes the control's window, runs the steps or plays a simple page,
// and prints what the control reports:
//   event TEXT, state STATE "TEXT", result WHAT 0x..., ids ..., typeinfo ...
// on standard output, the control's diagnostics on standard error.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "hostcontrol/pagehost/PageWindow.h"
#include "hostcontrol/pagehost/Steps.h"
#include "hostcontrol/vantorelctl.h"

namespace pagehost {

struct PageOptions {
  std::string control;  // the library's path
  std::map<std::string, std::string> params;
  int width = 800, height = 600;
  int timeoutMs = 0;  // 0: none
};

class PageSession {
 public:
  explicit PageSession(const std::atomic<bool>* stop) : mStop(stop) {}
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Loads the control and makes it in a new page window; false with a reason.
  bool Open(const PageOptions& options, std::string* error);
  // Runs the steps in order; false at the first that fails.
  bool Run(const std::vector<Step>& steps);
  // Plays a page that answers every event the game waits on, until the window is
  // closed, a signal or the time-out.
  bool Play();
  // Releases the control when the steps did not.
  void Finish();

 private:
  bool RunStep(const Step& step);
  bool WaitEvent(const std::string& prefix, int ms);
  bool WaitState(const std::string& state, int ms);
  void Call(const std::string& method, const std::string* arg);
  bool Invoke(const std::vector<std::string>& words);
  void Names(const std::vector<std::string>& names);
  bool TypeInfo(const std::string& index);
  void Release();
  // Lets the control and the page work for at most `ms`; false once the run must end.
  bool Pump(int ms);
  void ReportState();
  bool TimedOut();
  void AnswerWaitingEvent(const std::string& text);

  static void OnScript(void* context, const char* text);
  static void OnDiagnostic(void* context, const char* line);
  static int ReadParam(void* context, const char* name, const char** value);

  const std::atomic<bool>* mStop;
  PageOptions mOptions;
  void* mLibrary = nullptr;
  const vantorelctl_api_v1* mApi = nullptr;
  vantorelctl* mControl = nullptr;
  PageWindow mPage;
  std::deque<std::string> mEvents;  // received, not yet waited for
  std::string mLastState;
  uint32_t mStart = 0;
  bool mTimeoutReported = false;
};

}  // namespace pagehost
