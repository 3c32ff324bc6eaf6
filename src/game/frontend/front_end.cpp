// The mode menu: its frame, its three input passes and what its items start.
#include "game/frontend/front_end.h"

#include "game/frontend/backdrop.h"
#include "game/frontend/menu_layout.h"
#include "game/frontend/menu_rules.h"
#include "game/frontend/option_screen.h"
#include "game/frontend/transitions.h"
#include "graphics/menu_panels.h"
#include "input/input.h"
#include "pacing/frame_pacing.h"
#include "sound/cues.h"

namespace zepa {

namespace {

constexpr int16_t kSingle = 0;
constexpr int16_t kBattle = 1;
constexpr int16_t kOption = 2;
constexpr int16_t kLastModeItem = 2;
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

void DrawModeMenu(Graphics& g, Random& random, const FrontEndState& fe) {
  const int16_t cursor = fe.MenuCursor;
  for (const MenuWord& word : kHeadings) DrawMenuWord(g, random, word, cursor);
  DrawCursorBox(g, kCursorBoxTop + kCursorBoxStep * cursor);
  for (const MenuWord& word : kItems) DrawMenuWord(g, random, word, cursor);
}

void PlaySingle(const MenuTables& m, const MatchRunner& runMatch) {
  m.cues.Post(Cue::kCurtain);
  CurtainClose(m.frontEnd, m.input, m.graphics, m.pacing);
  int16_t& playerTwo = m.input.PlayerDevice[2];
  const int16_t remembered = playerTwo;
  playerTwo = ComputerDevice;
  runMatch();
  playerTwo = remembered;
}

}  // namespace

void ModeMenuPass(const MenuTables& m, int16_t device, const MatchRunner& runMatch) {
  FrontEndState& fe = m.frontEnd;
  // The held value is what counts, not a new press: a button still down when a screen returns
  // chooses again. Deliberate.
  if (m.input.InputState[device][Button2] != 0) {
    m.cues.Post(Cue::kChoice);
    switch (fe.MenuCursor) {
      case kSingle:
        PlaySingle(m, runMatch);
        break;
      case kBattle:
        runMatch();
        break;
      case kOption:
        m.cues.Post(Cue::kPanelSwap);
        PanelSwapIn(fe, m.input, m.graphics, m.pacing);
        RunOptionScreen(m);
        break;
      default:
        break;
    }
  }
  if (CursorStep(fe, m.input.InputState[device][AxisY], kLastModeItem)) m.cues.Post(Cue::kCursorStep);
}

void ModeMenuFrame(const MenuTables& m, const MatchRunner& runMatch) {
  m.graphics.BlitBackground();
  m.input.PollJoysticks();
  m.input.ReadKeyboard();
  for (int pass = 1; pass <= 3; ++pass) {
    const int16_t device = PassDevice(m.input, pass);
    if (device == ComputerDevice) {
      // Whatever the computer opponent left in its row must never move a menu.
      m.input.InputState[ComputerDevice][AxisY] = 0;
      m.input.InputState[ComputerDevice][Button2] = 0;
    }
    ModeMenuPass(m, device, runMatch);
  }
  // An action that ran in a pass left its last picture in the back buffer; this frame is drawn
  // over it without a fresh background. Deliberate.
  DrawMenuBackdrop(m.graphics, m.frontEnd);
  DrawMenuPanels(m.graphics);
  DrawModeMenu(m.graphics, m.random, m.frontEnd);
  DrawTitleWord(m.graphics, m.frontEnd);
  m.graphics.FlipFrame();
  m.pacing.WaitFrame(kMenuFrameInterval);
}

void RunFrontEnd(const MenuTables& m, const MatchRunner& runMatch) {
  m.frontEnd = FrontEndState{};
  for (;;) ModeMenuFrame(m, runMatch);
}

}  // namespace zepa
