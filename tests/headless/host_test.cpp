// The host code every host shares, seen through the headless host: the pump dispatches window
// events in order and then one joystick signal, never runs handlers inside one another, and
// closing the window and ending the process do what the game relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/headless_host.h"

namespace zepa {
namespace {

// Records what it is handed; a click can pump again from inside the handler.
class Handlers final : public WindowEvents {
 public:
  explicit Handlers(Host& host) : host_(host) {}
  void Form_Click() override {
    seen.push_back(depth_ == 0 ? "click" : "nested click");
    ++depth_;
    if (pumpOnClick) host_.PumpMessages();
    --depth_;
  }
  void Form_Unload(int16_t& /*cancel*/) override { seen.push_back("unload"); }
  void DirectXEvent_DXCallback(int32_t eventId) override {
    seen.push_back((depth_ == 0 ? "joystick " : "nested joystick ") + std::to_string(eventId));
  }
  void JoystickAttached() override { seen.push_back("attached"); }

  std::vector<std::string> seen;
  bool pumpOnClick = false;

 private:
  Host& host_;
  int depth_ = 0;
};

TEST(HostTest, APumpDispatchesTheWindowEventsInOrderThenOneJoystickSignal) {
  HeadlessHost host;
  Handlers handlers(host);
  host.SetWindowEvents(&handlers);
  const int32_t event = host.Keys().CreateJoystickEvent();
  host.Keys().SignalJoystickEvent(event);
  host.Keys().SignalJoystickEvent(event);  // two signals before a pump are one
  host.QueueClick();
  host.QueueJoystickAttached();
  host.QueueClose();
  host.PumpMessages();
  EXPECT_EQ(handlers.seen,
            (std::vector<std::string>{"click", "attached", "unload", "joystick " + std::to_string(event)}));
  handlers.seen.clear();
  host.PumpMessages();
  EXPECT_TRUE(handlers.seen.empty());
  host.SetWindowEvents(nullptr);
}

TEST(HostTest, APumpFromInsideAHandlerDispatchesNothing) {
  HeadlessHost host;
  Handlers handlers(host);
  host.SetWindowEvents(&handlers);
  handlers.pumpOnClick = true;
  host.Keys().SignalJoystickEvent(host.Keys().CreateJoystickEvent());
  host.QueueClick();
  host.QueueClick();
  host.PumpMessages();
  // The inner pumps took nothing: both clicks, then the signal, came from the outer one.
  EXPECT_EQ(handlers.seen, (std::vector<std::string>{"click", "click", "joystick 1"}));
  EXPECT_EQ(host.Pumps(), 3u);
  host.SetWindowEvents(nullptr);
}

TEST(HostTest, ClosingTheWindowRunsUnloadAndEndingTheProcessThrowsItsStatus) {
  HeadlessHost host;
  host.CloseMainWindow();  // no handlers yet: nothing to run
  Handlers handlers(host);
  host.SetWindowEvents(&handlers);
  host.CloseMainWindow();
  EXPECT_EQ(handlers.seen, (std::vector<std::string>{"unload"}));
  try {
    host.EndProcess(3);
    FAIL() << "EndProcess returned";
  } catch (const ProcessEnd& end) {
    EXPECT_EQ(end.status, 3);
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"CloseMainWindow", "CloseMainWindow", "EndProcess 3"}));
  host.SetWindowEvents(nullptr);
}

}  // namespace
}  // namespace zepa
