// The option screen: its frame, its input passes and the device cycling.
#include "game/frontend/option_screen.h"

#include "app/program.h"
#include "game/frontend/backdrop.h"
#include "game/frontend/menu_layout.h"
#include "game/frontend/transitions.h"
#include "graphics/menu_panels.h"
#include "graphics/sprite_text.h"

namespace zepa {

namespace {

constexpr int16_t kPlayer1 = 0;
constexpr int16_t kPlayer2 = 1;
constexpr int16_t kOk = 2;
constexpr int16_t kCancel = 3;
constexpr int16_t kLastOptionItem = 3;
constexpr int16_t kChoiceCooldown = 20;
constexpr int16_t kLastDevice = 4;
constexpr int kCursorBoxStep = 80;
constexpr int16_t kMenuFrameInterval = 10;

constexpr MenuWord kHeading{"OPTION", 40, 10, 17, kAlwaysShaken};
constexpr MenuWord kPlayer1Label{"PLAYER1", 40, 120, 10, kPlayer1};
constexpr MenuWord kPlayer2Label{"PLAYER2", 40, 200, 10, kPlayer2};
constexpr MenuWord kOkWord{"OK", 40, 280, 25, kOk};
constexpr MenuWord kCancelWord{"CANCEL", 40, 360, 17, kCancel};

// A device name stands under its player's label and trembles with it.
void DrawDeviceName(Program& p, int16_t device, int y, int16_t item) {
  const int shake = p.frontEnd.MenuCursor == item ? 1 : 0;
  DrawSpriteText(p.graphics, p.random, DeviceLabel(p.frontEnd, device), 140, y, 10, shake);
}

void DrawOptionScreen(Program& p) {
  FrontEndState& fe = p.frontEnd;
  const int16_t cursor = fe.MenuCursor;
  DrawMenuWord(p.graphics, p.random, kHeading, cursor);
  DrawCursorBox(p.graphics, kCursorBoxTop + kCursorBoxStep * cursor);
  DrawMenuWord(p.graphics, p.random, kPlayer1Label, cursor);
  DrawDeviceName(p, fe.PendingDevice1, 150, kPlayer1);
  DrawMenuWord(p.graphics, p.random, kPlayer2Label, cursor);
  DrawDeviceName(p, fe.PendingDevice2, 230, kPlayer2);
  DrawMenuWord(p.graphics, p.random, kOkWord, cursor);
  DrawMenuWord(p.graphics, p.random, kCancelWord, cursor);
}

}  // namespace

int16_t NextDevice(int16_t device, int16_t other) {
  auto step = [](int16_t e) { return static_cast<int16_t>(e + 1 > kLastDevice ? 1 : e + 1); };
  int16_t next = step(device);
  if (next == other) next = step(next);
  return next;
}

bool OptionScreenPass(Program& p, int16_t device) {
  FrontEndState& fe = p.frontEnd;
  if (fe.ChoiceCooldown >= 1) {
    --fe.ChoiceCooldown;
  } else if (p.input.InputState[device][Button2] != 0) {
    switch (fe.MenuCursor) {
      case kPlayer1:
        fe.PendingDevice1 = NextDevice(fe.PendingDevice1, fe.PendingDevice2);
        fe.ChoiceCooldown = kChoiceCooldown;
        p.sound.Cues.Post(Cue::kDeviceChange);
        break;
      case kPlayer2:
        fe.PendingDevice2 = NextDevice(fe.PendingDevice2, fe.PendingDevice1);
        fe.ChoiceCooldown = kChoiceCooldown;
        p.sound.Cues.Post(Cue::kDeviceChange);
        break;
      case kOk:
        p.sound.Cues.Post(Cue::kChoice);
        PanelSwapOut(p);
        fe.MenuCursor = 0;
        p.input.PlayerDevice[1] = fe.PendingDevice1;
        p.input.PlayerDevice[2] = fe.PendingDevice2;
        return true;
      case kCancel:
        p.sound.Cues.Post(Cue::kChoice);
        PanelSwapOut(p);
        fe.MenuCursor = 0;
        return true;
      default:
        break;
    }
  }
  if (CursorStep(fe, p.input.InputState[device][AxisY], kLastOptionItem)) p.sound.Cues.Post(Cue::kCursorStep);
  return false;
}

bool OptionScreenFrame(Program& p) {
  p.graphics.BlitBackground();
  p.input.PollJoysticks();
  p.input.ReadKeyboard();
  // The devices assigned when the screen opened keep control of it, whatever is being edited.
  for (int pass = 1; pass <= 3; ++pass) {
    if (OptionScreenPass(p, PassDevice(p.input, pass))) return true;
  }
  DrawMenuBackdrop(p);
  DrawMenuPanels(p.graphics);
  DrawOptionScreen(p);
  DrawTitleWord(p);
  p.graphics.FlipFrame();
  p.pacing.WaitFrame(kMenuFrameInterval);
  return false;
}

void RunOptionScreen(Program& p) {
  FrontEndState& fe = p.frontEnd;
  fe.MenuCursor = 0;
  fe.PendingDevice1 = p.input.PlayerDevice[1];
  fe.PendingDevice2 = p.input.PlayerDevice[2];
  while (!OptionScreenFrame(p)) {
  }
}

}  // namespace zepa
