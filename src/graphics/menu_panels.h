// The two warm panels of the menu screens: the header tab hanging from the top edge and the tall
// column below it.
#pragma once

#include "core/draw_surface.h"
#include "graphics/graphics.h"

namespace zepa {

inline constexpr int32_t kPanelOutline = Rgb(190, 80, 50);
inline constexpr int32_t kPanelFill = Rgb(255, 196, 95);
inline constexpr int kPanelCorner = 10;

void DrawMenuPanels(Graphics& graphics);

}  // namespace zepa
