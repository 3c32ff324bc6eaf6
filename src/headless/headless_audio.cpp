// The headless sound output.
#include "headless/headless_audio.h"

namespace zepa {

bool HeadlessAudio::PrepareMidi(std::string& problem) {
  // A failure scripted after an earlier success leaves midiReady_ set.
  if (!midiProblem_.empty()) {
    problem = midiProblem_;
    return false;
  }
  midiReady_ = true;
  return true;
}

bool HeadlessAudio::PlayMusic(const std::string& path, double gain, std::string& problem) {
  // Cleared before the checks, so a refused request also ends the tune that was playing, without
  // counting it in musicStops_. The path and gain of the last successful start stay.
  musicPlaying_ = false;
  if (!musicProblem_.empty()) {
    problem = musicProblem_;
    return false;
  }
  if (!midiReady_) {
    problem = "the MIDI synthesizer is not ready";
    return false;
  }
  musicPlaying_ = true;
  musicPath_ = path;
  musicGain_ = gain;
  ++musicStarts_;
  return true;
}

void HeadlessAudio::StopMusic() {
  // Only a tune that is playing counts, so a second stop in a row adds nothing.
  if (musicPlaying_) ++musicStops_;
  musicPlaying_ = false;
}

bool HeadlessAudio::LoadEffect(int slot, const std::string& path, std::string& problem) {
  if (slot < 0 || slot >= kEffectSlots) {
    problem = "no effect slot " + std::to_string(slot);
    return false;
  }
  if (!effectProblem_.empty()) {
    problem = effectProblem_ + " (" + path + ")";
    return false;
  }
  loaded_[static_cast<std::size_t>(slot)] = true;
  return true;
}

void HeadlessAudio::PlayEffect(int slot) {
  // A slot that is out of range or not loaded leaves no record.
  if (EffectLoaded(slot)) played_.push_back(slot);
}

bool HeadlessAudio::EffectLoaded(int slot) const {
  return slot >= 0 && slot < kEffectSlots && loaded_[static_cast<std::size_t>(slot)];
}

}  // namespace zepa
