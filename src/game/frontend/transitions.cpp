// The panel swap and the curtain.
#include "game/frontend/transitions.h"

#include "app/program.h"
#include "game/frontend/backdrop.h"
#include "graphics/menu_panels.h"

namespace zepa {

namespace {

constexpr int16_t kSwapEnd = 480;
constexpr int16_t kSwapStep = 10;
constexpr int16_t kCurtainFirst = 1;
constexpr int16_t kCurtainLast = 301;
constexpr int16_t kCurtainStep = 20;
constexpr int16_t kFrameInterval = 10;
constexpr int kMiddle = kScreenWidth / 2;

void SlidingPanel(Graphics& g, int y, int h) {
  g.DrawRoundedPanel(30, y, 230, h, kPanelCorner, kPanelCorner, 1, kFillSolid, kPanelOutline, kPanelFill);
}

// Every transition frame polls the devices like a menu frame, so their state stays current even
// though nothing reads it here.
void StartFrame(Program& p) {
  p.graphics.BlitBackground();
  p.input.PollJoysticks();
  p.input.ReadKeyboard();
  DrawMenuBackdrop(p);
}

void EndFrame(Program& p) {
  p.graphics.FlipFrame();
  p.pacing.WaitFrame(kFrameInterval);
}

}  // namespace

void PanelSwapFrame(Program& p, int16_t t) {
  StartFrame(p);
  Graphics& g = p.graphics;
  SlidingPanel(g, t - 380, 440);      // the new column
  SlidingPanel(g, t + 100, 400 - t);  // the old column; from t = 400 on it has no height
  SlidingPanel(g, t - 490, 70);       // the new header tab
  DrawTitleWord(p);
  EndFrame(p);
}

void PanelSwapIn(Program& p) {
  p.sound.Cues.Post(Cue::kPanelSwap);
  for (int16_t t = 0; t <= kSwapEnd; t = static_cast<int16_t>(t + kSwapStep)) PanelSwapFrame(p, t);
}

void PanelSwapOut(Program& p) {
  p.sound.Cues.Post(Cue::kPanelSwap);
  for (int16_t t = kSwapEnd; t >= 0; t = static_cast<int16_t>(t - kSwapStep)) PanelSwapFrame(p, t);
}

void CurtainFrame(Program& p, int16_t t) {
  StartFrame(p);
  Graphics& g = p.graphics;
  DrawMenuPanels(g);
  DrawTitleWord(p);
  // Each half carries the middle of the background picture on its inner edge.
  g.BlitOpaque(0, 0, kBackgroundSheet, kMiddle - t, 0, t, kScreenHeight);
  g.BlitOpaque(kScreenWidth - t, 0, kBackgroundSheet, kMiddle, 0, t, kScreenHeight);
  EndFrame(p);
}

void CurtainClose(Program& p) {
  p.sound.Cues.Post(Cue::kCurtain);
  for (int16_t t = kCurtainFirst; t <= kCurtainLast; t = static_cast<int16_t>(t + kCurtainStep)) CurtainFrame(p, t);
}

}  // namespace zepa
