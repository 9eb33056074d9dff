/*
 * Gives disk files, memory blocks and package entries the same reading calls, each Open accepting
 * just one kind of resolved name. TDiskFileData works on a C stream and is the one that can write.
 * TMemoryFile and TFlatFileMap only find a range of bytes and pass it to SetBlock; TBlockFileData
 * then reads and seeks in it without copying or owning it. Text reads drop carriage returns, so
 * they can yield fewer bytes than GetSize reports.
 */
#include "engine/files/FileKinds.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace {

// The mode is the index, so the table must keep the order of the kFile constants. A mode out of
// range gives null, which makes Open fail.
const char* DiskMode(int mode) {
  static const char* const kModes[] = {"rb", "r", "wb", "w", "ab", "a"};
  return mode >= 0 && mode <= kFileAppendText ? kModes[mode] : nullptr;
}

bool IsReadMode(int mode) {
  return mode == kFileReadBinary || mode == kFileReadText;
}

// Moves every byte but carriage returns to the front; returns how many stayed.
size_t DropCarriageReturns(uint8_t* bytes, size_t count) {
  return static_cast<size_t>(std::remove(bytes, bytes + count, uint8_t{13}) - bytes);
}

}  // namespace

TDiskFileData::~TDiskFileData() {
  Close();
}

// The previous file is closed first, so it is gone even when this call fails.
bool TDiskFileData::Open(const TResolvedName& target, int mode) {
  Close();
  const char* diskMode = DiskMode(mode);
  if (!diskMode || target.kind != TResolvedName::kDisk || target.path.Length() == 0) return false;
  mFile = std::fopen(target.path.CStr(), diskMode);
  mText = mode == kFileReadText;
  // -1 means there is no byte to put back.
  mLastByte = -1;
  return mFile != nullptr;
}

void TDiskFileData::Close() {
  if (mFile) std::fclose(mFile);
  mFile = nullptr;
}

// Puts back the last byte of the latest read, once: a second call without a read between does
// nothing, as C guarantees only one pushed-back byte.
void TDiskFileData::Unget() {
  if (!mFile || mLastByte < 0) return;
  std::ungetc(mLastByte, mFile);
  mLastByte = -1;
}

void TDiskFileData::Seek(int offset, int origin) {
  // Indexed by origin, so the order must match kSeekCurrent, kSeekStart, kSeekEnd.
  static const int kOrigins[] = {SEEK_CUR, SEEK_SET, SEEK_END};
  if (!mFile || origin < kSeekCurrent || origin > kSeekEnd) return;
  std::fseek(mFile, offset, kOrigins[origin]);
  mLastByte = -1;
}

// Measures by seeking to the end and back. The result counts raw bytes, carriage returns included,
// and is capped at INT32_MAX.
int TDiskFileData::GetSize() {
  if (!mFile) return 0;
  const long here = std::ftell(mFile);
  std::fseek(mFile, 0, SEEK_END);
  const long size = std::ftell(mFile);
  std::fseek(mFile, here, SEEK_SET);
  return size < 0 ? 0 : static_cast<int>(std::min<long>(size, INT32_MAX));
}

int TDiskFileData::Tell() {
  return mFile ? static_cast<int>(std::ftell(mFile)) : -1;
}

// A binary read is a single fread. A text read repeats to fill the room left by dropped carriage
// returns, so a short count means the end of the file or an error. If the stream delivers a, CR,
// LF, b, c and 4 bytes are wanted, the first pass keeps 3, the second reads c, and 4 are returned.
int TDiskFileData::Read(void* buffer, int count) {
  if (!mFile || !buffer || count <= 0) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  size_t kept = 0;
  const size_t wanted = static_cast<size_t>(count);
  while (kept < wanted) {
    const size_t got = std::fread(bytes + kept, 1, wanted - kept, mFile);
    if (got == 0) break;
    kept += mText ? DropCarriageReturns(bytes + kept, got) : got;
    if (!mText) break;
  }
  if (kept > 0) mLastByte = bytes[kept - 1];
  return static_cast<int>(kept);
}

