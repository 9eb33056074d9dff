/*
 * Hands out bytes from a file or a memory buffer, and steps back by moving the read position.
 */
#include "engine/xml/TGetChar.h"

#include "engine/files/TFile.h"

TGetCharFile::TGetCharFile(const TString& name) : mName(name), mFile(std::make_unique<TFile>()) {
  // A null mFile marks a failed open; Get then reports the end of input at once.
  if (!mFile->Open(mName, kFileReadBinary)) mFile.reset();
}

TGetCharFile::~TGetCharFile() = default;

int TGetCharFile::Unget(int c) {
  if (!mFile || mFile->Tell() <= 0) return -1;
  mFile->Seek(-1, kSeekCurrent);
  return c;
}

int TGetCharFile::Get() {
  return mFile ? FileGetc(mFile.get()) : -1;
}

void TGetCharFile::Rewind() {
  if (mFile) mFile->Seek(0, kSeekStart);
}

void TGetCharFile::Reopen() {
  mFile = std::make_unique<TFile>();
  if (!mFile->Open(mName, kFileReadBinary)) mFile.reset();
}

int TGetCharString::Unget(int c) {
  if (mPosition <= 0) return -1;
  --mPosition;
  return c;
}

int TGetCharString::Get() {
  // The cast keeps byte 0xFF at 255, apart from the end mark -1.
  return mPosition < mSize ? static_cast<unsigned char>(mData[mPosition++]) : -1;
}
