// The shared menu rules.
#include "game/frontend/menu_rules.h"

#include <iterator>

#include "input/input.h"

namespace zepa {

namespace {
// Decides which device steers each input pass and when the cursor moves, with the waiting time
// kept in the shared FrontEndState.
constexpr int16_t kMoveCooldown = 20;
}  // namespace

int16_t PassDevice(const Input& input, int pass) {
  if (pass == 1) return input.PlayerDevice[1];
  if (pass == 2) return input.PlayerDevice[2];
  // Keeps key set 1 from being read twice in one frame.
  const bool keySet1Taken = input.PlayerDevice[1] == KeySet1 || input.PlayerDevice[2] == KeySet1;
  return keySet1Taken ? ComputerDevice : KeySet1;
}

bool CursorStep(FrontEndState& state, int16_t axisY, int16_t lastItem) {
  // After a step, the next 20 calls only count down; the 21st may move again.
  if (state.MoveCooldown >= 1) {
    --state.MoveCooldown;
    return false;
  }
  const int16_t before = state.MenuCursor;
  if (axisY > 0 && state.MenuCursor < lastItem) {
    ++state.MenuCursor;
    state.MoveCooldown = kMoveCooldown;
  }
  if (axisY < 0 && state.MenuCursor > 0) {
    --state.MenuCursor;
    state.MoveCooldown = kMoveCooldown;
  }
  return state.MenuCursor != before;
}

std::string_view DeviceLabel(const FrontEndState& state, int16_t device) {
  // Checked before indexing; an unknown number gives an empty label.
  if (device < 0 || static_cast<size_t>(device) >= std::size(state.DeviceName)) return {};
  return state.DeviceName[device];
}

}  // namespace zepa
