// The real machine through SDL2: a desktop-fullscreen window showing the 640 x 480 screen
// letterboxed with nearest sampling, flips on a steady 60 Hz schedule, the event pump, the clock,
// the sound output and message boxes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_input.h"

namespace zepa {

class SdlHost final : public Host {
 public:
  // Starts SDL's video and event subsystems; throws PlatformError when there is no display.
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void SetWindowEvents(WindowEvents* events) override { events_ = events; }
  void PumpMessages() override;
  void CloseMainWindow() override;
  uint32_t timeGetTime() override;
  void SleepMs(uint32_t ms) override;
  void OpenDisplay() override;
  void ShowMainWindow() override;
  void Present(const uint16_t* pixels, int pitchPixels) override;
  void ReleaseDisplay() override;
  std::string ProgramFolder() override;
  Picture LoadPicture(const std::string& path) override;
  HostInput& Input() override { return input_; }
  bool OpenAudioDevice(std::string& reason) override;
  HostAudio& Audio() override { return audio_; }
  void ShowMessageBox(std::string_view text, std::string_view title) override;
  void WriteError(std::string_view text) override;
  [[noreturn]] void EndProcess(int status) override;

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

  void WaitForFlipDeadline();
  void SetWindowIcon();

  WindowEvents* events_ = nullptr;
  SdlInput input_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  SdlAudio audio_;
  bool pumping_ = false;
  uint64_t counterFrequency_ = 0;
  uint64_t nextFlip_ = 0;       // performance-counter time of the next flip deadline
  uint64_t flipRemainder_ = 0;  // fraction of a counter tick carried between frames
};

}  // namespace zepa
