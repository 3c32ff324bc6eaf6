// The real SDL host's display under SDL's dummy video driver: flips after a stall keep full
// length (time lost is never made up); without a graphics device the picture goes straight into
// the window's image, of which only what changed is handed over; F11 and Alt+Enter switch between
// fullscreen and a window inside the pump while the keys still reach the keyboard table as before;
// in a window, the click that brings it forward is let go.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/display_layout.h"
#include "core/focus_click.h"
#include "core/sharp_scaler.h"
#include "platform/host.h"
#include "platform/sdl_host.h"

namespace {

// What the host hands the window: this program's own SDL_UpdateWindowSurfaceRects stands in
// front of SDL's, notes the rectangles, and passes them on.
struct Handed {
  int calls = 0;
  std::vector<SDL_Rect> rects;  // of the last call
};

Handed& HandedToWindow() {
  static Handed handed;
  return handed;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
  static const auto real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  Handed& handed = HandedToWindow();
  ++handed.calls;
  handed.rects.assign(rects, rects + count);
  return real != nullptr ? real(window, rects, count) : -1;
}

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

// The host's window: the last one made (a host may make a second one in place of the first).
SDL_Window* GameWindow() {
  SDL_Window* found = nullptr;
  for (Uint32 id = 1; id < 16; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) found = window;
  }
  return found;
}

// A screen with something different in every pixel, and a second one that differs from it in
// screen rows 200 to 209 only.
std::vector<uint16_t> Pattern(bool changed) {
  std::vector<uint16_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool other = changed && y >= 200 && y < 210;
      screen[static_cast<size_t>(y) * kScreenWidth + x] = static_cast<uint16_t>(x * 7 + y * 13 + (other ? 0x5555 : 0));
    }
  }
  return screen;
}

// Where the window's image differs from the screen scaled by the sharp rule with black bars, or
// "" when it does not.
std::string ImageDiffers(SDL_Window* window, const std::vector<uint16_t>& screen) {
  SDL_Surface* image = SDL_GetWindowSurface(window);
  if (image == nullptr) return std::string("no window image: ") + SDL_GetError();
  if (image->format->format != SDL_PIXELFORMAT_RGB888) return "the window image is not XRGB";
  const DisplayLayout layout = PlanDisplay(image->w, image->h, false);
  SharpScaler scaler;
  scaler.Plan(layout.picture.w, layout.picture.h, layout.stepScale);
  std::vector<uint32_t> picture(static_cast<size_t>(layout.picture.w) * layout.picture.h);
  scaler.Scale(screen.data(), kScreenWidth, picture.data(), layout.picture.w);
  for (int y = 0; y < image->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image->pixels) + y * image->pitch);
    for (int x = 0; x < image->w; ++x) {
      const int px = x - layout.picture.x;
      const int py = y - layout.picture.y;
      const bool inside = px >= 0 && py >= 0 && px < layout.picture.w && py < layout.picture.h;
      const uint32_t expected = inside ? picture[static_cast<size_t>(py) * layout.picture.w + px] : 0;
      if (((row[x] ^ expected) & 0xFFFFFFu) != 0) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + (inside ? " of the picture" : " of a bar");
      }
    }
  }
  return "";
}

SDL_Rect Bounds(const std::vector<SDL_Rect>& rects) {
  SDL_Rect bounds = rects.empty() ? SDL_Rect{} : rects[0];
  for (const SDL_Rect& r : rects) SDL_UnionRect(&bounds, &r, &bounds);
  return bounds;
}

int Area(const std::vector<SDL_Rect>& rects) {
  int area = 0;
  for (const SDL_Rect& r : rects) area += r.w * r.h;
  return area;
}

