/*
 * Plays a movie file through a Flash control supplied by a replaceable backend. Start hides the
 * cursor, creates the control, checks its version, loads the file and suspends the engine's own
 * drawing. LoadMovie also fills the movie's text variables from the string table for the newer
 * control. Stop undoes this in order and repaints the main window, and the destructor calls it.
 * The backend and the result of its initialisation are shared by all movie windows.
 */
#include "ui/widgets/TMovieWindow.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/display/TPlatformData.h"
#include "engine/platform/TPlatform.h"
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "engine/text/TStringTable.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

// Longest movie path, as the platform's file names allow.
constexpr size_t kMaxPath = 260;

TNoMovieBackend gNoBackend;
TMovieBackend* gBackend = &gNoBackend;
bool gInitialised = false;
bool gAvailable = false;

TPlatform* Platform() {
  TEngine* engine = TEngine::Instance();
  return engine ? engine->GetPlatform() : nullptr;
}

bool IsCursorShown() {
  TPlatform* platform = Platform();
  return platform ? platform->cursorShown : true;
}

void ShowEngineCursor(bool show) {
  if (TEngine* engine = TEngine::Instance()) engine->ShowCursor(show);
}

TPlatformData* Display() {
  TPlatform* platform = Platform();
  return platform ? platform->GetDisplay() : nullptr;
}

// The absolute form of a disk file that exists; empty when there is none.
TString ExistingFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec || !std::filesystem::is_regular_file(absolute, ec)) return TString();
  return TString(absolute.string().c_str());
}

}  // namespace

void TMovieWindow::SetBackend(TMovieBackend* backend) {
  gBackend = backend ? backend : &gNoBackend;
  // Makes the next Start initialise the new backend. The backend is not owned and must outlive its
  // use. Change it while no movie plays, since Stop destroys the blocker through whichever backend
  // is current.
  gInitialised = false;
}

TMovieWindow::TMovieWindow(const TString& fileName, TStringTable* strings) : mFileName(fileName), mStrings(strings) {
  if (!mStrings)
    if (TEngine* engine = TEngine::Instance()) mStrings = engine->GetStringTable();
}

TMovieWindow::~TMovieWindow() { Stop(); }

// --- Control calls -----------------------------------------------------------------

bool TMovieWindow::CallMethod(const TString& name, const TString* first, const TString* second, TString* result) {
  if (!mControl || !mControl->IsAlive()) return false;
  std::vector<TString> args;
  if (first) args.push_back(*first);
  if (first && second) args.push_back(*second);
  TMovieControl::Value value;
  if (!mControl->CallMethod(name, args, &value)) return false;
  // A reply that is not text reads as empty, and the call still counts as successful.
  if (result) {
    const TString* text = std::get_if<TString>(&value);
    *result = text ? *text : TString();
  }
  return true;
}

bool TMovieWindow::SetProperty(const TString& name, const TMovieControl::Value& value) {
  return mControl && mControl->IsAlive() && mControl->SetProperty(name, value);
}

bool TMovieWindow::GetProperty(const TString& name, int32_t* value) {
  return mControl && mControl->IsAlive() && mControl->GetProperty(name, value);
}

int TMovieWindow::GetFlashVersion() {
  if (!mControl || !mControl->IsAlive()) return 0;
  TMovieControl::Value value;
  if (!mControl->CallMethod("FlashVersion", {}, &value)) return 0;
  const int32_t* number = std::get_if<int32_t>(&value);
  // The major version sits in bits 16 to 23, so 0x00060000 gives 6. The 0 returned on failure is
  // below both versions that Start accepts.
  return number ? (*number >> 16) & 0xFF : 0;
}

// --- Start and stop ------------------------------------------------------------------

