/*
 * Matches Lua-style patterns by backtracking. DoMatch walks pattern and subject together, returns
 * the end of the match or null, and calls itself through the expand and capture methods to try the
 * rest of the pattern. These calls share the capture state in mCapture and mLevel, so a branch
 * that fails must undo its change before returning. The methods do not check the pattern up front:
 * a fault throws PatternError when it is reached.
 */
#include "script/lib/Pattern.h"

#include <cctype>
#include <cstring>

namespace script {

namespace {

constexpr char kEscape = '%';
constexpr char kSpecials[] = "^$*+?.([%-";

// Keeps the recursion depth counted across every exit of a recursive call.
class DepthGuard {
 public:
  DepthGuard(int& depth, int limit) : mDepth(depth) {
    if (++mDepth > limit) {
      // A constructor that throws gets no destructor call, so the count is taken back by hand.
      --mDepth;
      throw PatternError("pattern too complex");
    }
  }
  ~DepthGuard() { --mDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& mDepth;
};

}  // namespace

// An upper-case class letter inverts the test. Anything that is not a class letter matches itself,
// so `%.' matches a dot. c must be an unsigned char value, as the ctype functions require.
bool PatternMatcher::MatchClass(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a':
      res = std::isalpha(c);
      break;
    case 'c':
      res = std::iscntrl(c);
      break;
    case 'd':
      res = std::isdigit(c);
      break;
    case 'l':
      res = std::islower(c);
      break;
    case 'p':
      res = std::ispunct(c);
      break;
    case 's':
      res = std::isspace(c);
      break;
    case 'u':
      res = std::isupper(c);
      break;
    case 'w':
      res = std::isalnum(c);
      break;
    case 'x':
      res = std::isxdigit(c);
      break;
    case 'z':
      res = (c == 0);
      break;
    default:
      return cl == c;
  }
  return std::isupper(cl) ? !res : res;
}

bool PatternMatcher::IsPlain(const char* pat, size_t patLen) {
  const size_t n = strnlen(pat, patLen);
  for (size_t i = 0; i < n; ++i)
    if (std::strchr(kSpecials, pat[i])) return false;
  return true;
}

const char* PatternMatcher::FindPlain(const char* hay, size_t hayLen, const char* needle, size_t needleLen) {
  if (needleLen == 0) return hay;
  if (needleLen > hayLen) return nullptr;
  const char* last = hay + (hayLen - needleLen);
  // memchr jumps to the next possible start. For nan in banana, `last` is offset 3, and the n at
  // offset 2 passes the compare.
  for (const char* s = hay; s <= last; ++s) {
    s = static_cast<const char*>(std::memchr(s, needle[0], static_cast<size_t>(last - s) + 1));
    if (!s) return nullptr;
    if (std::memcmp(s + 1, needle + 1, needleLen - 1) == 0) return s;
  }
  return nullptr;
}

// The end of the single-character class that starts at p (a literal, '.',
// an escape or a bracket set).
const char* PatternMatcher::ClassEnd(const char* p) const {
  const char c = *p++;
  if (c == kEscape) {
    if (p >= mPatEnd) throw PatternError("malformed pattern (ends with `%')");
    return p + 1;
  }
  if (c == '[') {
    if (p < mPatEnd && *p == '^') p++;
    // The first character of a set is taken literally, so "[]]" is a set of ']'.
    do {
      // The loop condition also holds at the pattern's end, so an unclosed set comes back here and
      // throws.
      if (p >= mPatEnd) throw PatternError("malformed pattern (missing `]')");
      // Skipping the escaped character keeps the first `]' in "[%]]" from closing the set.
      if (*p++ == kEscape && p < mPatEnd) p++;
    } while (p >= mPatEnd || *p != ']');
    return p + 1;
  }
  return p;
}

// p points at '[' and ec at the closing ']'.
bool PatternMatcher::MatchBracket(int c, const char* p, const char* ec) const {
  bool sig = true;
  if (p[1] == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == kEscape) {
      p++;
      if (MatchClass(c, static_cast<unsigned char>(*p))) return sig;
    } else if (p + 2 < ec && p[1] == '-') {
      // The p + 2 < ec test leaves a '-' just before the closing `]' as a literal, so "[a-]"
      // matches a or -.
      p += 2;
      if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p)) return sig;
    } else if (static_cast<unsigned char>(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool PatternMatcher::SingleMatch(int c, const char* p, const char* ep) const {
  switch (*p) {
    case '.':
      return true;
    case kEscape:
      return MatchClass(c, static_cast<unsigned char>(p[1]));
    case '[':
      return MatchBracket(c, p, ep - 1);
    default:
      return static_cast<unsigned char>(*p) == c;
  }
}

const char* PatternMatcher::MatchBalance(const char* s, const char* p) const {
  if (p + 1 >= mPatEnd) throw PatternError("unbalanced pattern");
  if (s >= mSrcEnd || *s != *p) return nullptr;
  const char open = p[0];
  const char close = p[1];
  int depth = 1;
  while (++s < mSrcEnd) {
    // Close is tested before open so that equal delimiters, as in "%b''", end at the second one.
    // For (a(b)c) the depth runs 1, 2, 1, 0.
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      depth++;
    }
  }
  return nullptr;
}

const char* PatternMatcher::MaxExpand(const char* s, const char* p, const char* ep) {
  // Signed, because the loop below ends by going under 0 after trying zero repeats. With "a*ab" on
  // aaab, i starts at 3, fails, and succeeds at 2.
  std::ptrdiff_t i = 0;
  while (s + i < mSrcEnd && SingleMatch(static_cast<unsigned char>(s[i]), p, ep)) i++;
  // Longest run first, then give back one character at a time.
  for (; i >= 0; --i)
    if (const char* res = DoMatch(s + i, ep + 1)) return res;
  return nullptr;
}

const char* PatternMatcher::MinExpand(const char* s, const char* p, const char* ep) {
  for (;;) {
    // The rest of the pattern is tried before each extra character, so "<.->" on <a><b> stops
    // after <a>.
    if (const char* res = DoMatch(s, ep + 1)) return res;
    if (s < mSrcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep))
      s++;
    else
      return nullptr;
  }
}

