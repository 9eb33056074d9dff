/*
 * Checks the synthesizer by rendering short text recipes in memory and measuring the samples that
 * come back. Recipes expected to work pass through Render, which reports a recipe's error and
 * hands back the result; the fault table calls RenderRecipe itself, because there the error text
 * is what is tested. Apart from the repeated noise, sound is judged by measures such as zero
 * crossings, peak and energy over a range of samples rather than by stored audio. The sample
 * positions in those checks follow from the rate and times written in each recipe, so changing a
 * recipe means working them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Synth.h"

namespace {

// Each semitone is a factor of 2^(1/12): C4 lies nine below A4, so 440 * 2^(-9/12) = 261.6256. A
// frequency of 0 is the answer to a name that is refused, such as one with an unknown letter, no
// octave or a second sharp.
TEST(Synth, NoteNamesGiveEqualTemperedFrequencies) {
  // Known values of twelve-tone equal temperament at A4 = 440 Hz.
  const struct {
    const char* name;
    double hz;
  } cases[] = {{"A4", 440.0},    {"A5", 880.0},    {"A2", 110.0},   {"C4", 261.6256}, {"C#5", 554.3653},
               {"Bb2", 116.5409}, {"E6", 1318.5102}, {"D3", 146.8324}, {"H4", 0},        {"A", 0},
               {"A9", 0},        {"Ab", 0},         {"C##4", 0}};
  for (const auto& c : cases) EXPECT_NEAR(synth::NoteFrequency(c.name), c.hz, 1e-3) << c.name;
}

// The check does not stop the caller: after a failed recipe the test goes on with whatever was
// rendered, so a test that depends on the size or channel count asserts it first.
synth::Rendered Render(const std::string& text) {
  synth::Rendered out;
  std::string error;
  EXPECT_TRUE(synth::RenderRecipe(text, &out, &error)) << error;
  return out;
}

TEST(Synth, RecipeFaultsNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"voice wave=sine\n", "1: 'voice' before the sound line"},
      {"sound seconds=0\n", "1: sound: seconds"},
      {"sound seconds=1 channels=3\n", "1: sound: seconds"},
      {"sound seconds=1 peak=3\n", "1: sound: seconds"},
      {"sound seconds=1 drive=-1\n", "1: sound: seconds"},
      {"sound seconds=1\nsound seconds=1\n", "2: a second sound line"},
      {"sound seconds=1\nvoice wave=buzz\n", "2: unknown wave 'buzz'"},
      {"sound seconds=1\nvoice filter=notch\n", "2: unknown filter 'notch'"},
      {"sound seconds=1\n# nothing\nvoice freq=abc\n", "3: freq=abc is not a number"},
      {"sound seconds=1\nnote lyre pitch=A4\n", "2: no instrument 'lyre'"},
      {"sound seconds=1\ninstrument i\nseq i notes=Q4:1\n", "3: 'Q4' is not a note"},
      {"sound seconds=1\ninstrument i\nseq i notes=A4:0\n", "3: 'A4:0' has no length"},
      {"sound seconds=1\ninstrument i\narp i chords=Xm\n", "3: 'Xm' is not a chord"},
      {"sound seconds=1\ninstrument i\narp i chords=Dm pattern=0,12\n", "3: pattern steps are 0 to 11"},
      {"sound seconds=1\ntempo 0\n", "2: tempo must be 10 to 400"},
      {"sound seconds=1\nvoice repeat=0\n", "2: repeat must be 1 to 1000"},
      {"sound seconds=1\nplay x=1\n", "2: unknown command 'play'"},
      {"# only a comment\n", "1: no sound line"},
  };
  for (const auto& c : cases) {
    synth::Rendered out;
    std::string error;
    EXPECT_FALSE(synth::RenderRecipe(c.text, &out, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

TEST(Synth, ASineHasItsPitchAndThePeakIsScaledToTheTarget) {
  // 441 Hz for one second: 441 rising zero crossings; loudest sample at -6 dBFS.
  const synth::Rendered r =
      Render("sound seconds=1 rate=44100 peak=-6\nvoice wave=sine freq=441 attack=0.001 sustain=1 len=1 release=0.001\n");
  ASSERT_EQ(r.samples.size(), 44100u);
  int rising = 0;
  // A crossing needs a negative sample before it, so the start of the tone or its last period may
  // go uncounted; hence the tolerance of one.
  for (size_t i = 1; i < r.samples.size(); ++i) rising += r.samples[i - 1] < 0 && r.samples[i] >= 0;
  EXPECT_NEAR(rising, 441, 1);
  float peak = 0;
  for (float s : r.samples) peak = std::max(peak, std::fabs(s));
  // Decibels of amplitude: 10^(-6/20) is about 0.501.
  EXPECT_NEAR(peak, std::pow(10.0, -6.0 / 20), 1e-6);
}

TEST(Synth, ALoopCarriesWhatRingsPastTheEndToTheStart) {
  // A note that starts 0.1 s before the end and rings for 0.3 s: without loop
  // its tail is lost; with loop it sounds again at the start of the sound.
  const char* note = "voice wave=sine freq=300 attack=0.01 decay=1 at=0.9 len=0.3 release=0.01\n";
  const synth::Rendered once = Render(std::string("sound seconds=1 rate=8000\n") + note);
  const synth::Rendered loop = Render(std::string("sound seconds=1 rate=8000 loop=yes\n") + note);
  // Sums the squares over a half-open range of samples. At 8000 samples a second the note begins
  // at sample 7200, and the first 800 samples are the first 0.1 s.
  auto energy = [](const synth::Rendered& r, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += double(r.samples[i]) * r.samples[i];
    return e;
  };
  EXPECT_EQ(energy(once, 0, 800), 0.0);
  EXPECT_GT(energy(loop, 0, 800), energy(loop, 7200, 8000) * 0.5);
  // The note ends at 1.2 s, or 1.21 s with its release added. Carried round, that is sample 1680
  // at the latest, so the range from 2000 to 6000 has to be exactly silent.
  EXPECT_EQ(energy(loop, 2000, 6000), 0.0);
  // The join: the step from the last sample to the first is an ordinary step of the tone.
  EXPECT_LT(std::fabs(loop.samples.back() - loop.samples.front()), 0.25);
}

TEST(Synth, DriveMakesAShortSoundFullerAtTheSamePeak) {
  const char* click = "voice wave=sine freq=1000 attack=0.001 decay=0.01 len=0.02 release=0.01\n";
  const synth::Rendered dry = Render(std::string("sound seconds=0.05 peak=-2\n") + click);
  const synth::Rendered driven = Render(std::string("sound seconds=0.05 peak=-2 drive=6\n") + click);
  auto stats = [](const synth::Rendered& r, double* peak) {
    double e = 0;
    *peak = 0;
    for (float s : r.samples) e += double(s) * s, *peak = std::max(*peak, double(std::fabs(s)));
    return e;
  };
  double dryPeak = 0, drivenPeak = 0;
  const double dryEnergy = stats(dry, &dryPeak), drivenEnergy = stats(driven, &drivenPeak);
  // Equal peaks are the premise of the energy comparison: only then does more energy mean a fuller
  // sound and not just a louder one. Both sounds have the same length, so plain sums can be
  // compared.
  EXPECT_NEAR(dryPeak, drivenPeak, 1e-6);
  EXPECT_GT(drivenEnergy, dryEnergy * 2);
}

TEST(Synth, NoiseIsTheSameOnEveryRunAndStereoPans) {
  const char* text = "sound seconds=0.2 channels=2\nvoice wave=noise pan=-1 len=0.2\n";
  const synth::Rendered a = Render(text), b = Render(text);
  // The samples are compared exactly, so the noise has to come from a sequence that starts the
  // same way on each render.
  EXPECT_EQ(a.samples, b.samples);
  // The loop below reads interleaved pairs, left then right, which makes sense only with two
  // channels.
  ASSERT_EQ(a.channels, 2);
  double left = 0, right = 0;
  for (size_t i = 0; i + 1 < a.samples.size(); i += 2) left += std::fabs(a.samples[i]), right += std::fabs(a.samples[i + 1]);
  // Shows that there is noise at all before the right channel is measured against it; pan=-1 is
  // fully left.
  EXPECT_GT(left, 1.0);
  EXPECT_LT(right, left * 1e-6);
}

}  // namespace
