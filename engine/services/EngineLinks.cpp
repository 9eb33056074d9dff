/*
 * Forwards engine calls to the file, string table, asset, sound and renderer code, and makes and
 * deletes the objects behind them. The string table and the two managers go out as raw pointers
 * that the caller keeps and passes back to the matching destroy function, while the renderer is a
 * singleton tracked here by one flag. Asset and sound managers are also registered as current on
 * creation, which is how the volume functions find theirs.
 */
#include "engine/services/EngineLinks.h"

#include "engine/asset/TAssetManager.h"
#include "engine/files/LogicalNames.h"
#include "engine/render/TRenderer.h"
#include "engine/sound/TSoundManager.h"
#include "engine/text/TStringTable.h"
#include "engine/xml/TXmlNode.h"

// Every call tolerates a null manager or table, so start-up and shutdown stay
// whole when a part could not be made.

namespace {
// RendererCreate makes the renderer through Instance(), so its existence is tracked apart from
// that call: asking Instance() just to test would defeat the check.
bool gRendererMade = false;
// The renderer once start-up has made it; drawing calls before that do nothing.
TRenderer* TRendererIfAny() { return gRendererMade ? TRenderer::Instance() : nullptr; }
}  // namespace

// A failed load shows as a missing settings element, which gives false. A name that occurs twice
// is reported twice, so with SetConfig as the receiver the later value wins.
bool LoadSettingsFile(const TString& logicalName, const std::function<void(const TString&, const TString&)>& each) {
  TXmlNode root;
  root.LoadFile(logicalName);
  TXmlNode* settings = root.FindChild("settings");
  if (!settings) return false;
  TString name;
  TXmlNode* child = nullptr;
  settings->ResetChildIterator();
  while (settings->NextChild(&name, &child)) {
    // Declarations and comments parse as childless elements whose names start so.
    if (name.Length() > 0 && name[0] != '?' && name[0] != '!') each(name, child->GetText());
  }
  return true;
}

void FilesStartUp(const TString& user, const TString& common, const TString& desktop, bool firstPeek) {
  SetFileFolders(user, common, desktop);
  SetFirstPeek(firstPeek);
  BuildNameMap();
}

void FilesShutDown() { ClearNameMap(); }
bool FilesNextName(const TString& prefix, TString* cursor) { return EnumerateNames(prefix, cursor, false); }

TStringTable* CreateStringTable() { return new TStringTable(); }
void DestroyStringTable(TStringTable* table) { delete table; }
bool StringTableReload(TStringTable* table, const TString& name) { return table && table->Reload(name); }
bool StringTableLoad(TStringTable* table, const TString& name) { return table && table->Load(name); }

TAssetManager* CreateAssetManager() {
  auto* manager = new TAssetManager();
  TAssetManager::SetCurrent(manager);
  return manager;
}

void DestroyAssetManager(TAssetManager* manager) {
  // Unregisters before the delete, so Get() cannot hand out a dying manager, and only when this
  // one is current, so another manager registered since then stays in place.
  if (TAssetManager::Get() == manager) TAssetManager::SetCurrent(nullptr);
  delete manager;
}

TSoundManager* CreateSoundManager() {
  auto* manager = new TSoundManager();
  TSoundManager::SetCurrent(manager);
  return manager;
}

bool StartSoundManager(TSoundManager* manager) { return manager && manager->StartThread(); }

void DestroySoundManager(TSoundManager* manager) {
  if (TSoundManager::Get() == manager) TSoundManager::SetCurrent(nullptr);
  delete manager;
}

void UpdateSoundManager(TSoundManager* manager) {
  if (manager) manager->Update();
}

void SetSoundEnabled(TSoundManager* manager, bool on) {
  if (manager) manager->SetSoundEnabled(on);
}

float GetSoundMasterVolume() {
  TSoundManager* manager = TSoundManager::Get();
  return manager ? manager->GetMasterVolume() : 0.0f;
}

void SetSoundMasterVolume(float volume) {
  if (TSoundManager* manager = TSoundManager::Get()) manager->SetMasterVolume(volume);
}

TPlatformData* RendererCreate() {
  gRendererMade = true;
  return TRenderer::Instance()->GetPlatformData();
}

void RendererDestroy() {
  if (!gRendererMade) return;
  // The flag drops before the renderer goes, so drawing calls made during its teardown find none,
  // and a second RendererDestroy returns at once.
  gRendererMade = false;
  TRenderer::Destroy();
}

void RendererToggleFps() {
  if (TRenderer* r = TRendererIfAny()) r->ToggleFps();
}

void RendererResetClip(int width, int height) {
  if (TRenderer* r = TRendererIfAny()) {
    // One pop and one push keep the clip stack at the same depth; a rectangle must therefore
    // already be on it.
    r->PopClipRect();
    r->PushClipRect(TRect(0, 0, width, height));
  }
}

void RendererClearRoot(int width, int height) {
  if (TRenderer* r = TRendererIfAny()) r->FillRect(TRect(0, 0, width, height), TColor(0, 0, 0, 0), nullptr);
}
