// SubmitDialog ("SubmitDialog"): submits the player's best unsubmitted local
// score to the score server, under a typed name and, unless scores are
// anonymous, the player's account (user name, password, remember). The form
// (phase 0) becomes the waiting and result view (phase 1) on submit; success
// closes the dialog and sends the high-score screen to the global list.
// Main thread only.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/BoxedText.h"

class CheckBox;
class EditBox;
class ImageButton;

class SubmitDialog : public CDialog {
 public:
  static constexpr int kForm = 0, kResult = 1;
  static constexpr int kWaiting = 0, kFailed = 1, kSucceeded = 2;

  SubmitDialog();
  ~SubmitDialog() override;

  void Draw() override;
  void OnUpdate() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnKeyChar(int key) override;

  int GetPhase() const { return mPhase; }
  int GetResult() const { return mResult; }
  const TString& GetStatusText() const { return mStatusText; }
  EditBox& PlayerNameBox() const { return *mPlayerName; }
  EditBox& UserNameBox() const { return *mUserName; }
  EditBox& PasswordBox() const { return *mPassword; }
  CheckBox& RememberBox() const { return *mRemember; }
  ImageButton& SubmitButton() const { return *mSubmit; }
  ImageButton& CancelButton() const { return *mCancel; }
  ImageButton& OkButton() const { return *mOk; }

 private:
  void Submit();
  void PollSubmission();
  void MoveFocus();

  std::unique_ptr<ImageButton> mSubmit, mCancel, mOk;
  std::unique_ptr<EditBox> mPlayerName, mUserName, mPassword;
  std::unique_ptr<CheckBox> mRemember;
  bool mAnonymous = false;
  int mPhase = kForm;
  int mResult = kWaiting;
  TString mStatusText;
  mutable BoxedText mStatusBox;
};
