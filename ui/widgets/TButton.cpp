/*
 * Turns pointer events into button states, picture layers, sounds and clicks. SetState stores the
 * state beside the type in one word and calls StateChanged, which picks the layer from state, type
 * and toggled bit. The mouse capture follows the state: leaving idle takes it, and OnMouseLeave
 * gives it up. Releasing a pressed button runs Click, which queues messages and runs the action,
 * and the toggled bit changes after that. For radio buttons, a walk over the parent's children
 * switches off the rest of the group.
 */
#include "ui/widgets/TButton.h"

#include <cmath>
#include <memory>

#include "engine/sound/TSound.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/script/TWindowStyle.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr int kLookCount = 4;
// Mask pixels with every colour byte below this are transparent.
constexpr int kMaskThreshold = 20;

// Walks a parent's children in creation order. The first pass finds the
// group that holds `button`: the last window marked as a group start up to
// and including the button. The second pass switches off every other button
// from that start up to the next group start.
class TRadioButtonSpider : public TWindowSpider {
 public:
  explicit TRadioButtonSpider(TButton* button) : mButton(button) {}

  void FindStart(TWindow* parent) {
    mFinding = true;
    parent->VisitChildren(*this, true);
  }
  void SwitchOthersOff(TWindow* parent) {
    // Without a group start at or before the button there is no group, so nothing is switched off.
    if (!mStart) return;
    mFinding = false;
    mInside = false;
    parent->VisitChildren(*this, true);
  }

  bool Visit(TWindow* window) override {
    const bool groupStart = window->HasFlag(TWindow::kBeginGroup);
    if (mFinding) {
      if (groupStart) mStart = window;
      // Stopping at the button keeps a later group's start from replacing the one found.
      return window != mButton;
    }
    if (window == mStart) {
      mInside = true;
    } else if (mInside && groupStart) {
      return false;
    }
    // SetToggled walks the group just for true, so passing false here cannot start another walk.
    if (mInside && window != mButton && window->IsKindOf(TButton::ClassId()))
      static_cast<TButton*>(window)->SetToggled(false);
    return true;
  }

 private:
  TButton* mButton;
  TWindow* mStart = nullptr;
  bool mFinding = true;
  bool mInside = false;
};

TWindowManager* Manager() { return TWindowManager::Instance(); }

// Takes ownership of the message, which is deleted here when there is no manager to queue it.
void Queue(TMessage* message) {
  if (TWindowManager* manager = Manager())
    manager->QueueMessage(message);
  else
    delete message;
}

// Casting a double outside the int range is undefined, so large values are cut to one billion
// either way first. NaN, which is unequal to itself, gives 0.
int ToInt(double v) {
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

}  // namespace

TButton::TButton() : TLayeredWindow(kLookCount) {}

TButton::~TButton() {
  // Gives up the mouse capture while the button's members are still alive.
  OnMouseLeave();
  delete mAction;
  mAction = nullptr;
}

TWindow* TButton::Create() { return new TButton(); }

TClassId TButton::ClassId() { return reinterpret_cast<TClassId>(&TButton::Create); }

// --- Kind, flags, state -----------------------------------------------------------

void TButton::SetType(int type) {
  mButtonWord = (mButtonWord & ~0xFu) | (static_cast<uint32_t>(type) & 0xFu);
  if (TWindowManager* manager = Manager()) manager->Invalidate();
}

int TButton::GetType() const {
  const int bits = static_cast<int>(mButtonWord & 0xFu);
  // Restores the sign after the 4-bit cut: SetType(-1) stores 15, and 15 - 16 gives -1 again.
  return bits >= 8 ? bits - 16 : bits;
}

void TButton::SetButtonFlag(uint8_t flag, bool on) {
  mButtonFlags = on ? static_cast<uint8_t>(mButtonFlags | flag) : static_cast<uint8_t>(mButtonFlags & ~flag);
}

void TButton::SetState(int state) {
  const int previous = GetState();
  mButtonWord = (mButtonWord & ~0x70u) | ((static_cast<uint32_t>(state) & 0x7u) << 4);
  // Runs even when the state is unchanged. SetToggled relies on this to refresh the layer, and
  // StateChanged then plays no sound.
  StateChanged(GetState(), previous);
}

void TButton::StateChanged(int state, int previous) {
  // A state can be as high as 7 but there are three sound slots, so the state < 3 test must come
  // before the lookup. Pressing is silent here because OnMouseUp plays the click sound.
  if (state != previous && state != kPressed && previous != 3 && HasFlag(kVisible) && state < 3 && mSounds[state])
    mSounds[state]->Play(false);
  int layer = state;
  if (GetType() != kPush) {
    const int toggled = GetToggled() ? 1 : 0;
    // With the button toggled on, idle gives layer 1, pressed 1 - 1 = 0 and hover 2 + 1 = 3.
    layer = state == kPressed ? 1 - toggled : state == kHover ? 2 + toggled : toggled;
  }
  SelectLayer(layer);
}

