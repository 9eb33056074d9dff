// TString: the engine's 8-bit text value.
//
// A TString is one pointer to a shared, reference-counted representation (or
// null, which reads as the empty text). Copies share; every writer first gives
// the string a representation of its own. Texts are zero-terminated bytes and
// lengths count bytes.
//
// The length is not stored: Length, operator[] and WriteAt(kAtEnd) scan for the
// terminator, so loops over the bytes should walk CStr() instead.
//
// Not thread-safe: reference counts are plain integers. A TString may be handed
// to another thread only when no other copy of it is touched meanwhile.
//
// Sizes past the signed 32-bit limit throw std::length_error; a smaller block
// would be overrun.
#pragma once

#include <cstdarg>

struct TStringData {
  char* text;    // zero-terminated bytes, block of `capacity` bytes
  int refCount;  // number of TString values sharing this record
  int capacity;  // size of `text` in bytes, terminator included
};

class TString {
 public:
  // Flags of FindChar, Find and Replace.
  static constexpr unsigned kNoCase = 1;           // compare both sides upper-cased
  static constexpr unsigned kAll = 2;              // Replace: every match, not only the first
  static constexpr unsigned kBackwards = 4;        // search from the end; start counts from the end
  static constexpr unsigned kAtEnd = 0xFFFFFFFFu;  // WriteAt position meaning "after the text"
  static constexpr int kFormatLimit = 4095;        // longest text Format produces

  TString() = default;
  TString(const char* text);  // NOLINT: implicit on purpose, C strings convert freely
  TString(const char* data, unsigned count);
  TString(const TString& other);
  TString(TString&& other) noexcept;
  ~TString();

  TString& operator=(const TString& other);
  TString& operator=(TString&& other) noexcept;
  TString& operator=(const char* text);

  int Length() const;
  const char* CStr() const;
  char operator[](unsigned position) const;
  int ToInt() const;
  int Compare(const TString& other) const;
  bool IsEmpty() const { return Length() == 0; }

  int FindChar(char c, unsigned flags = 0, unsigned start = 0) const;
  int Find(const TString& sub, unsigned flags = 0, unsigned start = 0) const;
  TString Mid(unsigned start, int count = -1) const;

  TString operator+(const TString& other) const;
  TString operator+(char c) const;

  static TString VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
  static TString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  void Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void Reserve(int size);
  TString& operator+=(const TString& other);
  unsigned WriteAt(unsigned position, const char* data, unsigned count, bool terminate);
  void ToLower();
  TString& Replace(const TString& find, const TString& with, unsigned flags = 0, unsigned start = 0);
  void Erase(unsigned position, int count = -1);

  // Size of the current text block (0 without a representation); for tests and
  // callers that size buffers.
  int Capacity() const { return mData ? mData->capacity : 0; }
  // Number of strings sharing this one's representation (0 when it has none).
  int RefCount() const { return mData ? mData->refCount : 0; }

 private:
  void Release();
  void Unshare();
  // Adopts a new representation of `capacity` bytes, zero-filled.
  static TStringData* NewData(int capacity);

  TStringData* mData = nullptr;
};

bool operator==(const TString& a, const TString& b);
bool operator!=(const TString& a, const TString& b);
bool operator<(const TString& a, const TString& b);
