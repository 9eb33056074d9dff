/*
 * Builds a new dialog from its name, compared exactly and with case, and hands its ownership to
 * the caller.
 */
#include "game/frontend/dialogs/DialogFactory.h"

#include <cstring>

#include "game/frontend/dialogs/CDialog.h"

std::unique_ptr<CDialog> MakeDialogByName(const TString& name, int argument) {
  const char* n = name.CStr();
  if (strcmp(n, "OptionsDialog") == 0) return MakeOptionsDialog(argument);
  if (strcmp(n, "YesNoDialog") == 0) return MakeYesNoDialog(argument);
  // The argument is dropped for dialogs whose Make function takes none; of the names here, only
  // the options, yes/no, credits and policy dialogs receive it.
  if (strcmp(n, "StartDialog") == 0) return MakeStartDialog();
  if (strcmp(n, "GameMenuDialog") == 0) return MakeGameMenuDialog();
  if (strcmp(n, "LevelCompleteDialog") == 0) return MakeLevelCompleteDialog();
  if (strcmp(n, "SubmitDialog") == 0) return MakeSubmitDialog();
  if (strcmp(n, "MoreInfoDialog") == 0) return MakeMoreInfoDialog();
  if (strcmp(n, "CreditsDialog") == 0) return MakeCreditsDialog(argument);
  if (strcmp(n, "PolicyDialog") == 0) return MakePolicyDialog(argument);
  return nullptr;
}
