// The in-memory host.
#include "headless/headless_host.h"

#include <algorithm>

namespace zepa {

HeadlessHost::HeadlessHost(std::string programFolder) : programFolder_(std::move(programFolder)) {
  // File names can then be appended directly: "game" becomes "game/". An empty folder stays empty,
  // because a lone slash would mean the root.
  if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
}

WindowEvent HeadlessHost::NextWindowEvent() {
  if (pending_.empty()) return WindowEvent::kNone;
  const WindowEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

uint32_t HeadlessHost::NowMs() {
  // The reading is taken before the step: from 100 with step 1, two calls return 100 and 101.
  const uint32_t reading = now_;
  now_ += clockStep_;
  return reading;
}

void HeadlessHost::OpenDisplay() {
  Note("OpenDisplay");
  displayOpen_ = true;
}

void HeadlessHost::ShowMainWindow() {
  Note("ShowMainWindow");
  windowShown_ = true;
}

void HeadlessHost::Present(const uint16_t* pixels, int pitchPixels) {
  ++presented_;
  if (captureFrames_) {
    lastFrame_.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
      // The pitch may be wider than the screen, so rows are copied one by one and lastFrame_ holds
      // them without gaps.
      std::copy_n(pixels + static_cast<size_t>(y) * pitchPixels, kScreenWidth,
                  lastFrame_.begin() + static_cast<ptrdiff_t>(y) * kScreenWidth);
    }
  }
  // Runs after the count and the copy, so the hook can already inspect this frame through
  // LastFrame.
  if (frameHook_) frameHook_(presented_);
}

void HeadlessHost::ReleaseDisplay() {
  if (!displayOpen_) return;
  Note("ReleaseDisplay");
  displayOpen_ = false;
}

bool HeadlessHost::OpenAudioDevice(std::string& reason) {
  // With sound switched off this succeeds whatever audioAvailable_ says, and the call is not
  // noted.
  if (audio_.SwitchedOff()) return true;
  Note("OpenAudioDevice");
  if (!audioAvailable_) reason = "no audio device";
  return audioAvailable_;
}

void HeadlessHost::ShowMessageBox(std::string_view text, std::string_view title) {
  Note("MessageBox");
  messageBoxes_.push_back(std::string(title) + ": " + std::string(text));
}

void HeadlessHost::WriteError(std::string_view text) { errors_.emplace_back(text); }

}  // namespace zepa
