// The sound-device check and the music engine through the headless host: the busy device ends the
// program before the display is taken, the engine is prepared without needing a device, and
// stopping the music with nothing set makes no call.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

bool Called(const HeadlessHost& host, const std::string& call) {
  const auto& calls = host.Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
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
  ASSERT_EQ(hp.host.MessageBoxes().size(), 1u);
  EXPECT_EQ(hp.host.MessageBoxes()[0], "Zepa: サウンドデバイスが使用中のため終了します");
  ASSERT_EQ(hp.host.Errors().size(), 1u);
  EXPECT_EQ(hp.host.Errors()[0].rfind("サウンドデバイスが使用中のため終了します", 0), 0u);
  EXPECT_FALSE(Called(hp.host, "OpenDisplay"));
  EXPECT_FALSE(Called(hp.host, "ShowMainWindow"));
  EXPECT_FALSE(Called(hp.host, "ReleaseDisplay"));
  EXPECT_EQ(hp.host.PresentedFrames(), 0u);
  EXPECT_EQ(hp.host.Calls().back(), "EndProcess 1");
  EXPECT_TRUE(hp.program->sound.Performance.initialised);  // the engine was prepared first
}

TEST(SoundTest, StoppingTheMusicWithNoSegmentSetMakesNoCall) {
  HeadlessProgram hp;
  Sound& sound = hp.program->sound;
  sound.InitMusic();
  sound.StopMusic();
  EXPECT_EQ(sound.StopCalls, 0);
  sound.HasSegment = true;
  sound.StopMusic();
  EXPECT_EQ(sound.StopCalls, 1);
}

TEST(SoundTest, ShutDownStopsNoMusicAndStartUpRecordsTheTuneItWouldPlay) {
  HeadlessProgram hp;
  hp.host.QueueClick();
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd&) {
  }
  EXPECT_EQ(hp.program->sound.MusicFileName, "music002.Mid");
  EXPECT_EQ(hp.program->sound.StopCalls, 0);
}

}  // namespace
}  // namespace zepa
