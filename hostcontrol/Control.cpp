#include "hostcontrol/Control.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "hostcontrol/Dispatch.h"
#include "hostcontrol/GameProcess.h"
#include "hostcontrol/GameSource.h"
#include "hostcontrol/LaunchCommand.h"
#include "platform/window/Window.h"

namespace vctl {

namespace {

constexpr char kLoadingText[] = "Loading Vantorel...";
constexpr char kCannotRunText[] = "Sorry, the game cannot run.";

// The stages of the game's shutdown.
constexpr int kQuitWaitMs = 3000;
constexpr int kWindowGoneWaitMs = 1000;
constexpr int kSignalWaitMs = 1000;
// Folder deletion gives up after 2 s; a little more for the thread to finish.
constexpr int kLaunchEndWaitMs = 2500;

std::string HostProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// What the host's thread and the launch thread share. The record lives while
// either holds it, so a launch thread that outlives its control stays sound.
struct LaunchShared {
  LaunchShared() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~LaunchShared() {
    if (wakeFd >= 0) close(wakeFd);
  }
  LaunchShared(const LaunchShared&) = delete;
  LaunchShared& operator=(const LaunchShared&) = delete;

  // Makes the host's descriptor readable, so that the host calls Dispatch.
  void Wake() {
    const uint64_t one = 1;
    if (wakeFd >= 0 && write(wakeFd, &one, sizeof one) < 0) {
      // A full counter already wakes the host.
    }
  }
  void Drain() {
    uint64_t count = 0;
    if (wakeFd >= 0 && read(wakeFd, &count, sizeof count) < 0) {
      // Nothing was pending.
    }
  }

