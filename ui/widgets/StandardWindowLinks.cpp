/*
 * Answers requests made on plain window pointers by checking the window's class id, casting down
 * to the concrete widget and forwarding the call. A null window or one of the wrong kind is turned
 * away, mostly with false, so callers may ask without knowing the type. One shared instance serves
 * the whole program once InstallStandardWindowLinks has registered it. Movies differ: StartMovie
 * hands out a heap object that lives until it is given to StopMovie.
 */
#include "ui/widgets/StandardWindowLinks.h"

#include "engine/texture/TTexture.h"
#include "ui/widgets/TButton.h"
#include "ui/widgets/TImage.h"
#include "ui/widgets/TLayeredWindow.h"
#include "ui/widgets/TMovieWindow.h"
#include "ui/widgets/TText.h"
#include "ui/widgets/TTextEdit.h"
#include "ui/widgets/TXSellWindow.h"

namespace {

// The static_cast has no run-time check of its own, so the IsKindOf test must come first. Null
// passes through as null, which leaves callers a single test for both cases.
TButton* AsButton(TWindow* window) {
  return window && window->IsKindOf(TButton::ClassId()) ? static_cast<TButton*>(window) : nullptr;
}

TText* AsText(TWindow* window) {
  return window && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
}

TImage* AsImage(TWindow* window) {
  return window && window->IsKindOf(TImage::ClassId()) ? static_cast<TImage*>(window) : nullptr;
}

}  // namespace

TStandardWindowLinks& StandardWindowLinks() {
  // Built on the first call and kept until the program exits, so the pointer registered below
  // stays valid.
  static TStandardWindowLinks links;
  return links;
}

void InstallStandardWindowLinks() { SetWindowClassLinks(&StandardWindowLinks()); }

// An unknown type name gives null, which the caller has to test before calling the factory.
TWindowFactory TStandardWindowLinks::GetFactory(const TString& typeName) {
  if (typeName == "Button") return &TButton::Create;
  if (typeName == "XSellWindow") return &TXSellWindow::Create;
  if (typeName == "Text") return &TText::Create;
  if (typeName == "TextEdit") return &TTextEdit::Create;
  if (typeName == "Bitmap") return &TImage::Create;
  return nullptr;
}

// --- Texts and labels ---------------------------------------------------------------

bool TStandardWindowLinks::GetText(TWindow* window, TString* text) {
  TText* textWindow = AsText(window);
  // On false the caller's string is left as it was.
  if (!textWindow) return false;
  *text = textWindow->GetText();
  return true;
}

bool TStandardWindowLinks::SetText(TWindow* window, const TString& text) {
  TText* textWindow = AsText(window);
  if (!textWindow) return false;
  textWindow->SetText(text);
  return true;
}

bool TStandardWindowLinks::GetLabel(TWindow* window, TString* label) {
  if (TButton* button = AsButton(window)) {
    *label = TString();
    // The inner result is dropped: a button without a label window, or whose label is not a text,
    // still succeeds with the default string set above.
    if (TWindow* text = button->GetLabelWindow()) GetText(text, label);
    return true;
  }
  return GetText(window, label);
}

bool TStandardWindowLinks::SetLabel(TWindow* window, const TString& label) {
  if (TButton* button = AsButton(window)) {
    if (TWindow* text = button->GetLabelWindow()) SetText(text, label);
    // True says the window is a button, even if it had no label to change.
    return true;
  }
  return SetText(window, label);
}

// --- Buttons and layers ---------------------------------------------------------------

bool TStandardWindowLinks::IsButton(TWindow* window) { return AsButton(window) != nullptr; }

bool TStandardWindowLinks::IsDefaultButton(TWindow* window) {
  TButton* button = AsButton(window);
  // A hidden button does not count as the default, even with the flag set.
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
  // Reached only for a button, so a refused window leaves no action allocated.
  button->SetAction(new TButton::LuaAction(command));
  return true;
}

bool TStandardWindowLinks::SelectLayer(TWindow* window, int layer) {
  if (!window || !window->IsKindOf(TLayeredWindow::ClassId())) return false;
  static_cast<TLayeredWindow*>(window)->SelectLayer(layer);
  return true;
}

// --- Images ------------------------------------------------------------------------------

bool TStandardWindowLinks::SetBitmap(TWindow* window, const TString& file, float scale) {
  TImage* image = AsImage(window);
  if (!image) return false;
  image->SetImage(TTexture::Get(file), scale);
  return true;
}

bool TStandardWindowLinks::ImageLoaded(TWindow* window) {
  TImage* image = AsImage(window);
  return image && image->HasImage();
}

bool TStandardWindowLinks::SetImageTurn(TWindow* window, int flips, bool rotated) {
  TImage* image = AsImage(window);
  if (!image) return false;
  // Only the low two bits count: 5 becomes 1, and -1 becomes 3.
  image->SetFlips(uint32_t(flips) & 3u);
  image->SetRotated(rotated);
  return true;
}

// --- The movie window -------------------------------------------------------------------

TMovieWindow* TStandardWindowLinks::StartMovie(const TString& file, bool translate, bool allowInput) {
  auto* movie = new TMovieWindow(file);
  if (movie->Start(false, translate, allowInput)) return movie;
  // A movie that fails to start never reaches the caller, so it is deleted here.
  delete movie;
  return nullptr;
}

bool TStandardWindowLinks::IsMoviePlaying(TMovieWindow* movie) { return movie && movie->IsPlaying(); }

void TStandardWindowLinks::StopMovie(TMovieWindow* movie) {
  if (!movie) return;
  movie->Stop();
  // The caller's pointer dangles from here on and must not go to IsMoviePlaying or StopMovie
  // again.
  delete movie;
}
