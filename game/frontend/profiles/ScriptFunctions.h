// The game's global script functions for the layout scripts of the profile and
// options dialogs: ToggleFullScreen, ToggleSoundMute, SetCurrentGameMode,
// GetNumUsers, CreateNewUser, SetCurrentUser, ChangeCurrentUserName,
// DeleteUser, IsNameInUse and QuitToMainMenu, each bound to the profile manager.
#pragma once

class ProfileManager;

// Registers them in the window manager's layout-script state (nothing when
// there is none).
void RegisterScriptFunctions(ProfileManager* manager);
// Sets them to nil again, so no script reaches a manager that is gone.
void UnregisterScriptFunctions();
