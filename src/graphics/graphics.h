// The display and the drawing operations every screen is built from: a 640 x 480 RGB565 back
// buffer, the sprite sheets it copies from, and the flip that shows it.
#pragma once

#include <array>
#include <cstdint>

#include "core/draw_surface.h"
#include "platform/host.h"

namespace zepa {

inline constexpr int16_t kCharacterSheet = 0;
inline constexpr int16_t kBackgroundSheet = 1;
inline constexpr int kSheetSlots = 4;

// Fill styles of DrawRoundedPanel; any other number leaves the inside transparent.
inline constexpr int16_t kFillSolid = 0;
inline constexpr int16_t kFillTransparent = 1;
inline constexpr int16_t kFillHorizontalLine = 2;
inline constexpr int16_t kFillVerticalLine = 3;
inline constexpr int16_t kFillUpwardDiagonal = 4;
inline constexpr int16_t kFillDownwardDiagonal = 5;
inline constexpr int16_t kFillCross = 6;
inline constexpr int16_t kFillDiagonalCross = 7;

// Told after every presented frame; the sound subsystem plays the frame's cues then.
class FlipListener {
 public:
  virtual void FrameFlipped() = 0;

 protected:
  ~FlipListener() = default;
};

class Graphics {
 public:
  explicit Graphics(Host& host);

  // Opens the display and loads chr.bmp and back.bmp; errors are left to the caller.
  void InitDisplay();
  // Gives the display back; does nothing when it was never set up.
  void ReleaseDisplay();

  // Coordinates and sizes are 16-bit values, and so are their sums: a value or sum outside
  // -32768..32767 is an overflow error, never a silent wrap.
  void BlitOpaque(int x, int y, int sheet, int sx, int sy, int w, int h);
  void BlitKeyed(int x, int y, int sheet, int sx, int sy, int w, int h);
  void BlitScaledKeyed(int x, int y, int w, int h, int sheet, int sx, int sy, int sw, int sh);
  void BlitBackground();
  void BlitBackgroundFast();
  void DrawRoundedPanel(int x, int y, int w, int h, int cornerW, int cornerH, int32_t lineWidth, int fillStyle,
                        int32_t outlineColour, int32_t fillColour);
  void FlipFrame();
  // At most one listener; nullptr for none.
  void SetFlipListener(FlipListener* listener) { flipListener_ = listener; }

  DrawSurface& BackBuffer() { return backBuffer_; }
  const DrawSurface& BackBuffer() const { return backBuffer_; }
  // SpriteSheets by sheet id; an id outside 0..3 is an index error.
  DrawSurface& Sheet(int sheet);
  // Puts a picture into a sheet slot as InitDisplay would (the character sheet gets its key).
  void SetSheet(int sheet, Picture&& picture);

 private:
  void BlitClipped(int x, int y, int sheet, int sx, int sy, int w, int h, bool keyed);
  Picture LoadSheetPicture(const char* fileName);

  Host& host_;
  bool setUp_ = false;
  DrawSurface backBuffer_;
  std::array<DrawSurface, kSheetSlots> sheets_;
  FlipListener* flipListener_ = nullptr;
};

}  // namespace zepa
