// The movie window over a scripted movie control, and the script functions
// over this platform's backend, which has no control.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScriptWidgetFixture.h"
#include "engine/text/TStringTable.h"
#include "ui/widgets/TMovieWindow.h"

namespace {

using Lines = std::vector<std::string>;

// A control that logs each call and answers from its settings.
class ScriptedControl : public TMovieControl {
 public:
  // The log and the property map are borrowed from the backend, which must outlive the control.
  // The version and the variable list are copied, so later changes to them reach only controls
  // created afterwards.
  ScriptedControl(Lines* log, int version, std::string textVars, std::map<std::string, int>* playing)
      : mLog(log), mVersion(version), mTextVars(std::move(textVars)), mPlaying(playing) {}
  // Logged so that tests can check when the window lets go of its control, and in what order.
  ~ScriptedControl() override { mLog->push_back("control gone"); }
  bool IsAlive() const override { return true; }
  bool SetProperty(const TString& name, const Value& value) override {
    std::string shown;
    // Only the file name is logged, because the folder differs between runs.
    if (auto* text = std::get_if<TString>(&value)) shown = std::filesystem::path(text->CStr()).filename().string();
    if (auto* flag = std::get_if<bool>(&value)) shown = *flag ? "true" : "false";
    mLog->push_back(std::string("set ") + name.CStr() + "=" + shown);
    return true;
  }
  // A property absent from the map fails and leaves the value untouched, which is how a test makes
  // "Playing" unreadable.
  bool GetProperty(const TString& name, int32_t* value) override {
    auto it = mPlaying->find(name.CStr());
    if (it == mPlaying->end()) return false;
    *value = it->second;
    return true;
  }
  bool CallMethod(const TString& name, const std::vector<TString>& args, Value* result) override {
    // Answered before the logging below, so version queries do not show up in the expected logs.
    // Version 9 gives 0x00091234: the filled low half makes sure the reader takes only the upper
    // 16 bits.
    if (name == "FlashVersion") {
      *result = static_cast<int32_t>(mVersion << 16 | 0x1234);
      return true;
    }
    std::string line = std::string("call ") + name.CStr();
    for (const TString& a : args) line += std::string(" ") + a.CStr();
    mLog->push_back(line);
    // An empty list fails after the call has been logged, like a movie without that variable.
    if (name == "GetVariable") {
      if (mTextVars.empty()) return false;
      *result = TString(mTextVars.c_str());
    }
    return true;
  }
  void SuppressContextMenu() override { mLog->push_back("no context menu"); }

 private:
  Lines* mLog;
  int mVersion;
  std::string mTextVars;
  std::map<std::string, int>* mPlaying;
};

class ScriptedBackend : public TMovieBackend {
 public:
  bool Initialise() override {
    log.push_back("initialise");
    return true;
  }
  std::unique_ptr<TMovieControl> CreateControl(const TString& progId, const TRect&) override {
    log.push_back(std::string("control ") + progId.CStr());
    // The control gets pointers to the log and properties, so both objects write to one log in
    // call order and a test can change a property while the movie runs.
    return std::make_unique<ScriptedControl>(&log, version, textVars, &properties);
  }
  bool CreateBlocker(const TRect&) override {
    log.push_back("blocker");
    return true;
  }
  void DestroyBlocker() override { log.push_back("blocker gone"); }
  void UseArrowCursor() override { log.push_back("arrow"); }

  Lines log;
  int version = 9;
  std::string textVars;
  std::map<std::string, int> properties{{"Playing", 1}};
};

// Tests run either on the platform's own backend or, after UseScripted, on mBackend, whose log
// shows the order of calls. The string table holds both plain labels and one with the FLASH_
// prefix.
class MovieWindowTest : public ScriptWidgetFixture {
 protected:
  void SetUp() override {
    ScriptWidgetFixture::SetUp();
    mManager->SetDrawingSuspended(false);  // no events are sent: no frame is drawn
    const char rows[] =
        "<Row><Data>caption</Data><Data>Hello</Data></Row>"
        "<Row><Data>title</Data><Data>Marbles</Data></Row>"
        "<Row><Data>FLASH_caption</Data><Data>Welcome</Data></Row>";
    // The size leaves out the terminating zero of the literal.
    mStrings.AddRows(rows, sizeof rows - 1);
    // The content does not matter, as the scripted control never reads it; the file just has to
    // exist.
    WriteScript("intro.swf", "not really a movie");
  }
  void TearDown() override {
    // The window class holds a pointer to mBackend, which dies with this fixture, so it must be
    // cleared here.
    TMovieWindow::SetBackend(nullptr);
    ScriptWidgetFixture::TearDown();
  }
  void UseScripted() { TMovieWindow::SetBackend(&mBackend); }
  // The log lines between "call Stop" and "call Play".
  Lines Variables() {
    Lines out;
    bool inside = false;
    for (const auto& line : mBackend.log) {
      // Play is tested before the line is kept and Stop after it, so neither marker ends up in the
      // result.
      if (line == "call Play") inside = false;
      if (inside && line != "call GetVariable textvarnames") out.push_back(line);
      if (line == "call Stop") inside = true;
    }
    return out;
  }

