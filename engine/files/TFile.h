// Files by logical name: one stdio-like handle over three kinds of file data
// (a disk file, a registered memory block, an entry of a mapped package), chosen
// when the name is opened. Readers never know which kind they read.
//
// A handle is used by one thread at a time. Failures are results (false, null,
// 0, -1); nothing is logged except a package entry without a mapping.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/TString.h"
#include "engine/files/LogicalNames.h"

// Open modes. Text reads drop carriage returns, whatever the file kind.
enum : int {
  kFileReadBinary = 0,
  kFileReadText = 1,
  kFileWriteBinary = 2,
  kFileWriteText = 3,
  kFileAppendBinary = 4,
  kFileAppendText = 5,
};

// Seek origins.
enum : int { kSeekCurrent = 0, kSeekStart = 1, kSeekEnd = 2 };

// One open file of some kind. Open is called once on a fresh object.
class TFileData {
 public:
  virtual ~TFileData() = default;
  virtual bool Open(const TResolvedName& target, int mode) = 0;
  virtual void Close() = 0;
  // Steps back over the last byte read (only valid right after a successful read).
  virtual void Unget() = 0;
  virtual void Seek(int offset, int origin) = 0;
  virtual int GetSize() = 0;
  virtual int Tell() = 0;
  virtual int Read(void* buffer, int count) = 0;
  virtual int Write(const void* buffer, int count) = 0;
  virtual bool IsEof() = 0;
};

class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Resolves the name (for reading in modes 0 and 1, else for writing) and opens
  // it. Writing below the per-user or all-users folder first makes the missing folders.
  bool Open(const TString& name, int mode);
  void Close();
  bool IsOpen() const { return mData != nullptr; }

  int Read(void* buffer, int count);
  int Write(const void* buffer, int count);
  void Seek(int offset, int origin);
  int Tell();
  int GetSize();
  void Unget();
  bool IsEof();

 private:
  std::unique_ptr<TFileData> mData;
};

// The free functions most readers use; a null handle is treated as a closed file.
TFile* FileOpen(const TString& name, int mode);
void FileClose(TFile* file);
int FileRead(TFile* file, void* buffer, int count);
int FileWrite(TFile* file, const void* buffer, int count);
void FileSeek(TFile* file, int offset, int origin);
int FileTell(TFile* file);
bool FileEof(TFile* file);
// One byte (0-255), or -1 at the end of the file or when the read fails.
int FileGetc(TFile* file);
void FileUngetc(TFile* file);
bool FileIsClosed(TFile* file);
bool FileExists(const TString& name);

// Makes a block of memory readable under a logical name; the block stays owned
// by the caller and must outlive every read. A null address removes the name.
void RegisterMemoryFile(const TString& name, const void* address, size_t size);

// Replaces a disk file by logical name as a whole: the bytes go to a temporary
// file in the same folder, which is flushed to disk and then renamed over the
// old one. On any failure the old file stays as it was and the reason is
// logged. False when the name is not a disk file or anything fails.
bool FileReplace(const TString& name, const void* data, size_t size);

// Reads a whole file into `out`; false when it cannot be opened or is larger than `maxSize`.
bool FileReadAll(const TString& name, int mode, std::string* out, size_t maxSize);
