// The tune's shape, read before FluidSynth plays it in the audio callback: a tune that plays
// nothing, loops without time passing or crowds a buffer is refused with its reason; the committed
// tune and an ordinary one pass.
#include "core/midi_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/midi_fixtures.h"

namespace zepa {
namespace {

using test::midi::Smf;
using test::midi::Track;

TEST(MidiScanTest, HostileTunesAreRefusedWithTheirReason) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"one empty track", Smf(0, 96, {Track({})}), "it plays no note"},
      {"no tracks", Smf(1, 96, {}), "it plays no note"},
      {"notes of velocity 0 only", Smf(0, 96, {Track(test::midi::Notes(10, 96, 0))}), "it plays no note"},
      {"400,000 note-ons at time 0", Smf(0, 96, {Track(test::midi::Notes(400000, 0))}), "larger than 1048576 bytes"},
      {"60,000 note-ons at time 0", Smf(0, 96, {Track(test::midi::Notes(60000, 0))}), "it loops every 0 s"},
      {"tempo 1 with notes in a loop", Smf(0, 96, {Track(test::midi::Tempo(1), test::midi::Notes(1000, 96))}),
       "it loops every 0.001 s"},
      {"300 note-ons at once in a long tune",
       Smf(0, 96, {Track(test::midi::Notes(300, 0), test::midi::Notes(1, 96 * 8))}),
       "it crowds 300 events into 23.2 ms"},
      {"300 resets at once in a long tune",
       [] {
         std::vector<uint8_t> resets;
         for (int i = 0; i < 300; ++i) resets.insert(resets.end(), {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
         return Smf(0, 96, {Track(resets, test::midi::Notes(4, 96))});
       }(),
       "it crowds 300 events into 23.2 ms"},
      {"a track cut short",
       [] {
         std::vector<uint8_t> b = Smf(0, 96, {Track(test::midi::Notes(10, 96))});
         b.resize(b.size() - 5);
         return b;
       }(),
       "a track is cut short"},
      {"an event cut in two", Smf(0, 96, {{0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 2, 0x00, 0x90}}), "cut inside an event"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "it has no MIDI header"},
      {"no time division", Smf(0, 0, {Track(test::midi::Notes(10, 96))}), "its time division is 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MidiShape shape;
    std::string problem;
    EXPECT_FALSE(ScanMidi(c.bytes, shape, problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

TEST(MidiScanTest, OrdinaryTunesPassWithTheirShape) {
  std::ifstream file(std::filesystem::path(ZEPA_ASSETS_DIR) / "music002.Mid", std::ios::binary);
  const std::vector<uint8_t> ours((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  MidiShape shape;
  std::string problem;
  ASSERT_TRUE(ScanMidi(ours, shape, problem)) << problem;
  EXPECT_NEAR(shape.loopSeconds, 36 * 4 * 60.0 / 140, 0.01);  // 36 bars at 140 a minute
  EXPECT_GT(shape.notes, 100);
  EXPECT_LT(shape.busiestBufferEvents, kMostMidiEventsPerBuffer / 4);

  // Four quarter notes at 120 a minute, then at the SMPTE rate of 25 frames of 40 ticks: 2 s each.
  ASSERT_TRUE(ScanMidi(Smf(0, 96, {Track(test::midi::Notes(4, 96))}), shape, problem)) << problem;
  EXPECT_DOUBLE_EQ(shape.loopSeconds, 2.0);
  EXPECT_EQ(shape.notes, 4);
  ASSERT_TRUE(ScanMidi(Smf(0, 0xE728, {Track(test::midi::Notes(4, 500))}), shape, problem)) << problem;
  EXPECT_DOUBLE_EQ(shape.loopSeconds, 2.0);
  // A tempo change in a second track applies to the first from its tick on.
  ASSERT_TRUE(
      ScanMidi(Smf(1, 96, {Track(test::midi::Notes(4, 96)), Track(test::midi::Tempo(250000, 192))}), shape, problem))
      << problem;
  EXPECT_DOUBLE_EQ(shape.loopSeconds, 1.5);
}

}  // namespace
}  // namespace zepa
