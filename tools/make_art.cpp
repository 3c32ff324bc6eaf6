// make_art: draws all of Zepa's pictures from code and writes them, byte for byte the same on every
// run and with every compiler (integer arithmetic only, our own fixed random generator).
//
//   cmake --build build --target regenerate_art      rewrites assets/ and packaging/icons/
//   make_art ROOT                                     the same by hand, ROOT = the source tree
//   make_art --preview DIR                            PNG mock-ups of every screen, to look at
//
// Outputs: assets/chr.bmp (character sheet, black is transparent), assets/back.bmp (the arena),
// assets/icon.bmp (window icon with alpha) and packaging/icons/zepa-{48,64,128,256}.png.
// The game shows everything in 16-bit colour, so every colour is snapped to the RGB565 grid here,
// and gradients are dithered by hand instead of left to the display.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours and pictures

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

constexpr std::uint8_t U8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Level q of a channel with `levels` steps (31 or 63) back to 8 bits, as the display widens it.
constexpr std::uint8_t Widen(int q, int levels) {
  return levels == 31 ? U8((q << 3) | (q >> 2)) : U8((q << 2) | (q >> 4));
}

// Nearest 16-bit level; a channel that is lit stays at least one step above zero, so a dark
// colour never turns into the transparent black of the character sheet.
constexpr std::uint8_t SnapChannel(int v, int levels) {
  v = std::clamp(v, 0, 255);
  int q = (v * levels + 127) / 255;
  if (v > 0 && q == 0) q = 1;
  return Widen(q, levels);
}

constexpr Rgb C(int r, int g, int b) { return {SnapChannel(r, 31), SnapChannel(g, 63), SnapChannel(b, 31)}; }

constexpr Rgb kBlack{0, 0, 0};

// Ordered dithering: threshold 0..15 of a 4x4 Bayer matrix.
constexpr std::array<std::array<int, 4>, 4> kBayer{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// A channel given in 1/256 steps, dithered onto the 16-bit grid at pixel (x, y).
constexpr std::uint8_t DitherChannel(int v256, int levels, int x, int y) {
  v256 = std::clamp(v256, 0, 255 * 256);
  const int t = kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)];
  const std::int64_t num =
      static_cast<std::int64_t>(v256) * levels * 32 + static_cast<std::int64_t>(2 * t + 1) * 255 * 256;
  int q = static_cast<int>(num / (255 * 256 * 32));
  q = std::clamp(q, 0, levels);
  if (v256 > 0 && q == 0) q = 1;
  return Widen(q, levels);
}

// A colour in 1/256 steps per channel, for blends that are dithered at the end.
struct Fine {
  int r = 0;
  int g = 0;
  int b = 0;
};

constexpr Fine ToFine(Rgb c) { return {c.r * 256, c.g * 256, c.b * 256}; }

// a + (b - a) * t / 256
constexpr Fine Blend(Fine a, Fine b, int t) {
  return {a.r + (b.r - a.r) * t / 256, a.g + (b.g - a.g) * t / 256, a.b + (b.b - a.b) * t / 256};
}

constexpr Rgb Dither(Fine c, int x, int y) {
  return {DitherChannel(c.r, 31, x, y), DitherChannel(c.g, 63, x, y), DitherChannel(c.b, 31, x, y)};
}

constexpr Rgb Mix(Rgb a, Rgb b, int t) {
  return C(a.r + (b.r - a.r) * t / 256, a.g + (b.g - a.g) * t / 256, a.b + (b.b - a.b) * t / 256);
}

class Image {
 public:
  Image(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb Get(int x, int y) const { return Inside(x, y) ? pixels_[Index(x, y)] : kBlack; }
  void Set(int x, int y, Rgb c) {
    if (Inside(x, y)) pixels_[Index(x, y)] = c;
  }
  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

class RgbaImage {
 public:
  RgbaImage(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba Get(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  void Set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
  }

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// A set of pixels, for shapes that are outlined or shaded after they are cut out.
class Mask {
 public:
  Mask(int width, int height) : width_(width), height_(height), bits_(static_cast<std::size_t>(width * height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && bits_[static_cast<std::size_t>(y * width_ + x)] != 0;
  }
  void Set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[static_cast<std::size_t>(y * width_ + x)] = on ? 1 : 0;
  }
  // True when any of the eight neighbours (or four, if !diagonal) is set.
  bool Near(int x, int y, bool diagonal) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        if (!diagonal && dx != 0 && dy != 0) continue;
        if (Get(x + dx, y + dy)) return true;
      }
    return false;
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bits_;
};

// Our own generator (xorshift32), so that every "random" star and pebble is the same each run.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

// Is pixel (x, y) inside the ellipse centred at (cx2 / 2, cy2 / 2) with radii rx2 / 2, ry2 / 2?
// Doubled coordinates let centres and radii fall on half pixels; pixel centres are at +0.5.
bool InEllipse2(int x, int y, int cx2, int cy2, int rx2, int ry2) {
  const std::int64_t dx = 2 * x + 1 - cx2;
  const std::int64_t dy = 2 * y + 1 - cy2;
  const std::int64_t rx = rx2;
  const std::int64_t ry = ry2;
  return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

bool InDisc2(int x, int y, int cx2, int cy2, int r2) { return InEllipse2(x, y, cx2, cy2, r2, r2); }

// Squared distance, in doubled units, from the centre of pixel (x, y) to (cx2 / 2, cy2 / 2).
std::int64_t Dist2Sq(int x, int y, int cx2, int cy2) {
  const std::int64_t dx = 2 * x + 1 - cx2;
  const std::int64_t dy = 2 * y + 1 - cy2;
  return dx * dx + dy * dy;
}

// Paints the pixels of `shape` (placed at ox, oy) that are not yet set with `c` where a neighbour
// is set: a one-pixel outline around it.
void Outline(Image& img, const Mask& shape, int ox, int oy, Rgb c, bool diagonal) {
  for (int y = -1; y <= shape.Height(); ++y)
    for (int x = -1; x <= shape.Width(); ++x)
      if (!shape.Get(x, y) && shape.Near(x, y, diagonal)) img.Set(ox + x, oy + y, c);
}

// ---------------------------------------------------------------------------------------------
// Files

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// 24-bit Windows bitmap: BITMAPINFOHEADER, rows bottom-up, each padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp24(const Image& img) {
  const std::uint32_t rowBytes = static_cast<std::uint32_t>((img.Width() * 3 + 3) & ~3);
  const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(img.Height());
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + dataBytes);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(img.Width()));
  Put32(out, static_cast<std::uint32_t>(img.Height()));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, dataBytes);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = img.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < img.Width(); ++x) {
      const Rgb c = img.Get(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (int pad = img.Width() * 3; pad < static_cast<int>(rowBytes); ++pad) out.push_back(0);
  }
  return out;
}

