// The host code that does not depend on the machine.
#include "platform/host.h"

#include "core/bmp_loader.h"

namespace zepa {

void Host::PumpMessages() {
  ++pumps_;
  if (pumping_) return;  // handlers never run nested inside one another
  pumping_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pumping_};
  for (WindowEvent event = NextWindowEvent(); event != WindowEvent::kNone; event = NextWindowEvent()) {
    if (events_ == nullptr) continue;
    if (event == WindowEvent::kClick) {
      events_->Form_Click();
    } else if (event == WindowEvent::kJoystickAttached) {
      events_->JoystickAttached();
    } else {
      int16_t cancel = 0;
      events_->Form_Unload(cancel);
    }
  }
  int32_t eventId = 0;
  if (Input().TakeJoystickSignal(eventId) && events_ != nullptr) events_->DirectXEvent_DXCallback(eventId);
}

void Host::CloseMainWindow() {
  Note("CloseMainWindow");
  if (events_ == nullptr) return;
  int16_t cancel = 0;
  events_->Form_Unload(cancel);
}

Picture Host::LoadPicture(const std::string& path) {
  Note("LoadPicture " + path);
  return LoadBmpFile(path);
}

void Host::EndProcess(int status) {
  Note("EndProcess " + std::to_string(status));
  throw ProcessEnd{status};
}

}  // namespace zepa
