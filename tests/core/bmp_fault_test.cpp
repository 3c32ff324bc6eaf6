// Damaged and unusual pictures through the loader: every kind the game may be handed either loads
// with the right pixels or is refused with a reason that names the file, and none of them makes
// the decoder ask for memory its file could not fill. The refusals include the input the picture
// fuzzer turned up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bmp_loader.h"
#include "core/platform_error.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::Put16;
using test::Put32;

// A BMP file put together field by field, so that any field can be wrong.
struct Bmp {
  // The defaults describe an uncompressed 2 x 2 picture at 24 bits under a 40-byte header, so a
  // case sets only what it is about. Nothing checks the fields against each other: changing width
  // or height leaves pixels as it was, which the refusal cases rely on.
  int32_t width = 2;
  int32_t height = 2;  // negative: top-down
  uint16_t bitsPerPixel = 24;
  // 0 is uncompressed, 1 is RLE8, 2 is RLE4 and 3 means that colour masks are given.
  uint32_t compression = 0;
  // 12 switches Bytes() to the short core layout; a value above 40 is filled up with zeros after
  // the masks.
  uint32_t headerSize = 40;
  uint32_t coloursUsed = 0;       // the header's count (0: the depth's full table)
  std::vector<uint32_t> palette;  // 0xRRGGBB entries written to the colour table
  std::vector<uint32_t> masks;    // after a 40-byte header, or inside a longer one
  std::vector<uint8_t> pixels;    // exactly as stored
  int64_t pixelOffsetShift = 0;   // added to the true offset of the pixels

