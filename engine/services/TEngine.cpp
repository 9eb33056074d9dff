/*
 * Brings the engine's parts up in the constructor, takes them down in the destructor, and in
 * between passes calls on to the platform object, which holds the managers. Start-up runs from
 * settings to files to string tables, since each stage uses the one before. Shutdown first ends
 * the thread and the objects that use others, then cuts the global links, then deletes the
 * platform. The free functions at the end go through the same global instance and also work
 * without an engine.
 */
#include "engine/services/TEngine.h"

#include <cstring>

#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/crypto/TCipher.h"
#include "engine/files/LogicalNames.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/Settings.h"
#include "ui/script/TWindowScript.h"
#include "ui/text/TZnMiniVecDraw.h"
#include "ui/widgets/StandardWindowLinks.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

TEngine* gEngine = nullptr;

// Adds every per-user or all-users string file to the table, in name order.
// Names in the map are lower-cased, so the file's own name on the disk decides.
void LoadFolderStrings(TStringTable* table, const char* prefix) {
  TString cursor;
  while (FilesNextName(prefix, &cursor)) {
    // For "user:strings_de.xml" the prefix is 5 characters long, which leaves "strings_de.xml" to
    // test.
    const TString fileName = cursor.Mid(static_cast<unsigned>(TString(prefix).Length()));
    if (!IsStringTableFileName(fileName)) continue;
    const TString path = ResolvePath(cursor, true);
    // The name on the disk gets the same case-sensitive test: a file stored as "Strings_de.xml"
    // passes above in lower case but is skipped here.
    const char* slash = strrchr(path.CStr(), '/');
    if (slash && !IsStringTableFileName(slash + 1)) continue;
    StringTableLoad(table, cursor);
  }
}

}  // namespace

TEngine* TEngine::Instance() { return gEngine; }

TEngine::TEngine(TPlatform* platform) : mPlatform(platform) {
  // The initializer list has already set mPlatform, so GetTimer and others that go through the
  // global instance can be used by the steps below.
  gEngine = this;
  // Installed before the settings file is read, because an "encryptionkey" in that file starts the
  // cheat check at once. The lambda captures nothing, so it may outlive the engine.
  SetCheatDecipher([](const TString& code, const TString& key) {
    TCipher cipher;
    cipher.SetKey(key);
    return cipher.DecryptText(code);
  });
  SetEngineTimeSource([this] { return mPlatform->GetTime(); });
  InstallStandardWindowLinks();
  if (TWindowManager* manager = mPlatform->windowManager) manager->SetWindowScript(new TWindowScript());
  // Stored before the settings file for the same check, which compares the deciphered code with
  // this id.
  SetConfig("computerid", GetComputerId());
  LoadSettingsFile("::assets/settings.xml", [](const TString& name, const TString& text) { SetConfig(name, text); });
  ApplyCipherKeySettings();
  // Comes after the settings, since "firstpeek" is read from them, and before the folder strings,
  // which are found by walking the name map built here.
  FilesStartUp(mPlatform->userFolder, mPlatform->commonFolder, mPlatform->desktopFolder, IsEnabled("firstpeek"));
  if (StringTableReload(mPlatform->stringTable, "strings.xml") && mPlatform->windowManager)
    mPlatform->windowManager->SetScriptFlag(1);
  LoadFolderStrings(mPlatform->stringTable, "user:");
  LoadFolderStrings(mPlatform->stringTable, "common:");
  // This and the two settings at the end are stored after the settings file, so the platform's
  // values replace entries of the same name in it.
  SetConfig("buildtag", mPlatform->internalName);
  LogMessage("%s, version %s.", mPlatform->productName.CStr(), mPlatform->fileVersion.CStr());
  SetConfig("gamename", mPlatform->productName);
  SetConfig("version", mPlatform->fileVersion);
}

