// TTextEdit: a one-line text input field. A text window whose shown text is
// built from the edit text, the cursor position and a blinking cursor mark;
// it takes typed characters and editing keys while it has the focus, can
// mask its content as a password, limits its length in bytes, drops the
// characters of an ignore set, pastes from the clipboard, and passes the
// focus round the edit fields of its modal window with Tab. Each change is
// announced with a message of type 7 carrying the field's name. Layout
// scripts create it as "TextEdit".
//
// The shown text escapes "<", ">" and "\", so it always shows exactly the
// edit text; the cursor mark is its only tag. The cursor, Backspace and
// Delete step over whole UTF-8 characters, and a paste cut to the length
// limit never ends inside one.
//
// Style keys: those of TText (the label is never translated), "password",
// "length" (default 10), "ignore".
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/TClock.h"
#include "ui/widgets/TText.h"

class TTextEdit : public TText {
 public:
  // What FilterChar is asked about.
  enum FilterKind {
    kInsert = 0,  // a character is inserted
    kMove = 1,    // the cursor moves, or the character before it is deleted
    kEnter = 2,
    kTab = 3,
    kPaste = 4,
    kRefused = 5,  // the field is full, or there is nothing to move over or delete
  };
  static constexpr int kBlinkPeriodMs = 800;

  TTextEdit();
  ~TTextEdit() override;

  static TWindow* Create();
  static TClassId ClassId();
  const char* GetClassName() const override { return "TTextEdit"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TText::IsKindOf(id); }

  void OnCreate(const TWindowStyle* style) override;
  void Draw() override;
  // Refreshes the blinking cursor; keeps the animation running.
  bool Update() override;
  bool OnChar(int ch) override;
  bool OnKeyDown(int key, int flags) override;
  // Replaces the edit text and puts the cursor at its end.
  void SetText(const TString& text) override;
  // The edit text (not the shown text).
  TString GetText() const override { return mEditText; }
  // Whether the input of that kind is taken. Derived fields restrict input
  // or react to Enter, Tab and refusals here.
  virtual bool FilterChar(int kind, int ch);

  void SetEditable(bool on) { mEditable = on; }
  void SetPassword(bool on);
  void SetIgnore(const TString& text) { mIgnore = text; }
  int GetCursor() const { return mCursor; }
  int GetMaxLength() const { return mMaxLength; }
  // The length limit in bytes; typing and pasting stop there.
  void SetMaxLength(int length) { mMaxLength = length; }
  // The edit fields that Tab passes the focus round (shared by one modal window's fields).
  const std::shared_ptr<std::vector<TTextEdit*>>& GetTabGroup() const { return mTabGroup; }

 protected:
  // The clipboard's text (the engine's).
  virtual TString ReadClipboard();

 private:
  void BuildTabGroup();
  void Refresh();
  bool Paste();
  // Queues the type-7 message. Every change of the edit text is announced:
  // typed and ignored characters, Backspace, and also Delete and paste, which
  // are handled keys that change the text as much as typing does.
  void Announce();

  int mMaxLength = 10;
  std::shared_ptr<std::vector<TTextEdit*>> mTabGroup;
  TString mEditText;
  int mCursor = 0;  // byte index in mEditText, at the start of a character
  bool mEditable = true;
  bool mPassword = false;
  bool mCursorShown = false;
  TString mIgnore;
  TClock mBlinkClock;
};
