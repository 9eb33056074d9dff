/*
 * Lets libmspack read a cabinet that lies in memory and hands the decompressed bytes to a
 * callback. Open points a MemorySystem at the caller's bytes, has the library parse them and lists
 * the entries; Extract lends the sink and the cancel flag to that system for one call. Both reach
 * the callbacks through SysOpen, which copies them into the MemoryFile it makes. Open must have
 * succeeded before Extract can find an entry, and both use the same entry order.
 */
#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "platform/cab/Cabinet.h"

namespace cab {
namespace {

// libmspack reads and writes only through this table: the cabinet is a block of
// memory and every extracted byte goes to the caller's sink, so the library never
// touches a file of its own.
struct MemoryFile {
  bool writing = false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  const MemoryCabinet::Sink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

struct MemorySystem {
  mspack_system table;  // first: libmspack hands back a pointer to it
  const uint8_t* data = nullptr;
  size_t size = 0;
  const MemoryCabinet::Sink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// These are not paths: SysOpen compares against them to tell the input from the output, and
// refuses any other name.
constexpr char kCabinetName[] = "cabinet";
constexpr char kEntryName[] = "entry";

MemoryFile* AsFile(mspack_file* f) {
  return reinterpret_cast<MemoryFile*>(f);
}

mspack_file* SysOpen(mspack_system* self, const char* name, int mode) {
  auto* sys = reinterpret_cast<MemorySystem*>(self);
  // A throwing new would have to unwind through the library's C code, so a failed allocation is
  // answered with null.
  auto* file = new (std::nothrow) MemoryFile;
  if (!file) return nullptr;
  if (mode == MSPACK_SYS_OPEN_READ && strcmp(name, kCabinetName) == 0) {
    file->data = sys->data;
    file->size = sys->size;
    file->cancel = sys->cancel;
  } else if (mode == MSPACK_SYS_OPEN_WRITE && strcmp(name, kEntryName) == 0 && sys->sink) {
    file->writing = true;
    file->sink = sys->sink;
  } else {
    delete file;
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

void SysClose(mspack_file* f) {
  delete AsFile(f);
}

int SysRead(mspack_file* f, void* buffer, int bytes) {
  MemoryFile* file = AsFile(f);
  // A negative count must go before the cast below, which would turn it into a huge size.
  if (file->writing || bytes < 0) return -1;
  // Input is read a block at a time, also while the library skips to an
  // entry's offset without writing anything: the place a stop is seen soonest.
  if (file->cancel && file->cancel->load()) return -1;
  // SysSeek keeps the position at or below the size, so the subtraction cannot wrap. Near the end
  // the read is short: size 100, position 90 and a request for 32 give 10 bytes, and the next read
  // gives 0.
  const size_t n = std::min(static_cast<size_t>(bytes), file->size - file->position);
  memcpy(buffer, file->data + file->position, n);
  file->position += n;
  return static_cast<int>(n);
}

int SysWrite(mspack_file* f, void* buffer, int bytes) {
  MemoryFile* file = AsFile(f);
  if (!file->writing || bytes < 0) return -1;
  // An empty write does not bother the sink. A sink that answers false becomes -1, the library's
  // sign of a failed write, which Extract puts into words.
  if (bytes > 0 && !(*file->sink)(buffer, static_cast<size_t>(bytes))) return -1;
  return bytes;
}

int SysSeek(mspack_file* f, off_t offset, int mode) {
  MemoryFile* file = AsFile(f);
  if (file->writing) return -1;
  off_t base = 0;
  if (mode == MSPACK_SYS_SEEK_CUR) base = static_cast<off_t>(file->position);
  if (mode == MSPACK_SYS_SEEK_END) base = static_cast<off_t>(file->size);
  // Seeking from the start leaves base at 0. With size 100, -8 from the end gives 92; the end
  // itself is allowed, while anything past it fails and leaves the position alone.
  const off_t target = base + offset;
  if (target < 0 || static_cast<size_t>(target) > file->size) return -1;
  file->position = static_cast<size_t>(target);
  return 0;
}

off_t SysTell(mspack_file* f) {
  return static_cast<off_t>(AsFile(f)->position);
}

void SysMessage(mspack_file*, const char*, ...) {}
void* SysAlloc(mspack_system*, size_t bytes) {
  return malloc(bytes);
}
void SysFree(void* p) {
  free(p);
}
// The source comes first here, the reverse of memmove's order.
void SysCopy(void* src, void* dest, size_t bytes) {
  memmove(dest, src, bytes);
}

const char* ErrorText(int code) {
  switch (code) {
    case MSPACK_ERR_READ:
      return "a read past the end of the cabinet";
    case MSPACK_ERR_SIGNATURE:
      return "not a cabinet";
    case MSPACK_ERR_DATAFORMAT:
      return "a damaged cabinet";
    case MSPACK_ERR_CHECKSUM:
      return "a failed checksum";
    case MSPACK_ERR_DECRUNCH:
      return "damaged compressed data";
    case MSPACK_ERR_NOMEMORY:
      return "out of memory";
    default:
      return "an unreadable cabinet";
  }
}

}  // namespace

// Lives on the heap and stays at one address, because the decompressor is created with a pointer
// to `system`. The pointers in `files` belong to the open cabinet and end with it.
struct MemoryCabinet::Reader {
  MemorySystem system;
  mscab_decompressor* decompressor = nullptr;
  mscabd_cabinet* cabinet = nullptr;
  std::vector<mscabd_file*> files;

  Reader() {
    system.table = mspack_system{SysOpen,    SysClose, SysRead, SysWrite, SysSeek, SysTell,
                                 SysMessage, SysAlloc, SysFree, SysCopy,  nullptr};
  }
  ~Reader() {
    // The cabinet is closed through the decompressor, so it has to go first. Either can be null
    // after an Open that failed.
    if (cabinet) decompressor->close(decompressor, cabinet);
    if (decompressor) mspack_destroy_cab_decompressor(decompressor);
  }
};

MemoryCabinet::MemoryCabinet() = default;
// Defined here because the unique_ptr needs the complete Reader to delete it.
MemoryCabinet::~MemoryCabinet() = default;

bool MemoryCabinet::Open(const void* data, size_t size, std::string* error) {
  // Whatever was open before is dropped, even if this call fails; Extract then answers that there
  // is no such entry. `error` is written unchecked on failure, so it must not be null.
  mEntries.clear();
  mReader = std::make_unique<Reader>();
  mReader->system.data = static_cast<const uint8_t*>(data);
  mReader->system.size = size;
  mReader->decompressor = mspack_create_cab_decompressor(&mReader->system.table);
  if (!mReader->decompressor) {
    *error = "cannot set up the cabinet reader";
    return false;
  }
  mReader->cabinet = mReader->decompressor->open(mReader->decompressor, kCabinetName);
  if (!mReader->cabinet) {
    *error = ErrorText(mReader->decompressor->last_error(mReader->decompressor));
    return false;
  }
  std::map<const mscabd_folder*, size_t> folders;
  // size() is taken before the insertion, so the folders are numbered 0, 1, 2 in list order.
  for (const mscabd_folder* d = mReader->cabinet->folders; d; d = d->next) folders.emplace(d, folders.size());
  for (mscabd_file* f = mReader->cabinet->files; f; f = f->next) {
    // Both vectors grow together, so an index into Entries() also picks the library's record in
    // Extract.
    mReader->files.push_back(f);
    const auto folder = folders.find(f->folder);
    // A file whose folder is not in the list gets the folder count, one past the last valid
    // position: 2 when there are two folders.
    mEntries.push_back({f->filename ? f->filename : "", f->length,
                        folder == folders.end() ? folders.size() : folder->second, f->offset});
  }
  return true;
}

bool MemoryCabinet::Extract(size_t index, const Sink& sink, std::string* error) {
  if (!mReader || !mReader->cabinet || index >= mReader->files.size()) {
    *error = "no such entry";
    return false;
  }
  mReader->system.sink = &sink;
  mReader->system.cancel = mCancel;
  const int rc = mReader->decompressor->extract(mReader->decompressor, mReader->files[index], kEntryName);
  // The sink is only borrowed for the call. Clearing it leaves no dangling pointer and makes
  // SysOpen refuse output until the next Extract.
  mReader->system.sink = nullptr;
  mReader->system.cancel = nullptr;
  if (rc == MSPACK_ERR_OK) return true;
  // Looked at only after a failure, so an entry that was completed counts as extracted even if the
  // flag has since been set. Without this test a stop would be reported as damage or a failed
  // read.
  if (mCancel && mCancel->load()) {
    *error = "stopped";
    return false;
  }
  *error = rc == MSPACK_ERR_WRITE ? "the entry's bytes could not be written" : ErrorText(rc);
  return false;
}

}  // namespace cab
