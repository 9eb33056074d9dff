// What start-up, the event pump and shutdown ask of the areas built beside the
// platform (files and settings file, string table, sound, renderer, assets), in one
// place. Each call is safe when its area has nothing to offer yet: it does nothing
// and answers false or null.
#pragma once

#include <functional>

#include "engine/core/TString.h"

class TAssetManager;
class TPlatformData;
class TSoundManager;
class TStringTable;

// Calls `each` with the name and text of every child of the settings file's
// <settings> element, in document order. False when the file is missing or unreadable.
bool LoadSettingsFile(const TString& logicalName, const std::function<void(const TString&, const TString&)>& each);

// Logical file names: folder roots, the exclusion-file choice and the name map.
void FilesStartUp(const TString& user, const TString& common, const TString& desktop, bool firstPeek);
void FilesShutDown();
// Steps through logical names with a prefix, in key order, without subfolders.
bool FilesNextName(const TString& prefix, TString* cursor);

TStringTable* CreateStringTable();
void DestroyStringTable(TStringTable* table);
bool StringTableReload(TStringTable* table, const TString& name);
bool StringTableLoad(TStringTable* table, const TString& name);

TAssetManager* CreateAssetManager();
void DestroyAssetManager(TAssetManager* manager);

TSoundManager* CreateSoundManager();
bool StartSoundManager(TSoundManager* manager);
void DestroySoundManager(TSoundManager* manager);
void UpdateSoundManager(TSoundManager* manager);
void SetSoundEnabled(TSoundManager* manager, bool on);
float GetSoundMasterVolume();
void SetSoundMasterVolume(float volume);

// Gives the display device the platform object's state and the engine's services;
// UnjoinDisplayHost returns it to its defaults (shutdown, before the engine goes).
class TEngine;
void JoinDisplayHost(TEngine* engine);
void UnjoinDisplayHost();

// Makes the render-state singleton; answers its display object.
TPlatformData* RendererCreate();
void RendererDestroy();
void RendererToggleFps();
// Replaces the clip rectangle by (0, 0, width, height).
void RendererResetClip(int width, int height);
// Clears the root rectangle to transparent black.
void RendererClearRoot(int width, int height);
