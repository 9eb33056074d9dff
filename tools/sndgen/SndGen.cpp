// sndgen: writes a short synthesised sound as Ogg Vorbis.
//
//   sndgen OUT.ogg [seconds=1] [rate=44100] [channels=2] [wave=sine|square|noise|silence]
//                  [freq=440] [sweep=0] [gain=0.5] [attack=0.005] [release=0.05] [quality=0.4]
//   sndgen OUT.ogg recipe=FILE      renders a synthesiser recipe (see Synth.h)
//
// `sweep` is the frequency reached at the end (0 keeps `freq`). Noise comes
// from a fixed-seed generator and the stream serial number is fixed, so the
// same arguments always give the same bytes.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Synth.h"
#include "tools/common/ToolFile.h"

namespace {

// Builds a sound from key=value settings or a rendered synthesiser recipe and writes it as Ogg
// Vorbis. main lets ParseArg fill one Recipe; when that names a recipe file, the rendered samples
// arrive in `pcm` and their channels, rate and quality replace those in the Recipe, which Encode
// relies on. Encode then feeds the encoder block by block, from Wave times Envelope or from `pcm`,
// and WritePages moves finished pages to the file. For recipe files main also measures the result
// with DecodedPeak and encodes again until the peak is close to the recipe's target.
struct Recipe {
  double seconds = 1.0;
  long rate = 44100;
  int channels = 2;
  std::string wave = "sine";
  double freq = 440.0;
  double sweep = 0.0;
  double gain = 0.5;
  double attack = 0.005;
  double release = 0.05;
  double quality = 0.4;
  std::string recipe;  // a synthesiser recipe file; replaces every other key
};

const char kUsage[] =
    "usage: sndgen OUT.ogg [key=value ...]\n"
    "       sndgen OUT.ogg recipe=FILE.snd\n"
    "Keys and their ranges (default in brackets):\n"
    "  seconds=0..600 [1]        rate=8000..192000 [44100]   channels=1..2 [2]\n"
    "  wave=sine|square|noise|silence [sine]\n"
    "  freq=1..20000 [440]       sweep=0..20000 [0: keep freq], the frequency reached at the end\n"
    "  gain=0..1 [0.5]           attack=0..60 [0.005]        release=0..60 [0.05] (seconds)\n"
    "  quality=-0.1..1 [0.4]     the encoder's quality\n"
    "  recipe=FILE               renders a synthesiser recipe; replaces every other key\n";

// The member pointer says which Recipe field a key sets, so a new key with a floating-point value
// needs only a row in the table.
struct NumberKey {
  const char* name;
  double low, high;
  double Recipe::*field;
};

// rate and channels are missing here because their fields are whole numbers; ParseArg handles them
// itself. The ranges are repeated in kUsage, so change both together.
const NumberKey kNumberKeys[] = {
    {"seconds", 0, 600, &Recipe::seconds}, {"freq", 1, 20000, &Recipe::freq},
    {"sweep", 0, 20000, &Recipe::sweep},   {"gain", 0, 1, &Recipe::gain},
    {"attack", 0, 60, &Recipe::attack},    {"release", 0, 60, &Recipe::release},
    {"quality", -0.1, 1, &Recipe::quality},
};

// Reads one key=value argument; false with the reason in *error.
bool ParseArg(Recipe& r, const std::string& arg, std::string* error) {
  // Splits at the first '=', so a file name given as a value may contain more of them.
  const size_t eq = arg.find('=');
  // The comma operator sets the message and then returns false; the same form is used for the
  // other errors below.
  if (eq == std::string::npos) return *error = "'" + arg + "' is not key=value", false;
  const std::string key = arg.substr(0, eq);
  const std::string value = arg.substr(eq + 1);
  char* end = nullptr;
  const double num = std::strtod(value.c_str(), &end);
  // The whole value must be a finite number: "2x", an empty value and "nan" all fail. This is
  // tested only for numeric keys, through `range`.
  const bool isNum = end && *end == 0 && !value.empty() && std::isfinite(num);
  if (key == "recipe") {
    r.recipe = value;
    return !value.empty() || (*error = "recipe needs a file name", false);
  }
  if (key == "wave") {
    r.wave = value;
    if (value == "sine" || value == "square" || value == "noise" || value == "silence") return true;
    return *error = "wave is sine, square, noise or silence, not '" + value + "'", false;
  }
  const auto range = [&](double low, double high) {
    if (isNum && num >= low && num <= high) return true;
    char text[96];
    std::snprintf(text, sizeof text, " is a number from %g to %g", low, high);
    *error = key + text + ", not '" + value + "'";
    return false;
  };
  // The ", true" after the assignment matters here and below: without it the stored number itself
  // would be the result, and a valid sweep=0 would count as a failure.
  if (key == "rate") return range(8000, 192000) && (r.rate = std::lround(num), true);
  if (key == "channels") return range(1, 2) && (r.channels = static_cast<int>(num), true);
  for (const NumberKey& k : kNumberKeys) {
    if (key == k.name) return range(k.low, k.high) && (r.*k.field = num, true);
  }
  return *error = "unknown key '" + key + "'", false;
}

// One channel's sample at frame i, before the envelope.
float Wave(const Recipe& r, long i, long total, double& phase, uint32_t& seed) {
  if (r.wave == "silence") return 0.0f;
  if (r.wave == "noise") {
    // The multiplication wraps at 32 bits by design. Read as signed and divided by 2^31, the seed
    // gives a value from -1 up to just below 1. All channels share the seed, so stereo noise
    // differs left and right.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  // Runs from 0 at the first frame to 1 at the last, so the sweep ends exactly on its target; a
  // single frame would divide by zero and gets 0. With freq=440, sweep=880 and 5 frames, frame 2
  // has t = 0.5 and f = 660.
  const double t = total > 1 ? double(i) / double(total - 1) : 0.0;
  const double f = r.sweep > 0 ? r.freq + (r.sweep - r.freq) * t : r.freq;
  // The phase is summed up frame by frame, so a changing frequency bends the wave without jumps.
  // Each channel therefore needs its own phase, kept by the caller between calls.
  phase += 2.0 * M_PI * f / double(r.rate);
  if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
  const double s = std::sin(phase);
  return static_cast<float>(r.wave == "square" ? (s >= 0 ? 1.0 : -1.0) : s);
}

// Rises over the attack, falls over the release and scales by the gain. At rate 8000 an attack of
// 0.005 s is 40 frames, so frame 10 gets 0.25, or 0.125 with a gain of 0.5. Where the two ramps
// overlap in a short sound, the smaller one counts. A length of 0 skips its ramp and the division.
float Envelope(const Recipe& r, long i, long total) {
  const double t = double(i) / double(r.rate);
  const double left = double(total - i) / double(r.rate);
  double e = 1.0;
  if (r.attack > 0 && t < r.attack) e = t / r.attack;
  if (r.release > 0 && left < r.release) e = std::min(e, left / r.release);
  return static_cast<float>(e * r.gain);
}

bool WritePages(ogg_stream_state& os, FILE* out, bool flush) {
  ogg_page page;
  // pageout hands over only pages that are full enough; flush also forces out a partly filled one,
  // as needed after the headers and at the end.
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, out) != size_t(page.header_len) ||
        std::fwrite(page.body, 1, page.body_len, out) != size_t(page.body_len))
      return false;
  }
  return true;
}

