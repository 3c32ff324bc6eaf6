// Words drawn from the glyph grid of the character sheet, optionally trembling.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/random.h"
#include "graphics/graphics.h"

namespace zepa {

// The cell of the glyph grid for a character: letters A..Z are cells 0..25, digits 32..41.
int GlyphCell(char c);

// Draws `text` with its first glyph's left edge at x; each glyph advances 21 + spacing. With shake
// 1 each glyph moves 0..2 pixels left and up at random; two random numbers are drawn per
// character whatever the shake, so the shared sequence does not depend on it.
void DrawSpriteText(Graphics& graphics, Random& random, std::string_view text, int x, int y, int spacing, int shake);

}  // namespace zepa
