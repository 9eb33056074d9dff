// The engine functions bound into the layout-script state. Window searches
// by name use FindChild with unlimited depth; "the top modal" is the window
// manager's top modal window, "the creation top" the top of the creation
// stack. A function that finds no window, or a window of another class, does
// nothing or answers false, empty or an error text.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/TRenderer.h"
#include "engine/services/Settings.h"
#include "engine/services/TEngine.h"
#include "engine/text/TStringTable.h"
#include "script/lauxlib.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/ScriptBinding.h"
#include "ui/script/ScriptMessages.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/script/TWindowScript.h"
#include "ui/script/TWindowStyle.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

TString ScriptGetConfig(const TString& name) {
  return GetConfig(name);
}
bool ScriptIsEnabled(const TString& name) {
  return IsEnabled(name);
}
unsigned ScriptGetTimer() {
  return GetTimer();
}
bool ScriptStringToClipboard(const TString& text) {
  return StringToClipboard(text);
}

TMessage* CreateNamedMessage(int type, const TString& name) {
  return new TMessage(type, name);
}

// Looks the label up in the engine's string table, with a1 to a5 passed along as its arguments.
// Without an engine or without a table the script gets an empty string, so a caller cannot tell
// that case from an empty entry.
TString ScriptGetString(const TString& label, const TString& a1, const TString& a2, const TString& a3,
                        const TString& a4, const TString& a5) {
  TEngine* engine = TEngine::Instance();
  TStringTable* table = engine ? engine->GetStringTable() : nullptr;
  return table ? table->GetString(label, a1, a2, a3, a4, a5) : TString();
}

}  // namespace

