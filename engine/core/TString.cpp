/*
 * Implements a copy-on-write byte string over reference-counted blocks. Copying only raises a
 * count. Writers call Unshare, or build a fresh block and swap it in, before they touch bytes, so
 * other holders of the old block never see the change. New blocks come zero-filled from NewData,
 * and many of the copies here rely on that for their terminator. Growth goes through Reserve,
 * which replaces the block, so text pointers must be fetched again after it.
 */
#include "engine/core/TString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr int kMinCapacity = 16;
constexpr size_t kMaxCapacity = 0x7FFFFFFF;

// Capacity for a computed size: at least kMinCapacity. A size past the signed
// 32-bit limit cannot be represented; refusing it is the only safe answer, as a
// smaller block would be overrun by the caller's copy.
int SizeFor(size_t needed) {
  if (needed > kMaxCapacity) throw std::length_error("TString: text too long");
  return needed < kMinCapacity ? kMinCapacity : static_cast<int>(needed);
}

// The cast matters: toupper is undefined for negative values other than EOF, which bytes above 127
// give where char is signed.
int Upper(char c) {
  return std::toupper(static_cast<unsigned char>(c));
}

bool SameByte(char a, char b, bool noCase) {
  return noCase ? Upper(a) == Upper(b) : a == b;
}

}  // namespace

TStringData* TString::NewData(int capacity) {
  auto* data = new TStringData{nullptr, 1, capacity};
  // The zero fill is part of the contract: constructors, Mid and operator+ copy only the text
  // bytes and leave the terminator to it.
  data->text = static_cast<char*>(std::calloc(static_cast<size_t>(capacity), 1));
  if (!data->text) {
    // The record is not yet owned by any string, so it must be freed here before throwing.
    delete data;
    throw std::bad_alloc();
  }
  return data;
}

TString::TString(const char* text) {
  // Null text yields an allocated empty string, unlike the default constructor, which leaves mData
  // null.
  if (!text) {
    mData = NewData(kMinCapacity);
    return;
  }
  size_t length = std::strlen(text);
  if (length + 1 > kMaxCapacity) throw std::length_error("TString: text too long");
  mData = NewData(static_cast<int>(length + 1));
  std::memcpy(mData->text, text, length);
}

// Copies exactly `count` bytes, zeros included, but Length still stops at the first zero. Null
// data gives an empty text in a block large enough for `count` bytes.
TString::TString(const char* data, unsigned count) {
  mData = NewData(SizeFor(size_t{count} + 1));
  if (data && count) std::memcpy(mData->text, data, count);
}

TString::TString(const TString& other) : mData(other.mData) {
  if (mData) ++mData->refCount;
}

TString::TString(TString&& other) noexcept : mData(other.mData) {
  other.mData = nullptr;
}

TString::~TString() {
  Release();
}

// Gives up this string's share and frees the block with the last one. Clearing mData afterwards
// makes a second call harmless.
void TString::Release() {
  if (mData && --mData->refCount == 0) {
    std::free(mData->text);
    delete mData;
  }
  mData = nullptr;
}

TString& TString::operator=(const TString& other) {
  // Covers self-assignment as well as two strings that already share a block; in both cases the
  // count must stay as it is.
  if (mData == other.mData) return *this;
  TStringData* keep = other.mData;
  if (keep) ++keep->refCount;
  Release();
  mData = keep;
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    Release();
    mData = other.mData;
    other.mData = nullptr;
  }
  return *this;
}

TString& TString::operator=(const char* text) {
  TString fresh(text);  // built first: `text` may point into our own block
  Release();
  mData = fresh.mData;
  fresh.mData = nullptr;
  return *this;
}

// Gives a shared string a private copy of its text; a private string or one
// without a representation is left as it is.
void TString::Unshare() {
  // The copy is sized by the text, so spare capacity and any bytes after the first zero are lost.
  // The move assignment then drops this string's share of the old block.
  if (mData && mData->refCount > 1) *this = TString(mData->text);
}

int TString::Length() const {
  return mData ? static_cast<int>(std::strlen(mData->text)) : 0;
}

const char* TString::CStr() const {
  return mData ? mData->text : "";
}

char TString::operator[](unsigned position) const {
  // A null mData has length 0, so this test also keeps it from being dereferenced.
  return position < static_cast<unsigned>(Length()) ? mData->text[position] : '\0';
}

