/*
 * Drives one embedded control through the function table its library hands out. Open fills mApi
 * and mControl, and the later calls go through them until Release sets mControl to null. Steps
 * that wait, and the simple page of Play, spend their time in Pump, the one place that calls
 * dispatch. The script callback queues event texts in mEvents, and WaitEvent and Play take them
 * off the front. It all runs on the caller's thread, so the queue needs no lock.
 */
#include "hostcontrol/pagehost/PageSession.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Sys.h"

namespace pagehost {
namespace {

const char* StateName(vantorelctl_state state) {
  switch (state) {
    case VANTORELCTL_STATE_IDLE:
      return "idle";
    case VANTORELCTL_STATE_LOADING:
      return "loading";
    case VANTORELCTL_STATE_RUNNING:
      return "running";
    case VANTORELCTL_STATE_ENDED:
      return "ended";
    case VANTORELCTL_STATE_FAILED:
      return "failed";
  }
  return "unknown";
}

// One argument word of an invoke step as a variant; false for a word it cannot read.
bool ParseArgument(const std::string& word, vantorelctl_variant* v) {
  *v = vantorelctl_variant{};
  char* end = nullptr;
  if (word == "empty") return true;
  if (word == "object") {
    v->type = VANTORELCTL_OBJECT;
    // The variant's own address serves as a non-null object pointer. It holds only while the
    // variant stays where it is, so Invoke sizes its vector before parsing.
    v->object = v;
    return true;
  }
  if (word.rfind("text:", 0) == 0) {
    v->type = VANTORELCTL_TEXT;
    // Points into the word just past "text:" without copying, so the word must outlive the
    // variant.
    v->text = word.c_str() + 5;
    return true;
  }
  if (word.rfind("int:", 0) == 0) {
    v->type = VANTORELCTL_INT;
    v->integer = strtoll(word.c_str() + 4, &end, 10);
    // The number must have digits and fill the word: "int:" fails because end never moved,
    // "int:12x" because it stopped at the x.
    return *end == 0 && end != word.c_str() + 4;
  }
  if (word.rfind("double:", 0) == 0) {
    v->type = VANTORELCTL_DOUBLE;
    v->real = strtod(word.c_str() + 7, &end);
    return *end == 0 && end != word.c_str() + 7;
  }
  if (word == "bool:0" || word == "bool:1") {
    v->type = VANTORELCTL_BOOL;
    v->boolean = word.back() == '1';
    return true;
  }
  return false;
}

}  // namespace

PageSession::~PageSession() {
  // Members are destroyed after this body, so the control goes while the page's X connection is
  // still open.
  Release();
  // The library stays loaded: the control's thread may outlive it.
}

bool PageSession::Open(const PageOptions& options, std::string* error) {
  // Kept for the session's lifetime because ReadParam hands out pointers into these parameter
  // strings.
  mOptions = options;
  mStart = sys::Ticks();
  mLibrary = dlopen(options.control.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mLibrary) {
    *error = std::string("cannot load the control: ") + dlerror();
    return false;
  }
  using ApiFunction = const vantorelctl_api_v1* (*)(int);
  const auto api = reinterpret_cast<ApiFunction>(dlsym(mLibrary, "vantorelctl_api"));
  mApi = api ? api(VANTORELCTL_ABI_VERSION) : nullptr;
  // A table smaller than this header's struct would lack its last entries. A larger one passes,
  // and its extra entries are not used.
  if (!mApi || mApi->size < sizeof(vantorelctl_api_v1)) {
    *error = "the library is not a control of this version";
    return false;
  }
  if (!mPage.Open(options.width, options.height, error)) return false;
  mControl = mApi->create();
  if (!mControl) {
    *error = "cannot create the control";
    return false;
  }
  // Callbacks and parameters go in before create_window, because that call starts the game, which
  // needs the parameters.
  mApi->set_script_callback(mControl, OnScript, this);
  mApi->set_diagnostics_callback(mControl, OnDiagnostic, this);
  mApi->load_parameters(mControl, ReadParam, this);
  unsigned long window = 0;
  const vantorelctl_status status =
      mApi->create_window(mControl, nullptr, mPage.Id(), 0, 0, options.width, options.height, &window);
  // The status is printed and does not end the run, so steps can still examine a control whose
  // window failed.
  printf("result create_window 0x%08x\n", status);
  ReportState();
  return true;
}

int PageSession::ReadParam(void* context, const char* name, const char** value) {
  const auto& params = static_cast<PageSession*>(context)->mOptions.params;
  const auto it = params.find(name);
  if (it == params.end()) return 0;
  *value = it->second.c_str();
  return 1;
}

void PageSession::OnScript(void* context, const char* text) {
  auto* self = static_cast<PageSession*>(context);
  printf("event %s\n", text);
  // The text lives only during the callback, so the queue keeps a copy.
  self->mEvents.emplace_back(text);
}

void PageSession::OnDiagnostic(void*, const char* line) {
  fprintf(stderr, "vantorelctl: %s\n", line);
}

bool PageSession::TimedOut() {
  // Time counts from the start of Open, so loading the library and showing the page use up part of
  // it.
  if (mOptions.timeoutMs <= 0 || sys::Ticks() - mStart < static_cast<uint32_t>(mOptions.timeoutMs))
    return false;
  // Later calls still answer true, but the message appears once.
  if (!mTimeoutReported) fprintf(stderr, "pagehost: the time-out of %d ms has passed\n", mOptions.timeoutMs);
  mTimeoutReported = true;
  return true;
}

void PageSession::ReportState() {
  if (!mControl) return;
  const std::string state =
      std::string(StateName(mApi->state(mControl))) + " \"" + mApi->drawn_text(mControl) + "\"";
  // State and drawn text are compared as one string, so a change in either prints a line and
  // repeated calls print nothing.
  if (state == mLastState) return;
  mLastState = state;
  printf("state %s\n", state.c_str());
}

bool PageSession::Pump(int ms) {
  const uint32_t start = sys::Ticks();
  for (;;) {
    // Stop, time-out and closing are checked before the elapsed time, so even Pump(0) notices
    // them.
    if (*mStop || TimedOut()) return false;
    // Closing the page's window ends the run, whatever its steps still wait for.
    if (!mPage.ReadEvents() && mPage.ClosedFromOutside()) return false;
    const uint32_t spent = sys::Ticks() - start;
    if (spent >= static_cast<uint32_t>(ms)) return true;
    // poll skips a negative descriptor, so the page's events are still served after the control is
    // released.
    pollfd fds[2] = {{mControl ? mApi->descriptor(mControl) : -1, POLLIN, 0},
                     {mPage.Descriptor(), POLLIN, 0}};
    // Waits in slices so that the stop flag and the time-out are looked at even when nothing
    // arrives. With ms = 25 and no activity, the first wait is 20 ms and the next about 5.
    const int wait = std::min<int>(ms - static_cast<int>(spent), 20);
    if (poll(fds, 2, wait) > 0 && (fds[0].revents & POLLIN) && mControl) mApi->dispatch(mControl);
    ReportState();
  }
}

bool PageSession::Run(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!RunStep(step)) {
      if (mPage.ClosedFromOutside()) {
        fprintf(stderr, "pagehost: the page window was closed at the step on line %d (%s)\n", step.line,
                step.verb.c_str());
      } else {
        fprintf(stderr, "pagehost: step on line %d (%s) failed\n", step.line, step.verb.c_str());
      }
      return false;
    }
  }
  return true;
}

