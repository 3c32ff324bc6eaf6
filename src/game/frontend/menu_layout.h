// What the two menu screens have in common on the screen: the cursor box and the word table.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/draw_surface.h"

namespace zepa {

class Graphics;
class Random;

inline constexpr int kCursorBoxX = 10;
inline constexpr int kCursorBoxTop = 110;
inline constexpr int kCursorBoxW = 270;
inline constexpr int kCursorBoxH = 40;
inline constexpr int kCursorBoxCorner = 5;
inline constexpr int32_t kCursorBoxOutline = Rgb(100, 80, 100);
inline constexpr int32_t kCursorBoxFill = Rgb(250, 160, 70);

// The hatched box behind the item under the cursor, with its top edge at y.
void DrawCursorBox(Graphics& graphics, int y);

// One word of a menu: where it stands and which cursor position makes it tremble (-1: always).
struct MenuWord {
  std::string_view text;
  int16_t x;
  int16_t y;
  int16_t spacing;
  int16_t shakenAt;
};

inline constexpr int16_t kAlwaysShaken = -1;

void DrawMenuWord(Graphics& graphics, Random& random, const MenuWord& word, int16_t cursor);

}  // namespace zepa
