// Display set-up and the drawing operations.
#include "graphics/graphics.h"

#include <filesystem>
#include <string>

#include "core/platform_error.h"

namespace zepa {

namespace {

// A 16-bit argument or sum of arguments: out of range is the runtime's overflow error.
int16_t Word(int value) {
  // The test is made on the int, before narrowing: x 32700 plus w 100 gives 32800, which throws
  // here, while the cast alone would wrap it to -32736.
  if (value < -32768 || value > 32767) throw PlatformError("Overflow", kErrorOverflow);
  return static_cast<int16_t>(value);
}

}  // namespace

Graphics::Graphics(Host& host) : host_(host), backBuffer_(kScreenWidth, kScreenHeight) {}

Picture Graphics::LoadSheetPicture(const char* fileName) {
  std::string looked;
  // Folders are tried in the host's order and the first one that yields the picture wins.
  for (const std::string& folder : host_.PictureFolders()) {
    const std::string path = std::filesystem::path(folder + fileName).lexically_normal().string();
    try {
      return host_.LoadPicture(path);
    } catch (const PlatformError& error) {
      // Only a missing file moves the search on. Any other failure ends it, so a bad picture in an
      // early folder is not hidden by a good one in a later folder.
      if (error.Number() != kErrorFileNotFound) throw;
      looked += std::string("\n  ") + error.what();
    }
  }
  throw PlatformError(
      std::string("Cannot find the picture ") + fileName + ". Looked for it in every place:" + looked,
      kErrorFileNotFound,
      std::string("Cannot find the picture ") + fileName + ".\nThe places looked in are on standard error.");
}

void Graphics::InitDisplay() {
  host_.OpenDisplay();
  // The pictures are read before anything is shown, so a missing file never flashes a window.
  SetSheet(kCharacterSheet, LoadSheetPicture("chr.bmp"));
  SetSheet(kBackgroundSheet, LoadSheetPicture("back.bmp"));
  setUp_ = true;
}

void Graphics::ReleaseDisplay() {
  if (!setUp_) return;
  host_.ReleaseDisplay();
}

DrawSurface& Graphics::Sheet(int sheet) {
  // Checked while the id is still signed, since the cast below would turn -1 into a huge index.
  if (sheet < 0 || sheet >= kSheetSlots) throw PlatformError("Subscript out of range", 9);
  return sheets_[static_cast<size_t>(sheet)];
}

void Graphics::SetSheet(int sheet, Picture&& picture) {
  DrawSurface& slot = Sheet(sheet);
  slot = DrawSurface(std::move(picture));
  // The key goes on after the assignment, which replaces the whole surface, so it has to be set
  // again for each new character picture.
  if (sheet == kCharacterSheet) slot.SetColorKey(0, 0);
}

void Graphics::BlitClipped(int x, int y, int sheet, int sx, int sy, int w, int h, bool keyed) {
  const int16_t x16 = Word(x);
  const int16_t y16 = Word(y);
  Rect source{Word(sx), Word(sy), Word(sx + w), Word(sy + h)};
  const int16_t right = Word(x + Word(w));
  const int16_t bottom = Word(y + Word(h));
  int destX = x16;
  int destY = y16;
  // Cutting the left or top edge moves the source by the same amount: x -5, sx 100, w 21 copies
  // source columns 105 to 120 to destination 0. With x -30 the source left becomes 130, past its
  // right edge 121, and nothing is left to copy.
  if (x16 < 0) {
    source.left = Word(sx - x16);
    destX = 0;
  }
  // With x 630 and w 21 the right edge is 651, so the source ends at sx + 10 and ten columns
  // remain.
  if (right > kScreenWidth) source.right = Word(sx + kScreenWidth - x16);
  if (y16 < 0) {
    source.top = Word(sy - y16);
    destY = 0;
  }
  if (bottom > kScreenHeight) source.bottom = Word(sy + kScreenHeight - y16);
  // The status is ignored: a block wholly off the screen is simply refused.
  if (keyed) {
    backBuffer_.CopyKeyed(destX, destY, Sheet(sheet), source);
  } else {
    backBuffer_.CopyOpaque(destX, destY, Sheet(sheet), source);
  }
}

void Graphics::BlitOpaque(int x, int y, int sheet, int sx, int sy, int w, int h) {
  BlitClipped(x, y, sheet, sx, sy, w, h, false);
}

void Graphics::BlitKeyed(int x, int y, int sheet, int sx, int sy, int w, int h) {
  BlitClipped(x, y, sheet, sx, sy, w, h, true);
}

void Graphics::BlitScaledKeyed(int x, int y, int w, int h, int sheet, int sx, int sy, int sw, int sh) {
  // Nothing is trimmed here, unlike in BlitClipped: both rectangles reach the surface whole, even
  // when the destination crosses a screen edge.
  const Rect dest{Word(x), Word(y), Word(x + Word(w)), Word(y + Word(h))};
  const Rect source{Word(sx), Word(sy), Word(sx + Word(sw)), Word(sy + Word(sh))};
  backBuffer_.CopyScaledKeyed(dest, Sheet(sheet), source);
}

void Graphics::BlitBackground() { backBuffer_.CopyScaled(Rect{}, Sheet(kBackgroundSheet), Rect{}); }

void Graphics::BlitBackgroundFast() {
  backBuffer_.CopyOpaque(0, 0, Sheet(kBackgroundSheet), Rect{0, 0, kScreenWidth, kScreenHeight});
}

void Graphics::DrawRoundedPanel(int x, int y, int w, int h, int cornerW, int cornerH, int32_t lineWidth, int fillStyle,
                                int32_t outlineColour, int32_t fillColour) {
  const int16_t style = Word(fillStyle);
  // The cast relies on FillStyle numbering its styles as the kFill constants do. Style 8 or -1
  // becomes transparent, but 40000 has already thrown in Word.
  const FillStyle fill =
      style >= kFillSolid && style <= kFillDiagonalCross ? static_cast<FillStyle>(style) : FillStyle::kTransparent;
  backBuffer_.DrawRoundedBox(Word(x), Word(y), Word(x + Word(w)), Word(y + Word(h)), Word(cornerW), Word(cornerH),
                             BoxStyle{lineWidth, outlineColour, fillColour, fill});
}

void Graphics::FlipFrame() {
  // The frame is handed to the host first, so the listener runs only once Present has returned.
  host_.Present(backBuffer_.Pixels(), backBuffer_.Pitch());
  if (flipListener_ != nullptr) flipListener_->FrameFlipped();
}

}  // namespace zepa
