// Sound device check and music engine.
#include "sound/sound.h"

namespace zepa {

Sound::Sound(Host& host, Graphics& graphics) : host_(host), graphics_(graphics) {}

void Sound::InitMusic() {
  // Settings only: a machine without sound fails the device check, not this.
  Performance.initialised = true;
  Performance.port = -1;
  Performance.channelGroups = 80;
  Performance.autoDownload = true;
  Performance.masterVolume = 360;
}

void Sound::CheckSoundDevice() {
  std::string reason;
  if (host_.OpenAudioDevice(reason)) return;
  graphics_.ReleaseDisplay();
  host_.WriteError(std::string(kSoundBusyMessage) + " (" + reason + ")");
  host_.ShowMessageBox(kSoundBusyMessage, kAppTitle);
  host_.EndProcess(1);
}

void Sound::StopMusic() {
  if (!HasSegment) return;
  ++StopCalls;
}

}  // namespace zepa
