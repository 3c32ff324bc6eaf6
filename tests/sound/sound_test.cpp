// The sound-device check, the music engine and the effects through the headless host: the busy
// device ends the program before the display is taken, with its message in English too; the tune
// starts with the menu and stops at shut-down; every missing piece is said once and the game runs
// on; the options turn music and effects off; and sound never changes a frame or a random draw.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "input/keyboard_codes.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

bool Called(const HeadlessHost& host, const std::string& call) {
  const auto& calls = host.Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Runs start-up and `frames` frames of the game, then closes the window.
void RunFrames(HeadlessProgram& hp, uint64_t frames) {
  hp.host.SetFrameHook([&](uint64_t frame) {
    if (frame == frames) hp.host.QueueClose();
  });
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd&) {
  }
}

TEST(SoundTest, TheMusicEngineIsPreparedWithItsSettingsEvenWithoutASoundDevice) {
  HeadlessProgram hp;
  hp.host.SetAudioAvailable(false);
  Sound& sound = hp.program->sound;
  EXPECT_FALSE(sound.Performance.initialised);
  sound.InitMusic();
  EXPECT_TRUE(sound.Performance.initialised);
  EXPECT_EQ(sound.Performance.port, -1);  // the default port
  EXPECT_EQ(sound.Performance.channelGroups, 80);
  EXPECT_TRUE(sound.Performance.autoDownload);
  EXPECT_EQ(sound.Performance.masterVolume, 360);
  EXPECT_FALSE(Called(hp.host, "OpenAudioDevice"));
  EXPECT_TRUE(hp.host.MessageBoxes().empty());
  EXPECT_TRUE(hp.host.Errors().empty());
}

TEST(SoundTest, TheMasterVolumeRaisesTheTuneByItsDecibels) {
  EXPECT_NEAR(MusicGain(360) / MusicGain(0), std::pow(10.0, 0.18), 1e-12);
  EXPECT_NEAR(MusicGain(-600) / MusicGain(0), 0.501, 0.001);
  // +3.6 dB stays below the synthesizer's clipping point of 1.
  EXPECT_LT(MusicGain(360), 1.0);
}

TEST(SoundTest, AFreeSoundDeviceIsOpenedAndStartUpGoesOn) {
  HeadlessProgram hp;
  hp.program->sound.CheckSoundDevice();
  EXPECT_TRUE(Called(hp.host, "OpenAudioDevice"));
  EXPECT_TRUE(hp.host.MessageBoxes().empty());
  EXPECT_TRUE(hp.host.Errors().empty());
}