TEngine::~TEngine() {
  TPlatform* p = mPlatform;
  // The mouse-cursor thread reads the window manager and the display object, both
  // deleted below: it ends before either goes.
  p->StopMouseThread();
  delete p->windowManager;
  // Nulled right after the delete, as with the other parts: the display host callbacks stay joined
  // for some steps yet and test this pointer.
  p->windowManager = nullptr;
  p->tasks.Clear();
  DestroySoundManager(p->soundManager);
  p->soundManager = nullptr;
  delete p->vecDraw;
  p->vecDraw = nullptr;
  // The platform lets go of the display object before the renderer that supplied it is destroyed.
  p->AttachDisplay(nullptr);
  RendererDestroy();
  // The host callbacks and the time source below reach the platform through captured pointers, so
  // both must be dropped before it is deleted.
  UnjoinDisplayHost();
  // From here on GetTimer falls back to GetEngineTime and StringToClipboard answers false, instead
  // of reaching into a half-dismantled platform.
  gEngine = nullptr;
  SetEngineTimeSource({});
  DestroyStringTable(p->stringTable);
  p->stringTable = nullptr;
  DestroyAssetManager(p->assetManager);
  p->assetManager = nullptr;
  delete p;
  mPlatform = nullptr;
  ClearSettings();
  FilesShutDown();
  mTasks.Clear();
}

void TEngine::SetDisplayMode(int width, int height, int flags) {
  TWindowManager* manager = mPlatform->windowManager;
  // The root screen is made only once; when a main window exists, a later mode change does not
  // resize it here.
  if (manager && !manager->HasMainWindow()) {
    TScreen* root = new TScreen();
    manager->SetMainWindow(root);
    root->SetSize(width, height);
  }
  // Only zero or non-zero matters in flags: 2 and 1 both arrive as true.
  mPlatform->SetDisplayMode(width, height, flags != 0);
  RendererResetClip(width, height);
}

void TEngine::SetWindowTitle(const TString& title) { win::SetWindowText(mPlatform->window, title.CStr()); }
void TEngine::CreateAppWindow() { mPlatform->CreateAppWindow(); }
bool TEngine::IsForeground() { return mPlatform->IsForeground(); }
bool TEngine::SetFullScreen(bool fullScreen) { return mPlatform->SetFullScreen(fullScreen); }
bool TEngine::IsFullScreen() { return mPlatform->IsFullScreen(); }
int TEngine::GetEvent(TEvent* event) { return mPlatform->GetEvent(event); }
void TEngine::Sleep(uint32_t ms) { sys::SleepMs(ms); }
void TEngine::OpenUrl(const TString& address) { mPlatform->OpenUrl(address); }
TStringTable* TEngine::GetStringTable() { return mPlatform->stringTable; }

bool TEngine::InitSound() {
  // The manager is kept when its thread fails to start, so a later call tries again with the same
  // object.
  if (!mPlatform->soundManager) mPlatform->soundManager = CreateSoundManager();
  return StartSoundManager(mPlatform->soundManager);
}

TSoundManager* TEngine::GetSoundManager() { return mPlatform->soundManager; }
void TEngine::PostQuit(int exitCode) { win::PostQuitMessage(exitCode); }
bool TEngine::IsQuitPending() { return mPlatform->quitRequested || win::QuitPending(); }
void TEngine::OnOutOfVideoMemory() { mPlatform->OnOutOfVideoMemory(); }
TWindowManager* TEngine::GetWindowManager() { return mPlatform->windowManager; }
void TEngine::AddTask(TTask* task) { mPlatform->tasks.Add(task); }
TTaskList* TEngine::GetTaskList() { return &mPlatform->tasks; }
void TEngine::AddEngineTask(TTask* task) { mTasks.Add(task); }
TString TEngine::GetClipboardText() { return mPlatform->GetClipboardText(); }
void TEngine::ShowCursor(bool show) { mPlatform->ShowCursor(show); }
bool TEngine::IsFlipDone() { return mPlatform->IsFlipDone(); }
TAssetManager* TEngine::GetAssetManager() { return mPlatform->assetManager; }
int TEngine::GetMouseMode() { return mPlatform->mouseMode; }
void TEngine::SetCursorImage(const TCursorSpec& spec) { mPlatform->SetCursorImage(spec); }

uint32_t GetTimer() { return gEngine ? gEngine->GetPlatform()->GetTime() : GetEngineTime(); }

bool StringToClipboard(const TString& text) { return gEngine && gEngine->GetPlatform()->SetClipboardText(text); }