int TString::ToInt() const {
  // atoi without its undefined overflow: out-of-range values saturate.
  long value = std::strtol(CStr(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Bytes are ordered by strcmp as unsigned values, with no locale or case folding, and the result
// is reduced to -1, 0 or 1.
int TString::Compare(const TString& other) const {
  int order = std::strcmp(CStr(), other.CStr());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool operator==(const TString& a, const TString& b) {
  return a.Compare(b) == 0;
}
bool operator!=(const TString& a, const TString& b) {
  return a.Compare(b) != 0;
}
bool operator<(const TString& a, const TString& b) {
  return a.Compare(b) < 0;
}

int TString::FindChar(char c, unsigned flags, unsigned start) const {
  const unsigned length = static_cast<unsigned>(Length());
  // Also returns for a string without a representation, so mData is non-null below.
  if (start >= length) return -1;
  const bool noCase = flags & kNoCase;
  const char* text = mData->text;
  if (flags & kBackwards) {
    // Backwards, `start` skips bytes from the end: with length 5 and start 1 the scan begins at
    // index 3.
    for (int i = static_cast<int>(length - 1 - start); i >= 0; --i)
      if (SameByte(text[i], c, noCase)) return i;
    return -1;
  }
  for (unsigned i = start; i < length; ++i)
    if (SameByte(text[i], c, noCase)) return static_cast<int>(i);
  return -1;
}

namespace {

// Does no bounds check; the caller must pass a position where `subLength` bytes still fit.
bool MatchAt(const char* text, const char* sub, int subLength, bool noCase) {
  for (int k = 0; k < subLength; ++k)
    if (!SameByte(text[k], sub[k], noCase)) return false;
  return true;
}

}  // namespace

int TString::Find(const TString& sub, unsigned flags, unsigned start) const {
  const int length = Length();
  if (start >= static_cast<unsigned>(length)) return -1;
  const int subLength = sub.Length();
  // Negative when `sub` is longer than the text, in which case neither loop below runs.
  const int last = length - subLength;  // last index where sub still fits
  const bool noCase = flags & kNoCase;
  const char* text = mData->text;
  if (flags & kBackwards) {
    // The 64-bit signed index lets a `start` larger than `last` go negative and end the search
    // instead of wrapping.
    for (long long i = static_cast<long long>(last) - start; i >= 0; --i)
      if (MatchAt(text + i, sub.CStr(), subLength, noCase)) return static_cast<int>(i);
    return -1;
  }
  for (long long i = start; i <= last; ++i)
    if (MatchAt(text + i, sub.CStr(), subLength, noCase)) return static_cast<int>(i);
  return -1;
}

TString TString::Mid(unsigned start, int count) const {
  const int length = Length();
  if (start >= static_cast<unsigned>(length) || count == 0 || count < -1) return TString();
  // -1 means "to the end"; a larger count than the rest is worth no bigger block.
  const int rest = length - static_cast<int>(start) + 1;
  if (count == -1 || count > rest) count = rest;
  TString result;
  result.mData = NewData(SizeFor(size_t(count) + 1));
  // `rest` counts the terminator, so the copy is limited again to real text. For "abc" from 1 to
  // the end, count is 3 but take is 2.
  size_t take = std::min<size_t>(size_t(count), size_t(length) - start);
  std::memcpy(result.mData->text, mData->text + start, take);
  return result;
}

TString TString::operator+(const TString& other) const {
  const size_t a = Length(), b = other.Length();
  TString result;
  result.mData = NewData(SizeFor(a + b + 1));
  std::memcpy(result.mData->text, CStr(), a);
  std::memcpy(result.mData->text + a, other.CStr(), b);
  return result;
}

TString TString::operator+(char c) const {
  const size_t a = Length();
  TString result;
  // One byte for `c` and one for the terminator, which the zero fill supplies.
  result.mData = NewData(SizeFor(a + 2));
  std::memcpy(result.mData->text, CStr(), a);
  result.mData->text[a] = c;
  return result;
}

TString TString::VFormat(const char* format, va_list args) {
  char buffer[kFormatLimit + 1];
  buffer[0] = '\0';
  // Longer output is cut at kFormatLimit bytes. A null format or an encoding error gives the empty
  // text.
  if (format && std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
  return TString(buffer);
}

TString TString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TString result = VFormat(format, args);
  va_end(args);
  return result;
}

// The new text is complete before the old block is released, so arguments may point into this
// string.
void TString::Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  *this = VFormat(format, args);
  va_end(args);
}

// Always switches to a new block, even when shrinking, so pointers from CStr must not be kept
// across it. Strings that shared the old block keep it.
void TString::Reserve(int size) {
  TStringData* fresh = NewData(size < kMinCapacity ? kMinCapacity : size);
  if (mData) {
    // Never copy past either block; a smaller request keeps the text cut to fit.
    size_t copy = std::min(mData->capacity, fresh->capacity);
    // Copies the block rather than just the text, so bytes stored beyond a terminator, as WriteAt
    // can do, survive growth.
    std::memcpy(fresh->text, mData->text, copy);
    fresh->text[fresh->capacity - 1] = '\0';
  }
  Release();
  mData = fresh;
}

TString& TString::operator+=(const TString& other) {
  TString keep(other);  // keeps the other text alive when it is our own block
  Unshare();
  const size_t a = Length(), b = keep.Length();
  if (b == 0 && mData) return *this;
  // Grows to the exact size needed, so a loop of appends reallocates often; WriteAt doubles
  // instead.
  if (!mData || size_t(mData->capacity) < a + b + 1) Reserve(SizeFor(a + b + 1));
  std::memcpy(mData->text + a, keep.CStr(), b);
  mData->text[a + b] = '\0';
  return *this;
}

// Overwrites or extends the text at a byte offset and returns the offset just after the data,
// ready for the next call. Without `terminate` the following byte is left alone, which allows
// patching the middle of a text.
unsigned TString::WriteAt(unsigned position, const char* data, unsigned count, bool terminate) {
  Unshare();
  if (position == kAtEnd) position = static_cast<unsigned>(Length());
  const size_t needed = size_t{position} + count + 1;
  if (needed > kMaxCapacity) throw std::length_error("TString: text too long");
  TString keep;  // holds our old block while `data` may still point into it
  // The extra reference stops Reserve from freeing the block that `data` points into.
  if (mData && data >= mData->text && data < mData->text + mData->capacity) keep = *this;
  if (!mData) {
    Reserve(static_cast<int>(needed));
  } else if (size_t(mData->capacity) < needed) {
    // Doubling keeps repeated appends cheap: a 16-byte block that needs 40 goes to 32, then 64.
    size_t grown = static_cast<size_t>(mData->capacity);
    while (grown < needed) grown *= 2;
    Reserve(static_cast<int>(std::min(grown, kMaxCapacity)));
  }
  // Source and target may overlap within the same block, so memcpy would not do. Null data still
  // reserves the room but writes nothing.
  if (count && data) std::memmove(mData->text + position, data, count);
  if (terminate) mData->text[position + count] = '\0';
  return position + count;
}

void TString::ToLower() {
  Unshare();
  if (!mData) return;
  for (char* p = mData->text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

TString& TString::Replace(const TString& findText, const TString& with, unsigned flags, unsigned start) {
  const TString find(findText), repl(with);  // either may share our block
  Unshare();
  const int findLength = find.Length(), withLength = repl.Length();
  if (!mData || Length() == 0) {
    if (findLength != 0) return *this;
    Reserve(withLength);
  }
  // Change in length per replacement; negative when the text shrinks.
  const long long d = static_cast<long long>(withLength) - findLength;
  long long p = start;
  for (;;) {
    int length = Length();
    // An empty find would match everywhere; it is replaced once at most.
    int at =
        (p < 0 || p > length) ? -1 : Find(find, flags & (kNoCase | kBackwards), static_cast<unsigned>(p));
    if (at < 0) break;
    if (d > 0 && mData->capacity < length + d + 1) Reserve(SizeFor(size_t(length + d + 1)));
    // Fetched after Reserve, which may just have replaced the block.
    char* text = mData->text;
    if (d != 0)
      std::memmove(text + at + withLength, text + at + findLength, size_t(length - at - findLength) + 1);
    std::memcpy(text + at, repl.CStr(), size_t(withLength));
    if (!(flags & kAll) || findLength == 0) break;
    if (flags & kBackwards) {
      // Go on strictly below this match, so a replacement that contains the
      // find text cannot be found again and the loop always ends.
      if (at < findLength) break;
      // Turning "X" into "YY" in "aXbX" first hits index 3. The length is now 5, so p = 5 - 3 = 2
      // and the next search starts at 5 - 1 - 2 = 2, just below the match.
      p = (length + d) - at;  // first candidate is at - findLength
    } else {
      // Resumes after the inserted text, so replacing "a" with "aa" ends.
      p = static_cast<long long>(at) + withLength;
    }
  }
  return *this;
}

void TString::Erase(unsigned position, int count) {
  Unshare();
  const unsigned length = static_cast<unsigned>(Length());
  if (position >= length || count == 0 || count < -1) return;
  unsigned run = (count == -1) ? length - position : static_cast<unsigned>(count);
  if (run > length - position) run = length - position;  // never past the terminator
  // The extra byte moves the terminator too. Erasing 3 bytes at 2 from "abcdef" moves 2 bytes, "f"
  // and the zero, giving "abf".
  std::memmove(mData->text + position, mData->text + position + run, length - position - run + 1);
}
