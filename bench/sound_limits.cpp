// What hostile sound files can cost the real sound output (SdlAudio over SDL2_mixer and FluidSynth):
//   zepa_sound_limits ASSETS TEMP_FOLDER
// 1. Effects: the peak memory of a process that opens the device and loads each case into all 13
//    effect slots, against one that loads nothing. Target: a refused file costs no more than
//    reading it (under 8 MiB).
// 2. Tunes: how long the game's thread waits for the audio lock to start an effect while each tune
//    plays (the audio callback holds the lock while FluidSynth writes a buffer), over 3 s with the
//    callback running back to back; the committed tune, the densest and the largest tunes the
//    checks let through, and the hostile ones, which are refused. Target: at most one buffer.
// Exits 1 when a target is missed.
#include <SDL.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/midi_scan.h"
#include "platform/sdl_audio.h"
#include "support/midi_fixtures.h"
#include "support/wav_fixtures.h"

namespace {

using namespace zepa;
using Bytes = std::vector<uint8_t>;
using test::midi::Be;
using test::midi::Varint;

// The effects under test, as the tests build them: silence behind the header asked for.
Bytes Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align, uint32_t dataBytes) {
  return test::wav::Wav({tag, channels, rate, bits, align}, dataBytes);
}

// --- Tunes, built as the tests build them ---

Bytes Smf(const Bytes& events) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  Be(b, static_cast<uint32_t>(events.size() + 4), 4);
  b.insert(b.end(), events.begin(), events.end());
  b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
  return b;
}

// `chords` chords of `notes` notes (each struck and released) every `spacing` ticks at 120 a minute.
Bytes Chords(int chords, int notes, uint32_t spacing) {
  Bytes e;
  for (int c = 0; c < chords; ++c) {
    for (int n = 0; n < notes; ++n) {
      Varint(e, n == 0 ? spacing : 0);
      e.insert(e.end(),
               {static_cast<uint8_t>(0x90 | (n % 16 == 9 ? 0 : n % 16)), static_cast<uint8_t>(30 + n % 70), 100});
    }
    for (int n = 0; n < notes; ++n) {
      Varint(e, n == 0 ? spacing / 2 : 0);
      e.insert(e.end(),
               {static_cast<uint8_t>(0x80 | (n % 16 == 9 ? 0 : n % 16)), static_cast<uint8_t>(30 + n % 70), 0});
    }
  }
  return e;
}

struct Tune {
  const char* what;
  Bytes bytes;
};

