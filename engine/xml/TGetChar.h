// Byte sources of the XML tokenizer.
#pragma once

#include <memory>

#include "engine/core/TString.h"

class TFile;

class TGetChar {
 public:
  virtual ~TGetChar() = default;
  // Steps the source back over one byte (the byte itself is not written back).
  // Returns c, or -1 when nothing can be stepped back over.
  virtual int Unget(int c) = 0;
  // The next byte (0-255), or -1 at the end of the input.
  virtual int Get() = 0;
  virtual void Rewind() = 0;
};

// A file by logical name. It is read in binary mode, so that a file gives the
// parser exactly the bytes that the same text held in memory gives it: carriage
// returns are blanks to the tokenizer, and stepping back moves over the bytes
// that were really read.
class TGetCharFile : public TGetChar {
 public:
  explicit TGetCharFile(const TString& name);
  ~TGetCharFile() override;

  int Unget(int c) override;
  int Get() override;
  void Rewind() override;
  // Closes the file and opens the same name again.
  void Reopen();
  // The open file, or null when opening failed.
  TFile* GetFile() const { return mFile.get(); }

 private:
  TString mName;
  std::unique_ptr<TFile> mFile;
};

// A byte buffer in memory, not owned.
class TGetCharString : public TGetChar {
 public:
  TGetCharString(const char* data, int size) : mData(data), mSize(data && size > 0 ? size : 0) {}

  int Unget(int c) override;
  int Get() override;
  void Rewind() override { mPosition = 0; }

 private:
  const char* mData;
  int mSize;
  int mPosition = 0;
};