// Indexes the words without checking their number, relying on ParseSteps having refused lines with
// too few.
bool PageSession::RunStep(const Step& step) {
  const auto& w = step.words;
  int ms = 0;
  if (step.verb == "wait-event") return ParseMs(w[1], &ms) && WaitEvent(w[0], ms);
  if (step.verb == "wait-state") return ParseMs(w[1], &ms) && WaitState(w[0], ms);
  if (step.verb == "sleep") return ParseMs(w[0], &ms) && Pump(ms);
  if (step.verb == "release") {
    Release();
    return true;
  }
  if (step.verb == "destroy-page") {
    mPage.Destroy();
    printf("page destroyed\n");
    return true;
  }
  if (step.verb == "shot") {
    std::string error;
    if (!mPage.Shot(w[0], &error)) {
      fprintf(stderr, "pagehost: %s\n", error.c_str());
      return false;
    }
    printf("shot %s\n", w[0].c_str());
    return true;
  }
  // The verbs below need a live control. Those above work after a release, or check for it
  // themselves as WaitState does.
  if (!mControl) {
    fprintf(stderr, "pagehost: the control was released\n");
    return false;
  }
  if (step.verb == "call") {
    Call(w[0], w.size() > 1 ? &w[1] : nullptr);
    return true;
  }
  if (step.verb == "invoke") return Invoke(w);
  if (step.verb == "names") {
    Names(w);
    return true;
  }
  // Only typeinfo is left, since ParseSteps lets no unknown verb through.
  return TypeInfo(w[0]);
}

