// The main window's handlers.
#include "app/form1.h"

#include <memory>
#include <string>

#include "core/platform_error.h"

namespace zepa {

void Form1::Form_Load() {
  Program& p = program_;
  p.pacing.FrameMark = p.host.NowMs();
  p.input.InitInput();
  p.sound.InitMusic();
  p.sound.CheckSoundDevice();
  p.graphics.InitDisplay();
  p.host.ShowMainWindow();
  const int16_t joysticks = p.input.DeviceCount;
  for (int16_t i = 1; i <= joysticks; ++i) p.input.SetUpJoystick(i);
  p.sound.MusicFileName = "music002.Mid";
  // The tune plays from the first mode-menu frame on, through every screen and match.
  p.sound.StartSound();
  p.input.PlayerDevice[1] = KeySet1;
  p.input.PlayerDevice[2] = KeySet2;
  p.RunFrontEnd();
}

void Form1::Form_Click() { program_.host.CloseMainWindow(); }

void Form1::Form_Unload(int16_t& /*cancel*/) {
  // The cancel flag is ignored: the window always closes.
  program_.graphics.ReleaseDisplay();
  program_.sound.StopMusic();
  program_.host.EndProcess(0);
}

void Form1::DirectXEvent_DXCallback(int32_t eventId) {
  Input& input = program_.input;
  const int16_t joysticks = input.DeviceCount;
  for (int16_t i = 1; i <= joysticks; ++i) input.HandleJoystickEvent(eventId, i);
}

void Form1::JoystickAttached() { program_.input.AttachJoystick(); }

int RunGame(Host& host, const std::function<void(Program&)>& prepare) {
  auto program = std::make_unique<Program>(host);
  if (prepare) prepare(*program);
  Form1 form(*program);
  host.SetWindowEvents(&form);
  struct Detach {
    Host& host;
    ~Detach() { host.SetWindowEvents(nullptr); }
  } detach{host};
  try {
    form.Form_Load();
  } catch (const ProcessEnd& end) {
    return end.status;
  } catch (const PlatformError& error) {
    // The platform's error report: all of it on standard error, and the brief of it (the file
    // and the reason) in a box that fits the smallest screen.
    const std::string text = std::string(error.what()) + " (error " + std::to_string(error.Number()) + ")";
    host.WriteError("zepa: " + text);
    host.ShowMessageBox(error.Brief(), kAppTitle);
    return 1;
  } catch (const std::exception& error) {
    const std::string text = error.what();
    host.WriteError("zepa: " + text);
    host.ShowMessageBox(text, kAppTitle);
    return 1;
  }
  return 0;
}

}  // namespace zepa
