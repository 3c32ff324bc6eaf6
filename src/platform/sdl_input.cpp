// Keyboard and joysticks of the real machine.
#include "platform/sdl_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/direct_input_keys.h"

namespace zepa {

namespace {

// Turns SDL's keyboard and pad events into polled state in DirectInput's terms: key codes, axis
// slots, buttons and hat angles. Key events update two tables, one of keys held now and one of
// keys tapped since the last read, which GetKeyboardState merges. Pads live in pads_, where a
// pad's index is its slot number for good: unplugging closes the handles but keeps the entry, and
// a pad with the same GUID can take it over again. Pad events carry no values onward; they only
// announce the slot, and ReadJoystick fetches the current values from SDL. A pad not seen before
// merely sets a flag, and is opened when AttachedJoysticks next runs.
struct KeyPosition {
  SDL_Scancode scancode;
  uint8_t dik;
};

// Every key of a PC keyboard (and the common media keys), by position.
constexpr KeyPosition kKeyPositions[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    // The key left of Enter on ISO keyboards sits where the US backslash sits.
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
};

// Inverts the position list into a table indexed by scancode. Entries not listed stay 0, which the
// callers take as "no key". Two scancodes may share one code, as both backslash positions do.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> MakeKeyTable() {
  std::array<uint8_t, SDL_NUM_SCANCODES> table{};
  for (const KeyPosition& k : kKeyPositions) table[k.scancode] = k.dik;
  return table;
}

// Built at compile time, so a listed scancode beyond the end of the table would stop the build
// instead of writing out of bounds.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kDikOfScancode = MakeKeyTable();

// A game controller's buttons in the order of the joystick state. The game chooses and fires with
// its second button and thrusts with its first, so the bottom face button (SDL's A, by position),
// every pad's confirm button, comes second, after the right one (B); then the left (X) and top (Y)
// face buttons, the shoulders, back, start, the stick clicks, guide and the extras. The d-pad is
// hat 0.
constexpr SDL_GameControllerButton kControllerButtons[] = {
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

// A game controller's axes by axis slot: X, Y, Z, Rx, Ry, Rz.
constexpr SDL_GameControllerAxis kControllerAxes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// Hundredths of a degree clockwise from up, for a direction of x (right) and y (down).
int32_t PovOf(int x, int y) {
  if (x == 0 && y == 0) return kPovCentred;
  static constexpr int32_t kByDirection[3][3] = {
      {31500, 27000, 22500},  // x = -1: up-left, left, down-left
      {0, kPovCentred, 18000},
      {4500, 9000, 13500},
  };
  // Shifting both directions by one turns -1..1 into an index of 0..2. Right and up, x = 1 and y =
  // -1, reads row 2, column 0: 4500, or 45 degrees.
  return kByDirection[x + 1][y + 1];
}

// Opposite bits cancel out: left and right together give x = 0, so a hat reporting left, right and
// up reads as plain up, 0.
int32_t PovOfHat(Uint8 hat) {
  const int x = ((hat & SDL_HAT_RIGHT) != 0 ? 1 : 0) - ((hat & SDL_HAT_LEFT) != 0 ? 1 : 0);
  const int y = ((hat & SDL_HAT_DOWN) != 0 ? 1 : 0) - ((hat & SDL_HAT_UP) != 0 ? 1 : 0);
  return PovOf(x, y);
}

// SDL's GUID is a plain struct of bytes without a comparison of its own.
bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) {
  return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

}  // namespace

uint8_t DirectInputKeyOf(SDL_Scancode scancode) {
  // A negative scancode becomes a huge index here, so the single bound check below turns away
  // values at both ends.
  const auto index = static_cast<size_t>(scancode);
  return index < kDikOfScancode.size() ? kDikOfScancode[index] : 0;
}

// SdlHost's destructor calls SDL_Quit before its input_ member is destroyed, and SDL_Quit has by
// then closed the joysticks itself. Closing one again would touch freed memory, so the handle is
// dropped when the subsystem is already down.
void SdlInput::JoystickCloser::operator()(SDL_Joystick* joystick) const {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(joystick);
}

// The same guard as for joysticks, asked of the game controller subsystem, which SDL_Quit also
// shuts down.
void SdlInput::ControllerCloser::operator()(SDL_GameController* controller) const {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerClose(controller);
}

SdlInput::~SdlInput() {
  // The pads go first, while the subsystem their handles belong to is still running.
  pads_.clear();
  // SDL counts subsystem starts, so only a start that succeeded here is paired with a stop, and
  // none is needed once SDL_Quit has run.
  if (joystickSubsystem_ && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  }
}

// --- Keyboard ---

void SdlInput::GetKeyboardState(uint8_t state[256]) {
  // Starts from the latched taps and then clears them, so each tap is reported by exactly one
  // read. A key pressed and released between two reads shows 0x80 in the first read after it and 0
  // in the next.
  std::copy(tapped_.begin(), tapped_.end(), state);
  tapped_.fill(0);
  // Held keys are only ever added, never cleared: a released scancode must not wipe out a tap, nor
  // another key with the same code that is still down.
  for (const KeyPosition& k : kKeyPositions) {
    if (down_[k.scancode]) state[k.dik] = 0x80;
  }
}

// --- Joysticks ---

bool SdlInput::OpenJoystickSubsystem() {
  if (joystickSubsystem_) return true;
  // Joysticks play on while another window is in front.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // A, B, X, Y by position (bottom, right, left, top), also on pads that print other letters.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // A machine whose joysticks SDL cannot open simply has none.
  joystickSubsystem_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  // After a failure the flag stays false, so the next call tries again.
  return joystickSubsystem_;
}

// Opens the devices not yet known, then lists the pads that are plugged in. Unplugged pads keep
// their entry but are left out: with slot 0 unplugged and slot 1 present, the list holds slot 1
// alone, and a further new pad gets slot 2.
std::vector<HostJoystick> SdlInput::AttachedJoysticks() {
  std::vector<HostJoystick> attached;
  if (!OpenJoystickSubsystem()) return attached;
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    if (FindPad(SDL_JoystickGetDeviceInstanceID(index)) != nullptr) continue;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    // SDL gives a device a new instance id each time it is plugged in, so a device that failed is
    // left alone until it is reconnected.
    if (std::find(unopenable_.begin(), unopenable_.end(), instance) != unopenable_.end()) continue;
    Pad pad;
    // The index the pad will have once it is pushed. A failed open pushes nothing and so uses up
    // no slot.
    pad.info.slot = static_cast<int>(pads_.size());
    if (Open(pad, index)) {
      pads_.push_back(std::move(pad));
    } else {
      unopenable_.push_back(instance);
    }
  }
  for (const Pad& pad : pads_) {
    if (pad.instance >= 0) attached.push_back(pad.info);
  }
  return attached;
}

