// uirun [--events FILE] [--frames N] [--out FILE.png] [--fixed-clock] SCRIPT
//
// Runs a layout script in the real engine with no window (SDL's dummy video
// driver): the window tree, the script runtime and the software display. The
// script runs as the game's main-loop script does: a chunk that returns a
// function becomes the coroutine. The script's folder is added to the
// logical file names, so its layout files load with ReadFile. An events file
// is then played; each message the scripts receive is printed as
// "message TYPE NAME" on standard output, the engine's log lines are echoed
// to standard error, and the last frame can be written as a PNG. With
// --fixed-clock the engine time that clocks, animations and time-outs read
// moves only by the events file's waits, so frames come out the same on
// every run (blinking cursors included).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "engine/platform/EngineMain.h"
#include "engine/platform/TEvent.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/TEngine.h"
#include "platform/gfx/SurfacePng.h"
#include "tools/common/ToolFile.h"
#include "tools/uirun/EventScript.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindowManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr char kUsage[] = "usage: uirun [--events FILE] [--frames N] [--out FILE.png] [--fixed-clock] SCRIPT\n";

struct Options {
  std::string script, events, out;
  int frames = 1;
  bool fixedClock = false;
};

Options gOptions;
std::vector<TScriptedEvent> gEvents;
int gStatus = 0;
long gLogOffset = 0;
bool gQuit = false;
uint32_t gFixedTime = 100000;  // engine time under --fixed-clock

// Copies the log lines written since the last call to standard error.
void EchoLog() {
  const TString path = GetLogPath();
  if (path.IsEmpty()) return;
  std::FILE* f = std::fopen(path.CStr(), "rb");
  if (!f) return;
  if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) < gLogOffset) gLogOffset = 0;  // wrapped
  std::fseek(f, gLogOffset, SEEK_SET);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    std::fwrite(buffer, 1, n, stderr);
    gLogOffset += static_cast<long>(n);
  }
  std::fclose(f);
}

// Handles the engine's own events once: the idle pass runs the tasks (the
// script's time-outs), delivers queued messages and may draw a frame.
void PumpOnce(TEngine* engine) {
  TEvent event;
  engine->GetEvent(&event);
  if (event.type == TEvent::kQuit) gQuit = true;
  if (event.type == TEvent::kQuitRequest) engine->PostQuit(0);
  if (TWindowManager* manager = engine->GetWindowManager()) manager->HandleEvent(event);
}

void PumpFor(TEngine* engine, uint32_t ms) {
  const uint32_t start = GetTimer();
  do {
    PumpOnce(engine);
  } while (!gQuit && GetTimer() - start < ms);
}

// Asks for a frame and pumps until it is drawn (or a second has passed).
void DrawFrame(TEngine* engine) {
  TWindowManager* manager = engine->GetWindowManager();
  manager->Invalidate();
  const uint32_t start = GetTimer();
  while (!gQuit && manager->IsRedrawPending() && GetTimer() - start < 1000) PumpOnce(engine);
}

void Inject(TEngine* engine, const TScriptedEvent& e) {
  TWindowManager* manager = engine->GetWindowManager();
  TEvent event;
  switch (e.kind) {
    case TScriptedEvent::kMove:
      event.type = TEvent::kMouseMove;
      break;
    case TScriptedEvent::kDown:
      event.type = TEvent::kLeftDown;
      break;
    case TScriptedEvent::kUp:
      event.type = TEvent::kLeftUp;
      break;
    case TScriptedEvent::kKey:
      event.type = TEvent::kKeyDown;
      break;
    case TScriptedEvent::kChar:
      event.type = TEvent::kChar;
      break;
    case TScriptedEvent::kWait:
      if (gOptions.fixedClock) {
        gFixedTime += static_cast<uint32_t>(e.a);
        PumpFor(engine, 20);
      } else {
        PumpFor(engine, static_cast<uint32_t>(e.a));
      }
      return;
    case TScriptedEvent::kFrame:
      DrawFrame(engine);
      return;
  }
  if (e.kind == TScriptedEvent::kKey || e.kind == TScriptedEvent::kChar) {
    event.detail = e.a;
  } else {
    event.x = e.a;
    event.y = e.b;
  }
  manager->HandleEvent(event);
  if (e.kind == TScriptedEvent::kKey) {
    event.type = TEvent::kKeyUp;
    manager->HandleEvent(event);
  }
  PumpOnce(engine);
}

