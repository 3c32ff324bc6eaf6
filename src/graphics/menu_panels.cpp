// The menu panels at rest.
#include "graphics/menu_panels.h"

namespace zepa {

void DrawMenuPanels(Graphics& graphics) {
  graphics.DrawRoundedPanel(30, -20, 230, 80, kPanelCorner, kPanelCorner, 1, kFillSolid, kPanelOutline, kPanelFill);
  graphics.DrawRoundedPanel(30, 100, 230, 400, kPanelCorner, kPanelCorner, 1, kFillSolid, kPanelOutline, kPanelFill);
}

}  // namespace zepa
