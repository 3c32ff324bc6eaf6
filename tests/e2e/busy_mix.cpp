// A busy BATTLE with music, heard through the real sound output: the game runs on the headless
// host from a key script (both players firing and thrusting, a new match whenever one ends), and
// each frame's effects are played on SdlAudio (SDL2_mixer and FluidSynth) the moment its output
// reaches that frame, 735 sample frames a game frame. With SDL's disk driver writing faster than
// real time (SDL_DISKAUDIODELAY), a minute of the match is heard in seconds, exactly as mixed.
//   busy_mix ASSETS SECONDS RAW      writes the mix to RAW (16-bit stereo at 44.1 kHz)
// Prints what was played, by effect, on standard error.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/form1.h"
#include "headless/headless_host.h"
#include "input/keyboard_codes.h"
#include "platform/sdl_audio.h"
#include "sound/sound.h"

namespace {

using namespace zepa;

constexpr uint64_t kSampleFramesPerFrame = SdlAudio::kSampleRate / 60;

uint64_t WrittenFrames(const char* raw) {
  struct stat info {};
  return ::stat(raw, &info) == 0 ? static_cast<uint64_t>(info.st_size) / 4 : 0;
}

// The keys held in a frame of the script. Both fire buttons tap every few frames, out of step with
// each other; each player thrusts in bursts and player 2 moves its selection, so shots leave from
// every height. In the mode menu the fire key chooses BATTLE, where the cursor stays.
void HoldKeys(HeadlessInput& keys, uint64_t frame) {
  if (frame < 8) return;
  keys.SetKey(DIK_DOWN, frame >= 8 && frame < 11);  // the cursor onto BATTLE, once
  if (frame < 20) return;
  keys.SetKey(DIK_SLASH, frame % 23 < 3);
  keys.SetKey(DIK_X, (frame + 11) % 29 < 3);
  keys.SetKey(DIK_PERIOD, frame % 97 < 25);
  keys.SetKey(DIK_Z, (frame + 40) % 83 < 20);
  keys.SetKey(DIK_R, frame % 240 < 12);
  keys.SetKey(DIK_V, (frame + 120) % 240 < 12);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: busy_mix ASSETS SECONDS RAW\n");
    return 2;
  }
  const std::string assets = std::string(argv[1]) + "/";
  const uint64_t frames = static_cast<uint64_t>(std::atof(argv[2]) * 60);
  const char* raw = argv[3];
  ::unlink(raw);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", raw, 1);

  SdlAudio audio;
  std::string problem;
  if (!audio.OpenDevice(problem) || !audio.PrepareMidi(problem)) {
    std::fprintf(stderr, "busy_mix: %s\n", problem.c_str());
    return 2;
  }
  for (int c = 0; c < kCueKinds; ++c) {
    if (!audio.LoadEffect(c, assets + std::string(kEffectFiles[static_cast<std::size_t>(c)]), problem)) {
      std::fprintf(stderr, "busy_mix: %s\n", problem.c_str());
      return 2;
    }
  }
  const uint64_t start = WrittenFrames(raw);
  if (!audio.PlayMusic(assets + "music002.Mid", MusicGain(360), problem)) {
    std::fprintf(stderr, "busy_mix: %s\n", problem.c_str());
    return 2;
  }

  HeadlessHost host(assets);
  host.SetCaptureFrames(false);
  std::size_t forwarded = 0;
  std::array<int, kCueKinds> played{};
  host.SetFrameHook([&](uint64_t frame) {
    while (WrittenFrames(raw) < start + frame * kSampleFramesPerFrame) ::usleep(100);
    const std::vector<int>& effects = host.Sounds().PlayedEffects();
    for (; forwarded < effects.size(); ++forwarded) {
      audio.PlayEffect(effects[forwarded]);
      ++played[static_cast<std::size_t>(effects[forwarded])];
    }
    HoldKeys(host.Keys(), frame);
    if (frame == frames) host.QueueClose();
  });
  const int status = RunGame(host);
  audio.Close();
  const MixLimiter::Stats& limiter = audio.LimiterFigures();
  std::fprintf(
      stderr, "limiter: %.2f %% of the time more than 1 dB down, at most %.1f dB; %llu frames full before it\n",
      100.0 * static_cast<double>(limiter.reducedFrames) / static_cast<double>(std::max<uint64_t>(1, limiter.frames)),
      20 * std::log10(limiter.deepestGain), static_cast<unsigned long long>(limiter.fullInputFrames));
  for (int c = 0; c < kCueKinds; ++c)
    std::fprintf(stderr, "%s %d\n", std::string(kEffectFiles[static_cast<std::size_t>(c)]).c_str(),
                 played[static_cast<std::size_t>(c)]);
  for (const std::string& error : host.Errors()) std::fprintf(stderr, "busy_mix: the game said: %s\n", error.c_str());
  return status == 0 && host.PresentedFrames() == frames ? 0 : 1;
}
