// Sharp scaling on the processor: the 640 x 480 RGB565 screen to any picture size in 32-bit XRGB,
// exactly as if it were enlarged by a whole number with nearest sampling and then smoothed once
// (bilinear) down to the picture. Done here rather than by the renderer because a software
// renderer (Mesa's llvmpipe, SDL's own) pays for every pixel of the large intermediate picture,
// while this pass costs about one lookup per output pixel and a blend only at pixel edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zepa {

// Where red goes in an output pixel: 0xAARRGGBB, or 0xAABBGGRR (red in the first byte in memory,
// which OpenGL renderers take without converting).
enum class PixelOrder { kRedHigh, kRedLow };

class SharpScaler {
 public:
  // Prepares the tables for a picture of this size from the whole multiple `stepScale` (see
  // DisplayLayout). Allocates; call when the picture's size changes, never per frame.
  void Plan(int pictureWidth, int pictureHeight, int stepScale, PixelOrder order = PixelOrder::kRedHigh);

  // Scales one screen (kScreenWidth x kScreenHeight RGB565, pitch in pixels) into `out` (the
  // picture's size, 32 bits a pixel in the planned order, pitch in pixels).
  void Scale(const uint16_t* screen, int screenPitch, uint32_t* out, int outPitch);

  // The same for the picture's rows [firstRow, firstRow + rowCount) only, written from the top of
  // `out`: a screen scaled band by band, in order from row 0, gives exactly what Scale gives.
  void ScaleRows(const uint16_t* screen, int screenPitch, int firstRow, int rowCount, uint32_t* out, int outPitch);

  // Only the picture's rectangle of rows [firstRow, endRow) and columns [firstColumn, endColumn),
  // each pixel written where Scale would write it in `out` (the whole picture's top left corner),
  // and nothing else: for redrawing the part of the picture made from a changed part of the screen.
  void ScaleRect(const uint16_t* screen, int screenPitch, int firstRow, int endRow, int firstColumn, int endColumn,
                 uint32_t* out, int outPitch);

  // The screen rows that picture row `row` is made from (the same one twice where it is not a
  // blend), and the picture columns [first, end) made from screen columns [screenFirst,
  // screenEnd) (each also reads the screen column after it), so that a caller can leave the part
  // made from an unchanged part of the screen as it is.
  void RowSources(int row, int& first, int& second) const {
    const Tap& t = rows_[static_cast<size_t>(row)];
    first = t.first;
    second = t.weight != 0 ? t.second : t.first;
  }
  void ColumnsFrom(int screenFirst, int screenEnd, int& first, int& end) const;

  int Width() const { return static_cast<int>(columnFirst_.size()); }
  int Height() const { return static_cast<int>(rows_.size()); }

 private:
  // One output column or row: the screen pixel it starts from, the next one, and how much of the
  // next one it takes (0..256). Almost everywhere `weight` is 0: a plain copy.
  struct Tap {
    uint16_t first;
    uint16_t second;
    uint16_t weight;
  };
  static std::vector<Tap> Taps(int outSize, int screenSize, int stepScale);
  // Screen row `row` scaled across, for the picture columns [firstColumn, endColumn) only.
  const uint32_t* ScaledRow(const uint16_t* screen, int screenPitch, int row, int firstColumn, int endColumn);
  // Picture rows [firstRow, endRow), columns [firstColumn, endColumn); row y goes to
  // out + (y - outRow) * outPitch, column x at x.
  void ScaleArea(const uint16_t* screen, int screenPitch, int firstRow, int endRow, int firstColumn, int endColumn,
                 uint32_t* out, int outPitch, int outRow);

  std::vector<uint16_t> columnFirst_;  // per output column, the screen pixel it copies
  // The columns that blend two neighbouring screen pixels instead, as arrays side by side so
  // that the blends are done together: which column, from which pixel, how much of the next.
  std::vector<uint16_t> edgeColumn_;
  std::vector<uint16_t> edgeFirst_;
  std::vector<uint32_t> edgeWeight_;
  std::vector<uint32_t> edgeLeft_;  // the two pixels of each edge, gathered for the current row
  std::vector<uint32_t> edgeRight_;
  std::vector<Tap> rows_;
  std::vector<uint32_t> screenRow_;   // one screen row in XRGB
  std::vector<uint32_t> scaledRows_;  // two screen rows scaled across, the two last asked for
  int cachedRow_[2] = {-1, -1};
  int recentSlot_ = 0;
  PixelOrder order_ = PixelOrder::kRedHigh;
};

}  // namespace zepa
