// The host code that does not depend on the machine.
#include "platform/host.h"

#include "core/bmp_loader.h"

namespace zepa {

// Runs the shared pump pass and the calls that need no machine-specific code. DispatchPass keeps
// asking the lambda for events and gives each to Dispatch, which picks the handler; window events
// come first, then at most one joystick signal.
void Host::PumpMessages() {
  ++pumps_;
  bool signalTaken = false;
  // Every pending window event, then the joystick signal, if any.
  DispatchPass([&](WindowEvent& event, int32_t& joystickEventId) {
    if (signalTaken) return false;
    event = NextWindowEvent();
    if (event != WindowEvent::kNone) return true;
    // Set before the signal is asked for, so the next call ends the pass. Window events that the
    // joystick handler causes wait for the next pump.
    signalTaken = true;
    event = WindowEvent::kJoystick;
    return Input().TakeJoystickSignal(joystickEventId);
  });
}

void Host::Dispatch(WindowEvent event, int32_t joystickEventId) {
  // The event has already been taken by now, so without handlers it is lost.
  if (events_ == nullptr) return;
  switch (event) {
    case WindowEvent::kNone:
      break;
    case WindowEvent::kClick:
      events_->Form_Click();
      break;
    case WindowEvent::kClose: {
      int16_t cancel = 0;
      events_->Form_Unload(cancel);
      break;
    }
    case WindowEvent::kJoystick:
      events_->DirectXEvent_DXCallback(joystickEventId);
      break;
    case WindowEvent::kJoystickAttached:
      events_->JoystickAttached();
      break;
  }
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