  ScriptedBackend mBackend;
  TStringTable mStrings;
};

TEST_F(MovieWindowTest, WithoutAControlNothingStartsAndFramesGoOn) {
  EXPECT_EQ(String("StartMovie('intro.swf', true, true)"), "false");
  EXPECT_EQ(String("IsMoviePlaying()"), "false");
  Do("StopMovie()");
  EXPECT_FALSE(mManager->IsDrawingSuspended());
  EXPECT_FALSE(mManager->GetMovieTakesMouse());
  EXPECT_EQ(Log(), "");  // a missing control is no error
}

TEST_F(MovieWindowTest, TextVariablesComeFromTheStringTable) {
  UseScripted();
  // A name counts only when a semicolon follows it, so "caption;title" sets no title. FLASH_
  // labels come after the list with the prefix removed, so for caption the later Welcome replaces
  // Hello.
  const struct {
    const char* list;
    Lines expected;
  } cases[] = {
      {"caption;title;", {"call SetVariable caption Hello", "call SetVariable title Marbles",
                          "call SetVariable caption Welcome"}},
      {"caption;title", {"call SetVariable caption Hello", "call SetVariable caption Welcome"}},
      {"", {"call SetVariable caption Welcome"}},  // no list: the FLASH_ labels only
  };
  for (const auto& c : cases) {
    // Also drops what the previous pass logged when its movie was destroyed.
    mBackend.log.clear();
    mBackend.textVars = c.list;
    TMovieWindow movie("intro.swf", &mStrings);
    ASSERT_TRUE(movie.Start(false, true, false)) << c.list;
    EXPECT_EQ(Variables(), c.expected) << c.list;
  }
}

TEST_F(MovieWindowTest, StartingAndStoppingDriveTheControlAndTheFrames) {
  UseScripted();
  {
    TMovieWindow movie("intro.swf", &mStrings);
    ASSERT_TRUE(movie.Start(true, false, false));
    // The blocker is made before the control and the file is set before looping. Neither the arrow
    // cursor nor the context menu is touched, as this movie does not take the mouse.
    EXPECT_EQ(mBackend.log, (Lines{"initialise", "blocker", "control ShockwaveFlash.ShockwaveFlash.4", "set Movie=intro.swf",
                                 "set Loop=true"}));
    EXPECT_TRUE(mManager->IsDrawingSuspended());
    EXPECT_FALSE(mManager->GetMovieTakesMouse());
    EXPECT_TRUE(movie.IsPlaying());
    // The running control reads this map through its pointer, so the movie appears to end by
    // itself.
    mBackend.properties["Playing"] = 0;
    EXPECT_FALSE(movie.IsPlaying());
    mBackend.log.clear();
    movie.Stop();
    // Taken down in the reverse order of creation: the control goes before the blocker.
    EXPECT_EQ(mBackend.log, (Lines{"control gone", "blocker gone"}));
    EXPECT_FALSE(mManager->IsDrawingSuspended());
  }
  mBackend.log.clear();
  mBackend.properties.clear();  // "Playing" cannot be read
  EXPECT_EQ(String("StartMovie('intro.swf', true, true)"), "true");
  EXPECT_TRUE(mManager->GetMovieTakesMouse());
  // A movie that takes the mouse asks for the arrow first and suppresses the context menu last.
  EXPECT_EQ(mBackend.log.front(), "arrow");
  EXPECT_EQ(mBackend.log.back(), "no context menu");
  // A movie whose state cannot be read counts as not playing, even though it was started.
  EXPECT_EQ(String("IsMoviePlaying()"), "false");
  Do("StopMovie()");
  EXPECT_FALSE(mManager->GetMovieTakesMouse());
  EXPECT_FALSE(mManager->IsDrawingSuspended());
}

TEST_F(MovieWindowTest, FailedStartsLeaveNoWindow) {
  UseScripted();
  // Version 5 is refused only when the newer player is asked for. A missing file fails too, while
  // a path that exists outside the asset folder is accepted.
  const struct {
    const char* what;
    int version;
    const char* file;
    bool newer, plays;
  } cases[] = {
      {"version 5, newer asked", 5, "intro.swf", true, false},
      {"version 5, older asked", 5, "intro.swf", false, true},
      {"no such file", 9, "missing.swf", false, false},
      {"a path outside the asset folder that exists", 9, "assets/intro.swf", false, true},
  };
  for (const auto& c : cases) {
    mBackend.version = c.version;
    mBackend.log.clear();
    TMovieWindow movie(c.file, &mStrings);
    EXPECT_EQ(movie.Start(false, c.newer, false), c.plays) << c.what;
    EXPECT_EQ(mManager->IsDrawingSuspended(), c.plays) << c.what;
    if (!c.plays) {
      // The blocker is made early in a start, so a failed one has to remove it again as its last
      // step.
      EXPECT_EQ(mBackend.log.back(), "blocker gone") << c.what;
    }
    // Lets drawing resume after a movie that played; after a failed start it is called with
    // nothing running.
    movie.Stop();
  }
}

}  // namespace
