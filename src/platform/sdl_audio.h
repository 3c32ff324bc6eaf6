// The sound output of the real machine: SDL2_mixer owns the audio device and mixes the effects on
// its channels; the tune is synthesized by FluidSynth inside the mixer's music hook, with settings
// chosen for a small game (no chorus, 64 voices, only the soundfont's instruments in use loaded)
// and without resetting the synthesizer where the tune loops, so the loop has no seam.
#pragma once

#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/mix_limiter.h"
#include "platform/host_audio.h"

namespace zepa {

class SdlAudio final : public HostAudio {
 public:
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default output through the mixer and keeps it; false with SDL's reason. Switched
  // off, it is true at once and SDL's audio is never started.
  bool OpenDevice(std::string& reason);
  // Stops everything and gives the device back; the host does this before SDL shuts down.
  void Close();

  void SwitchOff() override;
  bool SwitchedOff() const override { return switchedOff_; }
  bool PrepareMidi(std::string& problem) override;
  bool PlayMusic(const std::string& path, double gain, std::string& problem) override;
  void StopMusic() override;
  bool LoadEffect(int slot, const std::string& path, std::string& problem) override;
  void PlayEffect(int slot) override;

  // The tune as PlayMusic would play it, `frames` stereo frames from its start (after the 64 frames
  // PlayMusic never lets be heard), synthesized at once instead of on the audio thread, at `gain`
  // without the mix's headroom and limiter: lets the loop be checked without a device and without
  // waiting a minute.
  bool RenderMusic(const std::string& path, double gain, int frames, std::vector<int16_t>& out, std::string& problem);

  // How hard the limiter at the end of the mix has worked since the device opened; read it after
  // Close, when the audio thread has stopped.
  const MixLimiter::Stats& LimiterFigures() const { return limiter_.Figures(); }

  // The mixer's buffer, in sample frames: how late a cue can reach the speaker.
  static constexpr int kBufferFrames = 1024;
  static constexpr int kSampleRate = 44100;

 private:
  struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
  };
  struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
  };
  struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
  };
  struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
  };

  // Run on the audio thread, with the mixer locked: writes the next stretch of the tune, and
  // limits the finished mix.
  static void MixMusic(void* self, Uint8* stream, int bytes);
  static void LimitMix(void* self, Uint8* stream, int bytes);
  // Loads the file into a new player on the synthesizer and proves it plays.
  bool StartPlayer(const std::string& path, double gain, std::string& problem);
  static constexpr int kProbeFrames = 64;

  bool switchedOff_ = false;
  bool audioInitialised_ = false;
  bool deviceOpen_ = false;
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
  std::unique_ptr<fluid_player_t, PlayerDeleter> player_;
  bool hooked_ = false;
  std::array<std::unique_ptr<Mix_Chunk, ChunkDeleter>, kEffectSlots> effects_;
  MixLimiter limiter_;
};

}  // namespace zepa
