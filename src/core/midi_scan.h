// What a Standard MIDI File will ask of the synthesizer when it plays in a loop, read before
// FluidSynth sees it. FluidSynth's player runs inside the audio callback with the audio lock held:
// a tune whose loop takes no time restarts for ever within one buffer, and thousands of events in
// one buffer hold the lock for seconds, freezing the game that waits on it. SDL-free.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zepa {

// The mixer's buffer: the stretch of the tune one audio callback plays.
inline constexpr double kMidiBufferSeconds = 1024.0 / 44100.0;
// A tune must take this long before it loops. Ours lasts a minute.
inline constexpr double kShortestMidiLoopSeconds = 1.0;
// Most channel and system exclusive events the synthesizer is handed in one buffer: a few milliseconds of its work.
inline constexpr int kMostMidiEventsPerBuffer = 256;
// Most bytes of a tune; ours is 12 KB, and FluidSynth parses the whole file again at each loop.
inline constexpr uint64_t kMostMidiFileBytes = 1u << 20;

struct MidiShape {
  int notes = 0;                // note-ons with a velocity
  double loopSeconds = 0;       // from the start to the end of its longest track
  int busiestBufferEvents = 0;  // channel events in the busiest buffer-long stretch
};

// True with the tune's shape when it may play in a loop; false with `problem` saying why not (a
// file that is no MIDI, plays no note, loops without time passing, or crowds a buffer).
bool ScanMidi(std::span<const uint8_t> bytes, MidiShape& shape, std::string& problem);

}  // namespace zepa
