// The window manager's focus click against the player's: what counts as the click that brought
// the window forward, at the edges of the moment, with the button held over the focus, and across
// the clock's wrap.
#include "core/focus_click.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zepa {
namespace {

struct ClickCase {
  const char* what;
  std::optional<uint32_t> focusMs;  // when the window gained the focus, if it did
  std::optional<uint32_t> downMs;   // when the button went down, if the window saw it
  uint32_t upMs;
  bool counts;
};

constexpr uint32_t kStart = 10000;
constexpr uint32_t kWrap = 0xFFFFFF00u;

const ClickCase kClickCases[] = {
    {"no focus change seen: every click counts", std::nullopt, kStart, kStart + 80, true},
    {"pressed together with the focus", kStart, kStart, kStart + 80, false},
    {"pressed just after the focus", kStart, kStart + 30, kStart + 120, false},
    {"pressed at the moment's end", kStart, kStart + kFocusClickMs, kStart + kFocusClickMs + 80, false},
    {"pressed a millisecond after it", kStart, kStart + kFocusClickMs + 1, kStart + kFocusClickMs + 90, true},
    {"a click long after the focus", kStart, kStart + 60000, kStart + 60100, true},
    {"held over the focus (pressed before, released after)", kStart, kStart - 50, kStart + 20, false},
    {"a long press that began with the focus", kStart, kStart + 10, kStart + 3000, false},
    {"released without its press, soon after the focus", kStart, std::nullopt, kStart + 100, false},
    {"released without its press, long after", kStart, std::nullopt, kStart + 5000, true},
    {"the clock wraps between focus and press", kWrap, kWrap + 0x120, kWrap + 0x180, false},
    {"... and a later click counts", kWrap, kWrap + 0x1000, kWrap + 0x1050, true},
};

TEST(FocusClickTest, LetsGoOnlyTheClickThatBroughtTheWindowForward) {
  for (const ClickCase& c : kClickCases) {
    FocusClick focus;
    if (c.focusMs) focus.FocusGained(*c.focusMs);
    if (c.downMs) focus.ButtonDown(*c.downMs);
    EXPECT_EQ(focus.ButtonUp(c.upMs), c.counts) << c.what;
  }
}

TEST(FocusClickTest, EachClickIsJudgedByItsOwnPress) {
  FocusClick focus;
  focus.FocusGained(kStart);
  focus.ButtonDown(kStart + 5);
  EXPECT_FALSE(focus.ButtonUp(kStart + 950));
  // The next click, pressed well after the focus, is the player's...
  focus.ButtonDown(kStart + 2000);
  EXPECT_TRUE(focus.ButtonUp(kStart + 2080));
  // ...until the window loses and regains the focus.
  focus.FocusGained(kStart + 5000);
  focus.ButtonDown(kStart + 5010);
  EXPECT_FALSE(focus.ButtonUp(kStart + 5090));
}

}  // namespace
}  // namespace zepa
