// Pattern matching for the string library: the classes, sets, quantifiers,
// anchors, balanced matches, frontiers, captures and back references of the
// script language's patterns, on 8-bit text.
//
// The matcher is independent of the script machine: it reports errors by
// throwing PatternError, which the library catches and turns into a script
// error, and leaves the captures for the library to push.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace script {

class PatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PatternMatcher {
 public:
  static constexpr int kMaxCaptures = 32;
  // Nested quantifiers and captures recurse; past this depth the match fails
  // with "pattern too complex" rather than exhausting the machine stack.
  static constexpr int kMaxDepth = 200;
  static constexpr std::ptrdiff_t kUnfinished = -1;
  static constexpr std::ptrdiff_t kPosition = -2;

  struct Capture {
    const char* init;
    std::ptrdiff_t len;  // kUnfinished, kPosition or a byte count
  };

  PatternMatcher(const char* src, size_t srcLen, const char* pat, size_t patLen)
      : mSrc(src), mSrcEnd(src + srcLen), mPatEnd(pat + patLen) {}

  // Matches the pattern starting at p against the subject starting at s;
  // returns the end of the match or null. Throws PatternError on a malformed
  // pattern. Clears the captures first.
  const char* Match(const char* s, const char* p) {
    mLevel = 0;
    mDepth = 0;
    return DoMatch(s, p);
  }

  int Level() const { return mLevel; }
  const Capture& CaptureAt(int i) const { return mCapture[i]; }
  const char* Subject() const { return mSrc; }
  const char* SubjectEnd() const { return mSrcEnd; }

  // Validates capture i for the caller about to push it: "invalid capture
  // index" past the last one (except 0 when there are none, which stands for
  // the whole match) and "unfinished capture" for one still open.
  void CheckCaptureForPush(int i) const;

  // True when the pattern has no special characters and can be found as a
  // plain substring. Stops at the first zero byte, like a C-string scan.
  static bool IsPlain(const char* pat, size_t patLen);

  // Plain substring search; null when absent. An empty needle matches at hay.
  static const char* FindPlain(const char* hay, size_t hayLen, const char* needle, size_t needleLen);

  static bool MatchClass(int c, int cl);

 private:
  const char* DoMatch(const char* s, const char* p);
  const char* ClassEnd(const char* p) const;
  bool SingleMatch(int c, const char* p, const char* ep) const;
  bool MatchBracket(int c, const char* p, const char* ec) const;
  const char* MatchBalance(const char* s, const char* p) const;
  const char* MaxExpand(const char* s, const char* p, const char* ep);
  const char* MinExpand(const char* s, const char* p, const char* ep);
  const char* StartCapture(const char* s, const char* p, std::ptrdiff_t what);
  const char* EndCapture(const char* s, const char* p);
  const char* MatchBackReference(const char* s, int digit);
  int CaptureToClose() const;

  const char* mSrc;
  const char* mSrcEnd;
  const char* mPatEnd;
  int mLevel = 0;
  int mDepth = 0;
  Capture mCapture[kMaxCaptures];
};

}  // namespace script