// Encodes the sound of `r`, or the rendered recipe `pcm` when it is given.
bool Encode(const Recipe& r, FILE* out, const synth::Rendered* pcm = nullptr) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, r.channels, r.rate, static_cast<float>(r.quality)) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "sndgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x56414e54);

  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  // Flushing here ends the header pages, because Vorbis in Ogg wants the audio data to begin on a
  // fresh page.
  bool ok = WritePages(os, out, true);

  // Counted in frames, not samples: 88200 interleaved stereo samples are 44100 frames.
  const long total = pcm ? long(pcm->samples.size() / size_t(r.channels))
                        : std::max(0L, std::lround(r.seconds * double(r.rate)));
  std::vector<double> phase(r.channels, 0.0);
  uint32_t seed = 12345;
  const long chunk = 1024;
  // The <= allows one more round with n = 0 after the last samples, which tells the encoder that
  // the sound has ended. A total of 2000 goes in as 1024, 976 and 0; then `done` becomes 2001 and
  // the loop stops.
  for (long done = 0; ok && done <= total;) {
    const long n = std::min(chunk, total - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        // Applies only to generated waves; rendered recipe samples are written as they are.
        const float env = Envelope(r, done + i, total);
        for (int c = 0; c < r.channels; ++c)
          buf[c][i] = pcm ? pcm->samples[size_t(done + i) * size_t(r.channels) + size_t(c)]
                          : Wave(r, done + i, total, phase[c], seed) * env;
      }
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
    done += n;
    if (n == 0) done = total + 1;
    // One block of input may give no, one or several blocks to encode, so all that are ready are
    // drained before more samples go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (ok && vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        ok = WritePages(os, out, false);
      }
    }
  }
  ok = ok && WritePages(os, out, true);
  // Taken down in the reverse order of the set-up: the block and the coder state refer to `vi`, so
  // it goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return ok;
}

