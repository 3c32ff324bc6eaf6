// DirectInput key codes: the keyboard's 256 state bytes are numbered by them. They name physical
// key positions (the scan codes of a PC keyboard), whatever the keyboard layout.
#pragma once

#include <cstdint>

namespace zepa {

// Compile-time key codes plus one test, IsModifierKey, that sorts the modifier keys from the rest.
// The codes hold no state and are plain uint8_t constants, so they serve equally as array indexes,
// as case labels and as stored values. Codes below 0x80 follow the main block and the numeric
// keypad roughly row by row. Many of those from 0x80 up are the code of a related key plus 0x80,
// which is how a PC keyboard's extended keys are told from their older twins. The numbering has
// gaps, so not every byte value has a name here.
inline constexpr uint8_t DIK_ESCAPE = 0x01;
inline constexpr uint8_t DIK_1 = 0x02;
inline constexpr uint8_t DIK_2 = 0x03;
inline constexpr uint8_t DIK_3 = 0x04;
inline constexpr uint8_t DIK_4 = 0x05;
inline constexpr uint8_t DIK_5 = 0x06;
inline constexpr uint8_t DIK_6 = 0x07;
inline constexpr uint8_t DIK_7 = 0x08;
inline constexpr uint8_t DIK_8 = 0x09;
inline constexpr uint8_t DIK_9 = 0x0A;
// Zero sits to the right of nine, so its code follows 0x0A. The rule of digit plus one holds for 1
// to 9 (7 gives 0x08) but for 0 would give 0x01, which is Escape.
inline constexpr uint8_t DIK_0 = 0x0B;
inline constexpr uint8_t DIK_MINUS = 0x0C;
inline constexpr uint8_t DIK_EQUALS = 0x0D;
inline constexpr uint8_t DIK_BACK = 0x0E;
inline constexpr uint8_t DIK_TAB = 0x0F;
// Letters are numbered by place, not by alphabet: this row runs from 0x10 to 0x19, while A is 0x1E
// and B is 0x30. A code can't be worked out from a character, and on a French AZERTY keyboard this
// position types A.
inline constexpr uint8_t DIK_Q = 0x10;
inline constexpr uint8_t DIK_W = 0x11;
inline constexpr uint8_t DIK_E = 0x12;
inline constexpr uint8_t DIK_R = 0x13;
inline constexpr uint8_t DIK_T = 0x14;
inline constexpr uint8_t DIK_Y = 0x15;
inline constexpr uint8_t DIK_U = 0x16;
inline constexpr uint8_t DIK_I = 0x17;
inline constexpr uint8_t DIK_O = 0x18;
inline constexpr uint8_t DIK_P = 0x19;
inline constexpr uint8_t DIK_LBRACKET = 0x1A;
inline constexpr uint8_t DIK_RBRACKET = 0x1B;
inline constexpr uint8_t DIK_RETURN = 0x1C;
inline constexpr uint8_t DIK_LCONTROL = 0x1D;
inline constexpr uint8_t DIK_A = 0x1E;
inline constexpr uint8_t DIK_S = 0x1F;
inline constexpr uint8_t DIK_D = 0x20;
inline constexpr uint8_t DIK_F = 0x21;
inline constexpr uint8_t DIK_G = 0x22;
inline constexpr uint8_t DIK_H = 0x23;
inline constexpr uint8_t DIK_J = 0x24;
inline constexpr uint8_t DIK_K = 0x25;
inline constexpr uint8_t DIK_L = 0x26;
inline constexpr uint8_t DIK_SEMICOLON = 0x27;
inline constexpr uint8_t DIK_APOSTROPHE = 0x28;
inline constexpr uint8_t DIK_GRAVE = 0x29;
inline constexpr uint8_t DIK_LSHIFT = 0x2A;
inline constexpr uint8_t DIK_BACKSLASH = 0x2B;
inline constexpr uint8_t DIK_Z = 0x2C;
inline constexpr uint8_t DIK_X = 0x2D;
inline constexpr uint8_t DIK_C = 0x2E;
inline constexpr uint8_t DIK_V = 0x2F;
inline constexpr uint8_t DIK_B = 0x30;
inline constexpr uint8_t DIK_N = 0x31;
inline constexpr uint8_t DIK_M = 0x32;
inline constexpr uint8_t DIK_COMMA = 0x33;
inline constexpr uint8_t DIK_PERIOD = 0x34;
inline constexpr uint8_t DIK_SLASH = 0x35;
// Both Shift keys have codes below 0x80, so right is not left plus 0x80 as it is for Ctrl, Alt and
// Enter.
inline constexpr uint8_t DIK_RSHIFT = 0x36;
inline constexpr uint8_t DIK_MULTIPLY = 0x37;  // * on the numeric keypad
inline constexpr uint8_t DIK_LMENU = 0x38;     // left Alt
inline constexpr uint8_t DIK_SPACE = 0x39;
inline constexpr uint8_t DIK_CAPITAL = 0x3A;
inline constexpr uint8_t DIK_F1 = 0x3B;
inline constexpr uint8_t DIK_F2 = 0x3C;
inline constexpr uint8_t DIK_F3 = 0x3D;
inline constexpr uint8_t DIK_F4 = 0x3E;
inline constexpr uint8_t DIK_F5 = 0x3F;
inline constexpr uint8_t DIK_F6 = 0x40;
inline constexpr uint8_t DIK_F7 = 0x41;
inline constexpr uint8_t DIK_F8 = 0x42;
inline constexpr uint8_t DIK_F9 = 0x43;
inline constexpr uint8_t DIK_F10 = 0x44;
inline constexpr uint8_t DIK_NUMLOCK = 0x45;
inline constexpr uint8_t DIK_SCROLL = 0x46;
// The keypad is numbered along its rows with minus and plus in between, so 7, 4 and 1 are four
// apart (0x47, 0x4B, 0x4F) and a digit needs a lookup, not a sum.
inline constexpr uint8_t DIK_NUMPAD7 = 0x47;
inline constexpr uint8_t DIK_NUMPAD8 = 0x48;
inline constexpr uint8_t DIK_NUMPAD9 = 0x49;
inline constexpr uint8_t DIK_SUBTRACT = 0x4A;  // - on the numeric keypad
inline constexpr uint8_t DIK_NUMPAD4 = 0x4B;
inline constexpr uint8_t DIK_NUMPAD5 = 0x4C;
inline constexpr uint8_t DIK_NUMPAD6 = 0x4D;
inline constexpr uint8_t DIK_ADD = 0x4E;  // + on the numeric keypad
inline constexpr uint8_t DIK_NUMPAD1 = 0x4F;
inline constexpr uint8_t DIK_NUMPAD2 = 0x50;
inline constexpr uint8_t DIK_NUMPAD3 = 0x51;
inline constexpr uint8_t DIK_NUMPAD0 = 0x52;
inline constexpr uint8_t DIK_DECIMAL = 0x53;  // . on the numeric keypad
inline constexpr uint8_t DIK_OEM_102 = 0x56;  // the extra key beside left Shift on ISO keyboards
// F11 does not follow F10: 0x3B + 10 is 0x45, which is Num Lock. Stepping from F1 by addition
// works only as far as F10.
inline constexpr uint8_t DIK_F11 = 0x57;
inline constexpr uint8_t DIK_F12 = 0x58;
inline constexpr uint8_t DIK_F13 = 0x64;
inline constexpr uint8_t DIK_F14 = 0x65;
inline constexpr uint8_t DIK_F15 = 0x66;
inline constexpr uint8_t DIK_KANA = 0x70;
inline constexpr uint8_t DIK_ABNT_C1 = 0x73;  // the Japanese Ro key; / ? on Brazilian keyboards
inline constexpr uint8_t DIK_CONVERT = 0x79;
inline constexpr uint8_t DIK_NOCONVERT = 0x7B;
inline constexpr uint8_t DIK_YEN = 0x7D;
inline constexpr uint8_t DIK_NUMPADEQUALS = 0x8D;
inline constexpr uint8_t DIK_PREVTRACK = 0x90;
inline constexpr uint8_t DIK_NEXTTRACK = 0x99;
// Return's code plus 0x80: 0x1C + 0x80 = 0x9C. The two Enter keys are separate codes, so code that
// accepts either must test both.
inline constexpr uint8_t DIK_NUMPADENTER = 0x9C;
inline constexpr uint8_t DIK_RCONTROL = 0x9D;
inline constexpr uint8_t DIK_MUTE = 0xA0;
inline constexpr uint8_t DIK_CALCULATOR = 0xA1;
inline constexpr uint8_t DIK_PLAYPAUSE = 0xA2;
inline constexpr uint8_t DIK_MEDIASTOP = 0xA4;
inline constexpr uint8_t DIK_VOLUMEDOWN = 0xAE;
inline constexpr uint8_t DIK_VOLUMEUP = 0xB0;
inline constexpr uint8_t DIK_WEBHOME = 0xB2;
inline constexpr uint8_t DIK_NUMPADCOMMA = 0xB3;
inline constexpr uint8_t DIK_DIVIDE = 0xB5;  // / on the numeric keypad
inline constexpr uint8_t DIK_SYSRQ = 0xB7;   // Print Screen
inline constexpr uint8_t DIK_RMENU = 0xB8;   // right Alt (AltGr)
inline constexpr uint8_t DIK_PAUSE = 0xC5;
// From here to Delete each code is a keypad key's plus 0x80: Home is 0x47 + 0x80, the keypad 7.
// The holes at 0xCA, 0xCC and 0xCE fall where the keypad has minus, 5 and plus.
inline constexpr uint8_t DIK_HOME = 0xC7;
inline constexpr uint8_t DIK_UP = 0xC8;
inline constexpr uint8_t DIK_PRIOR = 0xC9;  // Page Up
inline constexpr uint8_t DIK_LEFT = 0xCB;
inline constexpr uint8_t DIK_RIGHT = 0xCD;
inline constexpr uint8_t DIK_END = 0xCF;
inline constexpr uint8_t DIK_DOWN = 0xD0;
inline constexpr uint8_t DIK_NEXT = 0xD1;  // Page Down
inline constexpr uint8_t DIK_INSERT = 0xD2;
inline constexpr uint8_t DIK_DELETE = 0xD3;
inline constexpr uint8_t DIK_LWIN = 0xDB;
inline constexpr uint8_t DIK_RWIN = 0xDC;
inline constexpr uint8_t DIK_APPS = 0xDD;  // the menu key
inline constexpr uint8_t DIK_POWER = 0xDE;
inline constexpr uint8_t DIK_SLEEP = 0xDF;
inline constexpr uint8_t DIK_WEBSEARCH = 0xE5;
inline constexpr uint8_t DIK_WEBFAVORITES = 0xE6;
inline constexpr uint8_t DIK_WEBREFRESH = 0xE7;
inline constexpr uint8_t DIK_WEBSTOP = 0xE8;
inline constexpr uint8_t DIK_WEBFORWARD = 0xE9;
inline constexpr uint8_t DIK_WEBBACK = 0xEA;
inline constexpr uint8_t DIK_MYCOMPUTER = 0xEB;
inline constexpr uint8_t DIK_MAIL = 0xEC;
inline constexpr uint8_t DIK_MEDIASELECT = 0xED;

// Shift, Ctrl, Alt and the Windows keys: the keys that are held for a chord.
constexpr bool IsModifierKey(uint8_t dik) {
  // Left and right keys have separate codes, so both of each pair must be listed; one left out
  // would count as an ordinary key.
  switch (dik) {
    case DIK_LSHIFT:
    case DIK_RSHIFT:
    case DIK_LCONTROL:
    case DIK_RCONTROL:
    case DIK_LMENU:
    case DIK_RMENU:
    case DIK_LWIN:
    case DIK_RWIN:
      return true;
    // Takes in the lock keys, the menu key and byte values without a name, such as 0, so every
    // uint8_t gets an answer.
    default:
      return false;
  }
}

}  // namespace zepa
