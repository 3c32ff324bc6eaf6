// The in-memory host.
#include "platform/headless_host.h"

#include <algorithm>

#include "platform/bmp_loader.h"

namespace zepa {

// Stands in for the machine in memory: it queues window events, steps a clock, keeps presented
// frames and logs calls. PumpMessages empties the event queue into the handlers, then delivers a
// joystick signal latched by input_. EndProcess leaves by throwing ProcessEnd, so it can unwind
// through a running handler.
HeadlessHost::HeadlessHost(std::string programFolder) : programFolder_(std::move(programFolder)) {
  if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
}

void HeadlessHost::PumpMessages() {
  ++pumps_;
  if (pumping_) return;  // handlers never run nested inside one another
  pumping_ = true;
  // Clears the flag on every way out, a ProcessEnd thrown by a handler included; otherwise later
  // pumps would dispatch nothing.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pumping_};
  while (!pending_.empty()) {
    const PendingEvent event = pending_.front();
    pending_.pop_front();
    if (events_ == nullptr) continue;
    if (event == PendingEvent::kClick) {
      events_->Form_Click();
    } else if (event == PendingEvent::kJoystickAttached) {
      events_->JoystickAttached();
    } else {
      int16_t cancel = 0;
      events_->Form_Unload(cancel);
    }
  }
  int32_t eventId = 0;
  // The signal is taken before the handlers are checked, so without handlers it is used up, not
  // kept.
  if (input_.TakeJoystickSignal(eventId) && events_ != nullptr) events_->DirectXEvent_DXCallback(eventId);
}

void HeadlessHost::CloseMainWindow() {
  Log("CloseMainWindow");
  if (events_ != nullptr) {
    int16_t cancel = 0;
    events_->Form_Unload(cancel);
  }
}

uint32_t HeadlessHost::timeGetTime() {
  // Returns the time before the step: with now_ 100 and clockStep_ 5, two calls give 100 and 105.
  const uint32_t reading = now_;
  now_ += clockStep_;
  return reading;
}

void HeadlessHost::OpenDisplay() {
  Log("OpenDisplay");
  displayOpen_ = true;
}

void HeadlessHost::ShowMainWindow() {
  Log("ShowMainWindow");
  windowShown_ = true;
}

void HeadlessHost::Present(const uint16_t* pixels, int pitchPixels) {
  ++presented_;
  if (captureFrames_) {
    lastFrame_.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
      // Rows are packed without the pitch's padding: at pitch 1024, row 2 is read from 2048 and
      // stored at 1280.
      std::copy_n(pixels + static_cast<size_t>(y) * pitchPixels, kScreenWidth,
                  lastFrame_.begin() + static_cast<ptrdiff_t>(y) * kScreenWidth);
    }
  }
  // Runs after the copy, so the hook finds this frame in lastFrame_.
  if (frameHook_) frameHook_(presented_);
}

void HeadlessHost::ReleaseDisplay() {
  if (!displayOpen_) return;
  Log("ReleaseDisplay");
  displayOpen_ = false;
}

Picture HeadlessHost::LoadPicture(const std::string& path) {
  Log("LoadPicture " + path);
  return LoadBmpFile(path);
}

bool HeadlessHost::OpenAudioDevice(std::string& reason) {
  Log("OpenAudioDevice");
  if (!audioAvailable_) reason = "no audio device";
  return audioAvailable_;
}

void HeadlessHost::ShowMessageBox(std::string_view text, std::string_view title) {
  Log("MessageBox");
  messageBoxes_.push_back(std::string(title) + ": " + std::string(text));
}

void HeadlessHost::WriteError(std::string_view text) { errors_.emplace_back(text); }

void HeadlessHost::EndProcess(int status) {
  Log("EndProcess " + std::to_string(status));
  throw ProcessEnd{status};
}

}  // namespace zepa
