// The in-memory host for tests, the simulator, tools and benchmarks: a clock the caller controls,
// presented frames kept as pixels, scripted window events, message boxes recorded instead of shown,
// and the end of the process thrown as ProcessEnd for the caller to observe.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless_audio.h"
#include "headless/headless_input.h"
#include "platform/host.h"

namespace zepa {

class HeadlessHost final : public Host {
 public:
  // Pictures are read from `programFolder` (with or without a trailing separator).
  explicit HeadlessHost(std::string programFolder = "");

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override { now_ += ms; }
  void OpenDisplay() override;
  void ShowMainWindow() override;
  void Present(const uint16_t* pixels, int pitchPixels) override;
  void ReleaseDisplay() override;
  std::string ProgramFolder() override { return programFolder_; }
  HostInput& Input() override { return input_; }
  bool OpenAudioDevice(std::string& reason) override;
  HostAudio& Audio() override { return audio_; }
  void ShowMessageBox(std::string_view text, std::string_view title) override;
  void WriteError(std::string_view text) override;

  // --- What the caller controls ---
  HeadlessInput& Keys() { return input_; }
  HeadlessAudio& Sounds() { return audio_; }
  const HeadlessAudio& Sounds() const { return audio_; }
  void SetTime(uint32_t ms) { now_ = ms; }
  // Every clock reading moves the clock on by this much, so that busy waits end.
  void SetClockStep(uint32_t ms) { clockStep_ = ms; }
  void SetAudioAvailable(bool available) { audioAvailable_ = available; }
  // Keep a copy of every presented frame (on by default; the simulator turns it off).
  void SetCaptureFrames(bool capture) { captureFrames_ = capture; }
  // Window events delivered by the next pump, in order.
  void QueueClick() { pending_.push_back(WindowEvent::kClick); }
  void QueueClose() { pending_.push_back(WindowEvent::kClose); }
  // The pump's word that a joystick was plugged in (after Keys().AddJoystick).
  void QueueJoystickAttached() { pending_.push_back(WindowEvent::kJoystickAttached); }
  // Called after every presented frame with its number (1 for the first); the place for a test to
  // press keys or queue events at a chosen frame.
  void SetFrameHook(std::function<void(uint64_t frame)> hook) { frameHook_ = std::move(hook); }

  // --- What the caller observes ---
  uint32_t Now() const { return now_; }
  uint64_t PresentedFrames() const { return presented_; }
  // The last presented frame, 640 x 480 RGB565 (empty before the first).
  const std::vector<uint16_t>& LastFrame() const { return lastFrame_; }
  bool DisplayOpen() const { return displayOpen_; }
  bool WindowShown() const { return windowShown_; }
  const std::vector<std::string>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  // Notable platform calls in order (not the per-frame ones), for checking start-up order.
  const std::vector<std::string>& Calls() const { return calls_; }

  WindowEvent NextWindowEvent() override;
  void Note(std::string_view call) override { calls_.emplace_back(call); }

 private:
  std::string programFolder_;
  HeadlessInput input_;
  HeadlessAudio audio_;
  uint32_t now_ = 0;
  uint32_t clockStep_ = 1;
  bool audioAvailable_ = true;
  bool captureFrames_ = true;
  bool displayOpen_ = false;
  bool windowShown_ = false;
  std::deque<WindowEvent> pending_;
  std::function<void(uint64_t)> frameHook_;
  uint64_t presented_ = 0;
  std::vector<uint16_t> lastFrame_;
  std::vector<std::string> messageBoxes_;
  std::vector<std::string> errors_;
  std::vector<std::string> calls_;
};

}  // namespace zepa
