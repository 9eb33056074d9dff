// Cabinet archives (MSZIP or stored) held in memory, read with libmspack. Entry
// names come as the cabinet stores them (folders separated by '\' as a rule);
// checking them before anything is written is the caller's business.
//
// One object belongs to one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cab {

struct Entry {
  std::string name;     // as stored
  uint64_t size = 0;    // as declared
  size_t folder = 0;    // the compressed folder holding the entry, by position
  uint64_t offset = 0;  // where the entry starts in its folder's decompressed bytes
};

class MemoryCabinet {
 public:
  MemoryCabinet();
  ~MemoryCabinet();
  MemoryCabinet(const MemoryCabinet&) = delete;
  MemoryCabinet& operator=(const MemoryCabinet&) = delete;

  // Reads the cabinet's directory from `data` (which must outlive the object);
  // false with a reason when it is not a cabinet that can be read.
  bool Open(const void* data, size_t size, std::string* error);
  const std::vector<Entry>& Entries() const { return mEntries; }

  // Receives an entry's bytes in order; answering false stops the extraction.
  using Sink = std::function<bool(const void* bytes, size_t count)>;
  // Decompresses entry `index` into `sink`; false with a reason on a damaged or
  // short cabinet, a failed checksum, or a sink that stopped.
  bool Extract(size_t index, const Sink& sink, std::string* error);
  // While `flag` (null: none) is set, extraction stops at the next block of
  // compressed input, also inside an entry, and answers false. The flag must
  // outlive its use.
  void SetCancel(const std::atomic<bool>* flag) { mCancel = flag; }

 private:
  struct Reader;
  std::unique_ptr<Reader> mReader;
  std::vector<Entry> mEntries;
  const std::atomic<bool>* mCancel = nullptr;
};

}  // namespace cab