// 32-bit bitmap with an alpha channel: BITMAPV4HEADER with BI_BITFIELDS masks, rows bottom-up.
std::vector<std::uint8_t> EncodeBmp32(const RgbaImage& img) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(img.Width() * img.Height() * 4);
  constexpr std::uint32_t kHeader = 108;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + kHeader + dataBytes);
  Put32(out, 0);
  Put32(out, 14 + kHeader);
  Put32(out, kHeader);
  Put32(out, static_cast<std::uint32_t>(img.Width()));
  Put32(out, static_cast<std::uint32_t>(img.Height()));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 3);  // BI_BITFIELDS
  Put32(out, dataBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0x00FF0000);                      // red
  Put32(out, 0x0000FF00);                      // green
  Put32(out, 0x000000FF);                      // blue
  Put32(out, 0xFF000000);                      // alpha
  Put32(out, 0x73524742);                      // 'sRGB'
  for (int i = 0; i < 12; ++i) Put32(out, 0);  // endpoints and gamma, unused with sRGB
  for (int y = img.Height() - 1; y >= 0; --y)
    for (int x = 0; x < img.Width(); ++x) {
      const Rgba c = img.Get(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      out.push_back(c.a);
    }
  return out;
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutPngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  Put32BigEndian(out, static_cast<std::uint32_t>(body.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32BigEndian(out, Crc32(typed.data(), typed.size()));
}

// PNG, 8-bit RGBA, no filtering; the zlib stream uses stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> EncodePng(const RgbaImage& img) {
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(img.Height() * (img.Width() * 4 + 1)));
  for (int y = 0; y < img.Height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < img.Width(); ++x) {
      const Rgba c = img.Get(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
    }
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(len));
    Put16(z, static_cast<std::uint32_t>(~len & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
  } while (pos < raw.size());
  Put32BigEndian(z, Adler32(raw));

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32BigEndian(ihdr, static_cast<std::uint32_t>(img.Width()));
  Put32BigEndian(ihdr, static_cast<std::uint32_t>(img.Height()));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PutPngChunk(out, "IHDR", ihdr);
  PutPngChunk(out, "IDAT", z);
  PutPngChunk(out, "IEND", {});
  return out;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_art: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The palette: one night-and-ember set for every screen.

// A ramp from darkest (0) to lightest (5).
using Ramp = std::array<Rgb, 6>;

constexpr Rgb kInk = C(22, 14, 40);     // outlines everywhere
constexpr Rgb kInkDeep = C(12, 8, 24);  // drop shadows
constexpr Rgb kWhite = C(255, 255, 255);

// Player 1: ice blue.
constexpr Ramp kAzure{C(18, 26, 74),   C(26, 60, 140),   C(40, 108, 200),
                      C(70, 160, 236), C(140, 214, 252), C(222, 248, 255)};
// Player 2: ember red.
constexpr Ramp kCrimson{C(70, 14, 30),  C(128, 26, 44),  C(190, 46, 50),
                        C(236, 92, 58), C(255, 164, 92), C(255, 230, 170)};
// Stone and steel of the plinths, the floor and the debris.
constexpr Ramp kSteel{C(30, 24, 48),    C(54, 46, 76),    C(86, 76, 110),
                      C(126, 116, 150), C(178, 170, 200), C(230, 226, 242)};
// Gold of the selection marker and the sparks.
constexpr Ramp kGold{C(110, 56, 20),  C(176, 96, 28),   C(232, 150, 40),
                     C(252, 204, 72), C(255, 238, 150), C(255, 252, 224)};

// The menu panels' colours, fixed by the game: the words must read on them.
constexpr Rgb kPanelFill = C(255, 196, 95);
constexpr Rgb kPanelLine = C(190, 80, 50);
constexpr Rgb kCursorHatch = C(250, 160, 70);
constexpr Rgb kCursorLine = C(100, 80, 100);

// ---------------------------------------------------------------------------------------------
// Sheet layout (source rectangles the game copies from)

struct Rect {
  int x, y, w, h;
};

constexpr int kSheetWidth = 640;
constexpr int kSheetHeight = 256;
constexpr int kGlyphX = 295;
constexpr int kGlyphSize = 21;

constexpr Rect kMarker1{0, 0, 64, 32};
constexpr Rect kMarker2{96, 0, 64, 32};
constexpr Rect kUnit1{0, 64, 64, 32};
constexpr Rect kUnit2{96, 64, 64, 32};
constexpr Rect kShot1{64, 64, 32, 32};
constexpr Rect kShot2{160, 64, 32, 32};
constexpr Rect kBase1{0, 160, 64, 47};
constexpr Rect kBase2{96, 160, 64, 47};
constexpr Rect kParticles{256, 0, 32, 32};
constexpr Rect kBackdropCell{32, 208, 16, 16};
constexpr Rect kBackdropSprite{192, 64, 112, 80};

Rect GlyphCell(int n) { return {kGlyphX + (n % 16) * kGlyphSize, (n / 16) * kGlyphSize, kGlyphSize, kGlyphSize}; }

int GlyphCellOf(char ch) {
  const int code = static_cast<unsigned char>(ch);
  return code > 64 ? code - 65 : code - 16;
}

// ---------------------------------------------------------------------------------------------
// Glyphs: a bold 8x8 letter design, doubled with edge smoothing, filled with a chrome gradient,
// outlined and given a drop shadow.

struct GlyphDesign {
  char ch;
  std::array<std::string_view, 8> rows;
};

constexpr std::array<GlyphDesign, 36> kGlyphDesigns{{
    {'A', {".#####.", "##...##", "##...##", "##...##", "#######", "##...##", "##...##", "##...##"}},
    {'B', {"######.", "##...##", "##...##", "######.", "##...##", "##...##", "##...##", "######."}},
    {'C', {".#####.", "##...##", "##.....", "##.....", "##.....", "##.....", "##...##", ".#####."}},
    {'D', {"#####..", "##..##.", "##...##", "##...##", "##...##", "##...##", "##..##.", "#####.."}},
    {'E', {"#######", "##.....", "##.....", "######.", "##.....", "##.....", "##.....", "#######"}},
    {'F', {"#######", "##.....", "##.....", "######.", "##.....", "##.....", "##.....", "##....."}},
    {'G', {".#####.", "##...##", "##.....", "##.....", "##..###", "##...##", "##...##", ".######"}},
    {'H', {"##...##", "##...##", "##...##", "#######", "##...##", "##...##", "##...##", "##...##"}},
    {'I', {".######.", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", ".######."}},
    {'J', {".....##", ".....##", ".....##", ".....##", ".....##", "##...##", "##...##", ".#####."}},
    {'K', {"##...##", "##..##.", "##.##..", "####...", "####...", "##.##..", "##..##.", "##...##"}},
    {'L', {"##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "#######"}},
    {'M', {"##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "##...##"}},
    {'N', {"##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##", "##...##"}},
    {'O', {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."}},
    {'P', {"######.", "##...##", "##...##", "##...##", "######.", "##.....", "##.....", "##....."}},
    {'Q', {".#####.", "##...##", "##...##", "##...##", "##...##", "##.#.##", "##..##.", ".###.##"}},
    {'R', {"######.", "##...##", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##"}},
    {'S', {".#####.", "##...##", "##.....", ".#####.", ".....##", ".....##", "##...##", ".#####."}},
    {'T', {"########", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##..."}},
    {'U', {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."}},
    {'V', {"##...##", "##...##", "##...##", "##...##", "##...##", ".##.##.", "..###..", "...#..."}},
    {'W', {"##...##", "##...##", "##...##", "##...##", "##.#.##", "#######", "###.###", "##...##"}},
    {'X', {"##...##", "##...##", ".##.##.", "..###..", "..###..", ".##.##.", "##...##", "##...##"}},
    {'Y', {"##....##", "##....##", ".##..##.", "..####..", "...##...", "...##...", "...##...", "...##..."}},
    {'Z', {"#######", ".....##", "....##.", "...##..", "..##...", ".##....", "##.....", "#######"}},
    {'0', {".#####.", "##...##", "##..###", "##.####", "####.##", "###..##", "##...##", ".#####."}},
    {'1', {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..", ".######"}},
    {'2', {".#####.", "##...##", ".....##", "...###.", ".###...", "##.....", "##.....", "#######"}},
    {'3', {".#####.", "##...##", ".....##", "..####.", ".....##", ".....##", "##...##", ".#####."}},
    {'4', {"...###.", "..####.", ".##.##.", "##..##.", "#######", "....##.", "....##.", "....##."}},
    {'5', {"#######", "##.....", "##.....", "######.", ".....##", ".....##", "##...##", ".#####."}},
    {'6', {"..####.", ".##....", "##.....", "######.", "##...##", "##...##", "##...##", ".#####."}},
    {'7', {"#######", "##...##", "....##.", "...##..", "..##...", "..##...", "..##...", "..##..."}},
    {'8', {".#####.", "##...##", "##...##", ".#####.", "##...##", "##...##", "##...##", ".#####."}},
    {'9', {".#####.", "##...##", "##...##", "##...##", ".######", ".....##", "....##.", ".####.."}},
}};

// Chrome fill of the letter body, one colour per row: bright sky above a dark horizon line, then
// a lighter reflection. Stretched six times for the title, each row becomes a band.
constexpr std::array<Rgb, 17> kGlyphFill{
    C(255, 255, 255), C(236, 250, 255), C(210, 242, 255), C(184, 230, 255), C(160, 218, 255), C(138, 204, 252),
    C(116, 186, 248), C(94, 164, 240),  C(70, 136, 228),  C(36, 58, 140),   C(52, 86, 176),   C(70, 116, 204),
    C(90, 146, 226),  C(112, 174, 242), C(136, 198, 250), C(166, 222, 255), C(200, 240, 255)};

// The letter body: the design doubled, its diagonal steps rounded off (Scale2x, but only where a
// stroke runs on diagonally, so stem ends stay square), then thickened by a pixel to the right and
// down for weight.
Mask GlyphBody(const GlyphDesign& design) {
  const int w = static_cast<int>(design.rows[0].size());
  auto on = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < 8 &&
           design.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
  };
  Mask doubled(2 * w, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < w; ++x) {
      if (!on(x, y)) continue;
      const bool b = on(x, y - 1), d = on(x - 1, y), f = on(x + 1, y), h = on(x, y + 1);
      const bool ul = on(x - 1, y - 1), ur = on(x + 1, y - 1), dl = on(x - 1, y + 1), dr = on(x + 1, y + 1);
      const bool cut0 = !d && !b && f && h && (ur || dl);  // top-left
      const bool cut1 = !b && !f && d && h && (ul || dr);  // top-right
      const bool cut2 = !d && !h && b && f && (ul || dr);  // bottom-left
      const bool cut3 = !h && !f && b && d && (ur || dl);  // bottom-right
      doubled.Set(2 * x, 2 * y, !cut0);
      doubled.Set(2 * x + 1, 2 * y, !cut1);
      doubled.Set(2 * x, 2 * y + 1, !cut2);
      doubled.Set(2 * x + 1, 2 * y + 1, !cut3);
    }
  Mask body(2 * w + 1, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 2 * w + 1; ++x)
      body.Set(x, y, doubled.Get(x, y) || doubled.Get(x - 1, y) || doubled.Get(x, y - 1) || doubled.Get(x - 1, y - 1));
  return body;
}

void DrawGlyph(Image& sheet, const GlyphDesign& design) {
  const Mask body = GlyphBody(design);
  const Rect cell = GlyphCell(GlyphCellOf(design.ch));
  // Body + outline + one pixel of shadow; centre it in columns 1..19 and keep the first and last
  // column of the cell black.
  const int left = cell.x + 2 + (19 - (body.Width() + 3)) / 2;
  const int top = cell.y + 1 + (20 - (body.Height() + 3)) / 2;
  // solid = body and its outline, with its origin one pixel up and left of the body's
  Mask solid(body.Width() + 2, body.Height() + 2);
  for (int y = 0; y < solid.Height(); ++y)
    for (int x = 0; x < solid.Width(); ++x)
      if (body.Get(x - 1, y - 1) || body.Near(x - 1, y - 1, true)) solid.Set(x, y);
  for (int y = 0; y <= solid.Height(); ++y)
    for (int x = 0; x <= solid.Width(); ++x) {
      const int px = left - 1 + x, py = top - 1 + y;
      if (solid.Get(x, y)) {
        const int bx = x - 1, by = y - 1;
        Rgb c = kInk;
        if (body.Get(bx, by)) {
          c = kGlyphFill[static_cast<std::size_t>(by)];
          if (!body.Get(bx - 1, by) && by != 9) c = Mix(c, kWhite, 96);  // light from the left
        }
        sheet.Set(px, py, c);
      } else if (solid.Get(x - 1, y - 1)) {
        sheet.Set(px, py, kInkDeep);
      }
    }
  for (int y = cell.y; y < cell.y + cell.h; ++y) {
    sheet.Set(cell.x, y, kBlack);
    sheet.Set(cell.x + cell.w - 1, y, kBlack);
  }
}

// ---------------------------------------------------------------------------------------------
// Tower pieces

// Chamfered block of w x h at (ox, oy) with a bevel: light from the top left.
void DrawBlock(Image& img, int ox, int oy, int w, int h, const Ramp& ramp, int chamfer) {
  auto inside = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return std::min(x, w - 1 - x) + std::min(y, h - 1 - y) >= chamfer;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      Rgb c = ramp[2];
      if (edge) {
        c = kInk;
      } else {
        const int fromTop = y - 1, fromBottom = h - 2 - y, fromLeft = x - 1, fromRight = w - 2 - x;
        if (fromTop == 0)
          c = ramp[5];
        else if (fromTop == 1)
          c = ramp[4];
        else if (fromBottom == 0)
          c = ramp[0];
        else if (fromBottom == 1)
          c = ramp[1];
        else if (fromLeft <= 1)
          c = ramp[3];
        else if (fromRight <= 1)
          c = ramp[1];
        if ((fromTop <= 1 && fromRight <= 1 && fromRight < fromTop) ||
            (fromBottom <= 1 && fromLeft <= 1 && fromLeft < fromBottom))
          c = ramp[2];
      }
      img.Set(ox + x, oy + y, c);
    }
}

// A rivet: a bright dot with a shadow under it.
void DrawRivet(Image& img, int x, int y, const Ramp& ramp) {
  img.Set(x, y, ramp[5]);
  img.Set(x + 1, y, ramp[4]);
  img.Set(x, y + 1, ramp[4]);
  img.Set(x + 1, y + 1, ramp[3]);
  img.Set(x + 2, y + 1, ramp[0]);
  img.Set(x + 1, y + 2, ramp[0]);
  img.Set(x + 2, y + 2, ramp[0]);
}

// A glowing lens centred at (cx2 / 2, cy2 / 2) of radius r2 / 2 (doubled units).
void DrawLens(Image& img, int cx2, int cy2, int r2, const Ramp& ramp) {
  for (int y = (cy2 - r2) / 2 - 1; y <= (cy2 + r2) / 2 + 1; ++y)
    for (int x = (cx2 - r2) / 2 - 1; x <= (cx2 + r2) / 2 + 1; ++x) {
      if (!InDisc2(x, y, cx2, cy2, r2)) continue;
      // brightest towards the upper left
      const std::int64_t d = Dist2Sq(x, y, cx2 - r2 / 3, cy2 - r2 / 3);
      const std::int64_t rr = static_cast<std::int64_t>(r2) * r2;
      Rgb c = ramp[2];
      if (d * 16 < rr * 1)
        c = kWhite;
      else if (d * 16 < rr * 4)
        c = ramp[5];
      else if (d * 16 < rr * 9)
        c = ramp[4];
      else if (d * 16 < rr * 16)
        c = ramp[3];
      if (!InDisc2(x, y, cx2, cy2, r2 - 3)) c = ramp[1];
      img.Set(x, y, c);
    }
}

// One unit of a tower: a 64 x 32 armoured block with a lens in its middle and a gun port on the
// side that faces the other tower.
void DrawUnitTop(Image& img, int ox, int oy, const Ramp& team, bool facesRight) {
  DrawBlock(img, ox, oy, 64, 32, team, 2);
  auto mx = [&](int x) { return facesRight ? x : 63 - x; };
  // grooves that split the block into a core and two side plates
  for (int y = 3; y <= 28; ++y) {
    img.Set(ox + 13, oy + y, team[0]);
    img.Set(ox + 14, oy + y, team[3]);
    img.Set(ox + 49, oy + y, team[0]);
    img.Set(ox + 50, oy + y, team[3]);
  }
  // the core window: dark glass framed in ink
  for (int y = 6; y <= 25; ++y)
    for (int x = 19; x <= 44; ++x) {
      const bool corner = (x == 19 || x == 44) && (y == 6 || y == 25);
      if (corner) continue;
      const bool frame = x == 19 || x == 44 || y == 6 || y == 25;
      img.Set(ox + x, oy + y, frame ? kInk : (y < 10 ? team[1] : team[0]));
    }
  for (int x = 20; x <= 43; ++x) img.Set(ox + x, oy + 26, team[3]);  // sill catches the light
  DrawLens(img, 2 * ox + 64, 2 * oy + 32, 15, team);
  // scan line through the window, towards the enemy
  for (int x = 36; x <= 42; ++x) img.Set(ox + mx(x), oy + 15, team[3]);
  for (int x = 39; x <= 42; ++x) img.Set(ox + mx(x), oy + 16, team[2]);
  // gun port on the facing plate
  for (int y = 10; y <= 21; ++y)
    for (int x = 53; x <= 61; ++x) {
      if (!InEllipse2(x, y, 2 * 57 + 1, 2 * 15 + 2, 9, 12)) continue;
      const bool rim = !InEllipse2(x, y, 2 * 57 + 1, 2 * 15 + 2, 6, 9);
      img.Set(ox + mx(x), oy + y, rim ? kInk : (y < 14 ? team[4] : team[3]));
    }
  img.Set(ox + mx(56), oy + 13, kWhite);
  // rivets on the other plate
  DrawRivet(img, ox + mx(facesRight ? 5 : 7), oy + 5, team);
  DrawRivet(img, ox + mx(facesRight ? 5 : 7), oy + 23, team);
}

// The base unit: a unit standing on a plinth whose 15 rows reach below the unit's box.
void DrawBase(Image& img, int ox, int oy, const Ramp& team, bool facesRight) {
  // plinth first, so the unit's bottom outline lies over its top
  DrawBlock(img, ox, oy + 30, 64, 17, kSteel, 2);
  for (int x = 3; x <= 60; ++x) img.Set(ox + x, oy + 33, kSteel[1]);
  // glowing vents in the plinth
  for (int v = 0; v < 4; ++v) {
    const int vx = 8 + v * 13;
    for (int y = 36; y <= 41; ++y)
      for (int x = vx; x < vx + 9; ++x) {
        const bool frame = x == vx || x == vx + 8 || y == 36 || y == 41;
        img.Set(ox + x, oy + y, frame ? kInk : (y == 37 ? team[5] : (y < 40 ? team[4] : team[3])));
      }
  }
  for (int x = 2; x <= 61; ++x) img.Set(ox + x, oy + 43, kSteel[3]);
  DrawUnitTop(img, ox, oy, team, facesRight);
  // gold rivets mark the base as the tower's heart
  DrawRivet(img, ox + (facesRight ? 5 : 56), oy + 5, kGold);
  DrawRivet(img, ox + (facesRight ? 5 : 56), oy + 23, kGold);
}

// Selection marker: four bright corner brackets and an arrow towards the enemy, hollow inside.
void DrawMarker(Image& img, int ox, int oy, const Ramp& team, bool facesRight) {
  Mask shape(64, 32);
  auto bracket = [&](int x0, int y0, int sx, int sy) {
    for (int i = 0; i < 13; ++i)
      for (int t = 0; t < 3; ++t) shape.Set(x0 + sx * i, y0 + sy * t);
    for (int i = 0; i < 10; ++i)
      for (int t = 0; t < 3; ++t) shape.Set(x0 + sx * t, y0 + sy * i);
  };
  bracket(1, 1, 1, 1);
  bracket(62, 1, -1, 1);
  bracket(1, 30, 1, -1);
  bracket(62, 30, -1, -1);
  Image layer(64, 32);
  Outline(layer, shape, 0, 0, kInk, true);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (shape.Get(x, y)) {
        const bool outerEdge = !shape.Get(x - 1, y) || !shape.Get(x, y - 1);
        layer.Set(x, y, outerEdge ? kGold[5] : kGold[3]);
        if (!shape.Get(x + 1, y) || !shape.Get(x, y + 1)) layer.Set(x, y, kGold[2]);
      }
  // arrow on the firing side, in the player's colour
  Mask arrow(64, 32);
  for (int y = 10; y <= 21; ++y)
    for (int x = 0; x <= 6; ++x) {
      const int dy = y < 16 ? 15 - y : y - 16;
      if (x <= 6 - dy) arrow.Set(facesRight ? 55 + x : 8 - x, y);
    }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (!arrow.Get(x, y) && arrow.Near(x, y, true) && !shape.Get(x, y)) layer.Set(x, y, kInk);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (arrow.Get(x, y)) layer.Set(x, y, y < 15 ? team[5] : team[4]);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (!(layer.Get(x, y) == kBlack)) img.Set(ox + x, oy + y, layer.Get(x, y));
}

// A shot: a glowing orb with a tail behind it (to the left for shots that fly right).
void DrawShot(Image& img, int ox, int oy, const Ramp& team, bool fliesRight) {
  auto mx = [&](int x) { return fliesRight ? x : 31 - x; };
  Image layer(32, 32);
  // tail: a tapering streak
  for (int y = 6; y <= 25; ++y)
    for (int x = 1; x <= 20; ++x) {
      const int half2 = (x - 1) * 20 / 19;  // doubled half-height grows towards the orb
      const int dy2 = std::abs(2 * y + 1 - 32);
      if (dy2 > half2) continue;
      Rgb c = dy2 * 3 < half2 ? team[4] : (dy2 * 3 < half2 * 2 ? team[3] : team[2]);
      if (x < 8 && ((x + y) & 1)) continue;  // the end of the tail thins out
      layer.Set(mx(x), y, c);
    }
  // orb
  const int cx2 = 2 * 21 + 1, cy2 = 32, r2 = 19;
  for (int y = 0; y < 32; ++y)
    for (int x = 8; x < 32; ++x) {
      if (!InDisc2(x, y, cx2, cy2, r2)) continue;
      const std::int64_t d = Dist2Sq(x, y, cx2 + 3, cy2 - 3);
      const std::int64_t rr = static_cast<std::int64_t>(r2) * r2;
      Rgb c = team[2];
      if (d * 25 < rr * 2)
        c = kWhite;
      else if (d * 25 < rr * 6)
        c = team[5];
      else if (d * 25 < rr * 12)
        c = team[4];
      else if (d * 25 < rr * 20)
        c = team[3];
      layer.Set(mx(x), y, c);
    }
  // sparkles around the tail
  const std::array<std::array<int, 2>, 4> sparks{{{4, 9}, {7, 22}, {12, 5}, {2, 17}}};
  for (const auto& s : sparks) layer.Set(mx(s[0]), s[1], team[5]);
  Mask shape(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) shape.Set(x, y, !(layer.Get(x, y) == kBlack));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (shape.Get(x, y))
        img.Set(ox + x, oy + y, layer.Get(x, y));
      else if (shape.Near(x, y, false) && std::abs(mx(x) - 21) + std::abs(2 * y + 1 - 32) / 2 < 14)
        img.Set(ox + x, oy + y, team[0]);
    }
}

// Hit particles: four churning fireballs in four flat colours. The game stretches a cell up to
// nearly 80 pixels, so every source pixel becomes a block of four or five: the shapes are bold,
// the zones are whole pixels wide, and there is no dark outline, so that overlapping particles
// merge into one cloud of fire instead of a pile of coins. Each frame picks a cell afresh for
// every particle; the four differ only in their flames, so the swapping reads as flicker.
constexpr Rgb kFlameCore = C(255, 252, 222);
constexpr Rgb kFlameYellow = C(255, 218, 72);
constexpr Rgb kFlameOrange = C(252, 138, 36);
constexpr Rgb kFlameRed = C(186, 36, 26);

// Direction of (dx, dy) as 0..63 around the circle, from integer arithmetic only: the "diamond
// angle", which is not uniform in degrees but runs round without a jump, all a flame outline needs.
int DiamondAngle64(int dx, int dy) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  const int s = ax + ay;
  if (dy >= 0) return dx >= 0 ? 16 * dy / s : 16 + 16 * ax / s;
  return dx < 0 ? 32 + 16 * ay / s : 48 + 16 * dx / s;
}

// One fireball in a 16 x 16 cell. `reach` gives the flame's outer radius, in quarter pixels, at
// 16 directions round the circle (0 = right, then clockwise on the screen); `core` shifts the hot
// centre (in doubled pixels) towards the upper left, where the blast is brightest.
void DrawFireball(Image& img, int ox, int oy, const std::array<int, 16>& reach, int core) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x + 1 - 16, dy = 2 * y + 1 - 16;  // doubled, from the cell's centre
      const int a = DiamondAngle64(dx, dy);
      const int i = a / 4, t = a % 4;
      const int r4 = reach[static_cast<std::size_t>(i)] +
                     (reach[static_cast<std::size_t>((i + 1) % 16)] - reach[static_cast<std::size_t>(i)]) * t / 4;
      // compare in doubled units: radius r4 / 4 pixels is r4 / 2 doubled units
      const std::int64_t d2 = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
      const std::int64_t rr = static_cast<std::int64_t>(r4) * r4;  // (r4/2)^2 * 4
      if (4 * d2 > rr) continue;
      // the inner zones are measured from the shifted hot centre, so they are not rings
      const std::int64_t cx = dx + core, cy = dy + core;
      const std::int64_t h2 = 4 * (cx * cx + cy * cy);
      Rgb c = kFlameRed;
      if (h2 * 100 < rr * 8)
        c = kFlameCore;
      else if (h2 * 100 < rr * 25)
        c = kFlameYellow;
      else if (h2 * 100 < rr * 56)
        c = kFlameOrange;
      img.Set(ox + x, oy + y, c);
    }
}

void DrawParticles(Image& img, int ox, int oy) {
  DrawFireball(img, ox, oy, {31, 21, 26, 31, 20, 27, 31, 21, 30, 22, 27, 31, 20, 28, 31, 22}, 2);
  DrawFireball(img, ox + 16, oy, {24, 31, 21, 28, 31, 20, 26, 31, 21, 31, 25, 20, 31, 22, 30, 26}, 2);
  DrawFireball(img, ox, oy + 16, {27, 20, 31, 23, 26, 31, 20, 28, 31, 21, 24, 31, 22, 31, 20, 28}, 1);
  DrawFireball(img, ox + 16, oy + 16, {20, 31, 26, 21, 31, 24, 31, 20, 27, 31, 21, 31, 25, 20, 31, 29}, 3);
}

// ---------------------------------------------------------------------------------------------
// The sky, shared by the arena, the menu tiles and the icon

// Sky colours from the top of the screen to the horizon.
constexpr std::array<Rgb, 6> kSky{C(14, 10, 40),   C(30, 18, 70),   C(62, 30, 104),
                                  C(116, 46, 124), C(190, 80, 118), C(246, 150, 100)};

constexpr int kHorizon = 392;

Fine SkyAt(int y, int horizon) {
  // piecewise blend over five equal bands
  const int span = horizon * 256 / 5;
  const int pos = std::clamp(y * 256, 0, horizon * 256 - 1);
  // The bands' width is rounded down, so the last row can land past the fifth band.
  const int band = std::min(pos / span, static_cast<int>(kSky.size()) - 2);
  const int t = (pos - band * span) * 256 / span;
  return Blend(ToFine(kSky[static_cast<std::size_t>(band)]), ToFine(kSky[static_cast<std::size_t>(band + 1)]), t);
}

// ---------------------------------------------------------------------------------------------
// Menu backdrop: the dusk sky in calm bands, and a slow shower of falling stars.

void DrawBackdropCell(Image& img, int ox, int oy) {
  // Stretched over the screen, every row of the cell becomes a band 30 pixels high. The upper nine
  // rows are the arena's own sky in nine flat bands, night above and dusk at the bottom, a little
  // deeper than the real sky so the title stands out; the rows below are left open and the arena's
  // old towers, hills and floor show through them, meeting the last band at the colour it has there.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x) {
      const Fine c = Blend(SkyAt(30 * y + 15, kHorizon), ToFine(C(10, 6, 30)), 64 - 8 * y);
      img.Set(ox + x, oy + y, C(c.r / 256, c.g / 256, c.b / 256));
    }
}

// Three falling stars with long faint tails: the pattern streams down the menu like a slow shower.
void DrawBackdropSprite(Image& img, int ox, int oy) {
  struct Streak {
    int x, head, length;
  };
  const std::array<Streak, 3> streaks{{{20, 70, 58}, {62, 40, 36}, {94, 76, 48}}};
  const Rgb tailFaint = C(62, 44, 108), tail = C(86, 66, 140), glow = C(126, 104, 184), head = C(190, 176, 236);
  for (const Streak& s : streaks) {
    for (int i = 0; i < s.length; ++i) {
      const int y = s.head - i;
      // the tail fades out upwards: solid, then every other pixel, then every fourth
      const int third = s.length / 3;
      if (i > 2 * third && (y & 3) != 0) continue;
      if (i > third && (y & 1) != 0) continue;
      img.Set(ox + s.x, oy + y, i < 6 ? glow : (i < third ? tail : tailFaint));
      if (i < third / 2) img.Set(ox + s.x + 1, oy + y, tailFaint);
    }
    // a small four-pointed head
    img.Set(ox + s.x, oy + s.head, head);
    img.Set(ox + s.x + 1, oy + s.head, glow);
    img.Set(ox + s.x - 1, oy + s.head, glow);
    img.Set(ox + s.x, oy + s.head + 1, glow);
    img.Set(ox + s.x, oy + s.head + 2, tail);
    img.Set(ox + s.x - 2, oy + s.head, tail);
    img.Set(ox + s.x + 2, oy + s.head, tail);
  }
}

// ---------------------------------------------------------------------------------------------
// The character sheet

Image MakeCharacterSheet() {
  Image sheet(kSheetWidth, kSheetHeight);
  for (const GlyphDesign& design : kGlyphDesigns) DrawGlyph(sheet, design);
  DrawMarker(sheet, kMarker1.x, kMarker1.y, kAzure, true);
  DrawMarker(sheet, kMarker2.x, kMarker2.y, kCrimson, false);
  DrawUnitTop(sheet, kUnit1.x, kUnit1.y, kAzure, true);
  DrawUnitTop(sheet, kUnit2.x, kUnit2.y, kCrimson, false);
  DrawShot(sheet, kShot1.x, kShot1.y, kAzure, true);
  DrawShot(sheet, kShot2.x, kShot2.y, kCrimson, false);
  DrawBase(sheet, kBase1.x, kBase1.y, kAzure, true);
  DrawBase(sheet, kBase2.x, kBase2.y, kCrimson, false);
  DrawParticles(sheet, kParticles.x, kParticles.y);
  DrawBackdropCell(sheet, kBackdropCell.x, kBackdropCell.y);
  DrawBackdropSprite(sheet, kBackdropSprite.x, kBackdropSprite.y);
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// The arena

// Heights of a ridge line across the screen: smooth value noise, one octave per {period, amp}.
std::vector<int> Ridge(std::uint32_t seed, int base, const std::vector<std::array<int, 2>>& octaves, int width) {
  std::vector<int> h(static_cast<std::size_t>(width), base);
  Rng rng(seed);
  for (const auto& octave : octaves) {
    const int period = octave[0], amp = octave[1];
    std::vector<int> knots(static_cast<std::size_t>(width / period + 2));
    for (int& k : knots) k = rng.Below(2 * amp + 1) - amp;
    for (int x = 0; x < width; ++x) {
      const int i = x / period;
      const int t = (x % period) * 256 / period;
      const int s = t * t * (3 * 256 - 2 * t) / (256 * 256);  // smoothstep, 0..256
      const int a = knots[static_cast<std::size_t>(i)], b = knots[static_cast<std::size_t>(i + 1)];
      h[static_cast<std::size_t>(x)] += a + (b - a) * s / 256;
    }
  }
  return h;
}

// Is pixel (x, y) inside the w x h box at (x0, y0) with corners rounded to radius r?
bool InRoundedRect(int x, int y, int x0, int y0, int w, int h, int r) {
  if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return false;
  const int cx = std::clamp(x, x0 + r, x0 + w - 1 - r);
  const int cy = std::clamp(y, y0 + r, y0 + h - 1 - r);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r + r;
}

constexpr int kFloor = 467;

// The match's arena under a dusk sky. Its middle columns lead the curtain that closes in from both
// sides, so the moon sits on the centre line and splits into two halves there.
Image MakeArena() {
  constexpr int kW = 640, kH = 480;
  Image img(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) img.Set(x, y, Dither(SkyAt(y, kHorizon), x, y));

  // stars, thinning towards the horizon, none too near the moon
  constexpr int kMoonX2 = 640, kMoonY2 = 2 * 128, kMoonR2 = 2 * 44;
  Rng stars(0x5EED57A5u);
  for (int i = 0; i < 300; ++i) {
    const int x = stars.Below(kW), y = stars.Below(300), fade = stars.Below(300), kind = stars.Below(16);
    if (fade < y || Dist2Sq(x, y, kMoonX2, kMoonY2) < 4 * 80 * 80) continue;
    const Rgb lit = kind < 9 ? C(130, 110, 190) : kind < 14 ? C(210, 200, 255) : kWhite;
    img.Set(x, y, lit);
    if (kind >= 14 && y < 220) {
      const Rgb arm = C(150, 130, 220);
      img.Set(x - 1, y, arm);
      img.Set(x + 1, y, arm);
      img.Set(x, y - 1, arm);
      img.Set(x, y + 1, arm);
    }
  }

  // moon with a soft halo
  for (int y = 20; y < 250; ++y)
    for (int x = 180; x < 460; ++x) {
      const std::int64_t d = Dist2Sq(x, y, kMoonX2, kMoonY2);
      const std::int64_t r = kMoonR2;
      if (d <= r * r) {
        // lit from the upper left, the lower right rim falls into rose shadow
        const std::int64_t shade = Dist2Sq(x, y, kMoonX2 - 36, kMoonY2 - 36);
        const int t = static_cast<int>(std::min<std::int64_t>(210, shade * 150 / (r * r)));
        img.Set(x, y, Dither(Blend(ToFine(C(255, 240, 214)), ToFine(C(226, 150, 156)), t), x, y));
      } else {
        const std::int64_t outer = (r + 70) * (r + 70);
        if (d < outer) {
          const std::int64_t u = (outer - d) * 256 / (outer - r * r);
          const int t = static_cast<int>(u * u * 60 / (256 * 256));
          img.Set(x, y, Dither(Blend(SkyAt(y, kHorizon), ToFine(C(255, 190, 190)), t), x, y));
        }
      }
    }
  const std::array<std::array<int, 3>, 6> craters{
      {{302, 116, 9}, {336, 146, 7}, {318, 100, 5}, {343, 114, 4}, {306, 146, 5}, {326, 126, 3}}};
  for (const auto& cr : craters)
    for (int y = cr[1] - cr[2]; y <= cr[1] + cr[2]; ++y)
      for (int x = cr[0] - cr[2]; x <= cr[0] + cr[2]; ++x)
        if (InDisc2(x, y, 2 * cr[0], 2 * cr[1], 2 * cr[2])) {
          const Rgb base = img.Get(x, y);
          const bool rim = !InDisc2(x, y, 2 * cr[0] + 2, 2 * cr[1] + 2, 2 * cr[2] - 1);
          img.Set(x, y, Mix(base, rim ? C(255, 250, 236) : C(206, 140, 150), rim ? 110 : 80));
        }

  // far mountains with distant spires, then near hills: each layer darker and nearer
  const std::vector<int> far = Ridge(11u, 348, {{{160, 34}, {40, 12}, {10, 3}}}, kW);
  const std::vector<int> near = Ridge(23u, 410, {{{128, 16}, {32, 6}, {8, 1}}}, kW);
  std::vector<int> farTop = far;
  // old towers on the far ridge, crenellated: the duel has been fought here before
  const std::array<std::array<int, 3>, 4> spires{{{166, 12, 34}, {210, 10, 18}, {420, 14, 42}, {460, 10, 22}}};
  for (const auto& sp : spires)
    for (int x = sp[0]; x < sp[0] + sp[1]; ++x) {
      int top = far[static_cast<std::size_t>(sp[0] + sp[1] / 2)] - sp[2];
      if (((x - sp[0]) / 2) % 2 == 1) top += 3;
      farTop[static_cast<std::size_t>(x)] = std::min(farTop[static_cast<std::size_t>(x)], top);
    }
  for (int x = 0; x < kW; ++x) {
    const int ft = farTop[static_cast<std::size_t>(x)];
    for (int y = ft; y < kFloor; ++y) {
      const int t = std::clamp((y - ft) * 256 / 90, 0, 256);
      img.Set(x, y, Dither(Blend(ToFine(C(110, 52, 120)), ToFine(C(70, 34, 94)), t), x, y));
    }
    // rim light on the slopes that face the moon, judged over a few pixels so it does not flicker
    const int slope = farTop[static_cast<std::size_t>(std::min(x + 3, kW - 1))] -
                      farTop[static_cast<std::size_t>(std::max(x - 3, 0))];
    const bool facing = (x < 320) ? slope < 0 : slope > 0;
    img.Set(x, ft, facing ? C(200, 110, 150) : C(150, 76, 130));
    if (facing) img.Set(x, ft + 1, C(150, 76, 130));
  }
  for (const auto& sp : spires) {
    const int wx = sp[0] + sp[1] / 2 - 1, wy = far[static_cast<std::size_t>(sp[0] + sp[1] / 2)] - sp[2] + 9;
    img.Set(wx, wy, C(255, 214, 130));
    img.Set(wx, wy + 1, C(236, 150, 90));
    img.Set(wx + 1, wy, C(236, 150, 90));
    img.Set(wx + 1, wy + 1, C(180, 100, 80));
  }
  for (int x = 0; x < kW; ++x) {
    const int nt = near[static_cast<std::size_t>(x)];
    for (int y = nt; y < kFloor; ++y) {
      const int t = std::clamp((y - nt) * 256 / 50, 0, 256);
      img.Set(x, y, Dither(Blend(ToFine(C(56, 26, 76)), ToFine(C(30, 16, 50)), t), x, y));
    }
    img.Set(x, nt, C(96, 48, 112));
  }

  // floor: a walkway of stone slabs
  for (int y = kFloor; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int row = y - kFloor;
      const int joint = (row < 7 ? x : x + 24) % 48;
      Rgb c = row == 0 ? kSteel[4] : row == 1 ? kSteel[3] : row == 2 ? kSteel[2] : row == 7 ? kSteel[0] : kSteel[1];
      if (row > 0 && joint == 0) c = kSteel[0];
      if (row > 0 && row != 7 && joint == 1) c = kSteel[2];
      img.Set(x, y, c);
    }
  // The towers' pads: a plate set into the walkway under each column, its lamps lit low in the
  // player's colour below the base's vents. With a tower on it the pad is its footing; on the
  // menu, where no tower stands, it reads as a marked place on the floor and stays quiet.
  for (int side = 0; side < 2; ++side) {
    const Ramp& team = side == 0 ? kAzure : kCrimson;
    const int x0 = side == 0 ? 26 : 536, x1 = x0 + 72;
    for (int y = kFloor; y < kH; ++y)
      for (int x = x0; x < x1; ++x) {
        const int row = y - kFloor;
        const bool edge = x == x0 || x == x1 - 1;
        Rgb c = row == 0 ? (edge ? kSteel[3] : Mix(kSteel[4], team[3], 110)) : row == 1 ? kSteel[2] : kSteel[1];
        if (row > 0 && edge) c = kSteel[0];
        if (row == kH - kFloor - 1) c = kSteel[0];
        img.Set(x, y, c);
      }
    for (int v = 0; v < 4; ++v) {
      const int lx = x0 + 4 + 8 + v * 13;
      for (int x = lx; x < lx + 9; ++x) {
        const bool end = x == lx || x == lx + 8;
        img.Set(x, kFloor + 4, end ? kSteel[0] : team[2]);
        img.Set(x, kFloor + 5, end ? kSteel[0] : team[1]);
        img.Set(x, kFloor + 3, kSteel[0]);
        img.Set(x, kFloor + 6, kSteel[2]);
      }
    }
  }

  // Ammunition rails along the top, one per player, from the corner towards the middle: a slim
  // dark groove with a socket under every place an icon can stand. A tower holds at most seven
  // units, so a player's stock stays at eight or below (only a shot that is dropped and scores in
  // the same frame adds one more); the rail shows all eight places, looks finished when empty and
  // when full, and is thin enough that a unit dropping in from the top simply passes over it.
  constexpr int kRailTop = 17, kRailBottom = 36, kSockets = 8;
  for (int side = 0; side < 2; ++side) {
    const Ramp& team = side == 0 ? kAzure : kCrimson;
    const int x0 = side == 0 ? 5 : 338, x1 = side == 0 ? 302 : 635;
    const int h = kRailBottom - kRailTop, r = h / 2;
    for (int y = kRailTop; y < kRailBottom; ++y)
      for (int x = x0; x < x1; ++x) {
        if (!InRoundedRect(x, y, x0, kRailTop, x1 - x0, h, r)) continue;
        const bool top = !InRoundedRect(x, y - 1, x0, kRailTop, x1 - x0, h, r);
        const bool bottom = !InRoundedRect(x, y + 1, x0, kRailTop, x1 - x0, h, r);
        const bool end = !InRoundedRect(x - 1, y, x0, kRailTop, x1 - x0, h, r) ||
                         !InRoundedRect(x + 1, y, x0, kRailTop, x1 - x0, h, r);
        const Rgb base = img.Get(x, y);
        Rgb c = Mix(base, C(10, 8, 26), 176);
        if (top || (end && y < kRailTop + r))
          c = Mix(team[2], C(104, 84, 160), 128);
        else if (bottom || end)
          c = C(34, 26, 62);
        else if (y == kRailTop + 1)
          c = Mix(base, C(10, 8, 26), 120);
        img.Set(x, y, c);
      }
    for (int d = 1; d <= kSockets; ++d) {
      // the socket sits under the icon's orb: the orb covers it whole
      const int cx2 = side == 0 ? 2 * (35 * d) - 1 : 2 * (640 - 35 * d + 10), cy2 = 2 * 26;
      for (int y = 18; y < 35; ++y)
        for (int x = cx2 / 2 - 8; x < cx2 / 2 + 8; ++x) {
          if (!InDisc2(x, y, cx2, cy2, 13)) continue;
          const bool rim = !InDisc2(x, y, cx2, cy2 + 1, 9);
          img.Set(x, y, rim && y > 26 ? Mix(team[2], C(104, 84, 160), 96) : rim ? C(34, 26, 62) : C(18, 12, 38));
        }
    }
  }
  return img;
}

// ---------------------------------------------------------------------------------------------
// Icons: a small tower beside a big Z, on a night-sky tile.

RgbaImage MakeIcon64(const Image& sheet) {
  Image layer(64, 64);
  Mask tile(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tile.Set(x, y, InRoundedRect(x, y, 0, 0, 64, 64, 9));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!tile.Get(x, y)) continue;
      const bool edge = !InRoundedRect(x, y, 1, 1, 62, 62, 8);
      layer.Set(x, y, edge ? kInk : Dither(SkyAt(y * 6 - 20, kHorizon), x, y));
    }
  // a small moon behind the letter
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (InDisc2(x, y, 2 * 50, 2 * 13, 2 * 7))
        layer.Set(x, y, Mix(C(255, 240, 214), C(226, 150, 156), std::max(0, (x + y - 56) * 10)));
  // floor
  for (int x = 1; x < 63; ++x) {
    for (int y = 57; y < 63; ++y) layer.Set(x, y, y == 57 ? kSteel[4] : kSteel[1]);
  }
  // a tower of half-size units, each pixel the average of the four it stands for
  auto half = [&](const Rect& src, int dx, int dy, int rows) {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < src.w / 2; ++x) {
        int r = 0, g = 0, b = 0, lit = 0;
        for (int k = 0; k < 4; ++k) {
          const Rgb c = sheet.Get(src.x + 2 * x + (k & 1), src.y + 2 * y + (k >> 1));
          if (c == kBlack) continue;
          r += c.r;
          g += c.g;
          b += c.b;
          ++lit;
        }
        if (lit >= 2) layer.Set(dx + x, dy + y, C(r / lit, g / lit, b / lit));
      }
  };
  half(kBase1, 4, 34, 23);
  half(kUnit1, 4, 18, 16);
  half(kUnit1, 4, 2, 16);
  // the Z at double size, in front
  const Rect z = GlyphCell(GlyphCellOf('Z'));
  for (int y = 0; y < 42; ++y)
    for (int x = 0; x < 40; ++x) {
      const Rgb c = sheet.Get(z.x + x / 2, z.y + y / 2);
      if (!(c == kBlack)) layer.Set(23 + x, 14 + y, c);
    }
  RgbaImage icon(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgb c = layer.Get(x, y);
      if (tile.Get(x, y)) icon.Set(x, y, {c.r, c.g, c.b, 255});
    }
  return icon;
}

// Scales with box filtering (down) or pixel doubling (up), alpha-weighted.
RgbaImage ResizeIcon(const RgbaImage& src, int size) {
  RgbaImage out(size, size);
  const int n = src.Width();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (size >= n) {
        out.Set(x, y, src.Get(x * n / size, y * n / size));
        continue;
      }
      // area of source pixels covered by this output pixel, in units of 1/size
      std::int64_t sr = 0, sg = 0, sb = 0, sa = 0, area = 0;
      for (int sy = y * n / size; sy <= ((y + 1) * n - 1) / size; ++sy)
        for (int sx = x * n / size; sx <= ((x + 1) * n - 1) / size; ++sx) {
          const int wx = std::min((sx + 1) * size, (x + 1) * n) - std::max(sx * size, x * n);
          const int wy = std::min((sy + 1) * size, (y + 1) * n) - std::max(sy * size, y * n);
          const std::int64_t w = static_cast<std::int64_t>(wx) * wy;
          const Rgba c = src.Get(sx, sy);
          sr += w * c.r * c.a;
          sg += w * c.g * c.a;
          sb += w * c.b * c.a;
          sa += w * c.a;
          area += w;
        }
      Rgba c{};
      if (sa > 0)
        c = {U8(static_cast<int>(sr / sa)), U8(static_cast<int>(sg / sa)), U8(static_cast<int>(sb / sa)),
             U8(static_cast<int>(sa / area))};
      out.Set(x, y, c);
    }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Preview: the screens composed from the sheets the way the game draws them.

class Screen {
 public:
  Screen(const Image& chr, const Image& back) : chr_(chr), back_(back), img_(640, 480) {}
  Image& Picture() { return img_; }

  void Background() { Opaque(0, 0, 0, 0, 640, 480); }

  void Opaque(int x, int y, int sx, int sy, int w, int h) { Copy(back_, x, y, sx, sy, w, h, false); }
  void Keyed(int x, int y, int sx, int sy, int w, int h) { Copy(chr_, x, y, sx, sy, w, h, true); }

  void ScaledKeyed(int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    if (x < 0 || y < 0 || x + w > 640 || y + h > 480) return;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const Rgb c = chr_.Get(sx + i * sw / w, sy + j * sh / h);
        if (!(c == kBlack)) img_.Set(x + i, y + j, c);
      }
  }

  // A box with ellipse corners, outline one pixel wide; style 4 fills with an upward hatch.
  void RoundedBox(int x, int y, int w, int h, int cw, int ch, int style, Rgb line, Rgb fill) {
    const int rx = cw / 2, ry = ch / 2;
    auto inside = [&](int px, int py) {
      if (px < x || py < y || px >= x + w || py >= y + h) return false;
      const int cx = px < x + rx ? x + rx : (px >= x + w - rx ? x + w - rx : px);
      const int cy = py < y + ry ? y + ry : (py >= y + h - ry ? y + h - ry : py);
      if (cx == px || cy == py) return true;
      return InEllipse2(px, py, 2 * cx, 2 * cy, 2 * rx, 2 * ry);
    };
    for (int py = std::max(0, y); py < std::min(480, y + h); ++py)
      for (int px = std::max(0, x); px < std::min(640, x + w); ++px) {
        if (!inside(px, py)) continue;
        const bool edge = !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1) || !inside(px, py + 1);
        if (edge)
          img_.Set(px, py, line);
        else if (style == 0 || ((px + py) % 8 == 7))
          img_.Set(px, py, fill);
      }
  }

  void Panels() {
    RoundedBox(30, -20, 230, 80, 10, 10, 0, kPanelLine, kPanelFill);
    RoundedBox(30, 100, 230, 400, 10, 10, 0, kPanelLine, kPanelFill);
  }

  void Cursor(int y) { RoundedBox(10, y, 270, 40, 5, 5, 4, kCursorLine, kCursorHatch); }

  void Text(std::string_view text, int x, int y, int spacing, int shake, Rng& rng) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int n = GlyphCellOf(text[i]);
      const int r1 = rng.Below(3) * shake, r2 = rng.Below(3) * shake;
      const Rect cell = GlyphCell(n);
      Keyed(x + static_cast<int>(i) * (21 + spacing) - r1, y - r2, cell.x, cell.y, 21, 21);
    }
  }

  void Backdrop(int scrollPhase) {
    ScaledKeyed(0, 0, 640, 480, kBackdropCell.x, kBackdropCell.y, 16, 16);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k)
        Keyed((200 * i + 150 * k) % 800, ((scrollPhase + 240 * k) % 720) - 120, kBackdropSprite.x, kBackdropSprite.y,
              112, 80);
  }

  void Title(const std::array<int, 4>& lift) {
    const std::array<int, 4> cells{25, 4, 15, 0};
    for (int i = 0; i < 4; ++i) {
      const int n = cells[static_cast<std::size_t>(i)];
      ScaledKeyed(350 + 70 * i, 50 - lift[static_cast<std::size_t>(i)], 64, 128, 294 + 21 * (n % 16), 21 * (n / 16), 21,
                  21);
    }
  }

  // The picture as the 16-bit display shows it.
  RgbaImage Shown() const {
    RgbaImage out(640, 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const Rgb c = img_.Get(x, y);
        out.Set(x, y, {Widen(c.r >> 3, 31), Widen(c.g >> 2, 63), Widen(c.b >> 3, 31), 255});
      }
    return out;
  }

 private:
  void Copy(const Image& src, int x, int y, int sx, int sy, int w, int h, bool keyed) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const int dx = x + i, dy = y + j;
        if (dx < 0 || dy < 0 || dx >= 640 || dy >= 480) continue;
        const Rgb c = src.Get(sx + i, sy + j);
        if (keyed && ((c.r >> 3) | (c.g >> 2) | (c.b >> 3)) == 0) continue;
        img_.Set(dx, dy, c);
      }
  }

  const Image& chr_;
  const Image& back_;
  Image img_;
};

// The sheet on a grey checkerboard, so that black (transparent) shows as holes.
RgbaImage ContactSheet(const Image& sheet, int factor) {
  RgbaImage out(sheet.Width() * factor, sheet.Height() * factor);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const Rgb c = sheet.Get(x / factor, y / factor);
      if (c == kBlack) {
        const std::uint8_t g = ((x / 12 + y / 12) & 1) ? 150 : 110;
        out.Set(x, y, {g, g, g, 255});
      } else {
        out.Set(x, y, {c.r, c.g, c.b, 255});
      }
    }
  return out;
}

std::array<int, 4> TitleLift(int frame) {
  std::array<int, 4> lift{};
  for (int i = 0; i < 4; ++i) {
    const int angle = (45 * i + 6 * frame) % 180;
    lift[static_cast<std::size_t>(i)] = static_cast<int>(std::nearbyint(30.0 * std::sin(angle * 3.14 / 180.0)));
  }
  return lift;
}

void DrawModeMenu(Screen& s, int cursor, int frame, Rng& rng) {
  s.Background();
  s.Backdrop((20 * frame) % 720);
  s.Panels();
  s.Text("SELECT", 40, 10, 17, 1, rng);
  s.Text("GAMEMODE", 40, 35, 7, 1, rng);
  s.Cursor(110 + 40 * cursor);
  const std::array<std::string_view, 3> items{"SINGLE", "BATTLE", "OPTION"};
  for (int i = 0; i < 3; ++i)
    s.Text(items[static_cast<std::size_t>(i)], 40, 120 + 40 * i, 17, i == cursor ? 1 : 0, rng);
  s.Title(TitleLift(frame));
}

void DrawOptionScreen(Screen& s, int cursor, int frame, Rng& rng) {
  s.Background();
  s.Backdrop((20 * frame) % 720);
  s.Panels();
  s.Text("OPTION", 40, 10, 17, 1, rng);
  s.Cursor(110 + 80 * cursor);
  s.Text("PLAYER1", 40, 120, 10, cursor == 0, rng);
  s.Text("KEY1", 140, 150, 10, cursor == 0, rng);
  s.Text("PLAYER2", 40, 200, 10, cursor == 1, rng);
  s.Text("JOY2", 140, 230, 10, cursor == 1, rng);
  s.Text("OK", 40, 280, 25, cursor == 2, rng);
  s.Text("CANCEL", 40, 360, 17, cursor == 3, rng);
  s.Title(TitleLift(frame));
}

void DrawPanelSwap(Screen& s, int t, int frame) {
  s.Background();
  s.Backdrop((20 * frame) % 720);
  s.RoundedBox(30, t - 380, 230, 440, 10, 10, 0, kPanelLine, kPanelFill);
  s.RoundedBox(30, t + 100, 230, 400 - t, 10, 10, 0, kPanelLine, kPanelFill);
  s.RoundedBox(30, t - 490, 230, 70, 10, 10, 0, kPanelLine, kPanelFill);
  s.Title(TitleLift(frame));
}

void DrawCurtain(Screen& s, int t, int frame, Rng& rng) {
  DrawModeMenu(s, 0, frame, rng);
  s.Opaque(0, 0, 320 - t, 0, t, 480);
  s.Opaque(640 - t, 0, 320, 0, t, 480);
}

void DrawEffect(Screen& s, int age, int ex, int ey, Rng& rng);

void DrawMatch(Screen& s, Rng& rng) {
  s.Background();
  struct Side {
    Rect base, unit, marker, shot;
    int x, selected, units, ammo;
    std::vector<std::array<int, 2>> shots;
  };
  const std::array<Side, 2> sides{{{kBase1, kUnit1, kMarker1, kShot1, 30, 0, 4, 3, {{{170, 388}, {330, 324}}}},
                                   {kBase2, kUnit2, kMarker2, kShot2, 540, 2, 5, 4, {{{420, 356}}}}}};
  for (int p = 0; p < 2; ++p) {
    const Side& side = sides[static_cast<std::size_t>(p)];
    std::array<int, 8> ys{};
    for (int b = 0; b < side.units; ++b) ys[static_cast<std::size_t>(b)] = 420 - 32 * b;
    s.Keyed(side.x, ys[0], side.base.x, side.base.y, 64, 47);
    for (int b = 1; b < side.units; ++b)
      s.Keyed(side.x, ys[static_cast<std::size_t>(b)], side.unit.x, side.unit.y, 64, 32);
    s.Keyed(side.x, ys[static_cast<std::size_t>(side.selected)], side.marker.x, side.marker.y, 64, 32);
    for (const auto& shot : side.shots)
      s.Keyed(shot[0] + rng.Below(5), shot[1] + rng.Below(5), side.shot.x, side.shot.y, 32, 32);
    for (int d = 1; d <= side.ammo; ++d)
      s.Keyed(p == 0 ? 35 * d - 22 : 640 - 35 * d, 10, side.shot.x, side.shot.y, 32, 32);
  }
  DrawEffect(s, 14, 520, 300, rng);
}

// One hit effect at the given age, as the game's effect step draws it.
void DrawEffect(Screen& s, int age, int ex, int ey, Rng& rng) {
  for (int b = 0; b <= age / 5 + 1; ++b) {
    const double sn = std::sin(static_cast<double>(b));
    const int lift = rng.Below(5);
    const int sx = 256 + 16 * rng.Below(2), sy = 16 * rng.Below(2);
    const int d = 78 - (3 * age) / 2;
    const int dx = static_cast<int>(std::nearbyint(ex - age * sn + 20));
    const double fall = (age + b) / 5.0;
    const int dy = static_cast<int>(std::nearbyint(ey - 2 * (age + lift) + fall * fall));
    s.ScaledKeyed(dx, dy, d, d, sx, sy, 16, 16);
  }
}

// A hit on player 2's tower at eight ages of its burst, each cut out of its own frame.
RgbaImage BurstAges(const Image& chr, const Image& back, Rng& rng) {
  constexpr std::array<int, 8> kAges{1, 4, 8, 13, 19, 26, 35, 46};
  constexpr int kW = 230, kH = 270, kX0 = 410, kY0 = 210;
  RgbaImage out(4 * kW, 2 * kH);
  for (std::size_t n = 0; n < kAges.size(); ++n) {
    Screen s(chr, back);
    s.Background();
    for (int b = 0; b < 4; ++b) {
      if (b == 0)
        s.Keyed(540, 420, kBase2.x, kBase2.y, 64, 47);
      else
        s.Keyed(540, 420 - 32 * b, kUnit2.x, kUnit2.y, 64, 32);
    }
    DrawEffect(s, kAges[n], 530, 356, rng);
    const RgbaImage shown = s.Shown();
    const int ox = static_cast<int>(n % 4) * kW, oy = static_cast<int>(n / 4) * kH;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.Set(ox + x, oy + y, shown.Get(kX0 + x, kY0 + y));
  }
  return out;
}

// The top of the arena with the given stocks, and a won unit dropping in at `fallY` (none if
// negative) on player 1's side and on player 2's.
void DrawAmmoRows(Screen& s, int ammo1, int ammo2, int fallY1, int fallY2) {
  s.Background();
  if (fallY1 >= 0) s.Keyed(30, fallY1, kUnit1.x, kUnit1.y, 64, 32);
  for (int d = 1; d <= ammo1; ++d) s.Keyed(35 * d - 22, 10, kShot1.x, kShot1.y, 32, 32);
  if (fallY2 >= 0) s.Keyed(540, fallY2, kUnit2.x, kUnit2.y, 64, 32);
  for (int d = 1; d <= ammo2; ++d) s.Keyed(640 - 35 * d, 10, kShot2.x, kShot2.y, 32, 32);
}

// A part of a screen, enlarged, for a close look.
RgbaImage Crop(const RgbaImage& src, int x0, int y0, int w, int h, int factor) {
  RgbaImage out(w * factor, h * factor);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.Set(x, y, src.Get(x0 + x / factor, y0 + y / factor));
  return out;
}

bool WritePreview(const std::filesystem::path& dir, const Image& chr, const Image& back) {
  bool ok = WriteFile(dir / "sheet.png", EncodePng(ContactSheet(chr, 3)));
  {
    const RgbaImage glyphs = ContactSheet(chr, 1);
    ok = WriteFile(dir / "glyphs.png", EncodePng(Crop(glyphs, 294, 0, 338, 63, 4))) && ok;
  }
  Rng rng(7);
  {
    Screen s(chr, back);
    DrawModeMenu(s, 1, 3, rng);
    ok = WriteFile(dir / "menu.png", EncodePng(s.Shown())) && ok;
    ok = WriteFile(dir / "menu_words.png", EncodePng(Crop(s.Shown(), 0, 0, 290, 240, 3))) && ok;
    ok = WriteFile(dir / "menu_title.png", EncodePng(Crop(s.Shown(), 340, 10, 300, 180, 3))) && ok;
  }
  {
    Screen s(chr, back);
    DrawOptionScreen(s, 0, 11, rng);
    ok = WriteFile(dir / "option.png", EncodePng(s.Shown())) && ok;
    ok = WriteFile(dir / "option_words.png", EncodePng(Crop(s.Shown(), 0, 100, 290, 300, 2))) && ok;
  }
  {
    Screen s(chr, back);
    DrawPanelSwap(s, 230, 20);
    ok = WriteFile(dir / "swap.png", EncodePng(s.Shown())) && ok;
  }
  {
    Screen s(chr, back);
    DrawCurtain(s, 181, 8, rng);
    ok = WriteFile(dir / "curtain.png", EncodePng(s.Shown())) && ok;
  }
  {
    Screen s(chr, back);
    DrawMatch(s, rng);
    ok = WriteFile(dir / "match.png", EncodePng(s.Shown())) && ok;
    ok = WriteFile(dir / "match_left.png", EncodePng(Crop(s.Shown(), 0, 0, 220, 480, 2))) && ok;
    ok = WriteFile(dir / "match_right.png", EncodePng(Crop(s.Shown(), 420, 0, 220, 480, 2))) && ok;
    ok = WriteFile(dir / "match_towers.png", EncodePng(Crop(s.Shown(), 0, 300, 640, 180, 2))) && ok;
  }
  {
    Screen s(chr, back);
    s.Background();
    ok = WriteFile(dir / "back.png", EncodePng(s.Shown())) && ok;
  }
  {
    // four states of the rails, top strips stacked
    struct Stock {
      int ammo1, ammo2, fall1, fall2;
    };
    constexpr std::array<Stock, 4> kStocks{{{0, 8, -1, -1}, {8, 3, 4, -1}, {5, 9, 24, 0}, {2, 1, -1, 14}}};
    RgbaImage strips(640, 4 * 70);
    for (std::size_t n = 0; n < kStocks.size(); ++n) {
      Screen s(chr, back);
      DrawAmmoRows(s, kStocks[n].ammo1, kStocks[n].ammo2, kStocks[n].fall1, kStocks[n].fall2);
      const RgbaImage shown = s.Shown();
      for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 640; ++x) strips.Set(x, static_cast<int>(n) * 70 + y, shown.Get(x, y));
    }
    ok = WriteFile(dir / "ammo.png", EncodePng(Crop(strips, 0, 0, 640, strips.Height(), 2))) && ok;
  }
  {
    const RgbaImage ages = BurstAges(chr, back, rng);
    ok = WriteFile(dir / "burst.png", EncodePng(Crop(ages, 0, 0, ages.Width(), ages.Height(), 2))) && ok;
  }
  // every icon size side by side on a checkerboard
  const RgbaImage icon = MakeIcon64(chr);
  RgbaImage board(48 + 64 + 128 + 256 + 50, 266);
  for (int y = 0; y < board.Height(); ++y)
    for (int x = 0; x < board.Width(); ++x) {
      const std::uint8_t g = ((x / 8 + y / 8) & 1) ? 200 : 170;
      board.Set(x, y, {g, g, g, 255});
    }
  int at = 5;
  for (const int size : {48, 64, 128, 256}) {
    const RgbaImage img = ResizeIcon(icon, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const Rgba c = img.Get(x, y), b = board.Get(at + x, 5 + y);
        const int a = c.a;
        board.Set(at + x, 5 + y,
                  {U8((c.r * a + b.r * (255 - a)) / 255), U8((c.g * a + b.g * (255 - a)) / 255),
                   U8((c.b * a + b.b * (255 - a)) / 255), 255});
      }
    at += size + 10;
  }
  ok = WriteFile(dir / "icons.png", EncodePng(board)) && ok;
  return ok;
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--preview") {
    const Image chr = MakeCharacterSheet();
    const Image back = MakeArena();
    return WritePreview(argv[2], chr, back) ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << "usage: make_art ROOT | make_art --preview DIR\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const Image chr = MakeCharacterSheet();
  const Image back = MakeArena();
  const RgbaImage icon = MakeIcon64(chr);
  bool ok = WriteFile(root / "assets" / "chr.bmp", EncodeBmp24(chr));
  ok = WriteFile(root / "assets" / "back.bmp", EncodeBmp24(back)) && ok;
  ok = WriteFile(root / "assets" / "icon.bmp", EncodeBmp32(icon)) && ok;
  for (const int size : {48, 64, 128, 256})
    ok = WriteFile(root / "packaging" / "icons" / ("zepa-" + std::to_string(size) + ".png"),
                   EncodePng(ResizeIcon(icon, size))) &&
         ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
