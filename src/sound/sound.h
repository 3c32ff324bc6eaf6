// The sound device check made at start-up, the music engine that plays the tune, and the cues the
// game's steps post for the effects. Steps never call the mixer: they post a cue into this frame's
// list, and the list is played when the frame is flipped. Nothing here draws from the game's random
// generator or touches a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/graphics.h"
#include "platform/host.h"
#include "sound/cues.h"

namespace zepa {

inline constexpr std::string_view kSoundBusyMessage = "サウンドデバイスが使用中のため終了します";
// Said under it in the box for players who cannot read it; the error stream adds SDL's reason.
inline constexpr std::string_view kSoundBusyEnglish =
    "The sound device could not be opened; --no-sound plays without sound.";

// The effect file of each cue, found where the pictures are.
inline constexpr std::array<std::string_view, kCueKinds> kEffectFiles = {
    "sfx_cursor.wav",   "sfx_choice.wav",    "sfx_device.wav",       "sfx_panel.wav", "sfx_curtain.wav",
    "sfx_shot1.wav",    "sfx_shot2.wav",     "sfx_hit.wav",          "sfx_drop.wav",  "sfx_refused.wav",
    "sfx_win_left.wav", "sfx_win_right.wav", "sfx_win_computer.wav",
};

// What the player asked for on the command line.
struct SoundSettings {
  bool music = true;    // the tune
  bool effects = true;  // the cues' effects
};

// The music engine's settings as prepared.
struct MusicPerformance {
  bool initialised = false;
  int32_t port = 0;
  int32_t channelGroups = 0;
  bool autoDownload = false;
  int32_t masterVolume = 0;  // hundredths of a decibel
};

// The synthesizer gain for a master volume in hundredths of a decibel: 0 dB is the level at which
// the tune sits under the effects, the way the mixer balances them.
double MusicGain(int32_t masterVolume);

class Sound final : public FlipListener {
 public:
  Sound(Host& host, Graphics& graphics);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Prepares the synthesizer; never ends the program, and without a device nothing is lost.
  void InitMusic();
  // Ends the process with a message when the sound device cannot be opened. With neither music nor
  // effects asked for, the sound output is switched off instead and no device is looked at.
  void CheckSoundDevice();
  // Loads the effects and starts the tune named by MusicFileName looping; each missing piece is
  // said once on the error stream, and the game runs on without it.
  void StartSound();
  // Stops the tune when one plays.
  void StopMusic();

  // Plays this frame's cues and empties the list.
  void FrameFlipped() override;

  SoundSettings Settings;
  CueList Cues;
  MusicPerformance Performance;
  // Set while the tune plays; StopMusic has nothing to stop otherwise.
  bool HasSegment = false;
  std::string MusicFileName;
  // Calls made to the performance by StopMusic.
  int StopCalls = 0;

 private:
  std::string FindFile(std::string_view name) const;
  void Report(std::string_view what, const std::string& problem);

  Host& host_;
  Graphics& graphics_;
  bool midiReady_ = false;
  std::array<bool, kCueKinds> effectLoaded_{};
};

}  // namespace zepa
