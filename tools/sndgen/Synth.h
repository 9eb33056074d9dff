// The synthesiser behind sndgen's recipes: oscillators, plucked strings,
// filtered noise, envelopes, an echo and a small note sequencer.
//
// A recipe is a text file, one command a line ('#' starts a comment):
//
//   sound seconds=S [rate=44100] [channels=1|2] [peak=-2] [quality=0.4] [loop=yes] [drive=0]
//   tempo BPM                              beats per minute for the times below (60)
//   instrument NAME key=value ...          a voice to play notes with
//   voice key=value ...                    one sound now: at= len= in beats
//   note NAME at=B len=B pitch=D4 [vel=1] [pan=0]
//   seq NAME at=B notes=D4:1,F4:0.5,-:0.5,... [vel=] [pan=]   notes one after another
//   arp NAME at=B chords=Dm,C,... bar=B step=B pattern=0,1,2,... [octave=3]
//   chords NAME at=B chords=Dm,C,... bar=B [octave=3] [tones=4]
//   echo delay=SECONDS feedback=F mix=M
//
// Every event line takes repeat=N every=B to play again N-1 more times.
// Voice keys: wave=sine|triangle|square|saw|noise|pluck|fm, freq= or pitch=,
// to= (glide target, Hz), attack= decay= sustain= release= (seconds),
// filter=lowpass|highpass|bandpass cutoff= cutoff_to= q=, gain=, pan=,
// vibrato= (semitones) rate= (Hz), h2= h3= h4= (added partials of sine),
// ratio= index= (fm), damp= (pluck), detune= (cents, with unison=N), seed=.
//
// With loop=yes the sound is rendered on a circle: whatever rings past the end
// continues at the start, so the last sample joins the first.
// The result is scaled so that its loudest sample sits at `peak` dBFS; drive=D
// first saturates it softly (tanh), making short sounds fuller at that peak.
#pragma once

#include <string>
#include <vector>

namespace synth {

struct Rendered {
  int channels = 1;
  long rate = 44100;
  double quality = 0.4;
  double peakDb = -2;          // the level the loudest sample is meant to have
  std::vector<float> samples;  // interleaved, frames * channels
};

// On failure `error` is "<line>: <what is wrong>".
bool RenderRecipe(const std::string& text, Rendered* out, std::string* error);

// Frequency of a note name ("A4" = 440 Hz, "C#3", "Bb2"); 0 when it is not one.
double NoteFrequency(const std::string& name);

}  // namespace synth