// Opens the device into pad, for a new entry and for a returning one alike. For a device that is
// no game controller the raw path is reached only if pad.joystick is null on entry, which Close
// ensures for a returning pad.
bool SdlInput::Open(Pad& pad, int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) {
    pad.controller.reset(SDL_GameControllerOpen(deviceIndex));
    // This pointer is borrowed from the controller, which closes the joystick with itself; only
    // rawJoystick owns a joystick handle directly.
    pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller.get()) : nullptr;
  }
  if (pad.joystick == nullptr) {
    // Not a game controller, or one SDL could not map: read it raw.
    pad.controller.reset();
    pad.rawJoystick.reset(SDL_JoystickOpen(deviceIndex));
    pad.joystick = pad.rawJoystick.get();
  }
  if (pad.joystick == nullptr) return false;
  pad.instance = SDL_JoystickInstanceID(pad.joystick);
  if (pad.described) return true;  // plugged back in: it keeps what it was

  pad.described = true;
  // Kept after the pad is unplugged: OnJoystickAdded compares it to find the pad's old slot.
  pad.guid = SDL_JoystickGetGUID(pad.joystick);
  const char* name = SDL_JoystickName(pad.joystick);
  pad.info.productName = name != nullptr ? name : "Joystick";
  // A game controller's d-pad, and a plain joystick's first hat, steer like the stick.
  pad.info.dpadMovesStick = true;
  if (pad.controller) {
    for (int slot = 0; slot < static_cast<int>(std::size(kControllerAxes)); ++slot) {
      // Only axes the pad really has are listed, and ReadJoystick reads just these. A pad without
      // a right trigger gets slots 0 to 4 and no slot 5.
      if (SDL_GameControllerHasAxis(pad.controller.get(), kControllerAxes[slot]) == SDL_TRUE)
        pad.info.axisSlots.push_back(slot);
    }
  } else {
    // A raw joystick's axis numbers serve directly as slots, cut off at the slots available. SDL
    // reports an error as a negative count, which leaves the list empty.
    const int axes = std::min(SDL_JoystickNumAxes(pad.joystick), kJoystickAxisSlots);
    for (int slot = 0; slot < axes; ++slot) pad.info.axisSlots.push_back(slot);
  }
  return true;
}