void TButton::SetToggled(bool on) {
  if (on && GetType() == kRadio) {
    if (TWindow* parent = GetParent()) {
      TRadioButtonSpider spider(this);
      spider.FindStart(parent);
      spider.SwitchOthersOff(parent);
    }
  }
  SetButtonFlag(kToggledOn, on);
  SetState(GetState());
}

void TButton::SetAction(Action* action) {
  if (action == mAction) return;
  delete mAction;
  mAction = action;
}

// --- Sounds and mask --------------------------------------------------------------

void TButton::SetSound(int index, const TString& name) {
  if (index < 0 || index >= 3) return;
  TSoundSpec spec;
  spec.name = name;
  spec.group = kSoundGroupWindow;
  mSounds[index] = TSound::Get(spec);
}

bool TButton::HasSound(int index) const { return index >= 0 && index < 3 && mSounds[index] != nullptr; }

void TButton::SetMask(const TTextureRef& texture) {
  if (!texture) return;
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!texture->Lock(&pixels, &pitch)) return;
  const int width = texture->GetWidth(), height = texture->GetHeight();
  // The pitch counts pixels, not bytes, as it is added to a uint32_t pointer. Rows are copied
  // without their padding because the other overload expects them end to end.
  if (width > 0 && height > 0 && pitch >= width) {
    std::vector<uint32_t> copy;
    copy.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) copy.insert(copy.end(), pixels + static_cast<size_t>(y) * pitch,
                                                 pixels + static_cast<size_t>(y) * pitch + width);
    texture->Unlock();
    SetMask(copy.data(), width, height);
    return;
  }
  texture->Unlock();
}

void TButton::SetMask(const uint32_t* pixels, int width, int height) {
  // The old mask goes first, so null pixels or an empty size leave no mask and the whole rectangle
  // hits.
  mMask.clear();
  mMaskWidth = mMaskHeight = 0;
  if (!pixels || width <= 0 || height <= 0) return;
  mMask.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < mMask.size(); ++i) mMask[i].Set(pixels[i]);
  mMaskWidth = width;
  mMaskHeight = height;
}

bool TButton::HitTest(TPoint p) const {
  if (p.x < 0 || p.y < 0 || p.x >= GetWidth() || p.y >= GetHeight()) return false;
  if (mMask.empty()) return true;
  // Stretches the mask over the button: with a button 200 wide and a mask 50 wide, x = 120 reads
  // column 120 * 50 / 200 = 30. The rectangle test above has already ruled out a zero divisor.
  const int64_t mx = static_cast<int64_t>(p.x) * mMaskWidth / GetWidth();
  const int64_t my = static_cast<int64_t>(p.y) * mMaskHeight / GetHeight();
  if (mx < 0 || my < 0 || mx >= mMaskWidth || my >= mMaskHeight) return false;
  const TColor32& c = mMask[static_cast<size_t>(my) * mMaskWidth + mx];
  return c.GetR() >= kMaskThreshold || c.GetG() >= kMaskThreshold || c.GetB() >= kMaskThreshold;
}

// --- Creation ---------------------------------------------------------------------

bool TButton::OnAttach() {
  SetState(kIdle);
  return true;
}

void TButton::OnCreate(const TWindowStyle* style) {
  TLayeredWindow::OnCreate(style);
  if (!style) return;
  const TString sound = style->GetString("sound", TString());
  const TString rollover = style->GetString("rolloversound", TString());
  const TString mask = style->GetString("mask", TString());
  // Must come before SetToggled and the look count below, which both depend on the type.
  SetType(ToInt(style->GetNumber("type", 0)));
  const float scale = static_cast<float>(style->GetNumber("scale", 1.0));
  const bool sendToParent = style->GetBool("sendToParent", false);
  const bool beginGroup = style->GetBool("beginGroup", false);
  const bool close = style->GetBool("close", false);
  const bool isDefault = style->GetBool("default", false);
  if (style->GetBool("on", false)) SetToggled(true);
  if (beginGroup) mFlags |= kBeginGroup;
  SetButtonFlag(kSendToParent, sendToParent);
  SetButtonFlag(kClose, close);
  SetButtonFlag(kDefault, isDefault);
  if (!sound.IsEmpty()) SetSound(kClickSound, sound);
  if (!rollover.IsEmpty()) SetSound(kRolloverSound, rollover);
  if (!mask.IsEmpty()) SetMask(TTexture::Get(mask));

  if (std::unique_ptr<TLuaTable> graphics{style->GetTable("graphics")}) {
    const int count = GetType() == kPush ? 3 : 4;
    const int flips = (style->GetBool("hflip", false) ? 1 : 0) | (style->GetBool("vflip", false) ? 2 : 0);
    const bool rotate = style->GetBool("rotate", false);
    TWindowClassLinks& links = WindowClassLinks();
    const TWindowFactory makeImage = links.GetFactory("Bitmap");
    for (int i = 0; i < count; ++i) {
      const TString file = graphics->GetString(i + 1, TString());
      if (file.IsEmpty() || !makeImage) continue;
      TWindow* image = makeImage();
      if (!image) continue;
      image->SetName(TString::Format("image%d", i));
      links.SetImageTurn(image, flips, rotate);
      links.SetBitmap(image, file, scale);
      // Selecting layer i first makes AddChild file the image under that look alone. An image that
      // AddChild refuses still belongs to this method and is deleted.
      SelectLayer(i);
      if (!AddChild(image, true)) delete image;
    }
    FitToChildren();
  }
  if (TLuaFunction* command = style->GetFunction("command")) SetAction(new LuaAction(command));
  // Children added from here on join every layer, until SetState selects a single one again.
  SelectLayer(kAllLayers);
}

