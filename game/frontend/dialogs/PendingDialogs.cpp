// Stand-ins for the dialogs not built yet: each is an empty framed panel that
// opens and closes like any dialog, so the table links and every name opens
// something. A dialog's own file replaces its stand-in here.
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/dialogs/DialogFactory.h"

std::unique_ptr<CDialog> MakeSubmitDialog() {
  return std::make_unique<CDialog>();
}
std::unique_ptr<CDialog> MakeMoreInfoDialog() {
  return std::make_unique<CDialog>();
}
