// A layered window with four looks that acts as a push, toggle or radio
// button. It follows the pointer through idle, hover and pressed states
// (holding the mouse capture while hovered or pressed), plays its click and
// rollover sounds, can be shaped by a mask image, and on a click queues a
// button-press message, can close its modal window and can run an action.
//
// Layers by state: a push button shows layer 0 idle, 1 pressed, 2 hovered; a
// toggle or radio button with toggled bit T shows T idle, 1 - T pressed and
// 2 + T hovered. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/TColor.h"
#include "engine/texture/TTexture.h"
#include "ui/script/TWindowScript.h"
#include "ui/widgets/TLayeredWindow.h"

class TLuaFunction;
class TSound;

class TButton : public TLayeredWindow {
 public:
  enum Type { kPush = 0, kToggle = 1, kRadio = 2 };
  enum State { kIdle = 0, kPressed = 1, kHover = 2 };
  enum ButtonFlag : uint8_t { kSendToParent = 0x1, kToggledOn = 0x2, kClose = 0x4, kDefault = 0x8 };
  // Sound slots by state.
  static constexpr int kClickSound = 1;
  static constexpr int kRolloverSound = 2;

  // What a click runs besides its message.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void Run(TButton* button) = 0;
  };

  // Hands a type-8 message "LuaAction:" plus the button's name, with the
  // script function (owned), to the layout scripts.
  class LuaAction : public Action {
   public:
    explicit LuaAction(TLuaFunction* function) : mAction(function) {}
    void Run(TButton* button) override { mAction.Execute(button); }
    TLuaFunction* GetFunction() const { return mAction.GetCommand(); }

   private:
    TLuaAction mAction;
  };

  TButton();
  ~TButton() override;

  static TWindow* Create();
  static TClassId ClassId();
  const char* GetClassName() const override { return "TButton"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TLayeredWindow::IsKindOf(id); }

  bool OnAttach() override;
  // Reads "sound", "rolloversound", "mask", "type", "scale", "sendToParent",
  // "beginGroup", "close", "default", "on", "graphics" (image names by look,
  // with "hflip", "vflip", "rotate") and "command".
  void OnCreate(const TWindowStyle* style) override;
  void PostCreate(const TWindowStyle* style) override;
  bool OnMouseDown(TPoint p) override;
  bool OnMouseUp(TPoint p) override;
  bool OnMouseMove(TPoint p) override;
  bool OnMouseLeave() override;
  // Plays the new state's sound when due and shows the state's layer.
  virtual void StateChanged(int state, int previous);
  virtual void SetState(int state);

  int GetState() const { return (mButtonWord >> 4) & 0x7; }
  // Bits 0 to 3 of the argument, read back as a signed 4-bit number.
  void SetType(int type);
  int GetType() const;
  uint8_t GetButtonFlags() const { return mButtonFlags; }
  void SetButtonFlag(uint8_t flag, bool on);
  // A radio button switched on first switches off the other buttons of its group.
  void SetToggled(bool on);
  bool GetToggled() const { return (mButtonFlags & kToggledOn) != 0; }
  // Takes ownership; the previous action is deleted.
  void SetAction(Action* action);
  Action* GetAction() const { return mAction; }
  // Loads a sound by name into a slot (1 click, 2 rollover); empty when it does not load.
  void SetSound(int index, const TString& name);
  bool HasSound(int index) const;
  // Copies the texture's pixels as the mask; the old mask stays when it cannot be locked.
  void SetMask(const TTextureRef& texture);
  // The same from pixels (0xAARRGGBB, row by row).
  void SetMask(const uint32_t* pixels, int width, int height);
  // Whether a point of the button hits it: inside its rectangle and, with a
  // mask, on a mask pixel with a red, green or blue byte of 20 or more.
  bool HitTest(TPoint p) const;

  // Queues the close message (with the close bit) and the button-press
  // message, runs the action; true when the action took the button out of
  // the window tree (the click took the event).
  bool Click();

  // The descendant window named "label".
  TWindow* GetLabelWindow();

 private:
  bool IsInRootTree() const;

  uint32_t mButtonWord = 0;
  uint8_t mButtonFlags = 0;
  Action* mAction = nullptr;
  std::shared_ptr<TSound> mSounds[3];
  std::vector<TColor32> mMask;
  int mMaskWidth = 0, mMaskHeight = 0;
};
