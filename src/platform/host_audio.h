// What the game asks of the sound output: a tune from a MIDI file played in a loop through a
// General MIDI synthesizer, and short effects mixed over it. Each operation that can fail says
// why in one line, naming what is missing and the package that provides it; the game then runs
// on without that sound.
#pragma once

#include <string>

namespace zepa {

class HostAudio {
 public:
  virtual ~HostAudio() = default;

  // The player asked for no sound at all: from now on Host::OpenAudioDevice answers yes without
  // touching any device, and nothing is played.
  virtual void SwitchOff() = 0;
  virtual bool SwitchedOff() const = 0;

  // Readies the synthesizer with the system's General MIDI soundfont. Needs no audio device.
  virtual bool PrepareMidi(std::string& problem) = 0;
  // Plays a MIDI file from its start, looping for ever, at the synthesizer gain `gain`
  // (FluidSynth's own default is 0.2). Needs PrepareMidi and the device of Host::OpenAudioDevice.
  virtual bool PlayMusic(const std::string& path, double gain, std::string& problem) = 0;
  // Stops the tune at once; does nothing when none plays.
  virtual void StopMusic() = 0;

  // Effects live in numbered slots 0 .. kEffectSlots - 1, loaded once from WAV files.
  static constexpr int kEffectSlots = 16;
  virtual bool LoadEffect(int slot, const std::string& path, std::string& problem) = 0;
  // Starts the effect of a loaded slot on a free mixer channel; dropped when every channel is
  // busy or the slot is empty.
  virtual void PlayEffect(int slot) = 0;
};

}  // namespace zepa
