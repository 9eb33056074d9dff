/*
 * Turns recipe text into interleaved samples in one pass over its lines. The sound line sizes the
 * single mix buffer that notes are added to, so it has to come before the other commands; tempo
 * and instrument lines change state that only later lines see. A playing line is expanded into
 * single notes, and each note is synthesised whole, filtered, shaped by its envelope and summed
 * into the mix. Echo and level work on the finished mix, so an echo line acts on the whole sound
 * wherever it stands. Errors in the text travel as exceptions up to RenderRecipe.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>

namespace synth {

// Declared here because PlayVoice needs it before its definition; both stand outside the unnamed
// namespace so that they name the same function.
double Smooth01(double x);

namespace {

constexpr double kPi = 3.14159265358979323846;

using Keys = std::map<std::string, std::string>;

struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A missing key gives the fallback as it is, without the checks made on written values.
double Num(const Keys& k, const std::string& key, double fallback) {
  auto it = k.find(key);
  if (it == k.end()) return fallback;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The number must use up the whole value: "0.5s" stops after 3 of 4 characters and fails. stod
  // also reads "inf" and "nan", which isfinite turns away.
  if (used != it->second.size() || !std::isfinite(v)) throw Fail(key + "=" + it->second + " is not a number");
  return v;
}

std::string Str(const Keys& k, const std::string& key, const std::string& fallback) {
  auto it = k.find(key);
  return it == k.end() ? fallback : it->second;
}

// Empty parts are dropped, so "C4,,D4" gives two parts and an empty string gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

// A fixed-seed generator, so noise is the same on every run.
struct Rng {
  uint32_t state;
  float Next() {
    // Unsigned arithmetic wraps at 2^32, which the sequence relies on. Read as signed and divided
    // by 2^31, the state becomes a value from -1 to 1.
    state = state * 1664525u + 1013904223u;
    return float(int32_t(state)) / 2147483648.0f;
  }
};

// Zero-delay-feedback state-variable filter.
struct Svf {
  // The filter's memory from one sample to the next. Tune leaves it alone, so the cutoff can move
  // in the middle of a note without a restart.
  double ic1 = 0, ic2 = 0;
  double k = 1, a1 = 0, a2 = 0, a3 = 0;
  void Tune(double cutoff, double q, double rate) {
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 0.45 of
    // the rate: 19845 Hz at 44100.
    const double g = std::tan(kPi * std::clamp(cutoff, 10.0, rate * 0.45) / rate);
    k = 1.0 / std::max(0.1, q);
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  double Run(double v0, int mode) {
    const double v3 = v0 - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    // The mode numbers are those PlayVoice picks: 0 is the low band, 1 is what remains of the
    // input after the low and damped middle bands are taken out, and the rest give the middle
    // band.
    return mode == 0 ? v2 : mode == 1 ? v0 - k * v1 - v2 : v1;
  }
};

struct Mixer {
  int channels;
  long rate;
  long frames;
  bool loop;
  std::vector<double> buf;
  void Add(long frame, double left, double right) {
    // In a loop a frame outside the buffer wraps round. % keeps the sign in C++, hence the
    // correction: with 1000 frames, -3 becomes 997 and 1005 becomes 5. Without a loop such frames
    // are dropped, which cuts off tails at the end.
    if (loop) {
      frame %= frames;
      if (frame < 0) frame += frames;
    } else if (frame < 0 || frame >= frames) {
      return;
    }
    if (channels == 1) {
      buf[size_t(frame)] += (left + right) * 0.5;
    } else {
      buf[size_t(frame) * 2] += left;
      buf[size_t(frame) * 2 + 1] += right;
    }
  }
};

// Plays one note of a voice into the mixer. start and gate are in seconds.
void PlayVoice(Mixer& m, const Keys& v, double start, double gate, double freqIn, double vel, double panIn,
               uint32_t noteSeed) {
  const std::string wave = Str(v, "wave", "sine");
  static const char* kWaves[] = {"sine", "triangle", "square", "saw", "noise", "pluck", "fm"};
  // An unknown name leaves find at the end, which is index 7. The names must stay in the order of
  // the enum below, since the index is compared with it.
  const int w = int(std::find(std::begin(kWaves), std::end(kWaves), wave) - std::begin(kWaves));
  if (w == 7) throw Fail("unknown wave '" + wave + "'");
  enum { kSine, kTriangle, kSquare, kSaw, kNoise, kPluck, kFm };
  double freq = freqIn;
  // Zero asks for the voice's own pitch, where pitch= wins over freq=.
  if (freq <= 0) {
    const std::string pitch = Str(v, "pitch", "");
    freq = pitch.empty() ? Num(v, "freq", 440) : NoteFrequency(pitch);
    if (freq <= 0) throw Fail("'" + pitch + "' is not a note");
  }
  const double to = Num(v, "to", 0);
  // Attack and release are divisors in the envelope, so both are kept above zero.
  const double attack = std::max(0.0005, Num(v, "attack", 0.005)), decay = Num(v, "decay", 0.1);
  const double sustain = Num(v, "sustain", 0.0), release = std::max(0.001, Num(v, "release", 0.05));
  const std::string filter = Str(v, "filter", "none");
  const int mode = filter == "lowpass" ? 0 : filter == "highpass" ? 1 : filter == "bandpass" ? 2 : -1;
  if (filter != "none" && mode < 0) throw Fail("unknown filter '" + filter + "'");
  // Without cutoff_to the sweep ends where it starts, which the filter loop takes as a fixed
  // cutoff.
  const double cutoff = Num(v, "cutoff", 2000), cutoffTo = Num(v, "cutoff_to", cutoff), q = Num(v, "q", 0.707);
  const double gain = Num(v, "gain", 0.5) * vel, pan = std::clamp(panIn + Num(v, "pan", 0), -1.0, 1.0);
  const double vibrato = Num(v, "vibrato", 0), vibRate = Num(v, "rate", 5);
  const double h2 = Num(v, "h2", 0), h3 = Num(v, "h3", 0), h4 = Num(v, "h4", 0);
  const double ratio = Num(v, "ratio", 2), index = Num(v, "index", 1), damp = Num(v, "damp", 0.5);
  const int unison = std::clamp(int(Num(v, "unison", 1)), 1, 8);
  const double detune = Num(v, "detune", 0);
  if (gate < 0 || gate > 600) throw Fail("a note lasts 0 to 600 seconds");
  // The release comes after the gate, so a note rings longer than its written length and can
  // overlap the next one.
  const double total = gate + release;
  const long n = long(total * m.rate);
  const long first = long(std::lround(start * m.rate));
  // Equal-power panning: the squares of the two gains add up to 1. Pan -1 gives 1 and 0, pan 0
  // gives 0.707 on both sides.
  const double lg = std::cos((pan + 1) * kPi / 4), rg = std::sin((pan + 1) * kPi / 4);
  const double rate = double(m.rate);
  // The note's running number is mixed into the seed, so repeated notes of one voice get different
  // noise, yet the same noise on each run.
  Rng rng{uint32_t(Num(v, "seed", 1)) * 2654435761u ^ noteSeed};

  std::vector<double> out(size_t(n), 0.0);
  for (int u = 0; u < unison; ++u) {
    // Spreads the copies evenly from -1 to 1: three copies get -1, 0 and 1, so detune=10 puts them
    // at -10, 0 and +10 cents.
    const double spread = unison > 1 ? (double(u) / (unison - 1) - 0.5) * 2 : 0;
    const double f0 = freq * std::pow(2.0, spread * detune / 1200.0);
    // Each copy starts 0.37 of a cycle after the one before, so the copies do not begin in step.
    double phase = u * 0.37, modPhase = 0;
    // A plucked string: a delay line of noise, averaged as it circulates.
    std::vector<double> line;
    size_t pos = 0;
    if (w == kPluck) {
      // One trip round the line is about one period, so its length sets the pitch: 44100 / 440
      // gives 100 samples.
      line.resize(std::max<size_t>(2, size_t(rate / f0)));
      for (double& s : line) s = rng.Next();
    }
    for (long i = 0; i < n; ++i) {
      const double t = i / rate;
      // The glide is even in pitch, not in Hz: from 440 to 880 it passes 622 halfway through the
      // gate, then stays at the target. Dividing by freq rather than f0 keeps each copy's detune.
      double f = to > 0 ? f0 * std::pow(to / freq, std::min(1.0, t / std::max(gate, 1e-3))) : f0;
      // Vibrato fades in over the first 0.3 seconds. Noise and pluck are left out because neither
      // reads f.
      if (vibrato > 0 && w != kNoise && w != kPluck) f *= std::pow(2.0, vibrato / 12 * std::sin(2 * kPi * vibRate * t) * Smooth01(t / 0.3));
      double s = 0;
      if (w == kNoise) {
        s = rng.Next();
      } else if (w == kPluck) {
        const size_t next = (pos + 1) % line.size();
        s = line[pos];
        // Blends each sample with its neighbour, which wears away high partials first. damp=0.5
        // mixes 0.75 with 0.25; damp=0 leaves only the 0.998 loss per trip.
        line[pos] = (line[pos] * (1 - damp * 0.5) + line[next] * damp * 0.5) * 0.998;
        pos = next;
      } else {
        // Phase is summed in cycles rather than computed from t, so a changing frequency bends the
        // wave without a jump.
        phase += f / rate;
        phase -= std::floor(phase);
        if (w == kSine) {
          s = std::sin(2 * kPi * phase) + h2 * std::sin(4 * kPi * phase) + h3 * std::sin(6 * kPi * phase) +
              h4 * std::sin(8 * kPi * phase);
        } else if (w == kTriangle) {
          // Phase 0 gives 1, 0.5 gives -1 and 0.75 gives 0.
          s = 4 * std::fabs(phase - 0.5) - 1;
        } else if (w == kSquare) {
          s = phase < 0.5 ? 0.7 : -0.7;
        } else if (w == kSaw) {
          s = (2 * phase - 1) * 0.7;
        } else {  // fm
          modPhase += f * ratio / rate;
          modPhase -= std::floor(modPhase);
          // The modulation dies away, to about 0.018 of its depth after one second, so the tone
          // starts bright and settles towards a plain sine.
          const double env = std::exp(-t * 4);
          s = std::sin(2 * kPi * phase + index * env * std::sin(2 * kPi * modPhase));
        }
      }
      // Dividing by the number of copies keeps their sum within the peak of one.
      out[size_t(i)] += s / unison;
    }
  }
  Svf svf;
  for (long i = 0; i < n; ++i) {
    const double t = i / rate;
    double s = out[size_t(i)];
    if (mode >= 0) {
      // A sweeping cutoff is retuned every 32 samples; a fixed one once.
      if (i == 0 || (cutoffTo != cutoff && i % 32 == 0))
        svf.Tune(cutoff * std::pow(cutoffTo / cutoff, std::min(1.0, t / std::max(total, 1e-3))), q, rate);
      s = svf.Run(s, mode);
    }
    // Envelope: attack, decay to the sustain level while the gate is held, then release.
    double e = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / std::max(decay, 1e-4));
    // Release falls in a straight line from the level reached at the gate, so there is no step
    // even when the gate closes during the attack: gate 0.002 with attack 0.005 starts the fall at
    // 0.4.
    if (t > gate) {
      const double atGate = gate < attack ? gate / attack
                                          : sustain + (1 - sustain) * std::exp(-(gate - attack) / std::max(decay, 1e-4));
      e = atGate * std::max(0.0, 1 - (t - gate) / release);
    }
    s *= e * gain;
    // The root of 2 undoes the 0.707 of the centre position, so a centred note keeps its level on
    // both sides and in the mono average.
    m.Add(first + i, s * lg * std::sqrt(2.0), s * rg * std::sqrt(2.0));
  }
}

// Chord tones (semitones over the root) from a chord name: "Dm", "C", "Bb7", "Fmaj7", "Asus".
std::vector<int> ChordTones(const std::string& name, double* root) {
  // The root is one letter and an optional accidental: "Bb7" splits into "Bb" and "7". It is
  // looked up in octave 4, and PlayChords moves it from there.
  size_t i = 1;
  if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) i = 2;
  *root = NoteFrequency(name.substr(0, i) + "4");
  if (*root <= 0) throw Fail("'" + name + "' is not a chord");
  const std::string kind = name.substr(i);
  if (kind == "") return {0, 4, 7, 12};
  if (kind == "m") return {0, 3, 7, 12};
  if (kind == "7") return {0, 4, 7, 10};
  if (kind == "m7") return {0, 3, 7, 10};
  if (kind == "maj7") return {0, 4, 7, 11};
  if (kind == "sus") return {0, 5, 7, 12};
  throw Fail("'" + name + "' is not a chord");
}

struct Event {
  double at = 0;
  int repeat = 1;
  double every = 0;
};

}  // namespace

double NoteFrequency(const std::string& name) {
  // Semitones from A within one octave number. Octave numbers change at C, so C to G lie below A.
  static const std::map<char, int> kSteps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
  if (name.size() < 2 || !kSteps.count(name[0])) return 0;
  int semis = kSteps.at(name[0]);
  size_t i = 1;
  if (name[i] == '#') ++semis, ++i;
  else if (name[i] == 'b') --semis, ++i;
  // Exactly one octave digit must be left. The length test comes first, so a name such as "C#"
  // returns before name[i] is read.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0;
  // "Bb2" gives 2 - 1 - 24 = -23 semitones, about 116.5 Hz.
  semis += (name[i] - '4') * 12;
  return 440.0 * std::pow(2.0, semis / 12.0);
}

double Smooth01(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // An ease curve, flat at both ends: 0.25 gives 0.156 and 0.5 gives 0.5.
  return x * x * (3 - 2 * x);
}

namespace {

// Everything a recipe sets up as its lines are read.
struct Recipe {
  // Has no frames until the sound line is read; a looped Add would then divide by zero, so
  // ReadLine refuses other commands before it.
  Mixer m{1, 44100, 0, false, {}};
  bool haveSound = false;
  double tempo = 60, peakDb = -2, drive = 0;
  double echoDelay = 0, echoFeedback = 0, echoMix = 0;
  std::map<std::string, Keys> instruments;
  // Goes up by one for each note played and serves as that note's noise seed.
  uint32_t noteCount = 0;
};

// '#' starts a comment at the start of a line or after a blank; inside a word it is a sharp.
void StripComment(std::string* raw) {
  for (size_t i = 0; i < raw->size(); ++i)
    if ((*raw)[i] == '#' && (i == 0 || (*raw)[i - 1] == ' ' || (*raw)[i - 1] == '\t')) {
      raw->erase(i);
      return;
    }
}

// A line's command, the name the named commands take, and its key=value words;
// false for a blank line.
bool SplitLine(const std::string& raw, std::string* cmd, std::string* name, Keys* k) {
  std::istringstream words(raw);
  std::string word;
  if (!(words >> *cmd)) return false;
  if (*cmd == "instrument" || *cmd == "note" || *cmd == "seq" || *cmd == "arp" || *cmd == "chords" ||
      *cmd == "tempo")
    if (!(words >> *name)) throw Fail(*cmd + " needs a name");
  while (words >> word) {
    // The first '=' divides the word, so a value may contain more of them. A key given twice keeps
    // its last value.
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) throw Fail("'" + word + "' is not key=value");
    (*k)[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return true;
}

// The sound line: length, rate, channels, loop, level and encoding quality.
void ReadSound(const Keys& k, Recipe* r, Rendered* out) {
  // A second one would clear the notes already mixed.
  if (r->haveSound) throw Fail("a second sound line");
  Mixer& m = r->m;
  const double seconds = Num(k, "seconds", 1);
  m.rate = long(Num(k, "rate", 44100));
  m.channels = int(Num(k, "channels", 1));
  m.loop = Str(k, "loop", "no") == "yes";
  r->peakDb = Num(k, "peak", -2);
  r->drive = Num(k, "drive", 0);
  out->quality = Num(k, "quality", 0.4);
  // Checked before the buffer is sized from these numbers; the limits cap it at 300 * 96000 * 2
  // samples.
  if (seconds <= 0 || seconds > 300 || m.rate < 8000 || m.rate > 96000 || m.channels < 1 || m.channels > 2 ||
      r->peakDb > 0 || r->peakDb < -40 || out->quality < -0.1 || out->quality > 1 || r->drive < 0 ||
      r->drive > 20)
    throw Fail("sound: seconds 0-300, rate 8000-96000, channels 1-2, peak -40-0, quality -0.1-1, drive 0-20");
  m.frames = long(std::lround(seconds * m.rate));
  m.buf.assign(size_t(m.frames) * m.channels, 0.0);
  r->haveSound = true;
}

// A seq line's notes from `at`: "pitch:beats" tokens, "-" a rest, "x" the voice's own pitch.
void PlaySeq(Recipe& r, const Keys& voice, const Keys& k, double at, double beat, double vel, double pan) {
  double t = at;
  for (const std::string& token : Split(Str(k, "notes", ""), ',')) {
    const size_t colon = token.find(':');
    const std::string pitch = token.substr(0, colon);
    // A token without a colon lasts one beat.
    const double len = colon == std::string::npos ? 1 : std::stod(token.substr(colon + 1));
    if (!(len > 0 && len < 64)) throw Fail("'" + token + "' has no length");
    if (pitch != "-") {
      const double f = pitch == "x" ? 0 : NoteFrequency(pitch);
      if (pitch != "x" && f <= 0) throw Fail("'" + pitch + "' is not a note");
      // The gate is shorter than the note's slot by default: one beat at tempo 120 sounds for 0.45
      // of its 0.5 seconds, plus release.
      PlayVoice(r.m, voice, t, len * beat * Num(k, "legato", 0.9), f, vel, pan, ++r.noteCount);
    }
    // Rests move the time on too, and legato does not affect it.
    t += len * beat;
  }
}

// One bar of an arp line: the pattern's chord tones one step apart.
void PlayArpBar(Recipe& r, const Keys& voice, const Keys& k, double t, double bar, double beat, double root,
                const std::vector<int>& tones, double vel, double pan) {
  const double step = Num(k, "step", 0.5) * beat;
  const std::vector<std::string> pattern = Split(Str(k, "pattern", "0,1,2,3"), ',');
  int i = 0;
  // The small margin stops rounding from adding a step at the end of the bar. i starts at 0 on
  // each call, so the pattern begins afresh with each chord.
  for (double s = 0; s < bar - 1e-9; s += step, ++i) {
    const std::string& p = pattern[size_t(i) % pattern.size()];
    if (p == "-") continue;
    const int idx = std::stoi(p);
    if (idx < 0 || idx > 11) throw Fail("pattern steps are 0 to 11");
    // Uses the first three chord tones, an octave higher for each further three steps: step 4 on a
    // C chord is 4 + 12 = 16 semitones over the root.
    const double f = root * std::pow(2.0, (tones[size_t(idx % 3)] + 12 * (idx / 3)) / 12.0);
    PlayVoice(r.m, voice, t + s, step * Num(k, "legato", 1.5), f, vel, pan, ++r.noteCount);
  }
}

// An arp or chords line from `at`: one bar for each chord, its tones held
// together (chords) or played in the pattern (arp).
void PlayChords(Recipe& r, const std::string& cmd, const Keys& voice, const Keys& k, double at, double beat,
                double vel, double pan) {
  const double bar = Num(k, "bar", 4) * beat;
  const int octave = int(Num(k, "octave", 3));
  double t = at;
  for (const std::string& chord : Split(Str(k, "chords", ""), ',')) {
    double root = 0;
    const std::vector<int> tones = ChordTones(chord, &root);
    // Moves the root out of octave 4: the default octave 3 halves its frequency.
    root *= std::pow(2.0, octave - 4);
    if (cmd == "chords") {
      const int count = std::clamp(int(Num(k, "tones", 4)), 1, 4);
      for (int i = 0; i < count; ++i)
        PlayVoice(r.m, voice, t, bar, root * std::pow(2.0, tones[size_t(i)] / 12.0), vel, pan, ++r.noteCount);
    } else {
      PlayArpBar(r, voice, k, t, bar, beat, root, tones, vel, pan);
    }
    t += bar;
  }
}

// A line that plays: voice, note, seq, arp or chords, once or repeated.
void PlayLine(Recipe& r, const std::string& cmd, const std::string& name, const Keys& k) {
  if (cmd != "voice" && cmd != "note" && cmd != "seq" && cmd != "arp" && cmd != "chords")
    throw Fail("unknown command '" + cmd + "'");
  const double beat = 60.0 / r.tempo;
  Event ev{Num(k, "at", 0), int(Num(k, "repeat", 1)), Num(k, "every", 0)};
  if (ev.repeat < 1 || ev.repeat > 1000) throw Fail("repeat must be 1 to 1000");
  Keys voice;
  if (cmd == "voice") {
    // A voice line is its own instrument: the same keys describe the sound and when it plays.
    voice = k;
  } else {
    if (!r.instruments.count(name)) throw Fail("no instrument '" + name + "'");
    voice = r.instruments[name];
  }
  const double vel = Num(k, "vel", 1), pan = Num(k, "pan", 0);
  for (int rep = 0; rep < ev.repeat; ++rep) {
    // Times are in beats up to here. At tempo 120, at=1 every=2 puts the third play at (1 + 4) *
    // 0.5 = 2.5 seconds.
    const double at = (ev.at + rep * ev.every) * beat;
    if (cmd == "voice") {
      // Level and pan are passed as neutral because PlayVoice reads gain and pan from these same
      // keys.
      PlayVoice(r.m, voice, at, Num(k, "len", 0.1) * beat, 0, 1, 0, ++r.noteCount);
    } else if (cmd == "note") {
      PlayVoice(r.m, voice, at, Num(k, "len", 1) * beat, NoteFrequency(Str(k, "pitch", "A4")), vel, pan,
                ++r.noteCount);
    } else if (cmd == "seq") {
      PlaySeq(r, voice, k, at, beat, vel, pan);
    } else {
      PlayChords(r, cmd, voice, k, at, beat, vel, pan);
    }
  }
}

// One line of the recipe.
void ReadLine(std::string raw, Recipe* r, Rendered* out) {
  StripComment(&raw);
  std::string cmd, name;
  Keys k;
  if (!SplitLine(raw, &cmd, &name, &k)) return;
  if (cmd == "sound") return ReadSound(k, r, out);
  if (!r->haveSound) throw Fail("'" + cmd + "' before the sound line");
  if (cmd == "tempo") {
    r->tempo = std::stod(name);
    if (!(r->tempo >= 10 && r->tempo <= 400)) throw Fail("tempo must be 10 to 400");
  } else if (cmd == "instrument") {
    // Replaces an earlier instrument of that name outright; notes already played are in the mix
    // and do not change.
    r->instruments[name] = k;
  } else if (cmd == "echo") {
    r->echoDelay = Num(k, "delay", 0.3);
    // Held below 1 so that each repeat is quieter than the last.
    r->echoFeedback = std::clamp(Num(k, "feedback", 0.3), 0.0, 0.9);
    r->echoMix = Num(k, "mix", 0.2);
  } else {
    PlayLine(*r, cmd, name, k);
  }
}

// Echo: each repeat is the dry sound delayed k times and scaled by feedback^k.
void AddEcho(Recipe* recipe) {
  const Recipe& r = *recipe;
  Mixer* m = &recipe->m;
  if (!(r.echoMix > 0 && r.echoDelay > 0 && r.echoFeedback > 0)) return;
  // Repeats are read from this copy, because the buffer is changed in place and would otherwise
  // feed echoes back into later ones.
  const std::vector<double> dry = m->buf;
  const long d = long(r.echoDelay * m->rate);
  double g = 1;
  // Stops after 12 repeats or once the gain is negligible: feedback 0.3 gives six.
  for (int k = 1; k <= 12 && g > 0.002; ++k) {
    g *= r.echoFeedback;
    for (long f = 0; f < m->frames; ++f)
      for (int c = 0; c < m->channels; ++c) {
        long src = f - k * d;
        // k * d can exceed the loop's length, so the remainder is taken first and then made
        // positive.
        if (m->loop) src = ((src % m->frames) + m->frames) % m->frames;
        if (src < 0) continue;
        // The echo bounces between the channels.
        const int from = (m->channels == 2 && k % 2) ? 1 - c : c;
        // Dividing by the feedback lets the first repeat enter at the mix level: mix 0.2 with
        // feedback 0.3 gives 0.2, 0.06, 0.018.
        m->buf[size_t(f) * m->channels + c] +=
            dry[size_t(src) * m->channels + from] * g * r.echoMix / r.echoFeedback;
      }
  }
}

// The mix brought to the recipe's peak level, driven first when asked.
void Finish(Recipe* recipe, Rendered* out) {
  const Recipe& r = *recipe;
  const Mixer& m = r.m;
  std::vector<double>& buf = recipe->m.buf;
  double peak = 0;
  for (double s : buf) peak = std::max(peak, std::fabs(s));
  // Drive: a soft saturation of the whole sound, which brings short, spiky
  // sounds closer in loudness to long ones at the same peak.
  if (r.drive > 0 && peak > 0) {
    // The loudest sample maps to exactly 1 and quieter ones are lifted: at drive 2, half the peak
    // becomes 0.79.
    for (double& s : buf) s = std::tanh(r.drive * s / peak) / std::tanh(r.drive);
    peak = 1;
  }
  // Turns decibels into a factor, -2 dB being 0.794. A silent mix gets 0 instead of a division by
  // zero.
  const double scale = peak > 0 ? std::pow(10.0, r.peakDb / 20) / peak : 0;
  out->channels = m.channels;
  out->rate = m.rate;
  out->peakDb = r.peakDb;
  out->samples.resize(buf.size());
  for (size_t i = 0; i < buf.size(); ++i) out->samples[i] = float(buf[i] * scale);
}

}  // namespace

bool RenderRecipe(const std::string& text, Rendered* out, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  Recipe r;
  try {
    while (std::getline(in, raw)) {
      ++line;
      ReadLine(raw, &r, out);
    }
    // Reported with the number of the last line read, or 0 for an empty text.
    if (!r.haveSound) throw Fail("no sound line");
  } catch (const std::exception& e) {
    *error = std::to_string(line) + ": " + e.what();
    return false;
  }
  // Echo comes before Finish so that the peak is measured with the repeats included.
  AddEcho(&r);
  Finish(&r, out);
  return true;
}

}  // namespace synth