bool PageSession::WaitEvent(const std::string& prefix, int ms) {
  const uint32_t start = sys::Ticks();
  for (;;) {
    // Events ahead of the match are dropped: with A, B, C queued, waiting for B discards A and
    // leaves C. The queue is searched before the deadline is tested, so a wait of 0 ms still finds
    // an event already received.
    while (!mEvents.empty()) {
      const std::string text = mEvents.front();
      mEvents.pop_front();
      if (text.rfind(prefix, 0) == 0) return true;
    }
    if (sys::Ticks() - start >= static_cast<uint32_t>(ms)) {
      fprintf(stderr, "pagehost: no event %s within %d ms\n", prefix.c_str(), ms);
      return false;
    }
    if (!Pump(10)) return false;
  }
}

bool PageSession::WaitState(const std::string& state, int ms) {
  const uint32_t start = sys::Ticks();
  for (;;) {
    // Looks at the present state about every 10 ms, so a state that comes and goes between two
    // looks is missed.
    if (mControl && state == StateName(mApi->state(mControl))) return true;
    if (!mControl || sys::Ticks() - start >= static_cast<uint32_t>(ms)) {
      fprintf(stderr, "pagehost: not in state %s within %d ms\n", state.c_str(), ms);
      return false;
    }
    if (!Pump(10)) return false;
  }
}

void PageSession::Call(const std::string& method, const std::string* arg) {
  const char* name = method.c_str();
  int32_t id = VANTORELCTL_ID_UNKNOWN;
  vantorelctl_status status = mApi->ids_of_names(mControl, &name, 1, &id);
  if (status == VANTORELCTL_OK) {
    vantorelctl_variant value{};
    value.type = VANTORELCTL_TEXT;
    value.text = arg ? arg->c_str() : "";
    // A null arg sends no argument, while a pointer to an empty string sends one empty text.
    const vantorelctl_args args{&value, arg ? 1u : 0u};
    status = mApi->invoke(mControl, id, &args, nullptr, nullptr);
  }
  printf("result %s 0x%08x\n", method.c_str(), status);
  ReportState();
}

// Fails only for words it cannot read. A status the control refuses with is printed and the step
// succeeds, so a script can try invalid ids and arguments.
bool PageSession::Invoke(const std::vector<std::string>& words) {
  char* end = nullptr;
  const long id = strtol(words[0].c_str(), &end, 10);
  if (*end != 0) {
    fprintf(stderr, "pagehost: not an id: %s\n", words[0].c_str());
    return false;
  }
  std::vector<vantorelctl_variant> values(words.size() - 1);
  for (size_t i = 1; i < words.size(); ++i) {
    if (!ParseArgument(words[i], &values[i - 1])) {
      fprintf(stderr, "pagehost: not an argument: %s\n", words[i].c_str());
      return false;
    }
  }
  const vantorelctl_args args{values.data(), static_cast<unsigned>(values.size())};
  vantorelctl_variant result{};
  result.type = VANTORELCTL_INT;
  // 99 marks an index the control did not write. A step has at most 64 words including the id, so
  // real indexes end at 62.
  unsigned argError = 99;
  const vantorelctl_status status =
      mApi->invoke(mControl, static_cast<int32_t>(id), &args, &result, &argError);
  printf("result %ld 0x%08x", id, status);
  if (argError != 99) printf(" arg %u", argError);
  printf("\n");
  ReportState();
  return true;
}

