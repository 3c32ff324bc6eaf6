// The real machine through SDL2: a desktop-fullscreen (or resizable) window showing the 640 x 480
// screen scaled to fit, flips on a steady 60 Hz schedule, the event pump, the clock, the sound
// output and message boxes.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/display_layout.h"
#include "core/flip_schedule.h"
#include "core/focus_click.h"
#include "core/sharp_scaler.h"
#include "platform/host.h"
#include "platform/real_host.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_input.h"

namespace zepa {

class SdlHost final : public Host {
 public:
  // Starts SDL's video and event subsystems; throws PlatformError when there is no display.
  explicit SdlHost(const DisplaySettings& display = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  void OpenDisplay() override;
  void ShowMainWindow() override;
  void Present(const uint16_t* pixels, int pitchPixels) override;
  void ReleaseDisplay() override;
  std::string ProgramFolder() override;
  HostInput& Input() override { return input_; }
  bool OpenAudioDevice(std::string& reason) override;
  HostAudio& Audio() override { return audio_; }
  void ShowMessageBox(std::string_view text, std::string_view title) override;
  void WriteError(std::string_view text) override;

  WindowEvent NextWindowEvent() override;

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  };
  struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  };

  void MakeWindow();
  // Takes the window's own image for the picture when its pixels are a layout the scaler writes.
  bool UseWindowImage();
  void PresentToWindowImage(const uint16_t* pixels, int pitchPixels);
  // Scales what changed since the last frame into the window image; returns the rectangles.
  int ScaleChangedStrips(const uint16_t* pixels, int pitchPixels, uint32_t* picture, int imagePitch);
  void WaitForFlipDeadline();
  void SetWindowIcon();
  // F11 and Alt+Enter: between fullscreen and a window, at any moment, the game none the wiser.
  void ToggleFullscreen();
  // Works the layout out afresh whenever the renderer's output (not the desktop) changes size.
  void FollowOutputSize();

  DisplaySettings display_;
  SdlInput input_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  // At a size that is no whole multiple: the picture, scaled sharply by scaler_, shown 1:1.
  std::unique_ptr<SDL_Texture, TextureDeleter> pictureTexture_;
  SharpScaler scaler_;
  std::vector<uint32_t> band_;     // kBandRows rows of the picture on their way to pictureTexture_
  bool drawsOnProcessor_ = false;  // SDL's software renderer: no work left to a graphics device
  // Without a renderer: the picture scaled straight into the window's image, and only its
  // rectangle handed to the window each frame. The bars are drawn when the image is new or the
  // window was uncovered.
  bool toWindowImage_ = false;
  SDL_Surface* windowImage_ = nullptr;  // SDL's, valid until the window's size changes
  bool repaintWindow_ = true;
  // The screen as the window image shows it, in strips of kStripWidth columns: only the part of
  // the picture made from the strips of a row that differ from it is scaled and handed over again
  // (in the menu, about a sixth of the picture).
  static constexpr int kStripWidth = 64;
  static constexpr int kStrips = kScreenWidth / kStripWidth;
  std::vector<uint16_t> shownScreen_;
  std::array<uint16_t, kScreenHeight> changedStrips_{};  // a bit a strip, per screen row
  std::array<int, kStrips + 1> stripColumn_{};           // where each strip starts in the picture
  static constexpr int kMaxUpdates = 64;
  std::array<SDL_Rect, kMaxUpdates> updates_{};
  FocusClick focusClick_;
  bool fullscreen_ = true;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  DisplayLayout layout_;
  SdlAudio audio_;
  uint64_t counterFrequency_ = SDL_GetPerformanceFrequency();
  FlipSchedule schedule_{counterFrequency_, 60};  // flips a second, whatever the monitor runs at
};

}  // namespace zepa