  // The info block, with masks and palette, is built first because the file header in front of it
  // needs its length for the file size and the pixel offset.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> info;
    // The core header stores width and height in 16 bits and has no room for compression or a
    // colour count, so those two fields are ignored here.
    if (headerSize == 12) {
      Put32(info, 12);
      Put16(info, static_cast<uint32_t>(width));
      Put16(info, static_cast<uint32_t>(height));
      Put16(info, 1);
      Put16(info, bitsPerPixel);
    } else {
      Put32(info, headerSize);
      Put32(info, static_cast<uint32_t>(width));
      Put32(info, static_cast<uint32_t>(height));
      Put16(info, 1);
      Put16(info, bitsPerPixel);
      Put32(info, compression);
      Put32(info, static_cast<uint32_t>(pixels.size()));
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, coloursUsed);
      Put32(info, 0);
      // A longer header holds the masks as fields of its own, directly after the first 40 bytes.
      std::vector<uint32_t> inside = headerSize > 40 ? masks : std::vector<uint32_t>{};
      for (uint32_t m : inside) Put32(info, m);
      while (info.size() < headerSize) info.push_back(0);
      // These masks lie outside the header but still count in info.size(), so three of them move
      // the pixel offset from 54 to 66.
      if (headerSize == 40) {
        for (uint32_t m : masks) Put32(info, m);
      }
    }
    // Entries are stored blue first: 0xFF0000 becomes 00 00 FF, then a fourth zero byte. Core
    // header tables have three bytes an entry, so the fourth is left out there.
    for (uint32_t c : palette) {
      info.push_back(static_cast<uint8_t>(c));
      info.push_back(static_cast<uint8_t>(c >> 8));
      info.push_back(static_cast<uint8_t>(c >> 16));
      if (headerSize != 12) info.push_back(0);
    }
    // Signed 64-bit arithmetic lets the shift be negative: 14 + 40 - 20 gives 34, an offset inside
    // the header. The file size written below does not follow the shift.
    const int64_t offset = 14 + static_cast<int64_t>(info.size()) + pixelOffsetShift;
    std::vector<uint8_t> file{'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(offset));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};

// Expected pixels are RGB565: five bits of red at the top, six of green, five of blue.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;

// Index 0 is red and index 1 is blue; any index from 2 up lies outside the table. The size stays 2
// x 2 until the caller changes it.
Bmp TwoColourPalette(uint16_t bits, std::vector<uint8_t> pixels) {
  Bmp b;
  b.bitsPerPixel = bits;
  b.coloursUsed = 2;
  b.palette = {0xFF0000, 0x0000FF};
  b.pixels = std::move(pixels);
  return b;
}

std::vector<uint8_t> Repeat(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

struct LoadCase {
  const char* name;
  Bmp bmp;
  // The picture as loaded, row by row from the top.
  int width;
  int height;
  std::vector<uint16_t> pixels;
};

// The edit is a plain function pointer, so only lambdas without captures can be passed.
Bmp Make(void (*edit)(Bmp&)) {
  Bmp b;
  edit(b);
  return b;
}

std::vector<LoadCase> LoadCases() {
  return {
      // 24-bit rows are blue, green, red, padded to 4 bytes; the bottom row comes first.
      {"1x1 24-bit",
       Make([](Bmp& b) {
         b.width = 1;
         b.height = 1;
         // One pixel takes three bytes, and the fourth pads the row.
         b.pixels = {0x00, 0xFF, 0x00, 0};
       }),
       1,
       1,
       {kGreen}},
      {"2x2 24-bit",
       Make([](Bmp& b) { b.pixels = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}; }),
       2,
       2,
       {kWhite, kBlue, kRed, kBlue}},
      {"2x2 24-bit top-down",
       Make([](Bmp& b) {
         // The stored bytes are those of the case before. With the height negative the first
         // stored row is the top one, so the expected rows change places.
         b.height = -2;
         b.pixels = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
       }),
       2,
       2,
       {kRed, kBlue, kWhite, kBlue}},
      {"2x1 32-bit",
       Make([](Bmp& b) {
         b.height = 1;
         b.bitsPerPixel = 32;
         // The fourth byte is 0xFF in one pixel and 0 in the other, and neither may affect the
         // RGB565 result.
         b.pixels = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0};
       }),
       2,
       1,
       {kBlue, kGreen}},
      {"2x1 32-bit with masks in a V4 header",
       Make([](Bmp& b) {
         b.height = 1;
         b.bitsPerPixel = 32;
         b.compression = 3;
         b.headerSize = 108;
         b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         // The second pixel has an alpha of 0x80 and must still load as full white: alpha is not
         // blended into the picture.
         b.pixels = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
       }),
       2,
       1,
       {kRed, kWhite}},
      {"2x1 32-bit, V5 header",
       Make([](Bmp& b) {
         b.height = 1;
         b.bitsPerPixel = 32;
         b.headerSize = 124;
         // Compression stays 0, so the long header brings no masks and the pixels are read as
         // plain blue, green, red and an unused byte.
         b.pixels = {0, 0xFF, 0, 0, 0, 0, 0, 0};
       }),
       2,
       1,
       {kGreen, kBlack}},
      {"2x1 16-bit 5-5-5",
       Make([](Bmp& b) {
         b.height = 1;
         b.bitsPerPixel = 16;
         // Values are little-endian: 00 7C is 0x7C00, all five red bits of 5-5-5, which becomes
         // 0xF800.
         b.pixels = {0x00, 0x7C, 0x1F, 0x00};  // red, blue
       }),
       2,
       1,
       {kRed, kBlue}},
      {"2x1 16-bit 5-6-5 with masks after the header",
       Make([](Bmp& b) {
         b.height = 1;
         b.bitsPerPixel = 16;
         b.compression = 3;
         b.masks = {0xF800, 0x07E0, 0x001F};
         b.pixels = {0xE0, 0x07, 0xFF, 0xFF};  // green, white
       }),
       2,
       1,
       {kGreen, kWhite}},
      {"3x1 8-bit palettized",
       [] {
         // Three one-byte indices and one byte of padding.
         Bmp b = TwoColourPalette(8, {1, 0, 1, 0});
         b.width = 3;
         b.height = 1;
         return b;
       }(),
       3,
       1,
       {kBlue, kRed, kBlue}},
      {"4x1 4-bit palettized",
       [] {
         // The high half of each byte is the left pixel: 0x01 gives indices 0, 1 and 0x10 gives 1,
         // 0. Two bytes of padding follow.
         Bmp b = TwoColourPalette(4, {0x01, 0x10, 0, 0});
         b.width = 4;
         b.height = 1;
         return b;
       }(),
       4,
       1,
       {kRed, kBlue, kBlue, kRed}},
      {"9x1 1-bit palettized",
       [] {
         // The highest bit is the leftmost pixel. 0xAA gives 1, 0 four times over, and the ninth
         // pixel is the top bit of 0x80.
         Bmp b = TwoColourPalette(1, {0xAA, 0x80, 0, 0});
         b.width = 9;
         b.height = 1;
         return b;
       }(),
       9,
       1,
       {kBlue, kRed, kBlue, kRed, kBlue, kRed, kBlue, kRed, kBlue}},
      {"2x2 core header, 24-bit",
       Make([](Bmp& b) {
         b.headerSize = 12;
         b.pixels = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0};
       }),
       2,
       2,
       {kGreen, kBlue, kRed, kBlue}},
      // Runs of 3 and 1, end of line; an absolute run of 3; end of bitmap.
      {"4x2 RLE8",
       [] {
         // The absolute run's three indices 0, 1, 0 are followed by a zero that keeps the data on
         // an even count. They fill only three pixels of the top row; the fourth is never written
         // and stays colour 0, red.
         Bmp b = TwoColourPalette(8, {3, 1, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1});
         b.width = 4;
         b.compression = 1;
         return b;
       }(),
       4,
       2,
       {kRed, kBlue, kRed, kRed, kBlue, kBlue, kBlue, kRed}},
      {"4x1 RLE4",
       [] {
         // An RLE4 run alternates the two halves of its byte: four pixels of 0x10 are indices 1,
         // 0, 1, 0.
         Bmp b = TwoColourPalette(4, {4, 0x10, 0, 1});
         b.width = 4;
         b.height = 1;
         b.compression = 2;
         return b;
       }(),
       4,
       1,
       {kBlue, kRed, kBlue, kRed}},
      // Rows the runs leave out stay at colour 0 of the table.
      {"4x2 RLE8 ending early",
       [] {
         // One run fills the bottom row with blue and the bitmap ends, which leaves the top row
         // red.
         Bmp b = TwoColourPalette(8, {4, 1, 0, 1});
         b.width = 4;
         b.compression = 1;
         return b;
       }(),
       4,
       2,
       {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue}},
  };
}