const char* PatternMatcher::StartCapture(const char* s, const char* p, std::ptrdiff_t what) {
  if (mLevel >= kMaxCaptures) throw PatternError("too many captures");
  mCapture[mLevel] = {s, what};
  mLevel++;
  const char* res = DoMatch(s, p);
  // Drops the failed capture so that another branch can reuse the slot.
  if (!res) mLevel--;
  return res;
}

int PatternMatcher::CaptureToClose() const {
  // Searching from the top finds the innermost open capture: in "(a(b)c)" the first `)' closes
  // index 1, the second index 0.
  for (int l = mLevel - 1; l >= 0; --l)
    if (mCapture[l].len == kUnfinished) return l;
  throw PatternError("invalid pattern capture");
}

const char* PatternMatcher::EndCapture(const char* s, const char* p) {
  const int l = CaptureToClose();
  mCapture[l].len = s - mCapture[l].init;
  const char* res = DoMatch(s, p);
  // Reopens the capture so that another branch can close it elsewhere.
  if (!res) mCapture[l].len = kUnfinished;
  return res;
}

const char* PatternMatcher::MatchBackReference(const char* s, int digit) {
  // `%1' is index 0; `%0' gives -1 and is rejected below, as is a capture still open.
  const int l = digit - '1';
  if (l < 0 || l >= mLevel || mCapture[l].len == kUnfinished) throw PatternError("invalid capture index");
  const std::ptrdiff_t len = mCapture[l].len;
  // A position capture has no text and so never matches.
  if (len < 0 || mSrcEnd - s < len) return nullptr;
  return std::memcmp(mCapture[l].init, s, static_cast<size_t>(len)) == 0 ? s + len : nullptr;
}

void PatternMatcher::CheckCaptureForPush(int i) const {
  if (i >= mLevel) {
    if (i != 0) throw PatternError("invalid capture index");
    return;
  }
  if (mCapture[i].len == kUnfinished) throw PatternError("unfinished capture");
}

// The matcher proper. Single-character items without a quantifier advance in
// the loop; quantifiers and captures recurse, counted by the depth guard.
const char* PatternMatcher::DoMatch(const char* s, const char* p) {
  DepthGuard guard(mDepth, kMaxDepth);
  for (;;) {
    if (p >= mPatEnd) return s;
    switch (*p) {
      case '(':
        if (p + 1 < mPatEnd && p[1] == ')') return StartCapture(s, p + 2, kPosition);
        return StartCapture(s, p + 1, kUnfinished);
      case ')':
        return EndCapture(s, p + 1);
      case '$':
        // Only a final `$' is an anchor; elsewhere it goes on to be matched as a literal.
        if (p + 1 == mPatEnd) return s == mSrcEnd ? s : nullptr;
        break;
      case kEscape:
        if (p + 1 >= mPatEnd) break;  // ClassEnd reports the dangling escape
        if (p[1] == 'b') {
          s = MatchBalance(s, p + 2);
          if (!s) return nullptr;
          p += 4;
          continue;
        }
        if (p[1] == 'f') {
          p += 2;
          if (p >= mPatEnd || *p != '[') throw PatternError("missing `[' after `%f' in pattern");
          const char* ep = ClassEnd(p);
          // The subject's edges count as a NUL character. At the start of cat, "%f[%a]" holds,
          // since 0 is not a letter and c is; no character is consumed.
          const int prev = (s == mSrc) ? 0 : static_cast<unsigned char>(s[-1]);
          const int cur = (s < mSrcEnd) ? static_cast<unsigned char>(*s) : 0;
          if (MatchBracket(prev, p, ep - 1) || !MatchBracket(cur, p, ep - 1)) return nullptr;
          p = ep;
          continue;
        }
        if (std::isdigit(static_cast<unsigned char>(p[1]))) {
          s = MatchBackReference(s, p[1]);
          if (!s) return nullptr;
          p += 2;
          continue;
        }
        break;
      default:
        break;
    }
    const char* ep = ClassEnd(p);
    // False at the subject's end, yet '?', '*' and '-' can still match zero characters there.
    const bool m = s < mSrcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep);
    const char q = ep < mPatEnd ? *ep : '\0';
    switch (q) {
      case '?':
        if (m) {
          if (const char* res = DoMatch(s + 1, ep + 1)) return res;
        }
        // The item is skipped within the loop, so this path adds no depth.
        p = ep + 1;
        continue;
      case '*':
        return MaxExpand(s, p, ep);
      case '+':
        return m ? MaxExpand(s + 1, p, ep) : nullptr;
      case '-':
        return MinExpand(s, p, ep);
      default:
        if (!m) return nullptr;
        s++;
        p = ep;
        continue;
    }
  }
}

}  // namespace script