std::vector<Tune> Tunes(const std::string& assets) {
  std::ifstream file(assets + "/music002.Mid", std::ios::binary);
  Bytes ours((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // At 120 a minute and 96 ticks a beat a tick is 5.2 ms: chords of 128 notes struck, then
  // released 2 ticks later, 7 ticks apart, put 256 events in a buffer, the most the check allows.
  Bytes densest = Smf(Chords(300, 128, 5));
  // The largest file the check allows, nearly all of it one text event, with a loop of 1.5 s:
  // FluidSynth parses all of it again at each loop.
  const uint32_t filler = static_cast<uint32_t>(kMostMidiFileBytes) - 512;
  Bytes withText = {0x00, 0xFF, 0x01};
  Varint(withText, filler);
  withText.resize(withText.size() + filler, 'x');
  const Bytes chords = Chords(2, 8, 96);
  withText.insert(withText.end(), chords.begin(), chords.end());
  Bytes largest = Smf(withText);
  Bytes emptyTrack = Smf({});
  Bytes tempo1 = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01};
  const Bytes loop = Chords(500, 1, 96);
  tempo1.insert(tempo1.end(), loop.begin(), loop.end());
  return {{"the committed tune", ours},
          {"the densest allowed (256 events in a buffer)", densest},
          {"the largest allowed (1 MiB, a 1.5 s loop)", largest},
          {"one empty track", emptyTrack},
          {"tempo 1 with notes in a loop", Smf(tempo1)},
          {"60,000 note-ons at time 0", Smf(Chords(1, 60000, 0))}};
}

bool Write(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// --- Effects ---

// Runs `work` in a child process; its peak resident memory in MiB, or -1 when it failed. What
// `work` writes into its text comes back in `said`.
double PeakMiB(const std::function<bool(std::string&)>& work, std::string& said) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string text;
    const bool ok = work(text);
    const ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
    ::_exit(ok && written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  said.clear();
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zepa_sound_limits ASSETS TEMP_FOLDER\n");
    return 2;
  }
  const std::string assets = argv[1], temp = argv[2];
  bool met = true;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);

  std::printf("Effects: peak memory of a process that loads each case into all 13 slots\n");
  const struct {
    const char* what;
    std::function<Bytes()> bytes;  // none: the committed effects
  } effects[] = {
      {"nothing loaded", nullptr},
      {"the committed effects", nullptr},
      {"a 2 KB WAV at 1 Hz", [] { return Wav(1, 1, 1, 8, 1, 2000); }},
      {"a 16 MB 4 kHz IMA-ADPCM WAV", [] { return Wav(0x11, 1, 4000, 4, 256, 16u << 20); }},
      {"a 4 MB 4 kHz IMA-ADPCM WAV", [] { return Wav(0x11, 1, 4000, 4, 256, (4u << 20) - 4096); }},
      {"10 s of 48 kHz stereo, the longest allowed", [] { return Wav(1, 2, 48000, 16, 4, 48000 * 40); }},
  };
  double baseline = 0;
  for (const auto& e : effects) {
    const std::string path = temp + "/zepa-bench-effect.wav";
    if (e.bytes && !Write(path, e.bytes())) return 2;
    const bool nothing = &e == &effects[0], committed = &e == &effects[1];
    const auto start = std::chrono::steady_clock::now();
    std::string said;
    const double peak = PeakMiB(
        [&](std::string& text) {
          SdlAudio audio;
          std::string problem;
          if (!audio.OpenDevice(problem)) return false;
          if (nothing) return true;
          static const char* const kFiles[] = {
              "sfx_cursor.wav",   "sfx_choice.wav",    "sfx_device.wav",      "sfx_panel.wav", "sfx_curtain.wav",
              "sfx_shot1.wav",    "sfx_shot2.wav",     "sfx_hit.wav",         "sfx_drop.wav",  "sfx_refused.wav",
              "sfx_win_left.wav", "sfx_win_right.wav", "sfx_win_computer.wav"};
          int loaded = 0;
          for (int slot = 0; slot < 13; ++slot) {
            if (audio.LoadEffect(slot, committed ? assets + "/" + kFiles[slot] : path, problem))
              ++loaded;
            else
              text = "refused: " + problem.substr(problem.rfind(": ") + 2);
          }
          if (loaded > 0) text = std::to_string(loaded) + " loaded";
          return true;
        },
        said);
    const double seconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000;
    if (peak < 0) return 2;
    if (nothing) baseline = peak;
    const bool hostile = !nothing && !committed && &e != &effects[5];
    const bool ok = !hostile || peak - baseline < 8;
    met = met && ok;
    std::printf("  %-44s %6.1f MiB peak (%+6.1f), %.2f s  %s%s\n", e.what, peak, peak - baseline, seconds, said.c_str(),
                ok ? "" : "  MISSED");
  }

  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  std::printf("Tunes: the longest wait for the audio lock to start an effect, over 3 s (one buffer is %.1f ms)\n",
              kMidiBufferSeconds * 1000);
  for (const Tune& tune : Tunes(assets)) {
    const std::string path = temp + "/zepa-bench-tune.mid";
    if (!Write(path, tune.bytes)) return 2;
    SdlAudio audio;
    std::string problem;
    if (!audio.OpenDevice(problem) || !audio.PrepareMidi(problem) ||
        !audio.LoadEffect(0, assets + "/sfx_cursor.wav", problem)) {
      std::fprintf(stderr, "zepa_sound_limits: %s\n", problem.c_str());
      return 2;
    }
    if (!audio.PlayMusic(path, 0.45, problem)) {
      std::printf("  %-50s refused: %s\n", tune.what, problem.substr(problem.find(": ") + 2).c_str());
      continue;
    }
    double longest = 0;
    int started = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      const auto before = std::chrono::steady_clock::now();
      audio.PlayEffect(0);
      longest = std::max(longest, Milliseconds(std::chrono::steady_clock::now() - before));
      ++started;
      SDL_Delay(1);
    }
    audio.Close();
    const bool ok = longest <= kMidiBufferSeconds * 1000;
    met = met && ok;
    std::printf("  %-50s %6.2f ms over %d effects%s\n", tune.what, longest, started, ok ? "" : "  MISSED");
  }
  ::unlink((temp + "/zepa-bench-tune.mid").c_str());
  ::unlink((temp + "/zepa-bench-effect.wav").c_str());
  return met ? 0 : 1;
}
