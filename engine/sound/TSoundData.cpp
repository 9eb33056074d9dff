/*
 * Turns an Ogg Vorbis file into sound data, either PCM decoded up front or a live decoder left
 * open for playback. Open picks the decoder's input, the file itself or a memory copy, and plugs
 * it into vorbisfile through a matching callback table. From a successful open on, the decoder
 * owns that input, and CloseDecoder releases both together through the close callback. Short
 * in-memory sounds go on through DecodeAll and ReadPcm into mPcm, after which the decoder is gone.
 * mDecoder is therefore non-null only while there is an opened stream to clear.
 */
#include "engine/sound/TSoundData.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/sound/TSoundStream.h"

namespace {

// --- decoder input over an open file -----------------------------------------

size_t FileReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
  // Also keeps the divisions by size below from dividing by zero.
  if (size == 0 || nmemb == 0) return 0;
  // FileRead counts in int, so the request is cut to the largest number of whole items that fits
  // in one.
  const size_t want = std::min(nmemb, size_t(INT_MAX) / size) * size;
  auto* file = static_cast<TFile*>(source);
  const int got = FileRead(file, ptr, static_cast<int>(want));
  if (got <= 0) return 0;
  // Only whole items may be reported, so the bytes of a cut-off item are handed back by seeking.
  // With size 4 and 10 bytes read, partial is 2, the file steps back 2 and the result is 2 items.
  const size_t partial = size_t(got) % size;
  if (partial) FileSeek(file, -static_cast<int>(partial), kSeekCurrent);
  return size_t(got) / size;
}

int FileSeekCb(void* source, ogg_int64_t offset, int whence) {
  // FileSeek takes an int; a 64-bit offset outside that range is refused here instead of being
  // truncated to a wrong place.
  if (offset < INT_MIN || offset > INT_MAX) return -1;
  const int origin = whence == SEEK_CUR ? kSeekCurrent : whence == SEEK_END ? kSeekEnd : kSeekStart;
  FileSeek(static_cast<TFile*>(source), static_cast<int>(offset), origin);
  return 0;
}

int FileCloseCb(void* source) {
  FileClose(static_cast<TFile*>(source));
  return 0;
}

long FileTellCb(void* source) {
  return FileTell(static_cast<TFile*>(source));
}

const ov_callbacks kFileCallbacks = {FileReadCb, FileSeekCb, FileCloseCb, FileTellCb};

// --- decoder input over a copy of the file in memory ---------------------------

struct MemorySource {
  std::unique_ptr<uint8_t[]> bytes;
  int32_t size = 0;
  // Stays within 0..size: reads advance by at most what is left and seeks are clamped. MemReadCb
  // relies on this when it computes the bytes left as an unsigned value.
  int32_t position = 0;
};

size_t MemReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* m = static_cast<MemorySource*>(source);
  const size_t left = size_t(m->size - m->position);
  // Saturates instead of wrapping, so an oversized request is simply cut to the bytes left.
  const size_t want = (size && nmemb > SIZE_MAX / size) ? SIZE_MAX : size * nmemb;
  const size_t n = std::min(want, left);
  std::memcpy(ptr, m->bytes.get() + m->position, n);
  m->position += static_cast<int32_t>(n);
  return n;
}

int MemSeekCb(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemorySource*>(source);
  ogg_int64_t to;
  switch (whence) {
    case SEEK_SET:
      to = offset;
      break;
    case SEEK_CUR:
      to = m->position + offset;
      break;
    case SEEK_END:
      to = m->size + offset;
      break;
    default:
      return -1;
  }
  // A target outside the data lands on the nearest end. With size 1000, seeking 50 past the end
  // gives position 1000, and the next read returns 0.
  m->position = static_cast<int32_t>(std::clamp<ogg_int64_t>(to, 0, m->size));
  return 0;
}

// The decoder owns the source from a successful open on and frees it here.
int MemCloseCb(void* source) {
  delete static_cast<MemorySource*>(source);
  return 0;
}

long MemTellCb(void* source) {
  return static_cast<MemorySource*>(source)->position;
}

const ov_callbacks kMemoryCallbacks = {MemReadCb, MemSeekCb, MemCloseCb, MemTellCb};

// Leaves closing the file to the caller, on success and on failure.
std::unique_ptr<MemorySource> CopyToMemory(TFile* file) {
  FileSeek(file, 0, kSeekEnd);
  const int size = FileTell(file);
  FileSeek(file, 0, kSeekStart);
  if (size < 0) return nullptr;
  auto m = std::make_unique<MemorySource>();
  // The extra byte keeps the allocation non-empty for a zero-length file; nothrow turns a failed
  // allocation into a null result.
  m->bytes.reset(new (std::nothrow) uint8_t[size_t(size) + 1]);
  if (!m->bytes) return nullptr;
  const int got = FileRead(file, m->bytes.get(), size);
  // Records what was really read, so a short read gives a shorter source and a failed one an empty
  // source.
  m->size = std::max(got, 0);
  return m;
}

