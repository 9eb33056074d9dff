/*
 * Runs a form that sends a score under a typed name and then follows the request to its end.
 * Submit hands the names to the score store and switches mPhase to the result view; from then on
 * OnUpdate polls the store while mResult is kWaiting. A finished request closes the dialog, a
 * failed one leaves its text on view, and ok leads back to the form. Input and drawing depend on
 * mPhase, while mAnonymous drops the account fields from view, updates and focus. The score store
 * is looked up at each use and may be absent.
 */
#include "game/frontend/dialogs/SubmitDialog.h"

#include "engine/core/TRect.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/services/Settings.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/widgets/CheckBox.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/EditBox.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

const TColor kBrown(115 / 255.0f, 54 / 255.0f, 15 / 255.0f, 1.0f);
constexpr int kTexButton = 12, kTexEdit = 17, kTexCheckBox = 18;

TZnHiscores* Scores() {
  ProfileManager* profiles = GetProfileManager();
  return profiles ? profiles->GetHiscores() : nullptr;
}

}  // namespace

SubmitDialog::SubmitDialog() : mAnonymous(IsEnabled("hiscoreanon")) {
  // The size is set first because the button rows below are placed from mHeight.
  SetSizeInTiles(2, mAnonymous ? 1 : 3);
  ProfileManager* profiles = GetProfileManager();
  const int score = profiles ? profiles->GetPlayerLocalScore() : 0;
  mTitle = GetText("your score:") + FormatNumber(score);

  TTextLayout* font = gRes.fonts[kFontCentred].get();
  TTextLayout* left = gRes.fonts[kFontLeft].get();
  const int drop = mAnonymous ? 10 : 0;
  mSubmit = std::make_unique<ImageButton>(70, mHeight - 55 + drop, GlobalTexture(kTexButton), font,
                                          GetText("submit"), 0.7f);
  mOk =
      std::make_unique<ImageButton>(155, mHeight - 55, GlobalTexture(kTexButton), font, GetText("ok"), 0.7f);
  mCancel = std::make_unique<ImageButton>(225, mHeight - 55 + drop, GlobalTexture(kTexButton), font,
                                          GetText("cancel"), 0.7f);
  for (ImageButton* button : {mSubmit.get(), mOk.get(), mCancel.get()})
    button->SetColorSet(kDialogButtonColors);

  // The account boxes are made even in anonymous mode: the code below and OnUpdate use them
  // without a null check.
  mUserName = std::make_unique<EditBox>(63, 200, GlobalTexture(kTexEdit), kBrown, left);
  mPassword = std::make_unique<EditBox>(63, 280, GlobalTexture(kTexEdit), kBrown, left);
  mPassword->password = true;
  mRemember = std::make_unique<CheckBox>(100, 340, GetText("remember my account"),
                                         GlobalTexture(kTexCheckBox), kBrown, left);
  mRemember->checked = profiles && profiles->GetRememberAccount();
  TZnHiscores* scores = Scores();
  if (mRemember->checked && scores) {
    TString name, password;
    if (scores->GetStoredAccount(&name, &password)) {
      mUserName->text = name;
      mPassword->text = password;
    }
  }
  // Made last, so the shared edit window starts with the player's name; only
  // this box takes typing until the player chooses another.
  mPlayerName = std::make_unique<EditBox>(63, 65, GlobalTexture(kTexEdit), kBrown, left);
  if (profiles) mPlayerName->text = profiles->GetCurrentUserName();
  // A press on the box's own corner gives it the focus, the same way a click would.
  mPlayerName->OnMouseDown(63, 65);
  mUserName->active = false;
  mPassword->active = false;
  mDefaultButton = mSubmit.get();
  mCancelButton = mCancel.get();
}

SubmitDialog::~SubmitDialog() = default;

void SubmitDialog::OnUpdate() {
  if (mPhase == kForm) {
    // One filled box is enough, because with no user name the account form sends the player name
    // instead.
    mSubmit->enabled = !mPlayerName->text.IsEmpty() || !mUserName->text.IsEmpty();
    mPlayerName->Update();
    if (!mAnonymous) {
      mUserName->Update();
      mPassword->Update();
    }
  } else if (mResult == kWaiting) {
    PollSubmission();
  }
}

// Asks the store once for its progress and changes nothing while the request is running, so
// OnUpdate calls it again on the next update. Without a store the result counts as failed, which
// ends the waiting. Once mResult leaves kWaiting, no further polls follow until the next Submit.
void SubmitDialog::PollSubmission() {
  TZnHiscores* scores = Scores();
  char error[512] = {};
  bool hasScore = false;
  const int result = scores ? scores->PollServer(error, sizeof error, &hasScore) : TZnHiscores::kPollFailed;
  if (result == TZnHiscores::kPollRunning) return;
  if (result == TZnHiscores::kPollDone) {
    mStatusText = "Submition complete successfully";
    mResult = kSucceeded;
    gHiscoreRefreshRequested = true;
    Close();
    return;
  }
  // An answer that could not be read comes with the no-connection text.
  if (!scores)
    mStatusText = "No score store";
  else
    mStatusText = scores->LastAnswerUnreadable() ? GetText("server answer unreadable") : TString(error);
  mResult = kFailed;
}

