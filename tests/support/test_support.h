// Helpers shared by the tests: small pictures of our own written as BMP files, and a program over
// a headless host that reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "headless/headless_host.h"

namespace zepa::test {

// Little-endian fields of a file being built by hand.
void Put16(std::vector<uint8_t>& b, uint32_t v);
void Put32(std::vector<uint8_t>& b, uint32_t v);

// A 24-bit BMP of the given size; pixel(x, y) gives red, green, blue packed as 0xRRGGBB.
std::vector<uint8_t> MakeBmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// Test pictures whose every pixel tells where it came from: the background pixel at (x, y) and the
// sheet pixel at (x, y) have distinct, predictable RGB565 values (see SheetPixel565/BackPixel565).
uint32_t SheetColour(int x, int y);
uint32_t BackColour(int x, int y);
uint16_t Rgb888To565(uint32_t rgb);

// A fresh temporary folder, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A headless program: its folder holds chr.bmp and back.bmp made by SheetColour and BackColour
// (640 x 256 and 640 x 480) unless told otherwise.
class HeadlessProgram {
 private:
  TempFolder folder_;  // first: the host reads from it

 public:
  explicit HeadlessProgram(bool writePictures = true);
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  // Loads the sheets as start-up would, without running start-up.
  void LoadSheets();

  HeadlessHost host;
  std::unique_ptr<Program> program;
  std::unique_ptr<Form1> form;
};

}  // namespace zepa::test
