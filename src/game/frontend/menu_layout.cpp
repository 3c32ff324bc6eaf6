// The cursor box and the menu words.
#include "game/frontend/menu_layout.h"

#include "graphics/graphics.h"
#include "graphics/sprite_text.h"

namespace zepa {

// Draws the two parts the menus share, each call standing alone and keeping no state between
// frames.
void DrawCursorBox(Graphics& graphics, int y) {
  graphics.DrawRoundedPanel(kCursorBoxX, y, kCursorBoxW, kCursorBoxH, kCursorBoxCorner, kCursorBoxCorner, 1,
                            kFillUpwardDiagonal, kCursorBoxOutline, kCursorBoxFill);
}

void DrawMenuWord(Graphics& graphics, Random& random, const MenuWord& word, int16_t cursor) {
  // Headings carry kAlwaysShaken (-1) and shake at any cursor; an item with shakenAt 1 shakes only
  // at cursor 1.
  const int shake = (word.shakenAt == kAlwaysShaken || word.shakenAt == cursor) ? 1 : 0;
  DrawSpriteText(graphics, random, word.text, word.x, word.y, word.spacing, shake);
}

}  // namespace zepa
