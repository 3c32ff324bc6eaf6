// Helpers shared by the tests.
#include "support/test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zepa::test {

// Stores the low byte first and drops anything above 16 bits; Put32 relies on this order and sends
// its low half first. The file size of a 640 x 256 picture, 491574 (0x00078036), comes out as 36
// 80 07 00.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

std::vector<uint8_t> MakeBmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a row
  // of 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + imageBytes);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, imageBytes);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  // A positive height in the header means the bottom row is stored first, so pixel() is called for
  // the last row first.
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = b.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = pixel(x, y);
      // Each pixel is stored blue, green, red.
      b.push_back(static_cast<uint8_t>(rgb));
      b.push_back(static_cast<uint8_t>(rgb >> 8));
      b.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    while (b.size() - start < rowBytes) b.push_back(0);
  }
  return b;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in error, so this one check covers both opening and
  // writing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t SheetColour(int x, int y) {
  // Column x in red/green high bits and row y in blue: distinct per pixel in RGB565 for the
  // rectangles the tests read, never black (black is the transparent colour).
  const uint32_t r = static_cast<uint32_t>((x >> 5) & 31) << 3;
  // The 4 survives the cut to 6 bits, so green is never 0. Pixel (33, 0) gives 0x080C08, which is
  // 0x0861 in RGB565.
  const uint32_t g = static_cast<uint32_t>(x & 31) << 3 | 4;
  const uint32_t b = static_cast<uint32_t>((y % 31) + 1) << 3;
  return (r << 16) | (g << 8) | b;
}

uint32_t BackColour(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(y & 31) << 3;
  const uint32_t g = static_cast<uint32_t>(x & 63) << 2;
  // Numbers the 64 x 32 blocks, ten to a row, from 1 and wrapping at 32; red and green give the
  // place inside the block. Pixel (64, 32) has blue 1 + 10 + 1 = 12.
  const uint32_t b = static_cast<uint32_t>((x >> 6) + (y >> 5) * 10 + 1) & 31;
  return (r << 16) | (g << 8) | (b << 3);
}

uint16_t Rgb888To565(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = rgb & 0xFF;
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

TempFolder::TempFolder() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("zepa-test-" + std::to_string(rd()));
    // False means the folder already exists; it is left alone and another random number is tried.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error code form reports a failed removal without throwing, which would end the process
  // from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

HeadlessProgram::HeadlessProgram(bool writePictures) : host(folder_.Path().string()) {
  if (writePictures) {
    WriteFile(folder_.Path() / "chr.bmp", MakeBmp24(640, 256, SheetColour));
    WriteFile(folder_.Path() / "back.bmp", MakeBmp24(640, 480, BackColour));
  }
  // The order matters: the pictures are written first, the form needs the program, and the host
  // gets only a plain pointer to the form. The members are destroyed in reverse, so the form goes
  // before the program and the program before the host.
  program = std::make_unique<Program>(host);
  form = std::make_unique<Form1>(*program);
  host.SetWindowEvents(form.get());
}

void HeadlessProgram::LoadSheets() { program->graphics.InitDisplay(); }

}  // namespace zepa::test
