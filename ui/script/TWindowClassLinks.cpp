/*
 * Answers for the standard window classes as if none existed: queries return null or false,
 * setters change nothing, and only starting a movie also logs. Callers fetch the current links
 * through WindowClassLinks(), which falls back to a static default object until
 * SetWindowClassLinks installs another, whose overrides then take the calls.
 */
#include "ui/script/TWindowClassLinks.h"

#include <set>
#include <string>

#include "engine/core/Log.h"

namespace {

TWindowClassLinks gDefaults;
TWindowClassLinks* gLinks = nullptr;

}  // namespace

TWindowClassLinks& WindowClassLinks() {
  return gLinks ? *gLinks : gDefaults;
}
void SetWindowClassLinks(TWindowClassLinks* links) {
  // Only the pointer is kept, so the object must stay alive until it is replaced or reset with
  // null.
  gLinks = links;
}

void TWindowClassLinks::Missing(const char* what) {
  // Shared by all link objects for the whole run: a second "movie" request adds nothing and logs
  // nothing.
  static std::set<std::string> logged;
  if (logged.insert(what).second) LogMessage("Layout scripts: no %s windows in this program; ignored", what);
}

TWindowFactory TWindowClassLinks::GetFactory(const TString&) {
  return nullptr;
}
bool TWindowClassLinks::GetLabel(TWindow*, TString*) {
  return false;
}
bool TWindowClassLinks::SetLabel(TWindow*, const TString&) {
  return false;
}
bool TWindowClassLinks::IsButton(TWindow*) {
  return false;
}
bool TWindowClassLinks::IsDefaultButton(TWindow*) {
  return false;
}
bool TWindowClassLinks::ClickButton(TWindow*) {
  return false;
}
bool TWindowClassLinks::GetToggleState(TWindow*) {
  return false;
}
void TWindowClassLinks::SetToggleState(TWindow*, bool) {}
bool TWindowClassLinks::SetCommand(TWindow*, TLuaFunction*) {
  return false;
}
bool TWindowClassLinks::SelectLayer(TWindow*, int) {
  return false;
}
bool TWindowClassLinks::SetBitmap(TWindow*, const TString&, float) {
  return false;
}
bool TWindowClassLinks::ImageLoaded(TWindow*) {
  return false;
}
bool TWindowClassLinks::SetImageTurn(TWindow*, int, bool) {
  return false;
}

TMovieWindow* TWindowClassLinks::StartMovie(const TString&, bool, bool) {
  Missing("movie");
  return nullptr;
}

bool TWindowClassLinks::IsMoviePlaying(TMovieWindow*) {
  return false;
}
void TWindowClassLinks::StopMovie(TMovieWindow*) {}
