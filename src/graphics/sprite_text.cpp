// Words from the glyph grid.
#include "graphics/sprite_text.h"

#include <cmath>

namespace zepa {

namespace {
constexpr int kGlyphLeft = 295;
constexpr int kGlyphSize = 21;
constexpr int kGlyphsPerRow = 16;
}  // namespace

int GlyphCell(char c) {
  const int code = static_cast<unsigned char>(c);
  return code > 64 ? code - 65 : code - 16;
}

void DrawSpriteText(Graphics& graphics, Random& random, std::string_view text, int x, int y, int spacing, int shake) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int n = GlyphCell(text[i]);
    const double r1 = random.Next();
    const double r2 = random.Next();
    // Floor division: a cell code below 0 would come from a character the callers never pass.
    const int column = ((n % kGlyphsPerRow) + kGlyphsPerRow) % kGlyphsPerRow;
    const int row = (n - column) / kGlyphsPerRow;
    const int sx = kGlyphLeft + column * kGlyphSize;
    const int sy = row * kGlyphSize;
    const int dy = y - static_cast<int>(std::floor(r2 * 3 * shake));
    const int dx = x + static_cast<int>(i) * (kGlyphSize + spacing) - static_cast<int>(std::floor(r1 * 3 * shake));
    graphics.BlitKeyed(dx, dy, kCharacterSheet, sx, sy, kGlyphSize, kGlyphSize);
  }
}

}  // namespace zepa
