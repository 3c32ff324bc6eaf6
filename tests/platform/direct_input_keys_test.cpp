// The SDL host's keyboard numbering: every key of a PC keyboard has the DirectInput key code of its
// position, and no two positions share one.
#include <gtest/gtest.h>

#include <map>

#include "core/direct_input_keys.h"
#include "platform/sdl_input.h"

namespace zepa {
namespace {

// Pairs an SDL scancode, which names a physical key position and not the letter printed there,
// with the DirectInput code expected for it.
struct KeyCase {
  SDL_Scancode scancode;
  // One byte holds the full range of codes, extended keys included: DIK_UP is 0xC8. Zero is no
  // key's code, which the tests below use to mean "none".
  uint8_t dik;
};

// Expected codes may repeat here: BACKSLASH and NONUSHASH both give DIK_BACKSLASH. Uniqueness is
// checked by the last test, over the whole scancode range.
constexpr KeyCase kKeyCases[] = {
    // The game's keys and its quit chord.
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_F4, DIK_F4},
    // A sample of the rest.
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
};

// Checks exact codes for the listed keys; the next test covers whole blocks of keys but asks only
// for a nonzero code.
TEST(SdlKeyboardTest, KeysHaveTheCodeOfTheirPosition) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(DirectInputKeyOf(c.scancode), c.dik);
  }
}

TEST(SdlKeyboardTest, EveryKeyOfAPcKeyboardHasACode) {
  const auto range = [](SDL_Scancode first, SDL_Scancode last) {
    // Both ends are included, so a range may stop on the last key it must cover. The counter is an
    // int because a plain enum has no ++.
    for (int s = first; s <= last; ++s) {
      SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(s)));
      EXPECT_NE(DirectInputKeyOf(static_cast<SDL_Scancode>(s)), 0);
    }
  };
  // SDL numbers 0 after 9, so A (4) to 0 (39) is one unbroken run of 36 scancodes.
  range(SDL_SCANCODE_A, SDL_SCANCODE_0);           // letters and digits
  range(SDL_SCANCODE_RETURN, SDL_SCANCODE_SLASH);  // Enter to slash, but for the ISO hash key
  range(SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_F12);
  range(SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_UP);
  range(SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_PERIOD);
  // The modifiers sit apart from the rest, at 224 to 231, so they need a range of their own.
  range(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RGUI);
  EXPECT_EQ(DirectInputKeyOf(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(DirectInputKeyOf(SDL_SCANCODE_F24), 0);  // no such code
}

TEST(SdlKeyboardTest, NoTwoPositionsShareACode) {
  // Two names SDL has for one position each are the only sharers.
  const std::multimap<uint8_t, SDL_Scancode> allowed = {
      {DIK_BACKSLASH, SDL_SCANCODE_NONUSHASH},
      {DIK_MUTE, SDL_SCANCODE_AUDIOMUTE},
  };
  // Maps each code to the first, and so lowest, scancode found with it.
  std::map<uint8_t, SDL_Scancode> owner;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const auto scancode = static_cast<SDL_Scancode>(s);
    const uint8_t dik = DirectInputKeyOf(scancode);
    // Scancodes without a code all return 0 and would otherwise count as sharing it.
    if (dik == 0) continue;
    // When the code is already taken, emplace changes nothing and returns the existing entry, so
    // the failure message can name the first owner.
    const auto [it, inserted] = owner.emplace(dik, scancode);
    if (inserted) continue;
    bool isAllowed = false;
    // Only the later scancode of a pair is looked up: BACKSLASH (49) becomes the owner, then
    // NONUSHASH (50) arrives and matches its entry. A code with no entry gives an empty range, and
    // the flag stays false.
    for (auto [a, b] = allowed.equal_range(dik); a != b; ++a) isAllowed = isAllowed || a->second == scancode;
    // The code is widened to int because a uint8_t would print as a character.
    EXPECT_TRUE(isAllowed) << SDL_GetScancodeName(scancode) << " shares 0x" << std::hex << int{dik} << " with "
                           << SDL_GetScancodeName(it->second);
  }
}

}  // namespace
}  // namespace zepa