void TButton::PostCreate(const TWindowStyle* style) {
  TLayeredWindow::PostCreate(style);
  SetState(kIdle);
}

// --- Pointer ----------------------------------------------------------------------

bool TButton::OnMouseDown(TPoint p) {
  // A button that is not idle holds the capture already. A press on a transparent mask pixel is
  // undone below, where OnMouseLeave releases the capture and returns to idle.
  if (GetState() == kIdle)
    if (TWindowManager* manager = Manager()) manager->CaptureMouse(this);
  SetState(kPressed);
  if (!HitTest(p)) OnMouseLeave();
  return true;
}

bool TButton::OnMouseMove(TPoint p) {
  if (!HitTest(p)) {
    // Dragging a pressed button off its shape cancels the press, since OnMouseUp ignores an idle
    // button.
    OnMouseLeave();
    return false;
  }
  if (GetState() == kIdle) {
    SetState(kHover);
    if (TWindowManager* manager = Manager()) manager->CaptureMouse(this);
  }
  return true;
}

bool TButton::OnMouseLeave() {
  if (GetState() != kIdle)
    if (TWindowManager* manager = Manager()) manager->ReleaseMouse(this);
  SetState(kIdle);
  return true;
}

bool TButton::OnMouseUp(TPoint p) {
  if (GetState() == kIdle) return true;
  if (!HitTest(p)) {
    OnMouseLeave();
    return true;
  }
  bool stillOnTop = true;
  if (GetState() == kPressed) {
    if (mSounds[kClickSound] && IsVisible()) mSounds[kClickSound]->Play(false);
    if (Click()) {
      OnMouseLeave();
      return true;
    }
    TWindowManager* manager = Manager();
    // The action may have changed which modal window is on top. Unless it is still the button's
    // own, the button must not return to hover and keep the capture.
    stillOnTop = manager && GetEnclosingModal() == manager->GetTopModal();
    // Follows Click, so an action that reads the toggled bit while it runs sees the value from
    // before this click.
    if (GetType() == kRadio)
      SetToggled(true);
    else if (GetType() == kToggle)
      SetToggled(!GetToggled());
  }
  if (IsVisible() && stillOnTop)
    SetState(kHover);
  else
    OnMouseLeave();
  return true;
}

// --- Clicks -----------------------------------------------------------------------

bool TButton::IsInRootTree() const {
  TWindowManager* manager = Manager();
  const TWindow* root = manager ? manager->GetMainWindow() : nullptr;
  for (const TWindow* w = this; w; w = w->GetParent())
    if (w == root) return true;
  return false;
}

bool TButton::Click() {
  TWindowManager* manager = Manager();
  if (mButtonFlags & kClose) {
    TModalWindow* modal = GetEnclosingModal();
    Queue(new TMessage(TMessage::kCloseWindow, modal ? modal->FormatId() : TString()));
    if (TWindowScript* script = manager ? manager->GetWindowScript() : nullptr)
      script->SetGlobalString("gReturnValue", GetName());
  }
  TWindow* target = GetParent();
  if (mButtonFlags & kSendToParent) {
    // The press message goes to the parent of the topmost modal window instead of the button's own
    // parent, and has a null target when no modal is open.
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    target = top ? top->GetParent() : nullptr;
  }
  // Built before the action runs, so name and target are those at the moment of the click. The
  // action must not delete the button on the spot, as it is used again right after Run.
  auto* message = new TMessage(TMessage::kButtonPress, GetName(), target);
  if (!mAction) {
    Queue(message);
    return false;
  }
  mAction->Run(this);
  if (IsInRootTree()) {
    Queue(message);
    return false;
  }
  // The button's parent may have left the tree along with it, so a message aimed there is dropped,
  // while one for the modal's parent still goes out.
  if (mButtonFlags & kSendToParent)
    Queue(message);
  else
    delete message;
  return true;
}

TWindow* TButton::GetLabelWindow() {
  // Below the button only: a button named "label" is not its own label.
  for (TWindow* child : GetChildren())
    if (TWindow* found = child->FindChild("label", -1)) return found;
  return nullptr;
}
