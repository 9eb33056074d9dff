#include "engine/platform/EngineMain.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/CommandLineOptions.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/Settings.h"
#include "engine/services/TEngine.h"
#include "platform/audio/Audio.h"

namespace {

// The exit code when the game could not be shown, as for a missing display.
constexpr int kNoWindowExit = 1;
// The exit code when the folder named with "-wd=" cannot be used.
constexpr int kBadAssetFolderExit = 1;

// The optional test harness, loaded only from the program's own folder.
struct Harness {
  sys::Library library;
  win::HWND window = 0;
};

using THarnessHook = uintptr_t (*)(const char** commandLine);

void LoadTestHarness(Harness* harness, const char** commandLine) {
  if (!harness->library.Open("znHarness.so")) return;
  auto hook = reinterpret_cast<THarnessHook>(harness->library.Symbol("TestHook"));
  if (hook) harness->window = hook(commandLine);
}

void PostQuitToHarness(const Harness& harness) {
  if (harness.window) win::PostMessage(harness.window, win::WM_QUIT, 0, 0);
}

void RecordCommandLineSettings(TPlatform* platform, const char* line) {
  SetConfig("installkey", platform->moduleFolder);
  SetConfig("startupdir", platform->startFolder);
  if (HasOption(line, cmdline::kCheatCode)) SetConfig("cheatcode", ReadCheatCode(line));
  for (const auto& [key, value] : ReadOptionPairs(line)) SetConfig(key, value);
}

}  // namespace

int EngineMain(const char* commandLine, TGameCallback gameCallback, bool skipSingleInstance) {
  Harness harness;
  const char* line = commandLine ? commandLine : "";
  LoadTestHarness(&harness, &line);

  const bool hasParent = HasOption(line, cmdline::kParentWindow);
  if (hasParent || HasOption(line, cmdline::kMultiple)) skipSingleInstance = true;
  // A game in a page leaves no folder behind; its sound library is told where
  // the server is before any thread of the program runs.
  if (hasParent) audio::NameSoundServerForPage();
  TPlatform* platform = TPlatform::Create(line, skipSingleInstance);

  // A display that is named but cannot be reached (refused, or busy at the
  // moment) would leave the game running unseen until killed: it ends here
  // with the reason instead. SDL_VIDEODRIVER=dummy still runs it headless.
  if (!win::Init(win::Backend::kSdl)) {
    fprintf(stderr, "No display: the window system cannot be reached\n");
    exit(kNoWindowExit);
  }
  if (hasParent) {
    uintptr_t parent = 0;
    ReadParentWindow(line, &parent);
    if (parent == 0 || !win::IsWindow(parent)) {
      fprintf(stderr, "The parent window %lx does not exist\n", static_cast<unsigned long>(parent));
      win::Shutdown();
      exit(sys::kExitFailure);
    }
    platform->parentWindow = parent;
    platform->embedded = true;
    HostSetParentWindow(parent);
  }
  if (HasOption(line, cmdline::kCorvex)) SetCorvexEdition();
  if (HasOption(line, cmdline::kHalvo)) {
    SetHalvoEdition();
    SetUpsellLevels(ReadNumberAfter(line, cmdline::kUpsellLevels, 15));
    SetMaxLevels(ReadNumberAfter(line, cmdline::kMaxLevels, 12));
  }
  if (HasOption(line, cmdline::kTestMode)) platform->testMode = true;
  platform->SetUpFolders(platform->productName);
  if (!platform->embedded || HasXkOption()) {
    SetLogFolder(platform->userFolder.CStr());
  } else {
    SetLogFolder(nullptr);
  }
  // After the log is set up, so that it records the switch. Without its data
  // the game would show an empty black screen: it ends here with the reason.
  if (const TString why = platform->SwitchWorkingFolder(); !why.IsEmpty()) {
    fprintf(stderr, "%s\n", why.CStr());
    platform->ExitProcess(kBadAssetFolderExit);
  }

  auto* engine = new TEngine(platform);
  engine->CreateAppWindow();
  // Likewise when the window system made no window on the display for it.
  if (!platform->window || !win::NativeWindow(platform->window)) {
    fprintf(stderr, "No window: the program window cannot be created on the display\n");
    win::Shutdown();
    exit(kNoWindowExit);
  }
  if (platform->testMode) {
    platform->parentWindow = platform->window;
    platform->embedded = true;
    HostSetParentWindow(platform->window);
  }
  // The program plays on without sound; the audio libraries' own complaints are
  // kept off standard error, so the log says why.
  if (!engine->InitSound()) LogMessage("sound off: no output device");
  // The display device is joined to the engine before the cursor thread sees it.
  JoinDisplayHost(engine);
  platform->AttachDisplay(RendererCreate());
  RecordCommandLineSettings(platform, line);
  if (HasXkOption()) SetCorvexEdition();

  if (gameCallback) gameCallback(engine, line);
  PostQuitToHarness(harness);
  delete engine;
  win::Shutdown();
  return 0;
}