void PageSession::Names(const std::vector<std::string>& names) {
  std::vector<const char*> pointers;
  for (const std::string& n : names) pointers.push_back(n.c_str());
  // Differs from VANTORELCTL_ID_UNKNOWN (-1), so the output tells an unknown name from an
  // untouched entry.
  std::vector<int32_t> ids(names.size(), -2);  // -2: left as it was
  const vantorelctl_status status =
      mApi->ids_of_names(mControl, pointers.data(), static_cast<unsigned>(pointers.size()), ids.data());
  printf("result names 0x%08x\nids", status);
  for (const int32_t id : ids) printf(" %d", id);
  printf("\n");
}

bool PageSession::TypeInfo(const std::string& index) {
  int n = 0;
  // ParseMs serves as a plain digit reader here, so the index is never negative and the cast below
  // keeps its value.
  if (!ParseMs(index, &n)) {
    fprintf(stderr, "pagehost: not an index: %s\n", index.c_str());
    return false;
  }
  unsigned count = 0;
  mApi->type_info_count(mControl, &count);
  const vantorelctl_type_info* info = nullptr;
  const vantorelctl_status status = mApi->type_info(mControl, static_cast<unsigned>(n), &info);
  printf("result typeinfo 0x%08x\n", status);
  if (status != VANTORELCTL_OK || !info) return true;
  printf("typeinfo %s count %u", info->interface_name, count);
  for (unsigned i = 0; i < info->method_count; ++i) {
    const vantorelctl_method_info& m = info->methods[i];
    printf(" %d:%s(%s)", m.id, m.name, m.arg_name ? m.arg_name : "");
  }
  printf("\n");
  return true;
}

// The events the game waits on, answered as a simple page would: the session and
// a game start at once, every break or end goes on.
void PageSession::AnswerWaitingEvent(const std::string& text) {
  // The prefixes include the opening parenthesis, so a longer name that merely begins the same
  // does not match.
  const auto starts = [&text](const char* prefix) { return text.rfind(prefix, 0) == 0; };
  if (starts("SessionReady(")) {
    Call("SessionStart", nullptr);
    Call("GameStart", nullptr);
  } else if (starts("GameReady(") || starts("GameBreak(")) {
    const std::string none;
    Call("GameContinue", &none);
  } else if (starts("GameEnd(")) {
    Call("GameStart", nullptr);
  }
}

bool PageSession::Play() {
  while (mControl && Pump(50)) {
    // Answers are given here, after Pump returns, and not inside the callback, so the control is
    // not invoked in the middle of its own dispatch.
    while (!mEvents.empty()) {
      AnswerWaitingEvent(mEvents.front());
      // Popped after the answer, which reads the text by reference.
      mEvents.pop_front();
    }
    if (!mPage.ReadEvents()) return true;
  }
  // Pump also stops for a signal or a closed window, and those count as success. Only a passed
  // time-out makes the run fail.
  return !TimedOut();
}

void PageSession::Release() {
  if (!mControl) return;
  const uint32_t start = sys::Ticks();
  mApi->release(mControl);
  // Makes a second call do nothing, so a release step, Finish and the destructor can follow one
  // another.
  mControl = nullptr;
  printf("released in %u ms\n", static_cast<unsigned>(sys::Ticks() - start));
}

void PageSession::Finish() {
  Release();
  // Reading the connection also delivers X errors that have arrived, so they are in the count
  // printed next.
  mPage.ReadEvents();
  printf("x-errors %d\n", PageWindow::ErrorCount());
}

}  // namespace pagehost
