// The game's screen: every frame is drawn at this size, whatever the display shows it at.
#pragma once

namespace zepa {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

}  // namespace zepa