// Lets go of the device but keeps the slot, GUID and description, which the pad needs if it comes
// back. The borrowed pointer must be cleared along with its owner.
void SdlInput::Close(Pad& pad) {
  pad.controller.reset();
  pad.rawJoystick.reset();
  pad.joystick = nullptr;
  pad.instance = -1;
}

SdlInput::Pad* SdlInput::FindPad(SDL_JoystickID instance) {
  // Closed pads hold -1, so without this test an invalid id would match the first unplugged pad.
  if (instance < 0) return nullptr;
  for (Pad& pad : pads_) {
    if (pad.instance == instance) return &pad;
  }
  return nullptr;
}

// Returns false for an unknown slot or an absent pad, and then leaves reading untouched.
bool SdlInput::ReadJoystick(int slot, HostJoystickReading& reading) {
  if (slot < 0 || static_cast<size_t>(slot) >= pads_.size()) return false;
  const Pad& pad = pads_[static_cast<size_t>(slot)];
  // Asking SDL as well catches a pad that is gone but whose removal event has not been handled
  // yet.
  if (pad.joystick == nullptr || SDL_JoystickGetAttached(pad.joystick) != SDL_TRUE) return false;
  // Resets everything first, so that axes, buttons and hats the pad lacks keep their defaults and
  // not values from an earlier read.
  reading = HostJoystickReading{};
  if (SDL_GameController* c = pad.controller.get()) {
    // Values pass on in SDL's own ranges: sticks run from -32768 to 32767, but the triggers in
    // slots 2 and 5 from 0 to 32767.
    for (const int axis : pad.info.axisSlots) reading.axes[axis] = SDL_GameControllerGetAxis(c, kControllerAxes[axis]);
    for (size_t b = 0; b < std::size(kControllerButtons); ++b)
      reading.buttons[b] = SDL_GameControllerGetButton(c, kControllerButtons[b]);
    const auto held = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0 ? 1 : 0; };
    // The d-pad is four buttons to SDL, so it is folded into one direction: down and left held
    // give PovOf(-1, 1), which is 22500.
    reading.povs[0] = PovOf(held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - held(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                            held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) - held(SDL_CONTROLLER_BUTTON_DPAD_UP));
    return true;
  }
  SDL_Joystick* j = pad.joystick;
  for (const int axis : pad.info.axisSlots) reading.axes[axis] = SDL_JoystickGetAxis(j, axis);
  // Hats and buttons are capped at what the reading can hold, and a negative count, SDL's error,
  // skips the loop.
  const int hats = std::min(SDL_JoystickNumHats(j), kJoystickPovs);
  for (int h = 0; h < hats; ++h) reading.povs[h] = PovOfHat(SDL_JoystickGetHat(j, h));
  const int buttons = std::min(SDL_JoystickNumButtons(j), kJoystickButtons);
  for (int b = 0; b < buttons; ++b) reading.buttons[b] = SDL_JoystickGetButton(j, b);
  return true;
}

