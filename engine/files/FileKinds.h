// The three kinds of file data behind TFile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/files/Package.h"
#include "engine/files/TFile.h"

// A disk file through the C library.
class TDiskFileData : public TFileData {
 public:
  ~TDiskFileData() override;
  bool Open(const TResolvedName& target, int mode) override;
  void Close() override;
  void Unget() override;
  void Seek(int offset, int origin) override;
  int GetSize() override;
  int Tell() override;
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  bool IsEof() override;

 private:
  FILE* mFile = nullptr;
  bool mText = false;
  int mLastByte = -1;
};

// Read-only bytes in memory: the shared reading logic of memory blocks and
// package entries.
class TBlockFileData : public TFileData {
 public:
  void Close() override;
  void Unget() override;
  void Seek(int offset, int origin) override;
  int GetSize() override;
  int Tell() override;
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  bool IsEof() override;

 protected:
  void SetBlock(const uint8_t* data, uint32_t size, int mode);

 private:
  const uint8_t* mData = nullptr;
  uint32_t mSize = 0;
  uint32_t mPosition = 0;
  int mMode = kFileReadBinary;
};

// A block registered with RegisterMemoryFile.
class TMemoryFile : public TBlockFileData {
 public:
  bool Open(const TResolvedName& target, int mode) override;
};

// An entry of a mapped package; holds the mapping while open.
class TFlatFileMap : public TBlockFileData {
 public:
  bool Open(const TResolvedName& target, int mode) override;
  void Close() override;

 private:
  std::shared_ptr<const TFileMapData> mView;
};
