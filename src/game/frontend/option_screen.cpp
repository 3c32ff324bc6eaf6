// The option screen: its frame, its input passes and the device cycling.
#include "game/frontend/option_screen.h"

#include "game/frontend/backdrop.h"
#include "game/frontend/menu_layout.h"
#include "game/frontend/menu_rules.h"
#include "game/frontend/transitions.h"
#include "graphics/menu_panels.h"
#include "graphics/sprite_text.h"
#include "input/input.h"
#include "pacing/frame_pacing.h"
#include "sound/cues.h"

namespace zepa {

namespace {

// These numbers are both the cursor's values and the rows' order from top to bottom. The drawing,
// the choice switch and the cursor's limit all rely on them, so a new row must be added in all
// three.
constexpr int16_t kPlayer1 = 0;
constexpr int16_t kPlayer2 = 1;
constexpr int16_t kOk = 2;
constexpr int16_t kCancel = 3;
constexpr int16_t kLastOptionItem = 3;
// Counted in input passes, not frames: a pass takes off one, so at three passes a frame 20 lasts
// about seven frames. A held button therefore cycles devices slowly.
constexpr int16_t kChoiceCooldown = 20;
constexpr int16_t kLastDevice = 4;
// Matches the spacing of the item words below, at y 120, 200, 280 and 360; cursor 2 puts the box
// 160 below its top position.
constexpr int kCursorBoxStep = 80;
constexpr int16_t kMenuFrameInterval = 10;

constexpr MenuWord kHeading{"OPTION", 40, 10, 17, kAlwaysShaken};
constexpr MenuWord kPlayer1Label{"PLAYER1", 40, 120, 10, kPlayer1};
constexpr MenuWord kPlayer2Label{"PLAYER2", 40, 200, 10, kPlayer2};
constexpr MenuWord kOkWord{"OK", 40, 280, 25, kOk};
constexpr MenuWord kCancelWord{"CANCEL", 40, 360, 17, kCancel};

// A device name stands under its player's label and trembles with it.
void DrawDeviceName(Graphics& g, Random& random, const FrontEndState& fe, int16_t device, int y, int16_t item) {
  const int shake = fe.MenuCursor == item ? 1 : 0;
  DrawSpriteText(g, random, DeviceLabel(fe, device), 140, y, 10, shake);
}

void DrawOptionScreen(Graphics& g, Random& random, const FrontEndState& fe) {
  const int16_t cursor = fe.MenuCursor;
  DrawMenuWord(g, random, kHeading, cursor);
  // The box goes down before the item words so that they stand on top of it.
  DrawCursorBox(g, kCursorBoxTop + kCursorBoxStep * cursor);
  DrawMenuWord(g, random, kPlayer1Label, cursor);
  DrawDeviceName(g, random, fe, fe.PendingDevice1, 150, kPlayer1);
  DrawMenuWord(g, random, kPlayer2Label, cursor);
  DrawDeviceName(g, random, fe, fe.PendingDevice2, 230, kPlayer2);
  DrawMenuWord(g, random, kOkWord, cursor);
  DrawMenuWord(g, random, kCancelWord, cursor);
}

}  // namespace

// One extra step is enough because only one number is barred: device 3 with other 4 steps to 4,
// then wraps to 1, and device 4 with other 1 gives 2.
int16_t NextDevice(int16_t device, int16_t other) {
  auto step = [](int16_t e) { return static_cast<int16_t>(e + 1 > kLastDevice ? 1 : e + 1); };
  int16_t next = step(device);
  if (next == other) next = step(next);
  return next;
}

bool OptionScreenPass(FrontEndState& fe, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
                      int16_t device) {
  // The cooldown holds back only the button; the cursor step at the end still runs.
  if (fe.ChoiceCooldown >= 1) {
    --fe.ChoiceCooldown;
  } else if (input.InputState[device][Button2] != 0) {
    switch (fe.MenuCursor) {
      case kPlayer1:
        fe.PendingDevice1 = NextDevice(fe.PendingDevice1, fe.PendingDevice2);
        fe.ChoiceCooldown = kChoiceCooldown;
        cues.Post(Cue::kDeviceChange);
        break;
      case kPlayer2:
        fe.PendingDevice2 = NextDevice(fe.PendingDevice2, fe.PendingDevice1);
        fe.ChoiceCooldown = kChoiceCooldown;
        cues.Post(Cue::kDeviceChange);
        break;
      case kOk:
        cues.Post(Cue::kChoice);
        cues.Post(Cue::kPanelSwap);
        // The whole animation plays inside this call, and the new devices are assigned only after
        // it.
        PanelSwapOut(fe, input, graphics, pacing);
        fe.MenuCursor = 0;
        input.PlayerDevice[1] = fe.PendingDevice1;
        input.PlayerDevice[2] = fe.PendingDevice2;
        return true;
      case kCancel:
        cues.Post(Cue::kChoice);
        cues.Post(Cue::kPanelSwap);
        PanelSwapOut(fe, input, graphics, pacing);
        // PlayerDevice is left untouched, so the pending choices are simply dropped.
        fe.MenuCursor = 0;
        return true;
      default:
        break;
    }
  }
  if (CursorStep(fe, input.InputState[device][AxisY], kLastOptionItem)) cues.Post(Cue::kCursorStep);
  return false;
}

bool OptionScreenFrame(const MenuTables& m) {
  m.graphics.BlitBackground();
  m.input.PollJoysticks();
  m.input.ReadKeyboard();
  // The devices assigned when the screen opened keep control of it, whatever is being edited.
  for (int pass = 1; pass <= 3; ++pass) {
    // Returning at once keeps a later pass from reading the newly assigned devices and acting on a
    // closed screen.
    if (OptionScreenPass(m.frontEnd, m.input, m.graphics, m.pacing, m.cues, PassDevice(m.input, pass))) return true;
  }
  DrawMenuBackdrop(m.graphics, m.frontEnd);
  DrawMenuPanels(m.graphics);
  DrawOptionScreen(m.graphics, m.random, m.frontEnd);
  DrawTitleWord(m.graphics, m.frontEnd);
  m.graphics.FlipFrame();
  m.pacing.WaitFrame(kMenuFrameInterval);
  return false;
}

void RunOptionScreen(const MenuTables& m) {
  FrontEndState& fe = m.frontEnd;
  fe.MenuCursor = 0;
  // Edits go to these copies, which start from the current devices and replace them only on "OK".
  fe.PendingDevice1 = m.input.PlayerDevice[1];
  fe.PendingDevice2 = m.input.PlayerDevice[2];
  while (!OptionScreenFrame(m)) {
  }
}

}  // namespace zepa
