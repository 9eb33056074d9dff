// Dialogs by name: the table a screen builds its dialogs from.
//
// Each dialog's own file defines its Make function; a dialog that is not built
// yet has a plain stand-in in PendingDialogs.cpp until its file lands.
#pragma once

#include <memory>

#include "engine/core/TString.h"

class CDialog;

std::unique_ptr<CDialog> MakeOptionsDialog(int argument);
// The argument is the question.
std::unique_ptr<CDialog> MakeYesNoDialog(int argument);
std::unique_ptr<CDialog> MakeStartDialog();
std::unique_ptr<CDialog> MakeGameMenuDialog();
std::unique_ptr<CDialog> MakeLevelCompleteDialog();
std::unique_ptr<CDialog> MakeSubmitDialog();
std::unique_ptr<CDialog> MakeMoreInfoDialog();
std::unique_ptr<CDialog> MakeCreditsDialog(int argument);
std::unique_ptr<CDialog> MakePolicyDialog(int argument);

// Null for a name the table does not hold (the caller logs it).
std::unique_ptr<CDialog> MakeDialogByName(const TString& name, int argument);
