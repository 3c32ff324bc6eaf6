// The real sound output without a speaker: FluidSynth and SDL2_mixer with SDL's dummy audio
// driver. What is missing or broken (no soundfont, a soundfont or MIDI file that will not load)
// fails with one line saying so, never a crash or a hang; the committed tune loops without a gap
// or a click; the committed effects load into the mixer.
#include "platform/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/midi_fixtures.h"
#include "support/test_support.h"
#include "support/wav_fixtures.h"

namespace zepa {
namespace {

namespace fs = std::filesystem;
namespace midi = test::midi;
namespace wav = test::wav;

std::string Text(const midi::Bytes& b) { return {b.begin(), b.end()}; }

const fs::path kAssets = fs::path(ZEPA_SOURCE_ROOT) / "assets";
constexpr double kGain = 0.45;
constexpr int kRate = SdlAudio::kSampleRate;

bool HaveSoundfont() {
  return fs::exists("/usr/share/sounds/sf2/default-GM.sf2") || fs::exists("/usr/share/sounds/sf3/default-GM.sf3");
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The player's own SDL_SOUNDFONTS names the paths that failed and why; no package would mend them.
TEST(SdlAudioTest, WithoutTheNamedSoundfontsTheProblemNamesEachPath) {
  test::TempFolder folder;
  const std::string list = "/nonexistent/a.sf2;" + folder.Path().string();
  ScopedEnv fonts("SDL_SOUNDFONTS", list);
  SdlAudio audio;
  std::string problem;
  EXPECT_FALSE(audio.PrepareMidi(problem));
  EXPECT_EQ(problem,
            "no General MIDI soundfont: SDL_SOUNDFONTS names /nonexistent/a.sf2 (No such file or directory), " +
                folder.Path().string() + " (not a regular file (a folder))");
  std::vector<int16_t> out;
  EXPECT_FALSE(audio.RenderMusic((kAssets / "music002.Mid").string(), kGain, 100, out, problem));
}

// --no-sound: the output is switched off, and then no device is opened, not even a broken one.
TEST(SdlAudioTest, SwitchedOffItNeverStartsSdlAudio) {
  ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
  SdlAudio audio;
  std::string reason;
  EXPECT_FALSE(audio.OpenDevice(reason));
  EXPECT_FALSE(reason.empty());
  audio.Close();
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  audio.SwitchOff();
  reason.clear();
  EXPECT_TRUE(audio.OpenDevice(reason)) << reason;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  std::string problem;
  EXPECT_FALSE(audio.LoadEffect(0, (kAssets / "sfx_hit.wav").string(), problem));
  EXPECT_FALSE(audio.PlayMusic((kAssets / "music002.Mid").string(), kGain, problem));
  audio.PlayEffect(0);
}

TEST(SdlAudioTest, ABrokenSoundfontIsRefused) {
  test::TempFolder folder;
  Write(folder.Path() / "broken.sf2", "RIFF\x10\0\0\0sfbkLIST not really a soundfont");
  ScopedEnv fonts("SDL_SOUNDFONTS", (folder.Path() / "broken.sf2").string());
  SdlAudio audio;
  std::string problem;
  EXPECT_FALSE(audio.PrepareMidi(problem));
  EXPECT_NE(problem.find("cannot load the soundfont"), std::string::npos) << problem;
}

TEST(SdlAudioTest, AFileThatIsNoPlayableMidiIsRefusedAtOnce) {
  if (!HaveSoundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  test::TempFolder folder;
  std::ifstream tune(kAssets / "music002.Mid", std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(tune)), std::istreambuf_iterator<char>());
  const struct {
    const char* what;
    std::string bytes;  // empty: the file is not there at all
    const char* says;
  } cases[] = {
      {"missing", "", "cannot read"},
      {"text", std::string("this is not a MIDI file\n"), "is not a MIDI file"},
      {"a header only", real.substr(0, 14), "is not a MIDI file"},
      {"cut inside its first track", real.substr(0, 40), "is not a MIDI file"},
      // Each of these froze the game in the audio callback: FluidSynth's looping player restarted
      // for ever, or played every note in one buffer, with the audio lock held.
      {"one empty track", Text(midi::Smf(0, 96, {midi::Track({})})), "plays no note"},
      {"no tracks", Text(midi::Smf(1, 96, {})), "plays no note"},
      {"400,000 note-ons at time 0", Text(midi::Smf(0, 96, {midi::Track(midi::Notes(400000, 0))})), "larger than"},
      {"60,000 note-ons at time 0", Text(midi::Smf(0, 96, {midi::Track(midi::Notes(60000, 0))})), "loops every 0 s"},
      {"tempo 1 with notes in a loop", Text(midi::Smf(0, 96, {midi::Track(midi::Tempo(1), midi::Notes(1000, 96))})),
       "loops every 0.001 s"},
  };
  SdlAudio audio;
  std::string problem;
  ASSERT_TRUE(audio.PrepareMidi(problem)) << problem;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder.Path() / (std::string(c.what) + ".mid");
    if (!c.bytes.empty()) Write(path, c.bytes);
    std::vector<int16_t> out;
    problem.clear();
    EXPECT_FALSE(audio.RenderMusic(path.string(), kGain, kRate, out, problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
  }
  // The synthesizer is still good for the real tune afterwards.
  std::vector<int16_t> out;
  EXPECT_TRUE(audio.RenderMusic((kAssets / "music002.Mid").string(), kGain, kRate, out, problem)) << problem;
}

TEST(SdlAudioTest, MusicNeedsTheOpenedDevice) {
  if (!HaveSoundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  SdlAudio audio;
  std::string problem;
  ASSERT_TRUE(audio.PrepareMidi(problem)) << problem;
  EXPECT_FALSE(audio.PlayMusic((kAssets / "music002.Mid").string(), kGain, problem));
  EXPECT_EQ(problem, "no audio device is open");
}

// The RMS of the 10 ms windows of a mono span.
std::vector<double> WindowLevels(const std::vector<double>& s, std::size_t from, std::size_t to) {
  std::vector<double> levels;
  for (std::size_t w = from; w + kRate / 100 <= to; w += kRate / 100) {
    double sum = 0;
    for (std::size_t i = w; i < w + kRate / 100; ++i) sum += s[i] * s[i];
    levels.push_back(std::sqrt(sum / (kRate / 100)));
  }
  return levels;
}

TEST(SdlAudioTest, TheTuneLoopsWithoutAGapOrAClick) {
  if (!HaveSoundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  SdlAudio audio;
  std::string problem;
  ASSERT_TRUE(audio.PrepareMidi(problem)) << problem;
  // 36 bars of 4 beats at 140 a minute; the first 64 frames are the probe's.
  const auto loop = static_cast<std::size_t>(std::lround(36 * 4 * 60.0 / 140 * kRate)) - 64;
  const int frames = static_cast<int>(loop) + 4 * kRate;
  std::vector<int16_t> out;
  ASSERT_TRUE(audio.RenderMusic((kAssets / "music002.Mid").string(), kGain, frames, out, problem)) << problem;
  std::vector<double> mono(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (out[2 * i] + out[2 * i + 1]) / 65536.0;

  // Not silent anywhere in the second either side of the loop point.
  const std::vector<double> around = WindowLevels(mono, loop - kRate, loop + kRate);
  EXPECT_GT(*std::min_element(around.begin(), around.end()), 0.003) << "a gap at the loop point";

  // No click: the steepest step across the join is no steeper than the tune's own.
  auto steepest = [&](std::size_t from, std::size_t to) {
    double m = 0;
    for (std::size_t i = from + 1; i < to; ++i) m = std::max(m, std::abs(mono[i] - mono[i - 1]));
    return m;
  };
  EXPECT_LE(steepest(loop - 2205, loop + 2205), steepest(0, loop));

  // After the join the tune starts again on time: its third second, once the last bar's tails have
  // died away, matches the tune's own third second best with no shift (the player's timer steps
  // are 64 frames).
  const std::size_t start = 2 * kRate, length = kRate;
  double bestScore = -1;
  long bestLag = 0;
  for (long lag = -2048; lag <= 2048; lag += 16) {
    double dot = 0, a = 0, b = 0;
    for (std::size_t i = 0; i < length; i += 2) {
      const double x = mono[start + i], y = mono[static_cast<std::size_t>(static_cast<long>(loop + start + i) + lag)];
      dot += x * y;
      a += x * x;
      b += y * y;
    }
    const double score = dot / std::sqrt(a * b);
    if (score > bestScore) bestScore = score, bestLag = lag;
  }
  EXPECT_GT(bestScore, 0.9) << "best lag " << bestLag;
  EXPECT_LE(std::abs(bestLag), 64) << "the tune came back " << bestLag << " frames late";
}

TEST(SdlAudioTest, TheCommittedEffectsLoadAndBrokenOnesAreRefused) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio;
  std::string reason;
  ASSERT_TRUE(audio.OpenDevice(reason)) << reason;
  int loaded = 0;
  for (const auto& entry : fs::directory_iterator(kAssets)) {
    if (entry.path().filename().string().rfind("sfx_", 0) != 0) continue;
    std::string problem;
    EXPECT_TRUE(audio.LoadEffect(loaded, entry.path().string(), problem)) << problem;
    audio.PlayEffect(loaded);
    ++loaded;
  }
  EXPECT_EQ(loaded, 13);
  test::TempFolder folder;
  Write(folder.Path() / "bad.wav", "RIFF....WAVEnot a wave");
  std::string problem;
  EXPECT_FALSE(audio.LoadEffect(0, (folder.Path() / "bad.wav").string(), problem));
  EXPECT_NE(problem.find("bad.wav"), std::string::npos) << problem;
  audio.PlayEffect(0);  // an emptied slot plays nothing
  EXPECT_FALSE(audio.LoadEffect(HostAudio::kEffectSlots, (kAssets / "sfx_hit.wav").string(), problem));
}

// The mixer decodes and converts a whole effect to 44.1 kHz stereo at once: a file that would
// balloon is refused before it does, and one of the same formats that fits still loads.
TEST(SdlAudioTest, EffectsThatWouldBalloonAreRefusedAndTheirFormatsStillLoad) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio;
  std::string reason;
  ASSERT_TRUE(audio.OpenDevice(reason)) << reason;
  test::TempFolder folder;
  const wav::Format ima{.tag = 0x11, .rate = 4000, .bits = 4, .blockAlign = 256};
  const struct {
    const char* what;
    wav::Bytes bytes;
    bool loads;
  } cases[] = {
      {"2 KB at 1 Hz (450 MB decoded)", wav::Wav({.rate = 1, .bits = 8}, 2000), false},
      {"1 MB of 4 kHz IMA ADPCM (517 s)", wav::Wav(ima, 1u << 20), false},
      {"5 KB of 4 kHz IMA ADPCM", wav::Wav(ima, 20 * 256), true},
      {"2 s at 8 kHz", wav::Wav({.rate = 8000, .bits = 8}, 16000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder.Path() / "effect.wav";
    Write(path, std::string(c.bytes.begin(), c.bytes.end()));
    std::string problem;
    EXPECT_EQ(audio.LoadEffect(0, path.string(), problem), c.loads) << problem;
    if (!c.loads) {
      EXPECT_NE(problem.find("effect.wav: it lasts"), std::string::npos) << problem;
    }
    audio.PlayEffect(0);
  }
}

// A FIFO (or any file that is no regular file) named like the tune, an effect or the soundfont
// would hold an open or a read for ever: each is refused at once, naming the file.
TEST(SdlAudioTest, SoundFilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
  test::TempFolder folder;
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    ScopedEnv fonts("SDL_SOUNDFONTS", fifo.string());
    SdlAudio audio;
    std::string problem;
    EXPECT_FALSE(audio.PrepareMidi(problem));
    EXPECT_NE(problem.find("no General MIDI soundfont"), std::string::npos) << problem;
  }
  if (HaveSoundfont()) {
    SdlAudio audio;
    std::string problem;
    ASSERT_TRUE(audio.PrepareMidi(problem)) << problem;
    std::vector<int16_t> out;
    for (const fs::path& path : {fifo, folder.Path()}) {
      problem.clear();
      EXPECT_FALSE(audio.RenderMusic(path.string(), kGain, kRate, out, problem));
      EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
    }
  }
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio;
  std::string problem;
  ASSERT_TRUE(audio.OpenDevice(problem)) << problem;
  EXPECT_FALSE(audio.LoadEffect(0, fifo.string(), problem));
  EXPECT_NE(problem.find("not a regular file (a FIFO)"), std::string::npos) << problem;
}

}  // namespace
}  // namespace zepa
