// Start-up and shut-down through the headless host: their order, the ways the program ends, and
// the error report when a picture is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/form1.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

// rfind with position 0 looks only at the start of the entry, so one that merely contains the
// prefix further on is kept.
std::vector<std::string> Without(const std::vector<std::string>& calls, std::string_view prefix) {
  std::vector<std::string> kept;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) != 0) kept.push_back(c);
  return kept;
}

// Gives calls.size() when nothing matches, an index past every real entry, which the order checks
// below rely on.
size_t IndexOf(const std::vector<std::string>& calls, std::string_view prefix) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return i;
  return calls.size();
}

TEST(StartupTest, RunsInOrderAndAClickEndsTheProgramWithinAFrame) {
  HeadlessProgram hp;
  // Queued before the start, so the click is already waiting when the first frame comes.
  hp.host.QueueClick();
  int status = -1;
  try {
    // Form_Load runs the whole program and is left through the ProcessEnd exception. Were it to
    // return normally, `status` would stay -1 and the check below would fail.
    hp.form->Form_Load();
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  const auto& calls = hp.host.Calls();
  const size_t audio = IndexOf(calls, "OpenAudioDevice");
  const size_t display = IndexOf(calls, "OpenDisplay");
  const size_t chr = IndexOf(calls, "LoadPicture " + (hp.Folder() / "chr.bmp").string());
  const size_t back = IndexOf(calls, "LoadPicture " + (hp.Folder() / "back.bmp").string());
  const size_t shown = IndexOf(calls, "ShowMainWindow");
  const size_t released = IndexOf(calls, "ReleaseDisplay");
  const size_t ended = IndexOf(calls, "EndProcess 0");
  // This proves that the last entry exists, and the chain of comparisons then covers the others: a
  // missing call has the index calls.size(), which cannot be less than the index of its successor.
  ASSERT_LT(ended, calls.size());
  EXPECT_LT(audio, display);
  EXPECT_LT(display, chr);
  EXPECT_LT(chr, back);
  EXPECT_LT(back, shown);
  EXPECT_LT(shown, released);
  EXPECT_LT(released, ended);
  EXPECT_EQ(ended, calls.size() - 1);  // nothing runs after the end of the process
  EXPECT_EQ(hp.program->input.PlayerDevice[0], 0);
  EXPECT_EQ(hp.program->input.PlayerDevice[1], 1);
  EXPECT_EQ(hp.program->input.PlayerDevice[2], 2);
  EXPECT_EQ(hp.program->sound.MusicFileName, "music002.Mid");
  EXPECT_EQ(hp.host.PresentedFrames(), 1u);  // the click is taken in the first frame's wait
  EXPECT_FALSE(hp.host.DisplayOpen());
}

TEST(StartupTest, WindowClosedByTheSystemRunsShutDown) {
  HeadlessProgram hp;
  // The close is queued from inside the third frame, and the count of three presented frames below
  // shows that no further frame is drawn.
  hp.host.SetFrameHook([&](uint64_t frame) {
    if (frame == 3) hp.host.QueueClose();
  });
  int status = -1;
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(hp.host.PresentedFrames(), 3u);
  const auto calls = Without(hp.host.Calls(), "LoadPicture");
  // Guards the access to the last two entries.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "ReleaseDisplay");
  EXPECT_EQ(calls.back(), "EndProcess 0");
}

TEST(StartupTest, MissingPictureIsReportedAndNoFrameIsShown) {
  for (const char* missing : {"chr.bmp", "back.bmp"}) {
    SCOPED_TRACE(missing);
    test::TempFolder folder;
    // Writes only the picture that is not under test, so each round lacks exactly one file. With
    // back.bmp missing, chr.bmp loads first and the failure comes at the second picture.
    if (std::string(missing) != "chr.bmp")
      test::WriteFile(folder.Path() / "chr.bmp", test::MakeBmp24(640, 256, test::SheetColour));
    if (std::string(missing) != "back.bmp")
      test::WriteFile(folder.Path() / "back.bmp", test::MakeBmp24(640, 480, test::BackColour));
    HeadlessHost host(folder.Path().string());
    // RunGame returns the status, unlike Form_Load, which the tests above leave through an
    // exception.
    EXPECT_EQ(RunGame(host), 1);
    EXPECT_EQ(host.PresentedFrames(), 0u);
    EXPECT_FALSE(host.WindowShown());
    // One error and one message box are expected: a failure reported twice would fail here. The
    // error must hold the full path, while for the box the file name is enough.
    ASSERT_EQ(host.Errors().size(), 1u);
    const std::string& report = host.Errors().front();
    EXPECT_NE(report.find((folder.Path() / missing).string()), std::string::npos) << report;
    EXPECT_NE(report.find("No such file or directory"), std::string::npos) << report;
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_NE(host.MessageBoxes().front().find(missing), std::string::npos);
  }
}

TEST(StartupTest, UnreadablePictureNamesThePathAndTheReason) {
  test::TempFolder folder;
  // The file exists and starts with the BMP signature, but five bytes are too few for a BMP
  // header. The reason reported must therefore differ from that of a missing file.
  test::WriteFile(folder.Path() / "chr.bmp", {'B', 'M', 1, 2, 3});
  test::WriteFile(folder.Path() / "back.bmp", test::MakeBmp24(640, 480, test::BackColour));
  HeadlessHost host(folder.Path().string());
  EXPECT_EQ(RunGame(host), 1);
  EXPECT_EQ(host.PresentedFrames(), 0u);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_NE(host.Errors().front().find((folder.Path() / "chr.bmp").string()), std::string::npos);
  EXPECT_NE(host.Errors().front().find("not a BMP"), std::string::npos) << host.Errors().front();
}

TEST(StartupTest, ReleasingTheDisplayBeforeItIsSetUpDoesNothing) {
  HeadlessProgram hp;
  // Form_Load has not run, so no display is open. The empty call list shows that the release did
  // not even reach the host.
  hp.program->graphics.ReleaseDisplay();
  EXPECT_TRUE(hp.host.Calls().empty());
  EXPECT_TRUE(hp.host.Errors().empty());
  EXPECT_TRUE(hp.host.MessageBoxes().empty());
}

}  // namespace
}  // namespace zepa
