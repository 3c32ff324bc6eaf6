// Sound device check, music engine and the cues' effects.
#include "sound/sound.h"

#include <cmath>

#include "core/file_guard.h"

namespace zepa {

namespace {

// FluidSynth's own default gain, where the tune stays under the effects with room to spare.
constexpr double kUnityGain = 0.3;

}  // namespace

double MusicGain(int32_t masterVolume) { return kUnityGain * std::pow(10.0, masterVolume / 2000.0); }

Sound::Sound(Host& host, Graphics& graphics) : host_(host), graphics_(graphics) { graphics_.SetFlipListener(this); }

Sound::~Sound() { graphics_.SetFlipListener(nullptr); }

void Sound::InitMusic() {
  Performance.initialised = true;
  Performance.port = -1;
  Performance.channelGroups = 80;
  Performance.autoDownload = true;
  Performance.masterVolume = 360;
  if (!Settings.music) return;
  // The synthesizer needs no device: a machine without sound fails the device check, not this.
  std::string problem;
  midiReady_ = host_.Audio().PrepareMidi(problem);
  if (!midiReady_) Report("no music", problem);
}

void Sound::CheckSoundDevice() {
  // The device is still asked for, switched off, so that a session records the same host calls
  // whatever the player asked for and replays either way.
  if (!Settings.music && !Settings.effects) host_.Audio().SwitchOff();
  std::string reason;
  if (host_.OpenAudioDevice(reason)) return;
  graphics_.ReleaseDisplay();
  // Many players cannot read the game's own text, so the box and the line say it in English too.
  host_.WriteError("zepa: " + std::string(kSoundBusyMessage) + " The sound device could not be opened: " + reason +
                   "; --no-sound plays without sound.");
  host_.ShowMessageBox(std::string(kSoundBusyMessage) + "\n" + std::string(kSoundBusyEnglish), kAppTitle);
  host_.EndProcess(1);
}

void Sound::StartSound() {
  if (Settings.effects) {
    int missing = 0;
    std::string first;
    for (int c = 0; c < kCueKinds; ++c) {
      std::string problem;
      effectLoaded_[static_cast<std::size_t>(c)] =
          host_.Audio().LoadEffect(c, FindFile(kEffectFiles[static_cast<std::size_t>(c)]), problem);
      if (!effectLoaded_[static_cast<std::size_t>(c)] && missing++ == 0) first = problem;
    }
    if (missing > 0)
      Report("sound effects missing (" + std::to_string(missing) + " of " + std::to_string(kCueKinds) + ")", first);
  }
  if (!Settings.music || !midiReady_ || MusicFileName.empty()) return;
  std::string problem;
  HasSegment = host_.Audio().PlayMusic(FindFile(MusicFileName), MusicGain(Performance.masterVolume), problem);
  if (!HasSegment) Report("no music", problem);
}

void Sound::StopMusic() {
  if (!HasSegment) return;
  host_.Audio().StopMusic();
  HasSegment = false;
  ++StopCalls;
}

void Sound::FrameFlipped() {
  if (Settings.effects) {
    for (int i = 0; i < Cues.count; ++i) {
      const auto slot = static_cast<std::size_t>(Cues.cues[static_cast<std::size_t>(i)]);
      if (effectLoaded_[slot]) host_.Audio().PlayEffect(static_cast<int>(slot));
    }
  }
  Cues.count = 0;
}

std::string Sound::FindFile(std::string_view name) const {
  const std::vector<std::string> folders = host_.PictureFolders();
  for (const std::string& folder : folders) {
    const std::string path = folder + std::string(name);
    // Opened without blocking: a FIFO named like a sound must not hold up start-up.
    if (OpenRegularFile(path).file) return path;
  }
  return folders.empty() ? std::string(name) : folders.front() + std::string(name);
}

void Sound::Report(std::string_view what, const std::string& problem) {
  host_.WriteError("zepa: " + std::string(what) + ": " + problem);
}

}  // namespace zepa
