// The headless host's sound output: nothing is heard; every request is recorded so tests can
// assert which effects a run played and what became of the tune, and each failure can be scripted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_audio.h"

namespace zepa {

class HeadlessAudio final : public HostAudio {
 public:
  void SwitchOff() override { switchedOff_ = true; }
  bool SwitchedOff() const override { return switchedOff_; }
  bool PrepareMidi(std::string& problem) override;
  bool PlayMusic(const std::string& path, double gain, std::string& problem) override;
  void StopMusic() override;
  bool LoadEffect(int slot, const std::string& path, std::string& problem) override;
  void PlayEffect(int slot) override;

  // --- What the caller scripts: a non-empty problem makes that operation fail with it ---
  void FailMidi(std::string problem) { midiProblem_ = std::move(problem); }
  void FailMusic(std::string problem) { musicProblem_ = std::move(problem); }
  void FailEffects(std::string problem) { effectProblem_ = std::move(problem); }

  // --- What the caller observes ---
  bool MusicPlaying() const { return musicPlaying_; }
  const std::string& MusicPath() const { return musicPath_; }
  double MusicGain() const { return musicGain_; }
  int MusicStarts() const { return musicStarts_; }
  int MusicStops() const { return musicStops_; }
  bool EffectLoaded(int slot) const;
  // Every effect played, in order, by slot.
  const std::vector<int>& PlayedEffects() const { return played_; }
  void ClearPlayedEffects() { played_.clear(); }

 private:
  bool switchedOff_ = false;
  std::string midiProblem_;
  std::string musicProblem_;
  std::string effectProblem_;
  bool midiReady_ = false;
  bool musicPlaying_ = false;
  std::string musicPath_;
  double musicGain_ = 0;
  int musicStarts_ = 0;
  int musicStops_ = 0;
  std::array<bool, kEffectSlots> loaded_{};
  std::vector<int> played_;
};

}  // namespace zepa
