// JPEG decoding through libjpeg, reading from an engine file.
//
// The library's default error handler ends the process; ours logs the message
// and leaves the decode by longjmp, so a damaged file is only a failed load.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"

namespace {

constexpr int kSourceBufferSize = 4096;
// 16 MiB, in bytes, for the library's own working memory; the pixel buffer is not part of it.
constexpr long kDecoderMemoryLimit = 0x1000000;

// `standard` must stay the first member: the library hands back a pointer to it, and OnJpegError
// casts that to the whole struct.
struct JpegErrors {
  jpeg_error_mgr standard;
  jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
};

// `manager` must stay first for the same reason; the callbacks cast info->src back to this struct.
struct JpegFileSourceState {
  jpeg_source_mgr manager;
  TFile* file;
  JOCTET* buffer;
  bool atStart;
};

// The library does not expect this handler to return. The text is formatted before the jump, while
// the error's parameters are still in `info`, and control lands at the setjmp in DecodeJpeg.
void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->standard.format_message(info, errors->message);
  longjmp(errors->recovery, 1);
}

// Drops warnings and trace messages, so a recoverable fault neither prints nor stops the decode.
void OnJpegMessage(j_common_ptr, int) {}

void InitSource(j_decompress_ptr info) {
  reinterpret_cast<JpegFileSourceState*>(info->src)->atStart = true;
}

// Called when the buffer is used up; each call overwrites it from the start.
boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegFileSourceState*>(info->src);
  int count = FileRead(source->file, source->buffer, kSourceBufferSize);
  if (count <= 0) {
    // With no byte at all there is no picture to save, so this is an error that leaves by longjmp.
    // After some data, the end of the file is only a warning.
    if (source->atStart) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    // A cut-off file ends with a made-up end-of-image marker.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<size_t>(count);
  source->atStart = false;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* manager = info->src;
  // Skipping 5000 bytes with 1000 buffered leaves 4000; a refill of 4096 then covers them and 96
  // stay unread. Past the end of the file, each refill still gives 2 bytes, so the loop ends.
  while (count > static_cast<long>(manager->bytes_in_buffer)) {
    count -= static_cast<long>(manager->bytes_in_buffer);
    FillInput(info);
  }
  if (count > 0) {
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

// Installs a source manager that reads `file` through a 4096-byte buffer.
void JpegFileSource(j_decompress_ptr info, TFile* file) {
  // The permanent pool lives as long as the decompressor, so jpeg_destroy_decompress frees both
  // blocks and nothing here is freed by hand.
  auto* source = static_cast<JpegFileSourceState*>(
      info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegFileSourceState)));
  source->buffer = static_cast<JOCTET*>(
      info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kSourceBufferSize));
  source->file = file;
  source->atStart = true;
  source->manager.init_source = InitSource;
  source->manager.fill_input_buffer = FillInput;
  source->manager.skip_input_data = SkipInput;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = TermSource;
  // An empty buffer makes the library call FillInput before it reads its first byte.
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  info->src = &source->manager;
}

// Owned by LoadJpegImage, outside the frame that longjmp returns to, so the pixel pointer is still
// valid for freeing after an error.
struct JpegDecode {
  jpeg_decompress_struct info;
  JpegErrors errors;
  uint8_t* pixels = nullptr;
};

// The decode proper; false with the library's message in `decode->errors`.
// Kept free of objects with destructors: libjpeg leaves it by longjmp.
bool DecodeJpeg(JpegDecode* decode, TFile* file, int* width, int* height, int* side) {
  jpeg_decompress_struct* info = &decode->info;
  // Set before the first library call, since creating the decompressor can already raise an error.
  if (setjmp(decode->errors.recovery)) return false;

  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kDecoderMemoryLimit;
  JpegFileSource(info, file);
  jpeg_read_header(info, TRUE);
  // Checked before the buffer is allocated, so a header cannot ask for more than 4096 x 4096 x 4
  // bytes.
  if (info->image_width == 0 || info->image_height == 0 || info->image_width > kMaxImageSide ||
      info->image_height > kMaxImageSide) {
    snprintf(decode->errors.message, sizeof decode->errors.message, "picture of %ux%u is too large",
             info->image_width, info->image_height);
    return false;
  }
  // Chosen between reading the header, which sets defaults, and starting the decode, which fixes
  // the output format.
  info->out_color_space = JCS_EXT_BGRA;  // blue, green, red, 255
  info->dct_method = JDCT_FLOAT;

  *width = static_cast<int>(info->image_width);
  *height = static_cast<int>(info->image_height);
  *side = ImageSide(*width, *height);
  const size_t rowBytes = static_cast<size_t>(*side) * 4;
  // calloc makes the padding zero. A 300 x 200 picture gets side 512 and rows of 2048 bytes, of
  // which 1200 hold pixels.
  decode->pixels = static_cast<uint8_t*>(calloc(static_cast<size_t>(*side), rowBytes));
  if (!decode->pixels) {
    snprintf(decode->errors.message, sizeof decode->errors.message, "out of memory");
    return false;
  }
  jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    // Rows lie a full side apart, not a picture width. The library advances output_scanline as it
    // delivers them.
    JSAMPROW row = decode->pixels + info->output_scanline * rowBytes;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

bool LoadJpegImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side) {
  TFile* file = FileOpen(path, kFileReadBinary);
  if (!file) return false;

  JpegDecode decode{};
  // This fills in every handler, so the two replacements must come after it, and all of them
  // before the decompressor is created.
  decode.info.err = jpeg_std_error(&decode.errors.standard);
  decode.errors.standard.error_exit = OnJpegError;
  decode.errors.standard.emit_message = OnJpegMessage;
  const bool ok = DecodeJpeg(&decode, file, width, height, side);
  // Runs on both outcomes. The zeroed struct makes it harmless even when creation itself failed.
  jpeg_destroy_decompress(&decode.info);
  FileClose(file);
  if (!ok) {
    LogMessage("Error reading JPEG file %s: %s", path.CStr(), decode.errors.message);
    // Null when the failure came before the allocation, which free accepts.
    free(decode.pixels);
    return false;
  }
  *pixels = decode.pixels;
  return true;
}