TEST(BmpFaultTest, EveryKindOfPictureLoadsWithItsPixels) {
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.bmp.Bytes();
    Picture picture;
    // A refusal is recorded as a failure of its case, and the loop goes on to the others.
    try {
      picture = DecodeBmp(bytes.data(), bytes.size(), "chr.bmp");
    } catch (const PlatformError& error) {
      ADD_FAILURE() << "refused: " << error.what();
      continue;
    }
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.pixels, c.pixels);
  }
}

// Holds finished bytes rather than a Bmp, since some damage, such as a cut or a wrong signature,
// cannot be expressed in its fields.
struct RefusalCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reason;  // a part of the message
};

// Overwrites bytes in place and keeps the length; at() throws if an edit runs past the end. The
// offsets used below are 14 for the header size, 18 for width, 22 for height, 28 for depth and 30
// for compression.
std::vector<uint8_t> Edited(const Bmp& bmp, size_t at, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> file = bmp.Bytes();
  for (size_t i = 0; i < bytes.size(); ++i) file.at(at + i) = bytes[i];
  return file;
}

// Drops the tail while the header goes on stating the full size and offset.
std::vector<uint8_t> Cut(const Bmp& bmp, size_t keep) {
  std::vector<uint8_t> file = bmp.Bytes();
  file.resize(keep);
  return file;
}

// The row length is rounded up to a multiple of 4: a width of 1 gives 4 bytes, a width of 4 gives
// 12. Plain24(4, 4) is therefore 54 bytes of headers and 48 of pixels.
Bmp Plain24(int w, int h) {
  Bmp b;
  b.width = w;
  b.height = h;
  b.pixels = Repeat(static_cast<size_t>((w * 3 + 3) / 4 * 4 * h), 0x40);
  return b;
}

