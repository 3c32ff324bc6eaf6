// The real SDL host's display under SDL's dummy video driver: flips after a stall keep full
// length (time lost is never made up), and F11 and Alt+Enter switch between fullscreen and a
// window inside the pump while the keys still reach the keyboard table as before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/sdl_host.h"

namespace zepa {
namespace {

class NoEvents final : public WindowEvents {
 public:
  void Form_Click() override {}
  void Form_Unload(int16_t&) override {}
  void DirectXEvent_DXCallback(int32_t) override {}
  void JoystickAttached() override {}
};

std::unique_ptr<SdlHost> MakeHost(const DisplaySettings& settings) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto host = std::make_unique<SdlHost>(settings);
  host->OpenDisplay();
  host->ShowMainWindow();
  return host;
}

TEST(SdlDisplayTest, FramesAfterAStallAreFullLength) {
  using Clock = std::chrono::steady_clock;
  const auto host = MakeHost({});
  const std::vector<uint16_t> frame(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x1234);
  auto present = [&] {
    host->Present(frame.data(), kScreenWidth);
    return Clock::now();
  };
  // A flip is a sixtieth of a second (16.7 ms) after the one before it, never sooner: a schedule
  // that made up for the stall flips at once, then again after a few milliseconds, every time.
  // Timed from outside, a frame looks shorter only when a present call was preempted, which a
  // busy machine does now and then: so the stall is tried up to three times, and one clean try
  // shows the schedule. A busy machine otherwise only makes frames longer (no upper bound).
  std::string tries;
  bool fullLength = false;
  for (int attempt = 0; attempt < 3 && !fullLength; ++attempt) {
    for (int i = 0; i < 5; ++i) present();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a long frame: 40 ms of work
    const Clock::time_point afterStall = present();              // the late flip
    Clock::time_point last = afterStall;
    fullLength = true;
    tries += "\n  try " + std::to_string(attempt + 1) + ", ms:";
    for (int i = 0; i < 3; ++i) {
      const Clock::time_point now = present();
      const double ms = std::chrono::duration<double, std::milli>(now - last).count();
      tries += " " + std::to_string(ms);
      fullLength = fullLength && ms >= 12.0;
      last = now;
    }
    fullLength = fullLength && std::chrono::duration<double, std::milli>(last - afterStall).count() >= 47.0;
  }
  EXPECT_TRUE(fullLength) << "the three frames after a stall:" << tries;
}

void PushKey(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

bool Fullscreen() {
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (window == nullptr) window = SDL_GetWindowFromID(1);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

TEST(SdlDisplayTest, F11AndAltEnterSwitchBetweenFullscreenAndWindow) {
  const auto host = MakeHost({.window = true});
  NoEvents events;
  host->SetWindowEvents(&events);
  const std::vector<uint16_t> frame(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  host->Present(frame.data(), kScreenWidth);
  ASSERT_FALSE(Fullscreen());
  PushKey(SDL_SCANCODE_F11, true);
  host->PumpMessages();
  EXPECT_TRUE(Fullscreen());
  // F11 still reaches the keyboard table, as any key does; the game reads no such key.
  uint8_t keys[256] = {};
  host->Input().GetKeyboardState(keys);
  EXPECT_EQ(keys[0x57], 0x80);  // F11's DirectInput key code
  PushKey(SDL_SCANCODE_F11, false);
  host->Present(frame.data(), kScreenWidth);
  PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  host->PumpMessages();
  EXPECT_FALSE(Fullscreen());
  PushKey(SDL_SCANCODE_RETURN, false);
  PushKey(SDL_SCANCODE_RETURN, true);  // Return alone is only a key
  host->PumpMessages();
  EXPECT_FALSE(Fullscreen());
  host->Present(frame.data(), kScreenWidth);
  host->SetWindowEvents(nullptr);
}

}  // namespace
}  // namespace zepa
