/*
 * Turns a logical name into an open data object and forwards reads, writes and seeks to it.
 * TFile::Open resolves the name, picks the data class for the resolved kind and keeps the object
 * only once its own Open has succeeded, so a held object means an open file. The free functions
 * wrap a heap-allocated TFile and accept null. FileReplace goes past the handle: it works on the
 * resolved disk path with system calls, so that the old content survives a failed write.
 */
#include "engine/files/TFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

#include "engine/files/FileKinds.h"

namespace {

// Makes the folders of a file path that lies below `root`, one level at a time.
// Returns false when the path is not below the root.
bool MakeFoldersBelow(const std::string& root, const std::string& path) {
  // The character after the root must be a slash, so root "/u" accepts "/u/a/f" but not "/u2/f".
  // The size test comes first and keeps that index inside the path.
  if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '/')
    return false;
  // The search starts behind the root, which is itself not created. For root "/u" and path
  // "/u/a/b/f.txt" the loop makes "/u/a" and then "/u/a/b"; the last part has no slash after it
  // and is left to be the file.
  size_t slash = path.find('/', root.size() + 1);
  while (slash != std::string::npos) {
    const std::string folder = path.substr(0, slash);
    // A failed mkdir is not reported here; it shows when the caller opens the file.
    if (access(folder.c_str(), R_OK | W_OK) != 0) mkdir(folder.c_str(), 0755);
    slash = path.find('/', slash + 1);
  }
  return true;
}

void MakeFoldersForWriting(const std::string& path) {
  // The common folder is tried only when the path is not below the user folder. A path below
  // neither gets no folders.
  if (!MakeFoldersBelow(GetUserFolder().CStr(), path)) MakeFoldersBelow(GetCommonFolder().CStr(), path);
}

bool WriteWhole(int fd, const char* bytes, size_t size) {
  // write may take only part of the bytes, so the loop goes on from where it stopped. A size of 0
  // succeeds without a call.
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied for the caller's log message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The folder's entry of a renamed file reaches the disk too (best effort).
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "f" gives ".", "/f" gives "/", and "/a/f" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

TFile::TFile() = default;
TFile::~TFile() = default;

bool TFile::Open(const TString& name, int mode) {
  // The old file is closed before any check, so a failed Open leaves the handle closed, not on its
  // former file.
  Close();
  // The range test relies on the mode values being contiguous from 0 to 5.
  if (mode < kFileReadBinary || mode > kFileAppendText) return false;
  const bool reading = mode == kFileReadBinary || mode == kFileReadText;
  const TResolvedName target = ResolveName(name, reading);
  std::unique_ptr<TFileData> data;
  switch (target.kind) {
    case TResolvedName::kPackage:
      data = std::make_unique<TFlatFileMap>();
      break;
    case TResolvedName::kMemory:
      data = std::make_unique<TMemoryFile>();
      break;
    case TResolvedName::kDisk:
      if (!reading) MakeFoldersForWriting(target.path.CStr());
      data = std::make_unique<TDiskFileData>();
      break;
    case TResolvedName::kNone:
      return false;
  }
  if (!data->Open(target, mode)) return false;
  mData = std::move(data);
  return true;
}

void TFile::Close() {
  mData.reset();
}

int TFile::Read(void* buffer, int count) {
  return mData ? mData->Read(buffer, count) : 0;
}
int TFile::Write(const void* buffer, int count) {
  return mData ? mData->Write(buffer, count) : 0;
}
void TFile::Seek(int offset, int origin) {
  if (mData) mData->Seek(offset, origin);
}
int TFile::Tell() {
  return mData ? mData->Tell() : -1;
}
int TFile::GetSize() {
  return mData ? mData->GetSize() : 0;
}
void TFile::Unget() {
  if (mData) mData->Unget();
}
bool TFile::IsEof() {
  return mData ? mData->IsEof() : true;
}

TFile* FileOpen(const TString& name, int mode) {
  auto file = std::make_unique<TFile>();
  // On failure the unique_ptr frees the handle; on success the caller owns it and gives it back
  // through FileClose.
  if (!file->Open(name, mode)) return nullptr;
  return file.release();
}

void FileClose(TFile* file) {
  delete file;
}
int FileRead(TFile* file, void* buffer, int count) {
  return file ? file->Read(buffer, count) : 0;
}
int FileWrite(TFile* file, const void* buffer, int count) {
  return file ? file->Write(buffer, count) : 0;
}
void FileSeek(TFile* file, int offset, int origin) {
  if (file) file->Seek(offset, origin);
}
int FileTell(TFile* file) {
  return file ? file->Tell() : -1;
}
bool FileEof(TFile* file) {
  return !file || file->IsEof();
}

int FileGetc(TFile* file) {
  if (FileEof(file)) return -1;
  unsigned char byte = 0;
  // The byte is unsigned, so 0xFF comes back as 255 and stays distinct from -1.
  return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUngetc(TFile* file) {
  if (file) file->Unget();
}

bool FileIsClosed(TFile* file) {
  return !file || !file->IsOpen();
}

// A disk name is asked of the disk: the map also keeps names that were only
// resolved for writing, and files that went away since the scan.
bool FileExists(const TString& name) {
  const TResolvedName target = ResolveName(name, true);
  if (target.kind == TResolvedName::kDisk) return access(target.path.CStr(), F_OK) == 0;
  return target.IsValid();
}

void RegisterMemoryFile(const TString& name, const void* address, size_t size) {
  if (!address) {
    RemoveNameEntry(name);
    return;
  }
  if (size > UINT32_MAX) return;
  SetNameEntry(name, TResolvedName::Memory(address, static_cast<uint32_t>(size)));
}

bool FileReplace(const TString& name, const void* data, size_t size) {
  const TResolvedName target = ResolveName(name, false);
  if (target.kind != TResolvedName::kDisk) {
    LogMessage("Cannot write %s: not a disk file", name.CStr());
    return false;
  }
  const std::string path = target.path.CStr();
  MakeFoldersForWriting(path);
  // The process id keeps two processes that replace the same file from sharing a temporary.
  const std::string temporary = path + ".new" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    LogMessage("Cannot write %s: %s", name.CStr(), strerror(errno));
    return false;
  }
  struct stat old {};
  // The new file takes over the permissions of the old one, which the rename would otherwise lose.
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  bool ok = WriteWhole(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  // Saved at once, because close and unlink below can overwrite errno.
  int error = errno;
  // A close error counts only when nothing failed earlier, so the first reason is the one logged.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    LogMessage("Cannot write %s, the old file is kept: %s", name.CStr(), strerror(error));
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool FileReadAll(const TString& name, int mode, std::string* out, size_t maxSize) {
  TFile file;
  if (!file.Open(name, mode)) return false;
  const int size = file.GetSize();
  if (size < 0 || static_cast<size_t>(size) > maxSize) return false;
  out->resize(static_cast<size_t>(size));
  // Cut to what was really read: a text read drops carriage returns, so "a\r\nb" of 4 bytes leaves
  // 3.
  out->resize(static_cast<size_t>(file.Read(out->data(), size)));
  return true;
}