// The quoted names are what layout scripts call, so changing one breaks the scripts that use it.
// BindRaw is for functions that take the lua_State themselves, read their arguments from its stack
// and return how many results they leave there; the other two kinds have typed parameters and
// results. Member bindings carry this object's pointer, so they are usable only while it lives.
void TWindowScript::BindFunctions() {
  lua_State* L = GetState();
  BindMember(L, "PostCreate", this, &TWindowScript::PostCreate);
  BindMember(L, "GetLabel", this, &TWindowScript::GetLabel);
  BindMember(L, "SetLabel", this, &TWindowScript::SetLabel);
  BindMember(L, "_SetBitmap", this, &TWindowScript::SetBitmap);
  BindMember(L, "SetPosition", this, &TWindowScript::SetPosition);
  BindRaw(L, "SetCommand", this, &TWindowScript::SetCommand);
  BindMember(L, "SetWindowName", this, &TWindowScript::SetWindowName);
  BindMember(L, "FillRect", this, &TWindowScript::FillRect);
  BindFree(L, "GetTimer", &ScriptGetTimer);
  BindFree(L, "GetConfig", &ScriptGetConfig);
  BindFree(L, "IsEnabled", &ScriptIsEnabled);
  BindMember(L, "DoSelectLayer", this, &TWindowScript::DoSelectLayer);
  BindMember(L, "EnableWindow", this, &TWindowScript::EnableWindow);
  BindMember(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
  BindMember(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
  BindMember(L, "PopWindow", this, &TWindowScript::PopWindow);
  BindMember(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
  BindFree(L, "StringToClipboard", &ScriptStringToClipboard);
  BindMember(L, "UpdateWindow", this, &TWindowScript::UpdateWindow);
  BindMember(L, "PushModal", this, &TWindowScript::PushModal);
  BindMember(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
  BindMember(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
  BindMember(L, "DoPopModal", this, &TWindowScript::DoPopModal);
  BindRaw(L, "HandleGetMessage", this, &TWindowScript::HandleGetMessage);
  BindRaw(L, "GenericCreate", this, &TWindowScript::GenericCreate);
  BindFree(L, "CreateNamedMessage", &CreateNamedMessage);
  BindMember(L, "CreateCloseMessage", this, &TWindowScript::CreateCloseMessage);
  BindRaw(L, "PostMessage", this, &TWindowScript::PostMessage);
  BindRaw(L, "PostMessageToParent", this, &TWindowScript::PostMessageToParent);
  BindFree(L, "_GetString", &ScriptGetString);
  BindMember(L, "StartMovie", this, &TWindowScript::StartMovie);
  BindMember(L, "IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
  BindMember(L, "StopMovie", this, &TWindowScript::StopMovie);
  BindMember(L, "ImageLoaded", this, &TWindowScript::ImageLoaded);
  BindMember(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
  BindMember(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

// Shared by the functions that act on a finished, showing window. Null stands both for no manager
// or modal window and for an unknown name; GetLabel has to tell these apart and so checks for the
// modal window first.
TWindow* TWindowScript::FindInTopModal(const TString& name) const {
  TWindow* top = mManager ? mManager->GetTopModal() : nullptr;
  return top ? top->FindChild(name, -1) : nullptr;
}

void TWindowScript::PostCreate(TLuaTable* table, const TString&) {
  TWindow* top = GetCreationTop();
  if (!top) return;
  // The style lives on this stack frame, so the window has to take what it needs from it during
  // the call and must not keep the pointer.
  TWindowStyle style(table);
  top->PostCreate(&style);
}

// The answer is always a string, so a script may show it unchecked. With no top modal window it is
// empty; for a missing window "title" it is "title_is_not_found"; a window whose class has no
// label gives the longer text.
TString TWindowScript::GetLabel(const TString& name) {
  if (!mManager || !mManager->GetTopModal()) return TString();
  TWindow* window = FindInTopModal(name);
  if (!window) return name + "_is_not_found";
  TString label;
  if (WindowClassLinks().GetLabel(window, &label)) return label;
  return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScript::SetLabel(const TString& name, const TString& text) {
  if (TWindow* window = FindInTopModal(name)) WindowClassLinks().SetLabel(window, text);
}

void TWindowScript::SetBitmap(const TString& name, const TString& file, float scale) {
  if (TWindow* window = FindInTopModal(name)) WindowClassLinks().SetBitmap(window, file, scale);
}

void TWindowScript::SetPosition(const TString& name, int x, int y) {
  TWindow* window = FindInTopModal(name);
  if (!window) return;
  // Placement codes resolve against the parent with the window's own size.
  TWindow* parent = window->GetParent();
  // PlaceAxis works on x and y in place, which is why the results are used below. The sizes only
  // help to resolve the codes: the window is moved, not resized. Without a parent the extent
  // passed is 0, along with a flag saying there is none.
  int w = window->GetWidth(), h = window->GetHeight();
  TWindow::PlaceAxis(x, w, false, false, parent != nullptr, parent ? parent->GetWidth() : 0);
  TWindow::PlaceAxis(y, h, false, false, parent != nullptr, parent ? parent->GetHeight() : 0);
  window->MoveTo(x, y);
}

int TWindowScript::SetCommand(lua_State* L) {
  const TString name = ScriptToString(L, 1);
  auto* command = new TLuaFunction(L);  // the value on top
  TWindow* window = FindInTopModal(name);
  // SetCommand answers true when the window has taken the function over. In the other cases, no
  // such window or a class that takes no command, the wrapper still belongs to this function and
  // must be deleted here.
  if (!window || !WindowClassLinks().SetCommand(window, command)) delete command;
  return 0;
}

void TWindowScript::SetWindowName(const TString& name) {
  if (TWindow* top = GetCreationTop()) top->SetName(name);
}

void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* colour) {
  TRenderer* renderer = TRenderer::Instance();
  TWindow* root = mManager ? mManager->GetMainWindow() : nullptr;
  if (!renderer || !root) return;
  // Entries 1 to 4 of each table are read by position and a missing one counts as 0, so a colour
  // of three numbers gets 0 as its fourth component. The cast saturates because a script number
  // may lie outside the range of int.
  TRect area(SaturatingCast<int>(rect->GetNumber(1, 0)), SaturatingCast<int>(rect->GetNumber(2, 0)),
             SaturatingCast<int>(rect->GetNumber(3, 0)), SaturatingCast<int>(rect->GetNumber(4, 0)));
  area.Intersect(area, root->GetScreenRect());
  // Clipping to the main window can leave nothing: an area wholly outside it, or one whose left
  // and right are both 10, is dropped before a clip rectangle is pushed. Past this point each push
  // is matched by a pop.
  if (area.right <= area.left || area.bottom <= area.top) return;
  const TColor fill(static_cast<float>(colour->GetNumber(1, 0)), static_cast<float>(colour->GetNumber(2, 0)),
                    static_cast<float>(colour->GetNumber(3, 0)), static_cast<float>(colour->GetNumber(4, 0)));
  renderer->PushClipRect(area);
  renderer->FillRect(area, fill, nullptr);
  renderer->PopClipRect();
}

void TWindowScript::DoSelectLayer(int layer) {
  if (TWindow* top = GetCreationTop()) WindowClassLinks().SelectLayer(top, layer);
}

bool TWindowScript::EnableWindow(const TString& name, bool show) {
  TWindow* level = mManager ? mManager->GetTopModal() : nullptr;
  TWindow* window = nullptr;
  // The search starts at the top modal window and climbs through its parents, so the nearest
  // window of that name wins. A non-null level also proves that mManager is set, which the
  // Invalidate call below relies on.
  for (; level && !window; level = level->GetParent()) window = level->FindChild(name, -1);
  if (!window) return false;
  window->SetVisible(show);
  // A button hidden under the pointer is told that the mouse has left, so it does not stay in its
  // hovered state while it cannot be seen.
  if (!show && WindowClassLinks().IsButton(window)) window->OnMouseLeave();
  mManager->Invalidate();
  return true;
}

bool TWindowScript::GetButtonToggleState(const TString& name) {
  TWindow* level = mManager ? mManager->GetTopModal() : nullptr;
  for (; level; level = level->GetParent()) {
    // The nearest window of that name settles the answer. If it is not a button the result is
    // false, even when a parent level holds a button of the same name.
    if (TWindow* window = level->FindChild(name, -1))
      return WindowClassLinks().IsButton(window) && WindowClassLinks().GetToggleState(window);
  }
  return false;
}

void TWindowScript::SetButtonToggleState(const TString& name, bool on) {
  TWindow* level = mManager ? mManager->GetTopModal() : nullptr;
  // Unlike GetButtonToggleState this does not stop at the first match: it visits every level up to
  // the outermost and sets the button found at each. A match that is not a button is passed over.
  for (; level; level = level->GetParent()) {
    TWindow* window = level->FindChild(name, -1);
    if (window && WindowClassLinks().IsButton(window)) WindowClassLinks().SetToggleState(window, on);
  }
}

void TWindowScript::RealSetFocus(const TString& name) {
  TWindow* top = GetCreationTop();
  if (!top || !mManager) return;
  // The search runs below the creation top, so a window can take the focus while its layout is
  // still being built. An unknown name passes null to SetFocus.
  mManager->SetFocus(top->FindChild(name, -1));
}

void TWindowScript::UpdateWindow() {
  if (mManager) mManager->Invalidate();
}

// The manager receives the new window, and the script gets its id as text, the same form
// CreateCloseMessage puts into its message.
TString TWindowScript::PushModal(const TString& name) {
  if (!mManager) return TString();
  auto* modal = new TModalWindow();
  modal->SetName(name);
  mManager->PushModal(modal);
  return modal->FormatId();
}

void TWindowScript::ClearModalChildren() {
  TWindow* top = mManager ? mManager->GetTopModal() : nullptr;
  if (!top) return;
  // The cast is valid only after the class check, since the top window is held as a plain TWindow.
  if (top->IsKindOf(TModalWindow::ClassId())) static_cast<TModalWindow*>(top)->ClearTasks();
  top->ClearChildren();
  top->SetSize(0, 0);
  top->MoveTo(0, 0);
  // Windows being built inside the modal window are gone.
  ResetCreation(top);
}

// Counts the top modal window and all its parents: a modal window directly inside a parentless
// main window gives 2, and no modal window gives 0.
int TWindowScript::GetWindowDepth() {
  int depth = 0;
  for (TWindow* w = mManager ? mManager->GetTopModal() : nullptr; w; w = w->GetParent()) ++depth;
  return depth;
}

void TWindowScript::DoPopModal(const TString& name) {
  if (mManager) mManager->DoPopModal(name);
}

TMessage* TWindowScript::CreateCloseMessage() {
  TWindow* top = GetCreationTop();
  return new TMessage(TMessage::kCloseWindow, top ? top->FormatId() : TString());
}

void TWindowScript::Post(lua_State* L, bool toParent) {
  // Extra arguments are cut off, and a missing one becomes nil, so the message is the value on
  // top, where the wrapper's constructor picks it up.
  lua_settop(L, 1);
  if (!ToMessage(L, 1)) return;  // holds no message: nothing is posted
  auto* wrapper = new TLuaMessageWrapper(L);
  if (toParent) {
    TWindow* top = mManager ? mManager->GetTopModal() : nullptr;
    // The target is the parent of the top modal window at the time of posting, not of delivery. It
    // is null when there is no such parent.
    wrapper->target = top ? top->GetParent() : nullptr;
  }
  if (mManager)
    mManager->QueueMessage(wrapper);
  else
    delete wrapper;
}

int TWindowScript::PostMessage(lua_State* L) {
  Post(L, false);
  return 0;
}

int TWindowScript::PostMessageToParent(lua_State* L) {
  Post(L, true);
  return 0;
}

bool TWindowScript::StartMovie(const TString& file, bool translate, bool allowInput) {
  // Tested before StopMovie, so an empty name leaves a running movie alone.
  if (file.IsEmpty()) return false;
  StopMovie();  // one movie window at a time
  mMovie = WindowClassLinks().StartMovie(file, translate, allowInput);
  return mMovie != nullptr;
}

bool TWindowScript::IsMoviePlaying() {
  // A held movie is not enough, because mMovie stays set until StopMovie is called or another
  // movie is started.
  return mMovie && WindowClassLinks().IsMoviePlaying(mMovie);
}

void TWindowScript::StopMovie() {
  if (!mMovie) return;
  TMovieWindow* movie = mMovie;
  // Cleared before the stop call, so that a call back into StopMovie or IsMoviePlaying meanwhile
  // finds no movie and the same one is not stopped twice.
  mMovie = nullptr;
  WindowClassLinks().StopMovie(movie);
}

bool TWindowScript::ImageLoaded(const TString& name) {
  TWindow* window = FindInTopModal(name);
  return window && WindowClassLinks().ImageLoaded(window);
}

void TWindowScript::DestroyWindow(const TString& name) {
  TWindow* top = GetCreationTop();
  TWindow* window = top ? top->FindChild(name, -1) : nullptr;
  // A window without a parent is left alone, as there is nothing to detach it from.
  if (!window || !window->GetParent() || !mManager) return;
  // Modal windows close through the modal stack; windows still being built
  // are owned elsewhere.
  if (window->HasFlag(TWindow::kModalLayer) ||
      std::find(mCreation.begin(), mCreation.end(), window) != mCreation.end()) {
    LogMessage("DestroyWindow: '%s' cannot be destroyed from a script now", name.CStr());
    return;
  }
  // Detached at once, so the parent no longer holds it; the deletion is left to the manager and
  // not done in the middle of a script call.
  window->GetParent()->RemoveChild(window);
  mManager->DeleteLater(window);
}

void TWindowScript::DoFitToChildren() {
  if (TWindow* top = GetCreationTop()) top->FitToChildren();
}
