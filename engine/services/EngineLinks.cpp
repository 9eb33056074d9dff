#include "engine/services/EngineLinks.h"

#include "engine/asset/TAssetManager.h"
#include "engine/files/LogicalNames.h"
#include "engine/render/TRenderer.h"

// The string table and the sound manager are joined here as each becomes
// available; until then these calls keep start-up and shutdown whole.

namespace {
bool gRendererMade = false;
// The renderer once start-up has made it; drawing calls before that do nothing.
TRenderer* TRendererIfAny() { return gRendererMade ? TRenderer::Instance() : nullptr; }
}  // namespace

bool LoadSettingsFile(const TString&, const std::function<void(const TString&, const TString&)>&) { return false; }

void FilesStartUp(const TString& user, const TString& common, const TString& desktop, bool firstPeek) {
  SetFileFolders(user, common, desktop);
  SetFirstPeek(firstPeek);
  BuildNameMap();
}

void FilesShutDown() { ClearNameMap(); }
bool FilesNextName(const TString& prefix, TString* cursor) { return EnumerateNames(prefix, cursor, false); }

TStringTable* CreateStringTable() { return nullptr; }
void DestroyStringTable(TStringTable*) {}
bool StringTableReload(TStringTable*, const TString&) { return false; }
bool StringTableLoad(TStringTable*, const TString&) { return false; }

TAssetManager* CreateAssetManager() {
  auto* manager = new TAssetManager();
  TAssetManager::SetCurrent(manager);
  return manager;
}

void DestroyAssetManager(TAssetManager* manager) {
  if (TAssetManager::Get() == manager) TAssetManager::SetCurrent(nullptr);
  delete manager;
}

TSoundManager* CreateSoundManager() { return nullptr; }
bool StartSoundManager(TSoundManager*) { return false; }
void DestroySoundManager(TSoundManager*) {}
void UpdateSoundManager(TSoundManager*) {}
void SetSoundEnabled(TSoundManager*, bool) {}
float GetSoundMasterVolume() { return 0.0f; }
void SetSoundMasterVolume(float) {}

TPlatformData* RendererCreate() {
  gRendererMade = true;
  return TRenderer::Instance()->GetPlatformData();
}

void RendererDestroy() {
  if (!gRendererMade) return;
  gRendererMade = false;
  TRenderer::Destroy();
}

void RendererToggleFps() {
  if (TRenderer* r = TRendererIfAny()) r->ToggleFps();
}

void RendererResetClip(int width, int height) {
  if (TRenderer* r = TRendererIfAny()) {
    r->PopClipRect();
    r->PushClipRect(TRect(0, 0, width, height));
  }
}

void RendererClearRoot(int width, int height) {
  if (TRenderer* r = TRendererIfAny()) r->FillRect(TRect(0, 0, width, height), TColor(0, 0, 0, 0), nullptr);
}