  std::unique_ptr<GameSource> source = MakeGameSource();
  GameProcess process;
  Diagnostics diagnostics;
  const int wakeFd;
  std::atomic<bool> releasing{false};   // no game may start any more
  std::atomic<bool> windowAlive{true};  // the control window exists
  std::atomic<bool> spawned{false};     // the game's process was started
  std::atomic<bool> gameGone{false};    // no game process runs, and none will
  std::atomic<bool> done{false};        // the launch has finished, its files removed
};

namespace {

// The launch thread: make the files ready, start the game, wait for its end, clean up.
void RunLaunch(std::shared_ptr<LaunchShared> shared, std::vector<std::string> args) {
  LaunchShared& s = *shared;
  GameFiles files;
  const bool ready = s.source->Prepare(&files, s.releasing, &s.diagnostics);
  if (ready && (s.releasing || !s.windowAlive)) {
    s.diagnostics.Add("the game is not started: the control is going away");
  } else if (ready) {
    std::string error;
    if (s.process.Start(files.program, args, files.folder, &error)) {
      s.spawned = true;
      s.diagnostics.Add("the game started as process " + std::to_string(s.process.Pid()));
      s.Wake();
      while (!s.process.Poll(100)) {
      }
      s.diagnostics.Add("the game " + s.process.EndText());
    } else {
      s.diagnostics.Add(error);
    }
  }
  s.gameGone = true;
  if (ready) s.source->Discard(files, &s.diagnostics);
  s.done = true;
  s.Wake();
}

}  // namespace

Control::Control() : mShared(std::make_shared<LaunchShared>()), mText(kLoadingText) {}

Control::~Control() {
  Release();
}

vantorelctl_status Control::LoadParameters(vantorelctl_param_reader reader, void* context) {
  mParams.Load(reader, context);
  return VANTORELCTL_OK;
}

vantorelctl_status Control::CreateWindow(const char* displayName, unsigned long parent, int x, int y,
                                         int width, int height, unsigned long* window) {
  if (mReleased) return VANTORELCTL_FAILED;
  if (mWindow.Alive()) {
    Diagnose("the control already has a window");
    FlushDiagnostics();
    return VANTORELCTL_FAILED;
  }
  std::string error;
  if (!mWindow.Create(displayName, parent, x, y, width, height, &error)) {
    Diagnose("cannot create the control window: " + error);
    FlushDiagnostics();
    return VANTORELCTL_FAILED;
  }
  if (mPollFd >= 0) close(mPollFd);
  mPollFd = epoll_create1(EPOLL_CLOEXEC);
  for (const int fd : {mWindow.Descriptor(), mShared->wakeFd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (mPollFd >= 0) epoll_ctl(mPollFd, EPOLL_CTL_ADD, fd, &ev);
  }
  mShared->windowAlive = true;
  if (!mThreadStarted) StartLaunch();
  mDoneSeen = mShared->done;
  Refresh();
  FlushDiagnostics();
  mWindow.Flush();
  if (window) *window = mWindow.Id();
  return VANTORELCTL_OK;
}

void Control::StartLaunch() {
  mThreadStarted = true;
  const std::vector<PageParam> refused = mParams.Refused();
  for (const PageParam p : refused)
    Diagnose(std::string("the page parameter ") + PageParamName(p) +
             " is not in its form; the game is not started");
  if (!refused.empty()) {
    mShared->gameGone = true;
    mShared->done = true;
    return;
  }
  const std::string host = HostProgramPath();
  if (mParams.Get(PageParam::kCorvex).empty() && !IsUsableHostProgram(host))
    Diagnose("the host program is left out of the game's command line: not a plain absolute path");
  std::vector<std::string> args = BuildGameArguments(mWindow.Id(), mParams, host);
  try {
    mThread = std::thread(RunLaunch, mShared, std::move(args));
  } catch (const std::system_error& e) {
    Diagnose(std::string("cannot start the launch thread: ") + e.what());
    mShared->gameGone = true;
    mShared->done = true;
  }
}

vantorelctl_status Control::Invoke(int32_t id, const vantorelctl_args* args, vantorelctl_variant* result,
                                   unsigned* argError) {
  int command = 0;
  const vantorelctl_status status = CheckCall(id, args, result, argError, &command);
  if (status == VANTORELCTL_OK && command > 0 && !mReleased) {
    mWindow.PostToFirstChild(win::WM_USER, static_cast<uint32_t>(command), 0);
    mWindow.Flush();
  }
  WakeIfQueued();
  return status;
}

void Control::Dispatch() {
  if (mReleased) return;
  mShared->Drain();
  // Read before the window's events: a game that showed its window and then ended
  // has its window's arrival among the events read below.
  const bool done = mShared->done;
  mWindow.ReadEvents(this);
  // The game's window may appear before the launch thread has marked the start.
  if (mChildSeen && mShared->spawned) mLaunched = true;
  mDoneSeen = done;
  Refresh();
  FlushDiagnostics();
  mWindow.Flush();
  WakeIfQueued();
}

void Control::SetScriptSink(vantorelctl_text_sink sink, void* context) {
  mScriptSink = sink;
  mScriptContext = context;
}

void Control::SetDiagnosticsSink(vantorelctl_text_sink sink, void* context) {
  mDiagnosticsSink = sink;
  mDiagnosticsContext = context;
}

vantorelctl_state Control::State() const {
  if (!mThreadStarted) return VANTORELCTL_STATE_IDLE;
  if (mDoneSeen) return mLaunched ? VANTORELCTL_STATE_ENDED : VANTORELCTL_STATE_FAILED;
  return mLaunched ? VANTORELCTL_STATE_RUNNING : VANTORELCTL_STATE_LOADING;
}

void Control::Refresh() {
  mText = mLaunched ? "" : mDoneSeen ? kCannotRunText : kLoadingText;
  mWindow.SetText(mText);
}

void Control::OnChannelMessage(const win::xbridge::Packet& packet) {
  if (packet.message != win::WM_USER) {
    mWindow.Answer(packet, 0);
    return;
  }
  mWindow.Answer(packet, 1);
  std::string text;
  switch (TakeGamePiece(&mBuffer, packet.wParam, packet.lParam, &text)) {
    case PieceResult::kMore:
      break;
    case PieceResult::kTooLong:
      Diagnose("an event text longer than 1,023 characters was dropped");
      break;
    case PieceResult::kText:
      if (!IsGameEventText(text)) {
        Diagnose("an event text that the game does not send was dropped (" + std::to_string(text.size()) +
                 " characters)");
      } else if (!mShared->releasing && mScriptSink) {
        mScriptSink(mScriptContext, text.c_str());
      }
      break;
  }
}

void Control::OnChildShown() {
  mChildSeen = true;
  if (mShared->spawned) mLaunched = true;
}

void Control::OnWindowGone() {
  mShared->windowAlive = false;
  Diagnose("the control window was destroyed");
}

template <typename Done>
bool Control::WaitWhilePumping(Done done, int ms) {
  for (int waited = 0;; waited += 10) {
    if (done()) return true;
    if (waited >= ms) return false;
    mWindow.ReadEvents(this);
    mWindow.Flush();
    usleep(10 * 1000);
  }
}

// Asks the game to quit, then takes its window away, then signals it, each stage
// only when the one before did not end it in time; then waits for the launch
// thread to remove the game's files.
void Control::StopGame() {
  LaunchShared& s = *mShared;
  s.releasing = true;
  const auto gone = [&s] { return s.gameGone.load(); };
  if (mWindow.PostToFirstChild(win::WM_QUIT, 0, 0)) {
    mWindow.Flush();
    WaitWhilePumping(gone, kQuitWaitMs);
  }
  if (!gone()) {
    mWindow.Destroy();
    mWindow.Flush();
    s.windowAlive = false;
    WaitWhilePumping(gone, kWindowGoneWaitMs);
  }
  for (const int signal : {SIGTERM, SIGKILL}) {
    if (gone() || !s.spawned || !s.process.Signal(signal)) continue;
    Diagnose(std::string("the game did not end; sent ") + (signal == SIGTERM ? "SIGTERM" : "SIGKILL"));
    WaitWhilePumping(gone, kSignalWaitMs);
  }
  if (WaitWhilePumping([&s] { return s.done.load(); }, kLaunchEndWaitMs)) {
    mThread.join();
  } else {
    Diagnose("the launch thread did not finish in time and is left to end by itself");
    mThread.detach();
  }
}

void Control::Release() {
  if (mReleased) return;
  mReleased = true;
  if (mThread.joinable()) StopGame();
  mWindow.Close();
  if (mPollFd >= 0) close(mPollFd);
  mPollFd = -1;
  FlushDiagnostics();
}

void Control::Diagnose(const std::string& line) {
  mShared->diagnostics.Add(line);
}

void Control::FlushDiagnostics() {
  for (const std::string& line : mShared->diagnostics.Take()) {
    if (mDiagnosticsSink) mDiagnosticsSink(mDiagnosticsContext, line.c_str());
  }
}

void Control::WakeIfQueued() {
  if (mWindow.EventsQueued()) mShared->Wake();
}

}  // namespace vctl
