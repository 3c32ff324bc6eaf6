// The first mode-menu frame with the real art, compared pixel for pixel with a stored picture.
// The frame is fixed by the art, the shared generator and the drawing rules, so any change to
// them shows here. After a deliberate change, rewrite the reference with
//   ZEPA_UPDATE_REFERENCE=1 <build>/tests/game/frontend/zepa_frontend_tests --gtest_filter='*ReferencePicture*'
// and commit reference/mode_menu_first_frame.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "headless/headless_host.h"
#include "png_reader.h"
#include "png_writer.h"
#include "scripted_run.h"
#include "support/test_support.h"

namespace zepa::test {
namespace {

const std::filesystem::path kReference =
    std::filesystem::path(ZEPA_FRONTEND_TEST_DIR) / "reference" / "mode_menu_first_frame.png";

// Start-up with the real pictures, up to the first frame the mode menu shows; as a 24-bit display
// shows it (every RGB565 colour has its own 24-bit colour, so nothing is lost).
tools::RgbImage RenderFirstModeMenuFrame() {
  struct Shown {};
  HeadlessHost host(ZEPA_ASSETS_DIR);
  Program program(host);
  Form1 form(program);
  host.SetWindowEvents(&form);
  host.SetFrameHook([](uint64_t) { throw Shown{}; });
  try {
    form.Form_Load();
  } catch (const Shown&) {
  }
  host.SetWindowEvents(nullptr);
  return tools::FrameToRgb(host.LastFrame());
}

void Write(const std::filesystem::path& path, const tools::RgbImage& image) {
  tools::WriteBytes(path.string(), tools::EncodePng(image.width, image.height, image.rgb));
}

TEST(ReferencePictureTest, FirstModeMenuFrameWithTheRealArt) {
  const tools::RgbImage actual = RenderFirstModeMenuFrame();
  ASSERT_EQ(actual.rgb.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);

  const char* update = std::getenv("ZEPA_UPDATE_REFERENCE");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(kReference.parent_path());
    Write(kReference, actual);
    GTEST_SKIP() << "reference rewritten: " << kReference;
  }

  const std::string howToUpdate =
      "\nIf the change is deliberate, rewrite the reference with ZEPA_UPDATE_REFERENCE=1 (see the top of "
      "reference_picture_test.cpp).";
  ASSERT_TRUE(std::filesystem::exists(kReference)) << kReference << " is missing." << howToUpdate;
  const PngImage expected = DecodePng(ReadFile(kReference));
  ASSERT_EQ(expected.width, kScreenWidth);
  ASSERT_EQ(expected.height, kScreenHeight);

  int differing = 0;
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t i = (static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)) * 3;
      if (std::equal(actual.rgb.begin() + static_cast<ptrdiff_t>(i), actual.rgb.begin() + static_cast<ptrdiff_t>(i + 3),
                     expected.rgb.begin() + static_cast<ptrdiff_t>(i))) {
        continue;
      }
      ++differing;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (differing > 0) {
    const std::filesystem::path drawn = std::filesystem::current_path() / "mode_menu_first_frame.actual.png";
    Write(drawn, actual);
    ADD_FAILURE() << differing << " pixels differ, within x " << left << ".." << right << ", y " << top << ".."
                  << bottom << "; the frame drawn now is in " << drawn << howToUpdate;
  }
}

TEST(PngReaderTest, ReadsBackWhatOurWriterWrites) {
  tools::RgbImage image{5, 3, {}};
  for (int i = 0; i < 5 * 3 * 3; ++i) image.rgb.push_back(static_cast<uint8_t>(i < 20 ? 7 : (i * 37) & 0xFF));
  const PngImage back = DecodePng(tools::EncodePng(image.width, image.height, image.rgb));
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgb, image.rgb);
}

TEST(PngReaderTest, InflatesStoredBlocksAndRefusesDamage) {
  // A zlib stream of one stored block holding "abc".
  const std::vector<uint8_t> stored = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
  EXPECT_EQ(ZlibInflate(stored), (std::vector<uint8_t>{'a', 'b', 'c'}));
  std::vector<uint8_t> damaged = stored;
  damaged[5] = 0;
  EXPECT_THROW(ZlibInflate(damaged), std::runtime_error);
  std::vector<uint8_t> png = tools::EncodePng(2, 2, std::vector<uint8_t>(12, 200));
  png.resize(png.size() - 20);
  EXPECT_THROW(DecodePng(png), std::runtime_error);
}

}  // namespace
}  // namespace zepa::test