bool SdlInput::JoystickConnected(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= pads_.size()) return false;
  const Pad& pad = pads_[static_cast<size_t>(slot)];
  return pad.joystick != nullptr && SDL_JoystickGetAttached(pad.joystick) == SDL_TRUE;
}

// Reading the flag clears it, so several pads that arrive together are reported once. That is
// enough, as AttachedJoysticks looks through all devices.
bool SdlInput::TakeJoystickArrival() {
  const bool arrived = arrived_;
  arrived_ = false;
  return arrived;
}

void SdlInput::OnJoystickAdded(int deviceIndex) {
  // The added event carries a device index, unlike the other joystick events, which carry an
  // instance id. The index can shift as devices come and go, so the pad is identified by its id.
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // Already ours (SDL announces the pads found at start-up too), or one SDL could not open.
  if (FindPad(instance) != nullptr) return;
  if (std::find(unopenable_.begin(), unopenable_.end(), instance) != unopenable_.end()) return;
  // A pad we had comes back into its old slot.
  const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
  for (Pad& pad : pads_) {
    // A GUID names a kind of device rather than one unit. If two equal pads in slots 0 and 1 are
    // both unplugged, whichever returns first takes slot 0.
    if (pad.instance >= 0 || !SameGuid(pad.guid, guid)) continue;
    if (Open(pad, deviceIndex)) Announce(pad.info.slot);
    return;
  }
  // A new one is opened when the game asks for the attached joysticks again.
  arrived_ = true;
}

// --- Events ---

void SdlInput::HandleEvent(const SDL_Event& event) {
  // Stays -1 unless an event names a pad.
  SDL_JoystickID changed = -1;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Scancode scancode = event.key.keysym.scancode;
      const bool down = event.type == SDL_KEYDOWN;
      // A modifier is latched on release too. Suppose Shift goes down, a read clears its tap, and
      // then a letter is pressed and Shift released before the next read: that read must still
      // show both.
      const uint8_t dik = DirectInputKeyOf(scancode);
      // Latched until the next read, so that a tap, or a chord typed quickly, is not lost.
      if (dik != 0 && (down || (IsModifierKey(dik) && down_[scancode]))) tapped_[dik] = 0x80;
      // Comes after the latch test, which needs to know whether the key was down before this
      // event.
      down_[scancode] = down;
      return;
    }
    case SDL_JOYDEVICEADDED:
      // Until the game has asked for joysticks, arrivals are ignored; AttachedJoysticks finds the
      // devices present when it opens the subsystem.
      if (joystickSubsystem_) OnJoystickAdded(event.jdevice.which);
      return;
    case SDL_JOYDEVICEREMOVED:
      if (Pad* pad = FindPad(event.jdevice.which)) {
        // Closed before it is announced, so that ReadJoystick already reports the slot as absent.
        Close(*pad);
        Announce(pad->info.slot);
      }
      return;
    case SDL_JOYAXISMOTION:
      changed = event.jaxis.which;
      break;
    case SDL_JOYBALLMOTION:
      changed = event.jball.which;
      break;
    case SDL_JOYHATMOTION:
      changed = event.jhat.which;
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      changed = event.jbutton.which;
      break;
    // A mapped pad sends both joystick and controller events for one movement, so its slot may be
    // announced twice.
    case SDL_CONTROLLERAXISMOTION:
      changed = event.caxis.which;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      changed = event.cbutton.which;
      break;
    default:
      return;
  }
  // Events of a device that is not open in pads_ find no pad and are dropped.
  if (const Pad* pad = FindPad(changed)) Announce(pad->info.slot);
}

}  // namespace zepa