void SubmitDialog::OnMouseDown(int x, int y) {
  if (mPhase == kResult) {
    if (mOk->OnMouseDown()) mPhase = kForm;
    return;
  }
  // A press of Enter or Escape arrives at (0, 0) and must not move the focus.
  const bool key =
      (mSubmit->state == ImageButton::kHover || mCancel->state == ImageButton::kHover) && x == 0 && y == 0;
  if (!key) {
    mPlayerName->OnMouseDown(x, y);
    if (!mAnonymous) {
      mUserName->OnMouseDown(x, y);
      mPassword->OnMouseDown(x, y);
      mRemember->OnClick(x, y);
    }
  }
  if (mSubmit->OnMouseDown()) {
    // A press on a disabled submit button ends here and is not passed on to cancel.
    if (mSubmit->enabled) Submit();
  } else if (mCancel->OnMouseDown()) {
    Close();
  }
}

void SubmitDialog::Submit() {
  TZnHiscores* scores = Scores();
  ProfileManager* profiles = GetProfileManager();
  bool started = false;
  if (scores && mAnonymous) {
    started = scores->SubmitScore(mPlayerName->text.CStr(), "", true);
  } else if (scores) {
    TString name = mUserName->text;
    TString password = mPassword->text;
    bool remember = mRemember->checked;
    // With no user name the player name is sent with an empty password, and the profile's remember
    // setting is cleared, so the next dialog does not load a stored account.
    if (name.IsEmpty()) {
      name = mPlayerName->text;
      password = "";
      remember = true;
      if (profiles) profiles->SetRememberAccount(false);
    } else if (profiles) {
      profiles->SetRememberAccount(mRemember->checked);
    }
    started = scores->SubmitScore(name.CStr(), password.CStr(), remember);
  }
  // The waiting state must be set before PollSubmission runs below, since that call may write a
  // failure and its text, which these lines would otherwise overwrite.
  mPhase = kResult;
  mResult = kWaiting;
  mStatusText = "Connecting to server...";
  // A request that could not even start is a failure now, not a wait.
  if (!started) PollSubmission();
}

void SubmitDialog::OnMouseMove(int x, int y) {
  if (mPhase == kForm) {
    mSubmit->OnMouseMove(x, y);
    mCancel->OnMouseMove(x, y);
  } else {
    mOk->OnMouseMove(x, y);
  }
}

void SubmitDialog::OnKeyChar(int key) {
  // Only the low byte of the key is compared, and 9 is Tab. Anonymous mode has a single box on
  // show, so there is nowhere to move.
  if (mAnonymous || mPhase != kForm || (key & 0xFF) != 9) return;
  MoveFocus();
}

// Tab: player name -> user name -> password -> player name.
void SubmitDialog::MoveFocus() {
  // With no box active the target is null: every box then gets the far-off press and none gains
  // the focus.
  EditBox* target = mUserName->active     ? mPassword.get()
                    : mPassword->active   ? mPlayerName.get()
                    : mPlayerName->active ? mUserName.get()
                                          : nullptr;
  const int x = target ? target->x : 0;
  const int y = target ? target->y : 0;
  // Deactivate first, so the target's text (not another box's) goes to the
  // shared edit window.
  for (EditBox* box : {mPlayerName.get(), mUserName.get(), mPassword.get()}) {
    if (box != target) box->OnMouseDown(-1000000, -1000000);
  }
  if (target) target->OnMouseDown(x, y);
}

void SubmitDialog::Draw() {
  if (mPhase == kResult) {
    mOk->Draw();
    TTextLayout* layout = gRes.fonts[kFontCentred].get();
    if (!layout) return;
    // The status may be the server's own message, of any length.
    layout->SetText(mStatusBox.Fitted(layout, mStatusText, 300, mHeight - 20, 1.0f, 0));
    layout->SetColor(kBrown);
    // The size and the rectangle below match the 300 by mHeight - 20 given to Fitted; all must
    // change together, or the text is drawn in a different area from the one it was fitted to.
    layout->SetSize(300, mHeight - 20);
    DrawLaidOutText(*layout, TRect(68, 0, 68 + 300, mHeight - 20), 1.0f, 0, 1, nullptr);
    return;
  }
  mSubmit->Draw();
  mCancel->Draw();
  DrawText(GetText("player name"), float(mWidth / 2), 50, 1.0f, kBrown, 0);
  mPlayerName->Draw();
  if (mAnonymous) return;
  DrawText(GetText("your orvane account"), 100, 140, 1.2f, kBrown, -1);
  DrawText(GetText("user name"), float(mWidth / 2), 190, 1.0f, kBrown, 0);
  mUserName->Draw();
  DrawText(GetText("password"), float(mWidth / 2), 270, 1.0f, kBrown, 0);
  mPassword->Draw();
  mRemember->Draw();
}

std::unique_ptr<CDialog> MakeSubmitDialog() {
  return std::make_unique<SubmitDialog>();
}
