// The mode menu: its frame, its three input passes and what its items start.
#include "game/frontend/front_end.h"

#include <iterator>

#include "app/program.h"
#include "game/frontend/backdrop.h"
#include "game/frontend/menu_layout.h"
#include "game/frontend/option_screen.h"
#include "game/frontend/transitions.h"
#include "graphics/menu_panels.h"

namespace zepa {

namespace {

constexpr int16_t kSingle = 0;
constexpr int16_t kBattle = 1;
constexpr int16_t kOption = 2;
constexpr int16_t kLastModeItem = 2;
constexpr int16_t kMoveCooldown = 20;
constexpr int kCursorBoxStep = 40;
constexpr int16_t kMenuFrameInterval = 10;

constexpr MenuWord kHeadings[] = {
    {"SELECT", 40, 10, 17, kAlwaysShaken},
    {"GAMEMODE", 40, 35, 7, kAlwaysShaken},
};
constexpr MenuWord kItems[] = {
    {"SINGLE", 40, 120, 17, kSingle},
    {"BATTLE", 40, 160, 17, kBattle},
    {"OPTION", 40, 200, 17, kOption},
};

void DrawModeMenu(Program& p) {
  const int16_t cursor = p.frontEnd.MenuCursor;
  for (const MenuWord& word : kHeadings) DrawMenuWord(p.graphics, p.random, word, cursor);
  DrawCursorBox(p.graphics, kCursorBoxTop + kCursorBoxStep * cursor);
  for (const MenuWord& word : kItems) DrawMenuWord(p.graphics, p.random, word, cursor);
}

void PlaySingle(Program& p, const MatchRunner& runMatch) {
  CurtainClose(p);
  int16_t& playerTwo = p.input.PlayerDevice[2];
  const int16_t remembered = playerTwo;
  playerTwo = ComputerDevice;
  runMatch(p);
  playerTwo = remembered;
}

}  // namespace

int16_t PassDevice(const Input& input, int pass) {
  if (pass == 1) return input.PlayerDevice[1];
  if (pass == 2) return input.PlayerDevice[2];
  const bool keySet1Taken = input.PlayerDevice[1] == KeySet1 || input.PlayerDevice[2] == KeySet1;
  return keySet1Taken ? ComputerDevice : KeySet1;
}

bool CursorStep(FrontEndState& state, int16_t axisY, int16_t lastItem) {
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
  if (device < 0 || static_cast<size_t>(device) >= std::size(state.DeviceName)) return {};
  return state.DeviceName[device];
}

void ModeMenuPass(Program& p, int16_t device, const MatchRunner& runMatch) {
  FrontEndState& fe = p.frontEnd;
  // The held value is what counts, not a new press: a button still down when a screen returns
  // chooses again. Deliberate.
  if (p.input.InputState[device][Button2] != 0) {
    p.sound.Cues.Post(Cue::kChoice);
    switch (fe.MenuCursor) {
      case kSingle:
        PlaySingle(p, runMatch);
        break;
      case kBattle:
        runMatch(p);
        break;
      case kOption:
        PanelSwapIn(p);
        RunOptionScreen(p);
        break;
      default:
        break;
    }
  }
  if (CursorStep(fe, p.input.InputState[device][AxisY], kLastModeItem)) p.sound.Cues.Post(Cue::kCursorStep);
}

void ModeMenuFrame(Program& p, const MatchRunner& runMatch) {
  p.graphics.BlitBackground();
  p.input.PollJoysticks();
  p.input.ReadKeyboard();
  for (int pass = 1; pass <= 3; ++pass) {
    const int16_t device = PassDevice(p.input, pass);
    if (device == ComputerDevice) {
      // Whatever the computer opponent left in its row must never move a menu.
      p.input.InputState[ComputerDevice][AxisY] = 0;
      p.input.InputState[ComputerDevice][Button2] = 0;
    }
    ModeMenuPass(p, device, runMatch);
  }
  // An action that ran in a pass left its last picture in the back buffer; this frame is drawn
  // over it without a fresh background. Deliberate.
  DrawMenuBackdrop(p);
  DrawMenuPanels(p.graphics);
  DrawModeMenu(p);
  DrawTitleWord(p);
  p.graphics.FlipFrame();
  p.pacing.WaitFrame(kMenuFrameInterval);
}

void RunFrontEnd(Program& p) {
  p.frontEnd = FrontEndState{};
  const MatchRunner runMatch = RunMatch;
  for (;;) ModeMenuFrame(p, runMatch);
}

}  // namespace zepa