// Decoded PCM is never larger than this (2.1 s at 192 kHz in 8 channels is
// about 13 MB).
constexpr double kMaxDecodedBytes = 64.0 * 1024 * 1024;

}  // namespace

int32_t ReadPcm(OggVorbis_File* decoder, uint8_t* out, int32_t size, bool* ended) {
  constexpr int kMaxHoles = 16;  // gaps in a damaged stream skipped before giving up
  int32_t total = 0;
  int holes = 0;
  *ended = false;
  // One ov_read call may deliver far less than was asked, hence the loop. Filling the buffer
  // exactly leaves ended false even if no data remains; the next call then returns 0 with ended
  // true.
  while (total < size) {
    int section = 0;
    const long n = ov_read(decoder, reinterpret_cast<char*>(out + total), size - total, 0, 2, 1, &section);
    if (n > 0) {
      total += static_cast<int32_t>(std::min<long>(n, size - total));
      continue;
    }
    // Holes are counted over the whole call, not in a row: the 17th one ends the read.
    if (n == OV_HOLE && ++holes <= kMaxHoles) continue;
    *ended = true;  // the end of the stream, or an error we cannot read past
    break;
  }
  return total;
}

TSoundData::TSoundData() = default;

TSoundData::~TSoundData() {
  CloseDecoder();
}

// The null check lets the destructor run this again after DecodeAll has already closed the
// decoder.
void TSoundData::CloseDecoder() {
  if (!mDecoder) return;
  ov_clear(mDecoder.get());
  mDecoder.reset();
}

bool TSoundData::Open(TFile* file, bool fromFile) {
  mDecoder = std::make_unique<OggVorbis_File>();
  std::memset(mDecoder.get(), 0, sizeof(OggVorbis_File));
  int result = -1;
  if (fromFile) {
    result = ov_open_callbacks(file, mDecoder.get(), nullptr, 0, kFileCallbacks);
    // vorbisfile does not call the close callback when opening fails, so the file has to be closed
    // here.
    if (result != 0) FileClose(file);
  } else {
    std::unique_ptr<MemorySource> memory = CopyToMemory(file);
    FileClose(file);
    if (memory) {
      result = ov_open_callbacks(memory.get(), mDecoder.get(), nullptr, 0, kMemoryCallbacks);
      // Ownership passes on only after success; until then the unique_ptr frees the copy if the
      // open fails.
      if (result == 0) memory.release();  // the decoder frees it when cleared
    }
  }
  if (result != 0) {
    LogMessage("OGG file could not be opened");
    mDecoder.reset();  // a failed open leaves nothing to clear
    return false;
  }
  const vorbis_info* info = ov_info(mDecoder.get(), -1);
  mRate = info ? static_cast<int32_t>(info->rate) : 0;
  mChannels = info ? info->channels : 0;
  // ov_time_total returns a negative code when it cannot tell the length; that becomes 0.
  mLength = std::max(0.0, ov_time_total(mDecoder.get(), -1));
  if (mLength > kDecodeAtLoadSeconds || fromFile) return true;
  return DecodeAll();
}

// Decodes the whole (short) sound into the PCM buffer and frees the decoder.
bool TSoundData::DecodeAll() {
  // Two bytes per sample, with 0.1 s of slack for a length that is slightly short. For 1.5 s of
  // stereo at 44100 Hz this is 1.6 x 2 x 44100 x 2, about 282240 bytes. Working in double keeps
  // extreme header values from overflowing before the limit is checked.
  const double bytes = (mLength + 0.1) * mChannels * mRate * 2.0;
  if (bytes > kMaxDecodedBytes) {
    // Only a damaged or hostile header claims this much for two seconds.
    LogMessage("OGG file could not be opened");
    CloseDecoder();
    return false;
  }
  mPcmSize = bytes > 0 ? static_cast<int32_t>(bytes) : 0;
  // Zero-filled, so whatever the decoder does not reach stays silent. The 4 extra bytes are not
  // counted in mPcmSize.
  mPcm.reset(new (std::nothrow) uint8_t[size_t(mPcmSize) + 4]());
  if (!mPcm) {
    mPcmSize = 0;
    CloseDecoder();
    return false;
  }
  bool ended = false;
  mDecodedBytes = ReadPcm(mDecoder.get(), mPcm.get(), mPcmSize, &ended);
  CloseDecoder();
  return true;
}

void TSoundData::OnStreamEnd(TSoundStream* stream) {
  // Runs from the stream's destructor. The set finds the handle by ownership, and the local
  // reference keeps it alive until the erase is done.
  if (auto instance = stream->GetInstance().lock()) mInstances.erase(instance);
}
