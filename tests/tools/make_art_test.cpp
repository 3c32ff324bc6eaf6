// Tests of the art generator: the committed pictures are exactly what make_art draws, and the
// character sheet keeps the rules the game's drawing relies on (layout, transparent black,
// colours that survive the 16-bit display).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

const fs::path kSourceRoot = ZEPA_SOURCE_ROOT;

// A file that cannot be opened gives an empty result instead of an error, so callers check the
// size before they trust the bytes.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Least significant byte first, as in BMP headers. There is no range check: the caller must know
// that at + 3 lies inside b. The casts come before the shifts because a byte moved up by 24 could
// overflow a signed int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
// Most significant byte first, as PNG stores its lengths, sizes and checksums.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Runs the generator with the given arguments into a fresh scratch folder.
fs::path RunGenerator(const std::string& name, const std::string& mode) {
  // The process id keeps runs from separate build trees on one machine out of each other's way.
  const fs::path dir = fs::path(testing::TempDir()) / ("zepa_make_art_" + name + "_" + std::to_string(getpid()));
  // Clears what an earlier run with the same process id left, so a file found here afterwards was
  // written by this run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The folder is quoted in case its path has spaces. The mode is pasted in as it stands, so it
  // must be empty or end with its own space.
  const std::string command = std::string("\"") + ZEPA_MAKE_ART + "\" " + mode + "\"" + dir.string() + "\"";
  // An ASSERT cannot be used in a function that returns a value. After a failure the caller goes
  // on, and its own checks report the files that are not there.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir;
}

// A 24-bit bitmap as the game's loader sees it.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> rgb;  // top row first
  // Rows lie one after another without padding, so (x, y) is at y * width + x. The coordinates are
  // not checked and must be inside the picture.
  std::array<std::uint8_t, 3> At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
  bool Black(int x, int y) const {
    const auto c = At(x, y);
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
  }
};

Bitmap ReadBmp24(const fs::path& path) {
  const Bytes b = ReadBytes(path);
  Bitmap bmp;
  // The header fields read below end at byte 54, so a shorter file is turned away before any of
  // them is touched.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    ADD_FAILURE() << path << " is not a bitmap";
    return bmp;
  }
  EXPECT_EQ(Le32(b, 14), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(Le16(b, 28), 24) << "bits per pixel";
  EXPECT_EQ(Le32(b, 30), 0u) << "uncompressed";
  // Read as signed, because a BMP stored top row first has a negative height, which would
  // otherwise look like a huge positive one.
  const auto height = static_cast<std::int32_t>(Le32(b, 22));
  EXPECT_GT(height, 0) << "rows stored bottom-up";
  bmp.width = static_cast<int>(Le32(b, 18));
  bmp.height = height;
  const std::size_t offset = Le32(b, 10);
  // Rounds the row up to a multiple of 4 bytes: 639 pixels take 1917 bytes and a stride of 1920.
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
  EXPECT_EQ(b.size(), offset + stride * static_cast<std::size_t>(bmp.height));
  // The check above only records the failure; this return keeps the loop from reading past the end
  // of a short file.
  if (b.size() < offset + stride * static_cast<std::size_t>(bmp.height)) return {};
  for (int y = 0; y < bmp.height; ++y) {
    // The file starts with the bottom row, so picture row 0 is read from the last stored row.
    const std::size_t row = offset + stride * static_cast<std::size_t>(bmp.height - 1 - y);
    for (int x = 0; x < bmp.width; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * 3;
      // Turns the stored blue, green, red into red, green, blue.
      bmp.rgb.push_back({b[p + 2], b[p + 1], b[p]});
    }
  }
  return bmp;
}