TEST(SoundTest, ABusySoundDeviceEndsTheProgramWithItsMessageBeforeTheDisplayIsTaken) {
  HeadlessProgram hp;
  hp.host.SetAudioAvailable(false);
  int status = 0;
  try {
    hp.form->Form_Load();
    FAIL() << "start-up went on";
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_NE(status, 0);
  // The fixed text, and under it one English line saying what happened and how to play on.
  ASSERT_EQ(hp.host.MessageBoxes().size(), 1u);
  EXPECT_EQ(hp.host.MessageBoxes()[0],
            "Zepa: サウンドデバイスが使用中のため終了します\n"
            "The sound device could not be opened; --no-sound plays without sound.");
  ASSERT_EQ(hp.host.Errors().size(), 1u);
  EXPECT_EQ(hp.host.Errors()[0],
            "zepa: サウンドデバイスが使用中のため終了します The sound device could not be opened: no audio device; "
            "--no-sound "
            "plays without sound.");
  EXPECT_FALSE(Called(hp.host, "OpenDisplay"));
  EXPECT_FALSE(Called(hp.host, "ShowMainWindow"));
  EXPECT_FALSE(Called(hp.host, "ReleaseDisplay"));
  EXPECT_EQ(hp.host.PresentedFrames(), 0u);
  EXPECT_EQ(hp.host.Calls().back(), "EndProcess 1");
  EXPECT_TRUE(hp.program->sound.Performance.initialised);  // the engine was prepared first
  EXPECT_FALSE(hp.host.Sounds().MusicPlaying());
}

// --no-sound (or "sound = false"): no device is looked at, so a machine without one plays; with only
// the music off the effects still need the device, and its check stays.
TEST(SoundTest, WithNoSoundAskedForAMachineWithoutADevicePlaysWithoutTheCheck) {
  struct Case {
    SoundSettings settings;
    bool plays;
  };
  for (const Case c : {Case{{false, false}, true}, Case{{false, true}, false}, Case{{true, true}, false}}) {
    SCOPED_TRACE(testing::Message() << "music " << c.settings.music << " effects " << c.settings.effects);
    HeadlessProgram hp;
    hp.host.SetAudioAvailable(false);
    hp.program->sound.Settings = c.settings;
    hp.host.Keys().SetKey(DIK_DOWN, true);
    RunFrames(hp, 60);
    EXPECT_EQ(hp.host.PresentedFrames(), c.plays ? 60u : 0u);
    EXPECT_EQ(hp.host.MessageBoxes().empty(), c.plays);
    EXPECT_EQ(Called(hp.host, "OpenAudioDevice"), !c.plays);
    EXPECT_EQ(hp.host.Sounds().SwitchedOff(), c.plays);
    if (!c.plays) continue;
    EXPECT_TRUE(hp.host.Errors().empty());
    EXPECT_EQ(hp.host.Sounds().MusicStarts(), 0);
    EXPECT_TRUE(hp.host.Sounds().PlayedEffects().empty());
    for (int e = 0; e < kCueKinds; ++e) EXPECT_FALSE(hp.host.Sounds().EffectLoaded(e)) << e;
  }
}

TEST(SoundTest, StoppingTheMusicWithNoneStartedMakesNoCall) {
  HeadlessProgram hp;
  Sound& sound = hp.program->sound;
  sound.InitMusic();
  sound.StopMusic();
  EXPECT_EQ(sound.StopCalls, 0);
  EXPECT_EQ(hp.host.Sounds().MusicStops(), 0);
}

TEST(SoundTest, TheTunePlaysFromTheFirstMenuFrameUntilShutDownStopsIt) {
  HeadlessProgram hp;
  bool playingAtFirstFrame = false;
  hp.host.SetFrameHook([&](uint64_t frame) {
    if (frame == 1) playingAtFirstFrame = hp.host.Sounds().MusicPlaying();
    if (frame == 30) hp.host.QueueClick();
  });
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd&) {
  }
  const HeadlessAudio& audio = hp.host.Sounds();
  EXPECT_TRUE(playingAtFirstFrame);
  EXPECT_EQ(hp.program->sound.MusicFileName, "music002.Mid");
  EXPECT_EQ(audio.MusicPath(), hp.Folder().string() + "/music002.Mid");
  EXPECT_DOUBLE_EQ(audio.MusicGain(), MusicGain(360));
  EXPECT_EQ(audio.MusicStarts(), 1);
  EXPECT_EQ(audio.MusicStops(), 1);
  EXPECT_FALSE(audio.MusicPlaying());
  EXPECT_EQ(hp.program->sound.StopCalls, 1);
  for (int c = 0; c < kCueKinds; ++c) EXPECT_TRUE(audio.EffectLoaded(c)) << c;
  EXPECT_TRUE(hp.host.Errors().empty());
}

// What can be missing, and the one line each leaves on the error stream.
struct Failure {
  const char* what;
  std::function<void(HeadlessAudio&)> script;
  std::string line;
  bool effects;  // the effects still play
};

TEST(SoundTest, AMissingPieceIsSaidOnceAndTheGameRunsOnWithoutIt) {
  const Failure failures[] = {
      {"no soundfont", [](HeadlessAudio& a) { a.FailMidi("no General MIDI soundfont; install timgm6mb-soundfont"); },
       "zepa: no music: no General MIDI soundfont; install timgm6mb-soundfont", true},
      {"no MIDI backend", [](HeadlessAudio& a) { a.FailMidi("the FluidSynth synthesizer would not start"); },
       "zepa: no music: the FluidSynth synthesizer would not start", true},
      {"a bad MIDI file", [](HeadlessAudio& a) { a.FailMusic("music002.Mid is not a MIDI file FluidSynth can play"); },
       "zepa: no music: music002.Mid is not a MIDI file FluidSynth can play", true},
      {"no effect files", [](HeadlessAudio& a) { a.FailEffects("cannot load"); },
       "zepa: sound effects missing (13 of 13): cannot load (", false},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    HeadlessProgram hp;
    f.script(hp.host.Sounds());
    hp.host.Keys().SetKey(DIK_DOWN, true);  // the cursor steps: a cue to hear
    RunFrames(hp, 120);
    EXPECT_EQ(hp.host.PresentedFrames(), 120u) << "the game ran on";
    ASSERT_EQ(hp.host.Errors().size(), 1u);
    EXPECT_EQ(hp.host.Errors()[0].rfind(f.line, 0), 0u) << hp.host.Errors()[0];
    EXPECT_TRUE(hp.host.MessageBoxes().empty());
    EXPECT_EQ(hp.host.Sounds().MusicPlaying(), false);
    EXPECT_EQ(hp.host.Sounds().PlayedEffects().empty(), !f.effects);
  }
}

