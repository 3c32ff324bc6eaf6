// Tells the window manager's focus click from the player's. A window manager that focuses on a
// click passes that click on to the window it focused; in a window the game lets such a click go,
// so that clicking on the game to bring it forward does not end it. A click counts as the focus
// click when its button went down at most kFocusClickMs after the window gained the focus, or was
// already held when the focus arrived. Times are the host's millisecond clock, wrapping.
#pragma once

#include <cstdint>

namespace zepa {

inline constexpr uint32_t kFocusClickMs = 400;

class FocusClick {
 public:
  void FocusGained(uint32_t ms) {
    focusMs_ = ms;
    focusSeen_ = true;
  }
  void ButtonDown(uint32_t ms) {
    if (held_) return;  // a second button while the first is down: the click began with the first
    held_ = true;
    downMs_ = ms;
  }
  // A button came up: whether this click is the player's.
  bool ButtonUp(uint32_t ms) {
    // A release without its press (the press went to another window) dates from the release.
    const uint32_t down = held_ ? downMs_ : ms;
    held_ = false;
    if (!focusSeen_) return true;
    const auto sinceFocus = static_cast<int32_t>(down - focusMs_);
    return sinceFocus > static_cast<int32_t>(kFocusClickMs);
  }

 private:
  uint32_t focusMs_ = 0;
  uint32_t downMs_ = 0;
  bool focusSeen_ = false;
  bool held_ = false;
};

}  // namespace zepa
