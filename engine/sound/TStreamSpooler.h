// Sources of PCM bytes for a playing stream.
//
// Read runs on the sound manager's streaming thread under the manager's lock;
// everything else on the main thread, also under that lock where it touches
// shared sound data.
#pragma once

#include <cstdint>
#include <memory>

class TSoundData;

struct TReadRequest {
  int32_t size = 0;           // bytes wanted
  uint8_t* buffer = nullptr;  // bytes to fill (all `size` of them)
  int32_t count = 0;          // out: bytes delivered
  bool loop = false;          // continue from the start at the end of the data
};

class TStreamSpooler {
 public:
  virtual ~TStreamSpooler() = default;
  // Fills the whole request: the data first, zeros after it. False once the
  // data has ended (the bytes delivered before the end are still counted).
  virtual bool Read(TReadRequest& request) = 0;
  virtual void Seek(float seconds) = 0;
  virtual float GetLength() = 0;
  virtual void Rewind() {}
};

// Reads one sound's data for one playing instance. Holds the data weakly: once
// the sound is gone, Read delivers nothing and reports the end.
class TMemSpooler : public TStreamSpooler {
 public:
  explicit TMemSpooler(const std::shared_ptr<TSoundData>& data) : mData(data) {}

  bool Read(TReadRequest& request) override;
  void Seek(float seconds) override;
  float GetLength() override;
  void Rewind() override;

  int32_t GetPosition() const { return mPosition; }

 private:
  // Fills at most `size` bytes at `out` with data; sets `ended` when the data
  // ran out. Returns the bytes delivered.
  int32_t Fill(TSoundData& data, uint8_t* out, int32_t size, bool& ended);

  std::weak_ptr<TSoundData> mData;
  // A byte offset into decoded PCM, or the decoder's sample position.
  int32_t mPosition = 0;
};