bool TMovieWindow::Start(bool loop, bool newer, bool interactive) {
  if (mStarted) return true;
  // Read before the cursor is hidden, so that the failure paths and Stop can put it back.
  mSavedCursor = IsCursorShown();
  ShowEngineCursor(false);
  if (interactive) gBackend->UseArrowCursor();
  // Initialisation is tried once per backend. A failure is remembered, and later starts fail at
  // once until SetBackend is called.
  if (!gInitialised) {
    gInitialised = true;
    gAvailable = gBackend->Initialise();
  }
  if (!gAvailable) {
    ShowEngineCursor(mSavedCursor);
    return false;
  }
  TWindowManager* manager = TWindowManager::Instance();
  const TWindow* root = manager ? manager->GetMainWindow() : nullptr;
  const TRect area = root ? root->GetRect() : TRect(0, 0, 800, 600);
  const TString progId = newer ? "ShockwaveFlash.ShockwaveFlash.6" : "ShockwaveFlash.ShockwaveFlash.4";
  const int required = newer ? 6 : 4;
  if (!interactive) mBlocker = gBackend->CreateBlocker(area);
  mControl = gBackend->CreateControl(progId, area);
  const bool ok = mControl && GetFlashVersion() >= required && LoadMovie(loop, newer);
  // mStarted is still false, so Stop would do nothing, and this path has to remove the control and
  // blocker and restore the cursor itself.
  if (!ok) {
    DropControl();
    ShowEngineCursor(mSavedCursor);
    return false;
  }
  mStarted = true;
  if (manager) manager->SetDrawingSuspended(true);
  if (interactive) {
    mInteractive = true;
    if (manager) manager->SetMovieTakesMouse(true);
    mControl->SuppressContextMenu();
  }
  if (TPlatformData* display = Display()) display->FlipToGDISurface();
  return true;
}

bool TMovieWindow::LoadMovie(bool loop, bool play) {
  std::string path = std::string("assets/") + mFileName.CStr();
  if (path.size() > kMaxPath - 1) path.resize(kMaxPath - 1);
  TString found = ExistingFile(path);
  // A file only inside the asset package cannot be played: the control reads disk files.
  if (found.IsEmpty()) found = ExistingFile(mFileName.CStr());
  if (found.IsEmpty()) return false;
  if (!SetProperty("Movie", found) || !SetProperty("Loop", loop)) return false;
  // The older control gets just the file and the loop setting, while the newer one also gets its
  // texts and an explicit Play.
  if (!play) return true;
  // Holds the movie so that its text variables are filled before it plays.
  if (!CallMethod("Stop")) return false;
  FillTextVariables();
  return CallMethod("Play");
}

void TMovieWindow::FillTextVariables() {
  const TString listName = "textvarnames";
  TString list;
  if (CallMethod("GetVariable", &listName, nullptr, &list)) {
    // Each name ends with ";"; a name without one is ignored.
    const std::string names = list.CStr();
    size_t begin = 0;
    for (size_t end; (end = names.find(';', begin)) != std::string::npos; begin = end + 1) {
      const TString name = names.substr(begin, end - begin).c_str();
      // Without a string table the listed variables are set to empty text. A variable that cannot
      // be set does not stop the movie.
      const TString text = mStrings ? mStrings->GetString(name) : TString();
      CallMethod("SetVariable", &name, &text);
    }
  }
  if (!mStrings) return;
  std::vector<TString> keys;
  mStrings->GetFlashKeys(keys);
  for (const TString& key : keys) {
    // The variable's name is the key without its first six characters, but the text is looked up
    // under the full key. This loop runs second, so it wins where the movie's own list names the
    // same variable.
    const TString name = key.Mid(6);
    const TString text = mStrings->GetString(key);
    CallMethod("SetVariable", &name, &text);
  }
}

void TMovieWindow::DropControl() {
  mControl.reset();
  if (mBlocker) gBackend->DestroyBlocker();
  mBlocker = false;
}

bool TMovieWindow::IsPlaying() {
  int32_t playing = 0;
  return GetProperty("Playing", &playing) && playing != 0;
}

void TMovieWindow::Stop() {
  if (!mStarted) return;
  // Cleared first, so that a second call, such as the destructor's, returns at once.
  mStarted = false;
  TWindowManager* manager = TWindowManager::Instance();
  // The control goes before drawing resumes and before the window is repainted below.
  mControl.reset();
  if (manager) manager->SetDrawingSuspended(false);
  if (mBlocker) gBackend->DestroyBlocker();
  mBlocker = false;
  TPlatformData* display = Display();
  if (display) display->ResetMouseCursor();
  TWindow* root = manager ? manager->GetMainWindow() : nullptr;
  TRenderer* renderer = TRenderer::Instance();
  // Paints over what the movie left behind, with the screen's colour or a default one when the
  // main window is not a TScreen.
  if (root && renderer && display && renderer->BeginDraw(false)) {
    const auto* screen = dynamic_cast<const TScreen*>(root);
    renderer->FillRect(root->GetRect(), screen ? screen->GetColor() : TColor(), nullptr);
    renderer->EndDraw(true);
  }
  if (display) display->ResetMouseCursor();
  if (mInteractive && manager) manager->SetMovieTakesMouse(false);
  mInteractive = false;
  ShowEngineCursor(mSavedCursor);
}
