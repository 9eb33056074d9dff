// The data of one sound: 16-bit PCM decoded at load time, or an Ogg Vorbis
// decoder over the file (or over a copy of the file in memory) that playing
// instances read from while they play.
//
// Thread: built on the main thread; read by spoolers on the streaming thread
// under the sound manager's lock, which also serialises the spoolers of one
// streamed sound around their shared decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "engine/core/TString.h"

struct OggVorbis_File;  // vorbisfile's decoder state
class TFile;
class TSound;
class TSoundStream;
class TSoundInstance;

// Whatever must hear that a stream has ended.
class TStreamNotify {
 public:
  virtual ~TStreamNotify() = default;
  virtual void OnStreamEnd(TSoundStream* stream) = 0;
};

// Sounds of at most this length (seconds) read into memory are decoded at load.
constexpr double kDecodeAtLoadSeconds = 2.0;

class TSoundData : public TStreamNotify {
 public:
  TSoundData();
  ~TSoundData() override;
  TSoundData(const TSoundData&) = delete;
  TSoundData& operator=(const TSoundData&) = delete;

  // Opens the decoder on `file`, which it takes over in every case (closed on
  // failure, when decoded at load, or with the data). fromFile keeps reading
  // the file while the sound plays; otherwise the whole file is copied to
  // memory first. Short in-memory sounds are decoded here and the decoder freed.
  bool Open(TFile* file, bool fromFile);

  void OnStreamEnd(TSoundStream* stream) override;

  using InstanceSet =
      std::set<std::shared_ptr<TSoundInstance>, std::owner_less<std::shared_ptr<TSoundInstance>>>;

  InstanceSet mInstances;
  int32_t mGroup = 0;
  // Decoded PCM (16-bit signed little-endian, interleaved), or null.
  std::unique_ptr<uint8_t[]> mPcm;
  int32_t mRate = 0;
  int32_t mChannels = 0;
  double mLength = 0.0;  // seconds, of the whole file
  int32_t mPcmSize = 0;
  int32_t mDecodedBytes = 0;
  // The streaming decoder, or null once decoded at load.
  std::unique_ptr<OggVorbis_File> mDecoder;
  TString mName;
  TSound* mOwner = nullptr;

 private:
  bool DecodeAll();
  void CloseDecoder();
};

// Reads decoded PCM into `out` until `size` bytes are there or the stream
// ends. Stops (and reports the end) at a decoder error rather than looping;
// never writes past `size`. Returns the bytes written.
int32_t ReadPcm(OggVorbis_File* decoder, uint8_t* out, int32_t size, bool* ended);
