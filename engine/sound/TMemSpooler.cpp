/*
 * Supplies sound bytes to a stream, either copied from fully decoded PCM or decoded on demand by
 * vorbisfile. mPosition counts bytes in the first case and sample frames in the second, so the two
 * must not be mixed. The sound data is held weakly: once its owner drops it, Read gives silence
 * and reports the end.
 */
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sound/TSoundData.h"
#include "engine/sound/TStreamSpooler.h"

int32_t TMemSpooler::Fill(TSoundData& data, uint8_t* out, int32_t size, bool& ended) {
  ended = false;
  if (data.mPcm) {
    const int32_t left = std::max(0, data.mDecodedBytes - mPosition);
    const int32_t n = std::min(size, left);
    // Taking exactly the last bytes also counts as the end, so Read learns of it without an extra
    // empty call.
    ended = left <= size;
    std::memcpy(out, data.mPcm.get() + mPosition, size_t(n));
    mPosition += n;
    return n;
  }
  if (!data.mDecoder || ov_pcm_seek(data.mDecoder.get(), mPosition) != 0) {
    ended = true;
    return 0;
  }
  const int32_t n = ReadPcm(data.mDecoder.get(), out, size, &ended);
  mPosition = static_cast<int32_t>(ov_pcm_tell(data.mDecoder.get()));
  return n;
}

bool TMemSpooler::Read(TReadRequest& request) {
  request.count = 0;
  std::shared_ptr<TSoundData> data = mData.lock();
  if (request.size > 0) std::memset(request.buffer, 0, size_t(request.size));
  if (!data || request.size <= 0) return false;
  bool ended = false;
  int32_t total = Fill(*data, request.buffer, request.size, ended);
  // Looping: start again from the beginning for the rest of the request. Data
  // that yields nothing from its start (empty or undecodable) ends instead.
  while (ended && request.loop) {
    // With 1000 bytes of data, position 900 and a looping request of 300, the first Fill gives 100
    // and this pass gives 200 from the start.
    mPosition = 0;
    // The request was filled just as the data ran out: only the position wraps, and the next Read
    // starts at 0.
    if (total == request.size) {
      ended = false;
      break;
    }
    const int32_t n = Fill(*data, request.buffer + total, request.size - total, ended);
    if (n == 0) {
      ended = true;
      break;
    }
    total += n;
  }
  request.count = total;
  return !ended;
}

float TMemSpooler::GetLength() {
  std::shared_ptr<TSoundData> data = mData.lock();
  return data ? static_cast<float>(data->mLength) : 0.0f;
}

void TMemSpooler::Rewind() {
  mPosition = 0;
  std::shared_ptr<TSoundData> data = mData.lock();
  if (data && data->mDecoder) ov_pcm_seek(data->mDecoder.get(), 0);
}

void TMemSpooler::Seek(float seconds) {
  std::shared_ptr<TSoundData> data = mData.lock();
  if (!data) return;
  if (data->mDecoder) {
    if (ov_time_seek(data->mDecoder.get(), seconds) == 0)
      mPosition = static_cast<int32_t>(ov_pcm_tell(data->mDecoder.get()));
    return;
  }
  // Whole frames keep the position off the middle of a sample. For 1.5 s of 44100 Hz stereo this
  // is 66150 frames, or 264600 bytes.
  const double frame = std::trunc(double(seconds) * data->mRate);
  const double bytes = frame * data->mChannels * 2.0;
  mPosition = static_cast<int32_t>(std::clamp(bytes, 0.0, double(data->mDecodedBytes)));
}
