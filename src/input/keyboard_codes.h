// DirectInput key codes of the keys the game reads. The platform reports the keyboard in this
// numbering, by physical key position.
#pragma once

#include <cstdint>

namespace zepa {

inline constexpr uint8_t DIK_R = 0x13;
inline constexpr uint8_t DIK_D = 0x20;
inline constexpr uint8_t DIK_G = 0x22;
inline constexpr uint8_t DIK_Z = 0x2C;
inline constexpr uint8_t DIK_X = 0x2D;
inline constexpr uint8_t DIK_V = 0x2F;
inline constexpr uint8_t DIK_PERIOD = 0x34;
inline constexpr uint8_t DIK_SLASH = 0x35;
inline constexpr uint8_t DIK_LMENU = 0x38;
inline constexpr uint8_t DIK_F4 = 0x3E;
inline constexpr uint8_t DIK_UP = 0xC8;
inline constexpr uint8_t DIK_LEFT = 0xCB;
inline constexpr uint8_t DIK_RIGHT = 0xCD;
inline constexpr uint8_t DIK_DOWN = 0xD0;

}  // namespace zepa
