// Keyboard and joysticks of the real machine, read through SDL: the keyboard by physical key
// position in DirectInput key codes, and the joysticks in SDL's order (those plugged in later
// after them), game controllers with their buttons in the places players expect.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host_input.h"

namespace zepa {

// The DirectInput key code of the key at an SDL scancode's position; 0 for a key that has none.
uint8_t DirectInputKeyOf(SDL_Scancode scancode);

class SdlInput final : public HostInput {
 public:
  SdlInput() = default;
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  void GetKeyboardState(uint8_t state[256]) override;
  // Opens SDL's joystick and game controller subsystems on the first call.
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override;

  // Every event the pump takes is offered here first.
  void HandleEvent(const SDL_Event& event);
  // True once after a joystick that is none of ours was plugged in: the pump then tells the game.
  bool TakeJoystickArrival();

 private:
  // SDL_Quit frees every open joystick itself; closing one after that would free it twice.
  struct JoystickCloser {
    void operator()(SDL_Joystick* joystick) const;
  };
  struct ControllerCloser {
    void operator()(SDL_GameController* controller) const;
  };
  struct Pad {
    HostJoystick info;
    SDL_JoystickGUID guid{};
    SDL_JoystickID instance = -1;  // -1 while unplugged
    std::unique_ptr<SDL_GameController, ControllerCloser> controller;
    std::unique_ptr<SDL_Joystick, JoystickCloser> rawJoystick;
    SDL_Joystick* joystick = nullptr;  // of the controller or the raw joystick
    bool described = false;            // info and guid are filled in
  };

  bool OpenJoystickSubsystem();
  // Opens SDL's device `deviceIndex` into `pad`; false when SDL cannot open it.
  bool Open(Pad& pad, int deviceIndex);
  void Close(Pad& pad);
  Pad* FindPad(SDL_JoystickID instance);
  void OnJoystickAdded(int deviceIndex);

  std::array<bool, SDL_NUM_SCANCODES> down_{};
  std::array<uint8_t, 256> tapped_{};
  bool joystickSubsystem_ = false;
  std::vector<Pad> pads_;  // by slot
  std::vector<SDL_JoystickID> unopenable_;
  bool arrived_ = false;
};

}  // namespace zepa
