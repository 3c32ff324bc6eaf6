// The effect's length and decoded size, read from its header before the mixer decodes it: files
// that would balloon are refused with their reason; ordinary effects, the committed ones among
// them, pass.
#include "core/wav_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/wav_fixtures.h"

namespace zepa {
namespace {

using test::wav::Format;
using test::wav::Wav;

TEST(WavScanTest, EffectsThatWouldBalloonAreRefusedWithTheirReason) {
  // Sizes are picked so that each file trips the limit it names. 1 MB of ADPCM is 4096 blocks of
  // 256 bytes, each holding 505 samples: 2068480 samples at 4000 Hz last 517.1 s. The 8-channel
  // file lasts only 3 s, but 144000 frames times 8 make 1152000 samples.
  const struct {
    const char* what;
    test::wav::Bytes bytes;
    // A fragment searched for in the reported problem, so the wording around it may change freely.
    const char* says;
  } cases[] = {
      {"2 KB at 1 Hz", Wav({.rate = 1, .bits = 8}, 2000), "it lasts 2000 s, and an effect at most 10 s"},
      {"16 MB of 4 kHz IMA ADPCM", Wav({.tag = 0x11, .rate = 4000, .bits = 4, .blockAlign = 256}, 16u << 20),
       "larger than 4194304 bytes"},
      {"1 MB of 4 kHz IMA ADPCM", Wav({.tag = 0x11, .rate = 4000, .bits = 4, .blockAlign = 256}, 1u << 20),
       "it lasts 517.1 s"},
      {"8 channels at 48 kHz for 3 s", Wav({.channels = 8, .rate = 48000}, 48000 * 3 * 16),
       "it decodes to 1152000 samples"},
      {"MP3 inside", Wav({.tag = 0x55}, 1000), "its format 85 is none the game decodes"},
      {"no sample rate", Wav({.rate = 0}, 1000), "its format is damaged"},
      {"an ADPCM block smaller than its header", Wav({.tag = 0x11, .bits = 4, .blockAlign = 4}, 1000),
       "its format is damaged"},
      {"no data",
       [] {
         test::wav::Bytes b = Wav({}, 0);
         // With no samples, the file ends in the data chunk's 8-byte id and size; cutting them
         // leaves no such chunk.
         b.resize(b.size() - 8);
         return b;
       }(),
       "it has no data"},
      {"Ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "it is no WAV file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WavShape shape;
    std::string problem;
    EXPECT_FALSE(ScanWav(c.bytes, shape, problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

TEST(WavScanTest, OrdinaryEffectsPassWithTheirLength) {
  const struct {
    const char* what;
    test::wav::Bytes bytes;
    // Worked out from the byte count: 48000 * 40 bytes at 4 bytes a frame are 480000 frames,
    // exactly 10 s, so the limit itself still passes.
    double seconds;
  } cases[] = {
      {"1 s of 16-bit mono", Wav({}, 88200), 1.0},
      {"10 s of 48 kHz stereo, the longest", Wav({.channels = 2, .rate = 48000}, 48000 * 40), 10.0},
      {"0.5 s of extensible PCM", Wav({.tag = 0xFFFE, .channels = 2}, 88200), 0.5},
      {"IMA ADPCM, 505 samples a block", Wav({.tag = 0x11, .rate = 22050, .bits = 4, .blockAlign = 256}, 256 * 10),
       5050.0 / 22050},
      {"a data chunk claiming more than the file holds",
       [] {
         test::wav::Bytes b = Wav({}, 88200);
         // The size is little-endian just before the samples: 88200 is 0x015888 and becomes
         // 0xFF5888. The length must still come out as 1 s, counted from the bytes present.
         b[b.size() - 88200 - 2] = 0xFF;  // the size's third byte: 16 MB more
         return b;
       }(),
       1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WavShape shape;
    std::string problem;
    // An assertion, since the length below means nothing after a refusal; a failure ends the whole
    // test.
    ASSERT_TRUE(ScanWav(c.bytes, shape, problem)) << problem;
    EXPECT_DOUBLE_EQ(shape.seconds, c.seconds);
  }
  for (const auto& entry : std::filesystem::directory_iterator(ZEPA_ASSETS_DIR)) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const test::wav::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WavShape shape;
    std::string problem;
    EXPECT_TRUE(ScanWav(bytes, shape, problem)) << problem;
    EXPECT_LT(shape.seconds, 2.0);
  }
}

}  // namespace
}  // namespace zepa
