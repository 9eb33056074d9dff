#include "engine/platform/TPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "engine/services/EngineLinks.h"
#include "ui/text/TFontTable.h"
#include "ui/window/TWindowManager.h"

namespace {

TString gMainWindowClassName;
TString gAssetsFolder;

// The per-user or all-users data folder of the product: <root>/Orvane/<product>/,
// created when missing. Answers an empty text when the root cannot be named.
// The per-user folder is made when missing. The all-users folder is used only
// where it was set up for every user of the game; empty otherwise, and the
// caller keeps "common:" in the per-user folder.
TString AppDataFolder(bool common, const TString& product) {
  const std::string below = std::string("Orvane/") + product.CStr();
  if (common) {
    const std::string shared = sys::SharedGameFolder(below);
    return shared.empty() ? TString() : TString((shared + "/").c_str());
  }
  const std::string root = sys::UserDataRoot();
  if (root.empty()) return TString();
  const std::string folder = root + "/" + below;
  sys::MakeFolders(folder);
  return TString((folder + "/").c_str());
}

// Every file the engine reads for the game comes from the "assets" folder
// below the current one: a folder without it holds none of the game's data.
bool HoldsGameData() {
  std::error_code error;
  return std::filesystem::is_directory("assets", error);
}

TString WithoutTrailingSlash(const TString& path) {
  const int n = path.Length();
  return n > 1 && path[n - 1] == '/' ? path.Mid(0, n - 1) : path;
}

}  // namespace

TString GetMainWindowClassName() { return gMainWindowClassName; }
TString GetAssetsFolder() { return gAssetsFolder; }