int TDiskFileData::Write(const void* buffer, int count) {
  if (!mFile || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), mFile));
}

// True only after a read has run into the end, or when no file is open; a block file reports it as
// soon as its position reaches the size.
bool TDiskFileData::IsEof() {
  return !mFile || std::feof(mFile) != 0;
}

// Only the pointer is kept, so the bytes must outlive the block or the next SetBlock.
void TBlockFileData::SetBlock(const uint8_t* data, uint32_t size, int mode) {
  mData = data;
  mSize = size;
  mPosition = 0;
  mMode = mode;
}

void TBlockFileData::Close() {
  SetBlock(nullptr, 0, kFileReadBinary);
}

void TBlockFileData::Unget() {
  Seek(-1, kSeekCurrent);
}

// Computes in 64 bits and clamps to the block, so the position never exceeds the size. In a block
// of 10 bytes, moving by -6 from 4 gives -2, stored as 0, and 5 past the end gives 15, stored as
// 10.
void TBlockFileData::Seek(int offset, int origin) {
  int64_t position = 0;
  switch (origin) {
    case kSeekCurrent:
      position = static_cast<int64_t>(mPosition) + offset;
      break;
    case kSeekStart:
      position = offset;
      break;
    case kSeekEnd:
      position = static_cast<int64_t>(mSize) + offset;
      break;
    default:
      return;
  }
  mPosition = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, mSize));
}

int TBlockFileData::GetSize() {
  return static_cast<int>(std::min<uint32_t>(mSize, INT32_MAX));
}

int TBlockFileData::Tell() {
  return static_cast<int>(mPosition);
}

int TBlockFileData::Read(void* buffer, int count) {
  if (!mData || !buffer || count <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const uint32_t wanted = static_cast<uint32_t>(count);
  if (mMode != kFileReadText) {
    // Cannot wrap below zero, because the position stays within the size.
    const uint32_t n = std::min(wanted, mSize - mPosition);
    std::memcpy(out, mData + mPosition, n);
    mPosition += n;
    return static_cast<int>(n);
  }
  uint32_t kept = 0;
  // Carriage returns advance the position but do not count towards the bytes wanted.
  while (kept < wanted && mPosition < mSize) {
    const uint8_t byte = mData[mPosition++];
    if (byte != 13) out[kept++] = byte;
  }
  return static_cast<int>(kept);
}

// Blocks are read-only, so nothing is ever written.
int TBlockFileData::Write(const void*, int) {
  return 0;
}

bool TBlockFileData::IsEof() {
  return mPosition >= mSize;
}

bool TMemoryFile::Open(const TResolvedName& target, int mode) {
  Close();
  if (!IsReadMode(mode) || target.kind != TResolvedName::kMemory || !target.address) return false;
  SetBlock(static_cast<const uint8_t*>(target.address), target.size, mode);
  return true;
}

// Holds the package view for as long as the file is open, since the block points into its data.
// The range check adds in 64 bits: offset 0xFFFFFF00 plus size 0x200 would wrap to 0x100 in 32
// bits and pass.
bool TFlatFileMap::Open(const TResolvedName& target, int mode) {
  Close();
  if (!IsReadMode(mode) || target.kind != TResolvedName::kPackage) return false;
  mView = GetPackageView(target.package);
  if (!mView || !mView->GetData()) {
    LogMessage("error reading %s from flat file", target.ToString().CStr());
    return false;
  }
  // The package may have been reopened since the name was registered; never
  // read outside the current view.
  if (static_cast<uint64_t>(target.offset) + target.size > mView->GetSize()) {
    mView.reset();
    return false;
  }
  SetBlock(mView->GetData() + target.offset, target.size, mode);
  return true;
}

// The block forgets its pointer before the view is released, so it never refers to data that may
// be gone.
void TFlatFileMap::Close() {
  TBlockFileData::Close();
  mView.reset();
}
