// The sound device check made at start-up, and the music engine, which is prepared but plays
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/graphics.h"
#include "platform/host.h"

namespace zepa {

inline constexpr std::string_view kSoundBusyMessage = "サウンドデバイスが使用中のため終了します";

// The music engine's settings as prepared; nothing plays through it.
struct MusicPerformance {
  bool initialised = false;
  int32_t port = 0;
  int32_t channelGroups = 0;
  bool autoDownload = false;
  int32_t masterVolume = 0;  // hundredths of a decibel
};

class Sound {
 public:
  Sound(Host& host, Graphics& graphics);

  void InitMusic();
  // Ends the process with a message when the sound device cannot be opened.
  void CheckSoundDevice();
  void StopMusic();

  MusicPerformance Performance;
  // No operation sets a segment; StopMusic has nothing to stop until one does.
  bool HasSegment = false;
  std::string MusicFileName;
  // Calls made to the performance by StopMusic.
  int StopCalls = 0;

 private:
  Host& host_;
  Graphics& graphics_;
};

}  // namespace zepa
