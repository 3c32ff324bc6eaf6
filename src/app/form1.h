// The main window: start-up, shut-down and the routing of window events and joystick
// notifications.
#pragma once

#include <cstdint>
#include <functional>

#include "app/program.h"
#include "platform/host.h"

namespace zepa {

class Form1 final : public WindowEvents {
 public:
  explicit Form1(Program& program) : program_(program) {}

  // Starts everything in order, then runs the front end, which never returns.
  void Form_Load();
  void Form_Click() override;
  void Form_Unload(int16_t& cancel) override;
  void DirectXEvent_DXCallback(int32_t eventId) override;
  void JoystickAttached() override;

 private:
  Program& program_;
};

// Runs the whole game on a host and returns the process's exit status. `prepare` sees the program
// before start-up (the replay hosts take their checksums from it).
int RunGame(Host& host, const std::function<void(Program&)>& prepare = {});

}  // namespace zepa