bool WriteFrame(TEngine* engine, const std::string& path) {
  TPlatformData* display = engine->GetPlatform()->GetDisplay();
  if (!display) return false;
  const auto& front = display->Context().FrontBuffer();
  if (!front) return false;
  // The buffer may be larger than the display; the frame is its top left.
  const gfx::ArgbImage whole = gfx::SurfaceToImage(*front);
  gfx::ArgbImage frame;
  frame.width = std::min(whole.width, kWidth);
  frame.height = std::min(whole.height, kHeight);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(whole.At(x, y));
  return gfx::WritePng(path, frame);
}

// The files of the script's folder (and below) join the logical names by
// their relative paths, as files of the asset folder do.
void AddScriptFolder(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it.depth() > 8) it.disable_recursion_pending();
    if (!it->is_regular_file(ec)) continue;
    std::string key = fs::relative(it->path(), folder, ec).generic_string();
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    SetNameEntry(key.c_str(), TResolvedName::Disk(it->path().c_str()));
  }
}

void Run(TEngine* engine, const char*) {
  engine->SetDisplayMode(kWidth, kHeight, 0);
  engine->ShowCursor(false);  // frames show the windows only
  if (gOptions.fixedClock) SetEngineTimeSource([] { return gFixedTime; });
  TWindowManager* manager = engine->GetWindowManager();
  auto* script = manager ? dynamic_cast<TWindowScript*>(manager->GetWindowScript()) : nullptr;
  if (!script) {
    std::fprintf(stderr, "uirun: the engine has no layout-script runtime\n");
    gStatus = 1;
    return;
  }
  script->SetDeliveryListener([](int type, const TString& name) {
    std::printf("message %d %s\n", type, name.CStr());
    std::fflush(stdout);
  });
  const fs::path scriptPath(gOptions.script);
  AddScriptFolder(scriptPath.parent_path());
  const TString name = scriptPath.filename().c_str();
  const bool ran = script->RunScript(name);
  EchoLog();
  if (!ran) {
    std::fprintf(stderr, "uirun: cannot run %s\n", gOptions.script.c_str());
    gStatus = 1;
    return;
  }
  DrawFrame(engine);
  for (const TScriptedEvent& e : gEvents) {
    if (gQuit) break;
    Inject(engine, e);
    EchoLog();
  }
  for (int i = 0; i < gOptions.frames && !gQuit; ++i) DrawFrame(engine);
  EchoLog();
  if (!gOptions.out.empty() && !WriteFrame(engine, gOptions.out)) {
    std::fprintf(stderr, "uirun: cannot write %s\n", gOptions.out.c_str());
    gStatus = 1;
  }
}

// 0 to run, 2 for bad usage, 3 for --help.
int ParseArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") return 3;
    if (arg == "--events" && hasValue) {
      gOptions.events = argv[++i];
    } else if (arg == "--fixed-clock") {
      gOptions.fixedClock = true;
    } else if (arg == "--out" && hasValue) {
      gOptions.out = argv[++i];
    } else if (arg == "--frames" && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end || n < 0 || n > 10000) return 2;
      gOptions.frames = static_cast<int>(n);
    } else if (!arg.empty() && arg[0] != '-' && gOptions.script.empty()) {
      gOptions.script = arg;
    } else {
      return 2;
    }
  }
  return gOptions.script.empty() ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int parsed = ParseArguments(argc, argv);
  if (parsed == 3) {
    std::printf("%s", kUsage);
    return 0;
  }
  if (parsed == 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::error_code ec;
  std::string reason;
  if (!tool::CheckFile(gOptions.script, &reason)) {
    std::fprintf(stderr, "uirun: %s\n", reason.c_str());
    return 1;
  }
  const fs::path script = fs::absolute(gOptions.script, ec);
  gOptions.script = script.string();
  if (!gOptions.out.empty()) gOptions.out = fs::absolute(gOptions.out).string();
  if (!gOptions.events.empty()) {
    std::string text, error;
    if (!tool::ReadFile(gOptions.events, &text, &error)) {
      std::fprintf(stderr, "uirun: %s\n", error.c_str());
      return 1;
    }
    if (!ParseEventScript(text, &gEvents, &error)) {
      std::fprintf(stderr, "uirun: bad event in %s, %s\n", gOptions.events.c_str(), error.c_str());
      return 1;
    }
  }

  // The engine finds its asset folder beside the program, and keeps its log
  // and user files in a scratch folder, away from the player's.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) fs::current_path(self.parent_path(), ec);
  std::string scratch = (fs::temp_directory_path() / "uirun-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "uirun: cannot make a scratch folder\n");
    return 1;
  }
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("VANTOREL_AUDIO", "null", 1);
  EngineMain("--multiple", &Run, true);
  fs::remove_all(scratch, ec);
  return gStatus;
}