std::vector<RefusalCase> RefusalCases() {
  const Bmp plain = Plain24(4, 4);
  // A valid 4 x 1 picture, one run and the end of the bitmap, so each case built on it is refused
  // for its own change alone.
  Bmp rle = TwoColourPalette(8, {4, 1, 0, 1});
  rle.width = 4;
  rle.height = 1;
  rle.compression = 1;
  return {
      {"empty", {}, "empty"},
      {"wrong signature", Edited(plain, 0, {'M', 'B'}), "not a BMP"},
      {"a signature and nothing else", {'B', 'M', 1, 2, 3}, "not a BMP"},
      {"header cut short", Cut(plain, 30), "truncated"},
      {"pixels cut short", Cut(plain, plain.Bytes().size() - 13), "truncated"},
      {"last row without its padding", Cut(plain, plain.Bytes().size() - 2), "truncated"},
      {"no pixels at all", Cut(plain, 54), "pixels do not lie inside the file"},
      {"colour table cut short", Cut(TwoColourPalette(8, {0, 0, 0, 0}), 58), "colour table"},
      {"pixel offset past the end",
       [&] {
         Bmp b = plain;
         b.pixelOffsetShift = 100000;
         return b.Bytes();
       }(),
       "pixels do not lie inside the file"},
      {"pixel offset inside the header",
       [&] {
         Bmp b = plain;
         b.pixelOffsetShift = -20;
         return b.Bytes();
       }(),
       "pixels do not lie inside the file"},
      {"zero width", Edited(plain, 18, {0, 0, 0, 0}), "no pixels"},
      {"negative width", Edited(plain, 18, {0xFF, 0xFF, 0xFF, 0xFF}), "no pixels"},
      {"100000 x 100000",
       [] {
         // The size is raised after the pixels are made, so the header claims far more than the
         // four bytes stored.
         Bmp b = Plain24(1, 1);
         b.width = 100000;
         b.height = 100000;
         return b.Bytes();
       }(),
       "100000 x 100000"},
      {"the smallest height that overflows when negated", Edited(plain, 22, {0, 0, 0, 0x80}), "on a side"},
      // Found by the fuzzer in the loader as it was: SDL's decoder allocated 100 MB for these 81
      // bytes, whose header claims 4097 x 8192 pixels at 24 bits, before it found no pixels.
      {"the fuzzer's 81 bytes claiming 4097 x 8192",
       {0x42, 0x4D, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00,
        0x00, 0x01, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x04, 0x00, 0x00, 0x00, 0x13, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
        0x00, 0x00, 0x00, 0x13, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00},
       "in all"},
      // The same in its plainest form: 256 MB for a 62-byte file.
      {"8192 x 8192 at 32 bits with no pixels",
       [] {
         Bmp b = Plain24(1, 1);
         b.width = 8192;
         b.height = 8192;
         b.bitsPerPixel = 32;
         return b.Bytes();
       }(),
       "in all"},
      {"one column past the most pixels in all",
       [] {
         // This is 4096 pixels more than the 4096 x 4096 that PicturesAtTheLimitsLoad accepts. The
         // reason must be the total, not the length of a side.
         Bmp b = Plain24(1, 1);
         b.width = 4097;
         b.height = 4096;
         return b.Bytes();
       }(),
       "in all"},
      // And 128 MB for a run-length coded picture of two bytes.
      {"4096 x 4096 RLE8 of a single end-of-bitmap",
       [] {
         // The size itself is allowed, so the refusal has to come from how little data there is. A
         // small picture that ends early still loads, as "4x2 RLE8 ending early" shows.
         Bmp b = TwoColourPalette(8, {0, 1});
         b.width = 4096;
         b.height = 4096;
         b.compression = 1;
         return b.Bytes();
       }(),
       "too few runs"},
      {"OS/2 2.x header", Edited(plain, 14, {64, 0, 0, 0}), "unsupported BMP header"},
      {"header size zero", Edited(plain, 14, {0, 0, 0, 0}), "unsupported BMP header"},
      {"JPEG inside", Edited(plain, 30, {4, 0, 0, 0}), "unsupported compression"},
      {"PNG inside", Edited(plain, 30, {5, 0, 0, 0}), "unsupported compression"},
      {"alpha masks compression", Edited(plain, 30, {6, 0, 0, 0}), "unsupported compression"},
      {"RLE8 on 24-bit pixels", Edited(plain, 30, {1, 0, 0, 0}), "run-length"},
      {"masks on 24-bit pixels", Edited(plain, 30, {3, 0, 0, 0}), "masks"},
      {"depth 0", Edited(plain, 28, {0, 0}), "pixel depth"},
      {"depth 7", Edited(plain, 28, {7, 0}), "pixel depth"},
      {"depth 64", Edited(plain, 28, {64, 0}), "pixel depth"},
      {"a table of 300 colours for 8-bit pixels",
       [] {
         Bmp b = TwoColourPalette(8, {0, 0, 0, 0});
         b.coloursUsed = 300;
         // All 300 entries are really written, so the count is what gets refused and not a table
         // cut short. An 8-bit index can reach only 256.
         b.palette.resize(300, 0);
         return b.Bytes();
       }(),
       "colour table"},
      // SDL lets a run-length coded index past the table through; it drew as black.
      {"RLE8 colour index past a table of two",
       [&] {
         Bmp b = rle;
         // A run of four pixels with index 7.
         b.pixels = {4, 7, 0, 1};
         return b.Bytes();
       }(),
       "outside the colour table"},
      {"plain 8-bit colour index past a table of two",
       [] {
         Bmp b = TwoColourPalette(8, {5, 0, 0, 0});
         b.width = 1;
         b.height = 1;
         return b.Bytes();
       }(),
       "outside the colour table"},
      {"4-bit colour index past a table of three",
       [] {
         Bmp b = TwoColourPalette(4, {0x02, 0, 0, 0});
         b.palette.push_back(0x00FF00);
         b.coloursUsed = 3;
         b.width = 2;
         b.height = 1;
         // The left pixel, index 2, is the last valid one; the right pixel, index 3, is the first
         // outside the table.
         b.pixels = {0x23, 0, 0, 0};
         return b.Bytes();
       }(),
       "outside the colour table"},
      {"RLE stored top-down",
       [&] {
         Bmp b = rle;
         // A negative height is accepted for uncompressed pixels, so only its pairing with
         // run-length coding is refused.
         b.height = -1;
         return b.Bytes();
       }(),
       "top-down"},
  };
}