std::string Text(const SDL_Rect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

TEST(SdlDisplayTest, WindowImageShowsEveryFrameAndTakesOnlyWhatChanged) {
  const auto host = MakeHost({.window = true});
  SDL_Window* window = GameWindow();
  ASSERT_NE(window, nullptr);
  // 1366 x 768: the picture 1024 x 768 at x 171, bars on both sides.
  SDL_SetWindowSize(window, 1366, 768);
  host->PumpMessages();
  Handed& handed = HandedToWindow();
  const std::vector<uint16_t> first = Pattern(false);
  const std::vector<uint16_t> second = Pattern(true);

  const int before = handed.calls;
  host->Present(first.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, first), "");
  ASSERT_EQ(handed.calls, before + 1) << "the first frame goes to the window by its image";
  ASSERT_EQ(handed.rects.size(), 1u);
  EXPECT_EQ(handed.rects[0].w * handed.rects[0].h, 1366 * 768) << "the first frame is handed over whole, bars and all";

  // Ten changed screen rows: the picture rows made from them (and no bar) are handed over.
  host->Present(second.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, second), "");
  ASSERT_EQ(handed.calls, before + 2);
  SDL_Rect bounds = Bounds(handed.rects);
  EXPECT_TRUE(bounds.x == 171 && bounds.w == 1024) << "the picture's columns, no bar: " << Text(bounds);
  // Screen rows 200 to 209 are picture rows 320 to 335 at 1.6 rows a row, and one row either
  // side where they blend with their neighbours.
  EXPECT_TRUE(bounds.y >= 319 && bounds.y <= 320 && bounds.y + bounds.h >= 336 && bounds.y + bounds.h <= 337)
      << Text(bounds);
  EXPECT_LE(Area(handed.rects), 1024 * 18);

  // Back to the first screen: the same rows again, and they show it.
  host->Present(first.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, first), "");
  ASSERT_EQ(handed.calls, before + 3);
  // An unchanged screen hands nothing over.
  host->Present(first.data(), kScreenWidth);
  EXPECT_EQ(handed.calls, before + 3);

  // Two pixels: (64, 300), the first of a strip of the screen, which the picture columns just
  // left of it blend with, and (5, 400). Only the small part of the picture around them goes.
  std::vector<uint16_t> dots = first;
  dots[300 * kScreenWidth + 64] ^= 0xFFFF;
  dots[400 * kScreenWidth + 5] ^= 0xFFFF;
  host->Present(dots.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, dots), "");
  ASSERT_EQ(handed.calls, before + 4);
  bounds = Bounds(handed.rects);
  EXPECT_TRUE(bounds.x >= 171 && bounds.x + bounds.w <= 171 + 1024) << Text(bounds);
  EXPECT_LE(Area(handed.rects), 3 * 103 * 4) << "more than the strips of the two pixels";
  host->Present(first.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, first), "");
  ASSERT_EQ(handed.calls, before + 5);

  // Uncovered, the window has lost what it was shown: the next frame goes whole.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(window);
  ASSERT_EQ(SDL_PushEvent(&exposed), 1) << SDL_GetError();
  host->PumpMessages();
  host->Present(first.data(), kScreenWidth);
  ASSERT_EQ(handed.calls, before + 6);
  ASSERT_EQ(handed.rects.size(), 1u);
  EXPECT_EQ(handed.rects[0].w * handed.rects[0].h, 1366 * 768);

  // A new size: a new image, scaled and barred afresh.
  SDL_SetWindowSize(window, 1000, 900);
  host->PumpMessages();
  host->Present(second.data(), kScreenWidth);
  EXPECT_EQ(ImageDiffers(window, second), "");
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

class CountClicks final : public WindowEvents {
 public:
  void Form_Click() override { ++clicks; }
  void Form_Unload(int16_t&) override {}
  void DirectXEvent_DXCallback(int32_t) override {}
  void JoystickAttached() override {}
  int clicks = 0;
};

void PushFocus() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  event.window.windowID = SDL_GetWindowID(GameWindow());
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushClick() {
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(GameWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
}

TEST(SdlDisplayTest, InAWindowTheClickThatBringsItForwardIsLetGo) {
  for (const bool window : {true, false}) {
    const auto host = MakeHost({.window = window});
    CountClicks events;
    host->SetWindowEvents(&events);
    PushFocus();
    PushClick();
    host->PumpMessages();
    // Fullscreen, every click ends the game; in a window, not the window manager's focus click.
    EXPECT_EQ(events.clicks, window ? 0 : 1) << (window ? "window" : "fullscreen");
    std::this_thread::sleep_for(std::chrono::milliseconds(kFocusClickMs + 100));
    PushClick();
    host->PumpMessages();
    EXPECT_EQ(events.clicks, window ? 1 : 2)
        << "a click after the moment counts, " << (window ? "window" : "fullscreen");
    host->SetWindowEvents(nullptr);
  }
}

}  // namespace
}  // namespace zepa