TString MakeUniqueId() {
  uint8_t guid[16];
  sys::NewGuid(guid);
  uint32_t words[4];
  memcpy(words, guid, sizeof words);
  return TString::Format("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

TPlatform* TPlatform::Create(const char* commandLine, bool skipSingleInstance) {
  srand((sys::Ticks() * 8627u) % 104729u);
  return new TPlatform(commandLine, skipSingleInstance);
}

TPlatform::TPlatform(const char* commandLine, bool skipSingleInstance) {
  SetCommandLine(commandLine);
  windowManager = new TWindowManager();
  fontTable = new TFontTable();
  assetManager = CreateAssetManager();
  stringTable = CreateStringTable();

  moduleFile = sys::ProgramPath().c_str();
  moduleFolder = sys::ProgramFolder().c_str();
  startFolder = sys::CurrentFolder().c_str();
  sys::SetCurrentFolder(moduleFolder.CStr());

  const TString key = ProgramKeyName(moduleFile);
  className = key + "_WNDCLASS";
  gMainWindowClassName = className;

  const sys::VersionInfo version = sys::ProgramVersion();
  const char* product = version.productName.c_str();
  while (*product == ' ' || *product == '\t') ++product;
  productName = *product ? product : "Tarnwick Application";
  fileVersion = version.fileVersion.c_str();
  internalName = version.internalName.c_str();

  // One copy per product and user, wherever the program was installed.
  if (!skipSingleInstance && !mLock.Acquire(sys::InstanceLock::NameFor(productName.CStr()))) {
    // Another copy runs: it may be asked to come forward; this one says why it
    // leaves, and leaves.
    fprintf(stderr, "Another copy of %s is running for this user (it holds %s): this copy ends.\n",
            productName.CStr(), mLock.Path().c_str());
    exit(0);
  }

  assetsFolder = moduleFolder + "assets/";
  gAssetsFolder = assetsFolder;
  timeBase = sys::Ticks();
  timeOffset = 0;
  userFolder = commonFolder = desktopFolder = moduleFolder;

  mMouseThread = std::thread([this] { MouseThreadProc(); });
}

TPlatform::~TPlatform() {
  systemCursorTexture.reset();
  cursor.texture.reset();
  StopMouseThread();
  mLock.Release();
  if (window) {
    // The window is always ours, also in test mode, where it stands in for
    // the host's window too. Its word leads the window procedure to the
    // engine: cleared first, so no message during or after the destruction
    // (nor the window system's own shutdown) reaches an engine being deleted.
    win::SetWindowWord(window, 0, 0);
    win::DestroyWindow(window);
  }
  window = 0;
  tasks.Clear();
  ClearFontTable();
  delete fontTable;
  fontTable = nullptr;
}

void TPlatform::StopMouseThread() {
  mStopMouseThread = true;
  if (mMouseThread.joinable()) mMouseThread.join();
}

void TPlatform::AttachDisplay(TPlatformData* display) {
  std::lock_guard lock(mMouseMutex);
  mDisplay = display;
}

void TPlatform::ExitProcess(int code) {
  StopMouseThread();
  mLock.Release();
  win::Shutdown();
  exit(code);
}

// Keeps the drawn cursor moving between frames: about every 16 ms the display
// redraws it at the pointer; with no pointer position known it is asked only
// every 250 ms. The display object and the window manager are read under
// mMouseMutex, so they cannot change during a tick.
void TPlatform::MouseThreadProc() {
  while (!mStopMouseThread) {
    uint32_t pause = 16;
    {
      std::lock_guard lock(mMouseMutex);
      if (mDisplay && windowManager && !windowManager->IsMovieShowing() &&
          mDisplay->UpdateMouse(-1, -1) == -1)
        pause = 250;
    }
    mMouseTicks.fetch_add(1, std::memory_order_release);
    for (uint32_t slept = 0; slept < pause && !mStopMouseThread; slept += 8) sys::SleepMs(8);
  }
}

void TPlatform::SetUpFolders(const TString& product) {
  if (!embedded || HasXkOption()) {
    const TString user = AppDataFolder(false, product);
    if (!user.IsEmpty()) userFolder = user;
    const TString common = AppDataFolder(true, product);
    commonFolder = common.IsEmpty() ? userFolder : common;
    const std::string desktop = sys::DesktopFolder();
    desktopFolder = desktop.empty() ? userFolder : TString(desktop.c_str());
  }
  userFolder = WithoutTrailingSlash(userFolder);
  commonFolder = WithoutTrailingSlash(commonFolder);
}

TString TPlatform::SwitchWorkingFolder() {
  TString folder;
  if (!ReadWorkingFolder(GetCommandLine(), &folder)) return TString();
  LogMessage("Switching current directory to: %s", folder.CStr());
  TString why;
  if (!sys::SetCurrentFolder(folder.CStr())) {
    why = TString::Format("Cannot use the folder \"%s\" given with -wd=: %s", folder.CStr(),
                          folder.IsEmpty() ? "no folder named" : std::strerror(errno));
  } else if (!HoldsGameData()) {
    why = TString::Format(
        "Cannot use the folder \"%s\" given with -wd=: it holds no \"assets\" folder with the game's data",
        folder.CStr());
  }
  if (!why.IsEmpty()) LogMessage("%s", why.CStr());
  return why;
}

uint32_t TPlatform::GetTime() const {
  return sys::Ticks() + static_cast<uint32_t>(timeOffset) - timeBase -
         static_cast<uint32_t>(HostGetWaitTime());
}

void TPlatform::OpenUrl(const TString& address) {
  const std::string url = address.CStr();
  if (!sys::IsWebLink(url)) {
    LogMessage("Not opening a link that is not http or https: %.80s", address.CStr());
    return;
  }
  std::string program = embedded ? ReadHostProgram(GetCommandLine()).CStr() : "";
  if (program.empty()) program = "xdg-open";
  const sys::LinkOpen opened = sys::OpenLink(url, program);
  if (opened == sys::LinkOpen::kStarted) return;
  // A player clicking a link that does nothing learns why once, on the terminal too.
  if (opened == sys::LinkOpen::kNoOpener && !mToldNoLinkOpener) {
    mToldNoLinkOpener = true;
    const std::string why = "No program to open links with: " + program + " cannot be run" +
                            (program == "xdg-open" ? " (Debian's package xdg-utils has it)" : "");
    std::fprintf(stderr, "vantorel: %s\n", why.c_str());
    LogMessage("%s", why.c_str());
  }
  LogMessage("Cannot open link %.80s", address.CStr());
}

bool TPlatform::SetClipboardText(const TString& text) { return win::SetClipboardText(text.CStr()); }

TString TPlatform::GetClipboardText() {
  std::string text;
  return win::GetClipboardText(&text) ? TString(text.c_str()) : TString();
}

bool TPlatform::IsForeground() const {
  const win::HWND front = win::GetForegroundWindow();
  if (!HasXkOption()) return front && front == window;
  for (win::HWND w = window; w; w = win::GetParent(w)) {
    if (w == front) return true;
  }
  return false;
}

bool TPlatform::IsFlipDone() const { return true; }  // the software display presents at once

void TPlatform::OnOutOfVideoMemory() {
  if (mDisplay) mDisplay->HandleOutOfVideoMemory();
}