TEST(BmpFaultTest, DamagedPicturesAreRefusedWithAReasonThatNamesTheFile) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    try {
      const Picture picture = DecodeBmp(c.bytes.data(), c.bytes.size(), "/games/zepa/back.bmp");
      // Reached only when DecodeBmp returns, which is a failure for every case here.
      ADD_FAILURE() << "loaded as " << picture.width << " x " << picture.height;
    } catch (const PlatformError& error) {
      const std::string text = error.what();
      // Three things are checked: the message holds the name passed in, it gives the expected
      // reason, so a case refused on other grounds fails, and the error number is the same for all
      // refusals.
      EXPECT_NE(text.find("/games/zepa/back.bmp"), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_EQ(error.Number(), kErrorInvalidData) << text;
    }
  }
}

// Pictures at each limit still load, so the limits refuse only what no real picture needs.
TEST(BmpFaultTest, PicturesAtTheLimitsLoad) {
  // The most pixels in all, coded in runs as short as a real encoder writes them.
  Bmp most = TwoColourPalette(8, {});
  most.width = 4096;
  most.height = 4096;
  most.compression = 1;
  for (int y = 0; y < most.height; ++y) {
    // Each pass codes 128 blue and 128 red pixels in four bytes. Sixteen passes fill a row, so
    // with its end-of-line pair a row takes 66 bytes.
    for (int x = 0; x < most.width; x += 256) most.pixels.insert(most.pixels.end(), {128, 1, 128, 0});
    most.pixels.insert(most.pixels.end(), {0, 0});
  }
  most.pixels.insert(most.pixels.end(), {0, 1});
  {
    // The inner scope frees this picture, 32 MB of pixels, before the next ones are decoded.
    const std::vector<uint8_t> bytes = most.Bytes();
    const Picture picture = DecodeBmp(bytes.data(), bytes.size(), "chr.bmp");
    ASSERT_EQ(picture.pixels.size(), size_t{4096} * 4096);
    // Pixel 0 starts the first blue run, pixel 128 starts the first red one, and the last pixel
    // shows that the runs were followed to the end.
    EXPECT_EQ(picture.pixels[0], kBlue);
    EXPECT_EQ(picture.pixels[128], kRed);
    EXPECT_EQ(picture.pixels.back(), kRed);
  }

  Bmp tall = TwoColourPalette(8, {});
  tall.width = 2;
  tall.height = kMaxPictureSide;
  tall.compression = 0;
  // A row is two indices and two bytes of padding, hence 4 bytes for each of the kMaxPictureSide
  // rows.
  tall.pixels = Repeat(static_cast<size_t>(4 * kMaxPictureSide), 1);
  Bmp wide = TwoColourPalette(8, {});
  wide.width = kMaxPictureSide;
  wide.height = 1;
  // One byte a pixel and no padding, which holds only while kMaxPictureSide is a multiple of 4.
  wide.pixels = Repeat(static_cast<size_t>(kMaxPictureSide), 0);
  for (const Bmp* bmp : {&tall, &wide}) {
    const std::vector<uint8_t> bytes = bmp->Bytes();
    const Picture picture = DecodeBmp(bytes.data(), bytes.size(), "chr.bmp");
    EXPECT_EQ(picture.width, bmp->width);
    EXPECT_EQ(picture.height, bmp->height);
    // The tall picture is filled with index 1, blue, and the wide one with index 0, red; the
    // pointer tells which is being checked.
    EXPECT_EQ(picture.pixels.front(), bmp == &tall ? kBlue : kRed);
  }
}

}  // namespace
}  // namespace zepa