struct Rect {
  const char* what;
  int x, y, w, h;
  // The right and bottom edges are excluded: a 64 x 32 box at 0, 0 holds (63, 31) but not (64,
  // 31).
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Every rectangle the game copies from the character sheet.
std::vector<Rect> SheetRectangles() {
  std::vector<Rect> rects{
      {"player 1 marker", 0, 0, 64, 32},  {"player 2 marker", 96, 0, 64, 32},    {"player 1 unit", 0, 64, 64, 32},
      {"player 2 unit", 96, 64, 64, 32},  {"player 1 shot", 64, 64, 32, 32},     {"player 2 shot", 160, 64, 32, 32},
      {"player 1 base", 0, 160, 64, 47},  {"player 2 base", 96, 160, 64, 47},    {"particle", 256, 0, 16, 16},
      {"particle", 272, 0, 16, 16},       {"particle", 256, 16, 16, 16},         {"particle", 272, 16, 16, 16},
      {"backdrop cell", 32, 208, 16, 16}, {"backdrop sprite", 192, 64, 112, 80},
  };
  // Glyph cells are 21 pixels square, 16 to a row, starting at x = 295. Cells 26 to 31 are
  // skipped, which leaves 36. Cell 32 starts the third row at 295, 42.
  // GlyphCellsHaveBlackEdgeColumns repeats this formula and the gap, so change both together.
  for (int n = 0; n < 42; ++n)
    if (n <= 25 || n >= 32) rects.push_back({"glyph", 295 + (n % 16) * 21, (n / 16) * 21, 21, 21});
  return rects;
}

// The committed sheet, read once.
const Bitmap& Sheet() {
  // Read at the first call, so a fault in the file's format is reported by whichever test asks for
  // the sheet first.
  static const Bitmap sheet = ReadBmp24(kSourceRoot / "assets" / "chr.bmp");
  return sheet;
}

TEST(MakeArt, RegeneratesEveryCommittedFileByteForByte) {
  const fs::path out = RunGenerator("regenerate", "");
  for (const char* file :
       {"assets/chr.bmp", "assets/back.bmp", "assets/icon.bmp", "packaging/icons/zepa-48.png",
        "packaging/icons/zepa-64.png", "packaging/icons/zepa-128.png", "packaging/icons/zepa-256.png"}) {
    const Bytes made = ReadBytes(out / file);
    const Bytes committed = ReadBytes(kSourceRoot / file);
    // Two unreadable files would both be empty and compare equal, so the generated one must have
    // content first. This stops the test, while a difference below is noted and the remaining
    // files are still compared.
    ASSERT_FALSE(made.empty()) << file << " was not written";
    EXPECT_TRUE(made == committed) << file << " differs from the committed file: run the regenerate_art target";
  }
}

TEST(CommittedSheet, CoversEveryRectangle) {
  // Bitmap::At does not check its range, so the tests that read these rectangles depend on the
  // sheet being at least this large.
  for (const Rect& r : SheetRectangles()) {
    EXPECT_LE(r.x + r.w, Sheet().width) << r.what;
    EXPECT_LE(r.y + r.h, Sheet().height) << r.what;
  }
}

TEST(CommittedSheet, EveryRectangleHoldsAPicture) {
  for (const Rect& r : SheetRectangles()) {
    // One pixel that is not black is enough, and finding it ends both loops.
    bool drawn = false;
    for (int y = r.y; y < r.y + r.h && !drawn; ++y)
      for (int x = r.x; x < r.x + r.w && !drawn; ++x) drawn = !Sheet().Black(x, y);
    EXPECT_TRUE(drawn) << r.what << " at " << r.x << ", " << r.y << " is empty";
  }
}

TEST(CommittedSheet, IsBlackOutsideTheRectangles) {
  const std::vector<Rect> rects = SheetRectangles();
  for (int y = 0; y < Sheet().height; ++y)
    for (int x = 0; x < Sheet().width; ++x) {
      // A picture added to the sheet must also be listed in SheetRectangles, or its pixels count
      // as stray here. The skipped glyph cells 26 to 31 must stay black for the same reason.
      bool listed = false;
      for (const Rect& r : rects) listed = listed || r.Contains(x, y);
      if (!listed) {
        // Stops at the first stray pixel, since a misplaced picture could otherwise report
        // thousands.
        ASSERT_TRUE(Sheet().Black(x, y)) << "stray pixel at " << x << ", " << y;
      }
    }
}

// The title copies each glyph one column further left, so both edge columns must be transparent.
TEST(CommittedSheet, GlyphCellsHaveBlackEdgeColumns) {
  for (int n = 0; n < 42; ++n) {
    if (n > 25 && n < 32) continue;
    const int left = 295 + (n % 16) * 21, top = (n / 16) * 21;
    for (int y = top; y < top + 21; ++y) {
      EXPECT_TRUE(Sheet().Black(left, y)) << "glyph cell " << n << " row " << y - top;
      EXPECT_TRUE(Sheet().Black(left + 20, y)) << "glyph cell " << n << " row " << y - top;
    }
  }
}

// The display keeps 5 bits of red and blue and 6 of green; a lit channel that falls to 0 there
// changes the colour, and a pixel that falls to 0 entirely turns transparent.
TEST(CommittedSheet, ColoursSurviveTheSixteenBitDisplay) {
  for (int y = 0; y < Sheet().height; ++y)
    for (int x = 0; x < Sheet().width; ++x) {
      const auto c = Sheet().At(x, y);
      // Red and blue must be 0 or at least 8, and green 0 or at least 4: 7 >> 3 is 0, while 8 >> 3
      // is 1.
      if (c[0] > 0) {
        ASSERT_GT(c[0] >> 3, 0) << "red at " << x << ", " << y;
      }
      if (c[1] > 0) {
        ASSERT_GT(c[1] >> 2, 0) << "green at " << x << ", " << y;
      }
      if (c[2] > 0) {
        ASSERT_GT(c[2] >> 3, 0) << "blue at " << x << ", " << y;
      }
    }
}

// Units stack 32 pixels apart: a block must reach all four edges of its box, or the tower shows
// gaps; the marker must leave the unit under it visible.
TEST(CommittedSheet, UnitsFillTheirBoxAndMarkersStayHollow) {
  // The left edges of the two players' columns. Each side of a unit is sampled at one point near
  // its middle, not along its whole length.
  for (const int left : {0, 96}) {
    EXPECT_FALSE(Sheet().Black(left, 64 + 16)) << "unit at " << left << " left edge";
    EXPECT_FALSE(Sheet().Black(left + 63, 64 + 16)) << "unit at " << left << " right edge";
    EXPECT_FALSE(Sheet().Black(left + 32, 64)) << "unit at " << left << " top edge";
    EXPECT_FALSE(Sheet().Black(left + 32, 64 + 31)) << "unit at " << left << " bottom edge";
    // The base is 47 rows high from y = 160, so its last row is 206.
    EXPECT_FALSE(Sheet().Black(left + 32, 160 + 46)) << "base at " << left << " must reach the floor";
    int lit = 0;
    for (int y = 8; y < 24; ++y)
      for (int x = left + 12; x < left + 52; ++x) lit += Sheet().Black(x, y) ? 0 : 1;
    // The window counted is the middle 40 x 16 pixels of the marker, 640 in all; fewer than a
    // fifth of them, 128, may be lit.
    EXPECT_LT(lit, 40 * 16 / 5) << "marker at " << left << " covers the unit";
  }
}

// A hit stretches each particle cell up to 77 pixels square: a cell with a transparent hole in it
// (a ring) turns into a doughnut there, so every particle must be one solid piece of fire whose
// transparent pixels all reach the cell's edge.
TEST(CommittedSheet, ParticlesAreSolidWithoutHoles) {
  for (const int left : {256, 272})
    for (const int top : {0, 16}) {
      SCOPED_TRACE("particle at " + std::to_string(left) + ", " + std::to_string(top));
      EXPECT_FALSE(Sheet().Black(left + 7, top + 7)) << "the middle is lit";
      // flood the transparent pixels from the border; any left over lie enclosed
      std::array<std::array<bool, 16>, 16> outside{};
      std::vector<std::array<int, 2>> todo;
      // Starts from all four sides of the cell. Corners go in twice, which does no harm because a
      // flooded pixel is skipped when it comes up again.
      for (int i = 0; i < 16; ++i)
        for (const auto& p : {std::array<int, 2>{i, 0}, {i, 15}, {0, i}, {15, i}}) todo.push_back(p);
      while (!todo.empty()) {
        // This must be a copy, since pop_back destroys the element it came from.
        const auto [x, y] = todo.back();
        todo.pop_back();
        // The range tests come first, so that neither outside nor the sheet is read beyond the
        // cell. A lit pixel stops the flood.
        if (x < 0 || y < 0 || x > 15 || y > 15 || outside[y][x] || !Sheet().Black(left + x, top + y)) continue;
        outside[y][x] = true;
        // Only the four direct neighbours are followed, so a black pixel that meets the outside
        // just at a corner still counts as a hole.
        for (const auto& p : {std::array<int, 2>{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) todo.push_back(p);
      }
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          EXPECT_TRUE(outside[y][x] || !Sheet().Black(left + x, top + y)) << "hole at " << x << ", " << y;
    }
}

TEST(CommittedArena, IsAFullScreenPicture) {
  // ReadBmp24 also checks the header and the exact file length, so only the size is left to test.
  const Bitmap back = ReadBmp24(kSourceRoot / "assets" / "back.bmp");
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
}

TEST(CommittedIcon, IsA32BitBitmapWithAlpha) {
  const Bytes b = ReadBytes(kSourceRoot / "assets" / "icon.bmp");
  // 14 bytes of file header and 108 of the version 4 header; this must hold before the fixed
  // offsets below are read.
  ASSERT_GE(b.size(), 14u + 108u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_GE(Le32(b, 14), 108u) << "BITMAPV4HEADER or later, so the alpha mask is read";
  EXPECT_EQ(Le32(b, 18), 64u);
  EXPECT_EQ(Le32(b, 22), 64u);
  EXPECT_EQ(Le16(b, 28), 32);
  EXPECT_EQ(Le32(b, 30), 3u) << "BI_BITFIELDS";
  // The colour masks start at byte 54 in the order red, green, blue, alpha, which puts alpha at
  // 66. This mask makes alpha the fourth byte of each pixel, the + 3 in the lambda below.
  EXPECT_EQ(Le32(b, 54 + 12), 0xFF000000u) << "alpha mask";
  const std::size_t pixels = Le32(b, 10);
  // An exact match, and a stop if it fails, because the lambda indexes the pixels without
  // checking.
  ASSERT_EQ(b.size(), pixels + 64u * 64u * 4u);
  // Rows are stored bottom-up and need no padding at 4 bytes a pixel. alpha(0, 0) reads byte 63 *
  // 64 * 4 + 3 = 16131 of the pixels, alpha(63, 63) byte 255.
  auto alpha = [&](int x, int y) { return b[pixels + static_cast<std::size_t>((63 - y) * 64 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0) << "corners are see-through";
  EXPECT_EQ(alpha(63, 63), 0);
  EXPECT_EQ(alpha(32, 32), 255) << "the middle is solid";
}

// Reads a PNG that uses stored deflate blocks, checking every checksum on the way.
struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Not a valid PNG colour type, so a file without an IHDR chunk cannot pass the check for type 6.
  int colourType = -1;
  Bytes raw;  // filter byte + pixels, row by row
};

// The checksum PNG uses, worked out bit by bit over the bytes from `from` up to but not including
// `to`.
std::uint32_t Crc32(const Bytes& b, std::size_t from, std::size_t to) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < to; ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// Walks the chunks, joins the IDAT data, then unwraps the stored blocks into raw. Broken input is
// recorded as a failure and what was read so far is returned, so callers must check the size of
// raw before indexing it.
Png ReadPng(const fs::path& path) {
  const Bytes b = ReadBytes(path);
  Png png;
  const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(signature.begin(), signature.end(), b.begin())) {
    ADD_FAILURE() << path << " has no PNG signature";
    return png;
  }
  Bytes z;
  std::size_t at = 8;
  bool ended = false;
  // Length, type and checksum take 12 bytes even when a chunk has no data, as with IEND.
  while (at + 12 <= b.size() && !ended) {
    const std::uint32_t len = Be32(b, at);
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The length comes from the file, so it is tested before the data and the checksum behind it
    // are read.
    if (at + 12 + len > b.size()) break;
    // The checksum covers the type and the data but not the length.
    EXPECT_EQ(Be32(b, at + 8 + len), Crc32(b, at + 4, at + 8 + len)) << path << " chunk " << type;
    if (type == "IHDR") {
      png.width = Be32(b, at + 8);
      png.height = Be32(b, at + 12);
      // The ninth byte of the IHDR data, after two 4-byte sizes and the bit depth.
      png.colourType = b[at + 17];
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the parts are joined before any
      // of it is read.
      z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 8),
               b.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  EXPECT_TRUE(ended) << path << " has no IEND";
  // The 2-byte zlib header and the 4-byte Adler-32 alone need 6 bytes.
  if (z.size() < 6) return png;
  // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x78 0x01 is
  // 30721 = 31 * 991.
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "zlib header check";
  std::size_t p = 2;
  bool last = false;
  // A stored block has a 5-byte header: the flags, the length and its complement. Stored data ends
  // on a whole byte, so the next header starts at z[p].
  while (!last && p + 5 <= z.size()) {
    last = (z[p] & 1) != 0;
    EXPECT_EQ((z[p] >> 1) & 3, 0) << "stored block expected";
    const std::uint16_t len = Le16(z, p + 1), nlen = Le16(z, p + 3);
    // The second length is the first with every bit flipped: 5 is paired with 0xFFFA. The cast is
    // needed because ~ works on an int and sets the upper bits too.
    EXPECT_EQ(static_cast<std::uint16_t>(~nlen), len);
    p += 5;
    if (p + len > z.size()) break;
    png.raw.insert(png.raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
                   z.begin() + static_cast<std::ptrdiff_t>(p + len));
    p += len;
  }
  EXPECT_TRUE(last) << path << " deflate stream ends early";
  // Adler-32 runs over the unpacked bytes, with a starting at 1 and s at 0. For the single byte
  // 0x61 both end at 98, giving 0x00620062.
  std::uint32_t a = 1, s = 0;
  for (const std::uint8_t v : png.raw) {
    a = (a + v) % 65521;
    s = (s + a) % 65521;
  }
  EXPECT_LE(p + 4, z.size()) << path << " has no Adler-32";
  // After the last block p points at the stored checksum; the test above does not stop the
  // function, so the read needs its own guard.
  if (p + 4 <= z.size()) {
    EXPECT_EQ(Be32(z, p), (s << 16) | a) << path << " Adler-32";
  }
  return png;
}

TEST(CommittedIcon, DesktopIconsAreValidPngsOfTheirSize) {
  for (const std::uint32_t size : {48u, 64u, 128u, 256u}) {
    const Png png = ReadPng(kSourceRoot / "packaging" / "icons" / ("zepa-" + std::to_string(size) + ".png"));
    EXPECT_EQ(png.width, size);
    EXPECT_EQ(png.height, size);
    ASSERT_EQ(png.colourType, 6) << "RGBA";
    // Each row is a filter byte and 4 bytes a pixel: at size 48 that is 48 * 193 = 9264. It must
    // hold before alpha indexes raw.
    ASSERT_EQ(png.raw.size(), static_cast<std::size_t>(size) * (size * 4 + 1));
    // The + 1 steps over the row's filter byte. Filters are not undone, so the value is the
    // pixel's own alpha only in rows with filter 0.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return png.raw[y * (size * 4 + 1) + 1 + x * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << size;
    EXPECT_EQ(alpha(size / 2, size / 2), 255) << size;
  }
}

TEST(MakeArt, PreviewWritesReadableScreens) {
  // The space after --preview keeps it apart from the quoted folder that follows it in the
  // command.
  const fs::path out = RunGenerator("preview", "--preview ");
  for (const char* screen : {"menu.png", "option.png", "match.png", "curtain.png"}) {
    // ReadPng checks the checksums and the block structure on the way, so each screen is tested
    // for more than its size.
    const Png png = ReadPng(out / screen);
    EXPECT_EQ(png.width, 640u) << screen;
    EXPECT_EQ(png.height, 480u) << screen;
  }
}

}  // namespace