// The largest sample of a written Ogg Vorbis file as decoded (1.0 = full scale).
double DecodedPeak(const char* path) {
  OggVorbis_File vf;
  // A file that cannot be opened gives 0, which main takes as nothing to correct.
  if (ov_fopen(path, &vf) != 0) return 0;
  double peak = 0;
  float** channels = nullptr;
  int section = 0;
  const int count = ov_info(&vf, -1)->channels;
  long n;
  while ((n = ov_read_float(&vf, &channels, 4096, &section)) > 0)
    for (int c = 0; c < count; ++c)
      for (long i = 0; i < n; ++i) peak = std::max(peak, double(std::fabs(channels[c][i])));
  ov_clear(&vf);
  return peak;
}

}  // namespace

// Returns 2 for bad arguments and 1 when reading, rendering or writing fails.
int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The output name comes first; a key there means it was left out.
  if (argc < 2 || argv[1][0] == '-' || std::strchr(argv[1], '=')) {
    if (argc >= 2 && std::strchr(argv[1], '=')) std::fprintf(stderr, "sndgen: the output name OUT.ogg is missing\n");
    std::fputs(kUsage, stderr);
    return 2;
  }
  Recipe r;
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (!ParseArg(r, argv[i], &error)) {
      std::fprintf(stderr, "sndgen: %s\n%s", error.c_str(), kUsage);
      return 2;
    }
  }
  synth::Rendered pcm;
  if (!r.recipe.empty()) {
    std::string text, error;
    if (!tool::ReadFile(r.recipe, &text, &error)) {
      std::fprintf(stderr, "sndgen: %s\n", error.c_str());
      return 1;
    }
    if (!synth::RenderRecipe(text, &pcm, &error)) {
      std::fprintf(stderr, "sndgen: %s:%s\n", r.recipe.c_str(), error.c_str());
      return 1;
    }
    r.channels = pcm.channels;
    r.rate = pcm.rate;
    r.quality = pcm.quality;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "sndgen: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = Encode(r, out, r.recipe.empty() ? nullptr : &pcm);
  // fclose comes first in the condition, so the file is closed even when encoding failed, and a
  // write error that shows only on closing still counts.
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "sndgen: encoding %s failed\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  // A recipe's peak is checked on the decoded stream: lossy coding moves the
  // peaks a little, so the level is corrected and the sound encoded again.
  for (int pass = 0; !r.recipe.empty() && pass < 4; ++pass) {
    // Decibels to amplitude: -6 dB gives about 0.501.
    const double target = std::pow(10.0, pcm.peakDb / 20), peak = DecodedPeak(argv[1]);
    // Stops within 0.25 dB of the target, and also at a peak of 0, since silence cannot be scaled.
    // A target of 0.891 with a decoded 0.92 is about 0.28 dB off, so the samples are multiplied by
    // about 0.969.
    if (peak <= 0 || std::fabs(20 * std::log10(peak / target)) < 0.25) break;
    // Scales the rendered samples, not the decoded ones, so repeated passes do not add up coding
    // losses.
    for (float& v : pcm.samples) v = float(v * target / peak);
    out = std::fopen(argv[1], "wb");
    if (!out || !Encode(r, out, &pcm) || std::fclose(out) != 0) {
      std::fprintf(stderr, "sndgen: encoding %s failed\n", argv[1]);
      std::remove(argv[1]);
      return 1;
    }
  }
  return 0;
}
