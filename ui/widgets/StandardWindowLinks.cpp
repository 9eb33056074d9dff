#include "ui/widgets/StandardWindowLinks.h"

#include "ui/widgets/TButton.h"
#include "ui/widgets/TLayeredWindow.h"
#include "ui/widgets/TMovieWindow.h"
#include "ui/widgets/TXSellWindow.h"

namespace {

TButton* AsButton(TWindow* window) {
  return window && window->IsKindOf(TButton::ClassId()) ? static_cast<TButton*>(window) : nullptr;
}

}  // namespace

TStandardWindowLinks& StandardWindowLinks() {
  static TStandardWindowLinks links;
  return links;
}

void InstallStandardWindowLinks() { SetWindowClassLinks(&StandardWindowLinks()); }

TWindowFactory TStandardWindowLinks::GetFactory(const TString& typeName) {
  if (typeName == "Button") return &TButton::Create;
  if (typeName == "XSellWindow") return &TXSellWindow::Create;
  return nullptr;
}

// --- Texts and labels ---------------------------------------------------------------

bool TStandardWindowLinks::GetText(TWindow*, TString*) { return false; }

bool TStandardWindowLinks::SetText(TWindow*, const TString&) { return false; }

bool TStandardWindowLinks::GetLabel(TWindow* window, TString* label) {
  if (TButton* button = AsButton(window)) {
    *label = TString();
    if (TWindow* text = button->GetLabelWindow()) GetText(text, label);
    return true;
  }
  return GetText(window, label);
}

bool TStandardWindowLinks::SetLabel(TWindow* window, const TString& label) {
  if (TButton* button = AsButton(window)) {
    if (TWindow* text = button->GetLabelWindow()) SetText(text, label);
    return true;
  }
  return SetText(window, label);
}

// --- Buttons and layers ---------------------------------------------------------------

bool TStandardWindowLinks::IsButton(TWindow* window) { return AsButton(window) != nullptr; }

bool TStandardWindowLinks::IsDefaultButton(TWindow* window) {
  TButton* button = AsButton(window);
  return button && (button->GetButtonFlags() & TButton::kDefault) && button->IsVisible();
}

bool TStandardWindowLinks::ClickButton(TWindow* window) {
  TButton* button = AsButton(window);
  return button && button->Click();
}

bool TStandardWindowLinks::GetToggleState(TWindow* window) {
  TButton* button = AsButton(window);
  return button && button->GetToggled();
}

void TStandardWindowLinks::SetToggleState(TWindow* window, bool on) {
  if (TButton* button = AsButton(window)) button->SetToggled(on);
}

bool TStandardWindowLinks::SetCommand(TWindow* window, TLuaFunction* command) {
  TButton* button = AsButton(window);
  if (!button) return false;
  button->SetAction(new TButton::LuaAction(command));
  return true;
}

bool TStandardWindowLinks::SelectLayer(TWindow* window, int layer) {
  if (!window || !window->IsKindOf(TLayeredWindow::ClassId())) return false;
  static_cast<TLayeredWindow*>(window)->SelectLayer(layer);
  return true;
}

// --- The movie window -------------------------------------------------------------------

TMovieWindow* TStandardWindowLinks::StartMovie(const TString& file, bool translate, bool allowInput) {
  auto* movie = new TMovieWindow(file);
  if (movie->Start(false, translate, allowInput)) return movie;
  delete movie;
  return nullptr;
}

bool TStandardWindowLinks::IsMoviePlaying(TMovieWindow* movie) { return movie && movie->IsPlaying(); }

void TStandardWindowLinks::StopMovie(TMovieWindow* movie) {
  if (!movie) return;
  movie->Stop();
  delete movie;
}