TEST(SoundTest, TheOptionsTurnTheTuneAndTheEffectsOff) {
  struct Case {
    SoundSettings settings;
    bool music, effects;
  };
  for (const Case c :
       {Case{{true, true}, true, true}, Case{{false, true}, false, true}, Case{{false, false}, false, false}}) {
    SCOPED_TRACE(testing::Message() << "music " << c.settings.music << " effects " << c.settings.effects);
    HeadlessProgram hp;
    hp.program->sound.Settings = c.settings;
    hp.host.Keys().SetKey(DIK_DOWN, true);
    RunFrames(hp, 60);
    EXPECT_EQ(hp.host.Sounds().MusicStarts(), c.music ? 1 : 0);
    EXPECT_EQ(hp.host.Sounds().PlayedEffects().empty(), !c.effects);
    EXPECT_TRUE(hp.host.Errors().empty());
  }
}

// A whole session: the option screen with a device changed and the change cancelled, then a battle
// with shots from both sides and hits. Keeps checksums of the frames and of the random draws made
// up to them, and the effects played.
struct Session {
  std::vector<uint64_t> frames;
  std::vector<int> effects;
};

Session Play(const SoundSettings& settings, bool audioFails) {
  HeadlessProgram hp;
  hp.program->sound.Settings = settings;
  if (audioFails) {
    hp.host.Sounds().FailMidi("none");
    hp.host.Sounds().FailEffects("none");
  }
  hp.host.SetCaptureFrames(true);
  Session s;
  HeadlessInput& keys = hp.host.Keys();
  hp.host.SetFrameHook([&](uint64_t frame) {
    // The draws made up to every frame, and the pixels of every fourth.
    uint64_t sum = 1469598103934665603u ^ hp.program->random.Drawn();
    if (frame % 4 == 0) {
      for (const uint16_t px : hp.host.LastFrame()) sum = (sum ^ px) * 1099511628211u;
    }
    s.frames.push_back(sum);
    // OPTION, change player 1's device and cancel; then BATTLE with shots from both sides.
    const struct {
      uint64_t at;
      uint8_t key;
      bool down;
    } script[] = {{10, DIK_DOWN, true},   {12, DIK_DOWN, false},   {40, DIK_DOWN, true},   {42, DIK_DOWN, false},
                  {70, DIK_SLASH, true},  {72, DIK_SLASH, false},  {140, DIK_SLASH, true}, {142, DIK_SLASH, false},
                  {150, DIK_DOWN, true},  {152, DIK_DOWN, false},  {175, DIK_DOWN, true},  {177, DIK_DOWN, false},
                  {195, DIK_DOWN, true},  {197, DIK_DOWN, false},  {220, DIK_SLASH, true}, {222, DIK_SLASH, false},
                  {300, DIK_DOWN, true},  {302, DIK_DOWN, false},  {360, DIK_SLASH, true}, {362, DIK_SLASH, false},
                  {400, DIK_SLASH, true}, {402, DIK_SLASH, false}, {420, DIK_X, true},     {422, DIK_X, false},
                  {430, DIK_SLASH, true}, {432, DIK_SLASH, false}, {432, DIK_X, true},     {434, DIK_X, false}};
    for (const auto& k : script)
      if (k.at == frame) keys.SetKey(k.key, k.down);
    if (frame == 3000) hp.host.QueueClose();
  });
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd&) {
  }
  s.effects = hp.host.Sounds().PlayedEffects();
  return s;
}

TEST(SoundTest, FramesAndRandomDrawsAreTheSameWithSoundOnOffOrFailing) {
  const Session on = Play({true, true}, false);
  const Session off = Play({false, false}, false);
  const Session failing = Play({true, true}, true);
  ASSERT_EQ(on.frames.size(), 3000u);
  EXPECT_TRUE(on.frames == off.frames);
  EXPECT_TRUE(on.frames == failing.frames);
  // The session was heard: it made the sounds of every screen it went through.
  for (const Cue c :
       {Cue::kCursorStep, Cue::kChoice, Cue::kPanelSwap, Cue::kDeviceChange, Cue::kShotPlayer1, Cue::kShotPlayer2}) {
    EXPECT_NE(std::find(on.effects.begin(), on.effects.end(), static_cast<int>(c)), on.effects.end())
        << static_cast<int>(c);
  }
  EXPECT_TRUE(off.effects.empty());
  EXPECT_TRUE(failing.effects.empty());
}

}  // namespace
}  // namespace zepa
