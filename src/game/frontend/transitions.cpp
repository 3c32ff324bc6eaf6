// The panel swap and the curtain.
#include "game/frontend/transitions.h"

#include "game/frontend/backdrop.h"
#include "graphics/menu_panels.h"
#include "input/input.h"
#include "pacing/frame_pacing.h"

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
void StartFrame(FrontEndState& fe, Input& input, Graphics& g) {
  g.BlitBackground();
  input.PollJoysticks();
  input.ReadKeyboard();
  DrawMenuBackdrop(g, fe);
}

void EndFrame(Graphics& g, FramePacer& pacing) {
  g.FlipFrame();
  pacing.WaitFrame(kFrameInterval);
}

}  // namespace

void PanelSwapFrame(FrontEndState& fe, Input& input, Graphics& g, FramePacer& pacing, int16_t t) {
  StartFrame(fe, input, g);
  SlidingPanel(g, t - 380, 440);      // the new column
  SlidingPanel(g, t + 100, 400 - t);  // the old column; from t = 400 on it has no height
  SlidingPanel(g, t - 490, 70);       // the new header tab
  DrawTitleWord(g, fe);
  EndFrame(g, pacing);
}

void PanelSwapIn(FrontEndState& fe, Input& input, Graphics& g, FramePacer& pacing) {
  for (int16_t t = 0; t <= kSwapEnd; t = static_cast<int16_t>(t + kSwapStep)) PanelSwapFrame(fe, input, g, pacing, t);
}

void PanelSwapOut(FrontEndState& fe, Input& input, Graphics& g, FramePacer& pacing) {
  for (int16_t t = kSwapEnd; t >= 0; t = static_cast<int16_t>(t - kSwapStep)) PanelSwapFrame(fe, input, g, pacing, t);
}

void CurtainFrame(FrontEndState& fe, Input& input, Graphics& g, FramePacer& pacing, int16_t t) {
  StartFrame(fe, input, g);
  DrawMenuPanels(g);
  DrawTitleWord(g, fe);
  // Each half carries the middle of the background picture on its inner edge.
  g.BlitOpaque(0, 0, kBackgroundSheet, kMiddle - t, 0, t, kScreenHeight);
  g.BlitOpaque(kScreenWidth - t, 0, kBackgroundSheet, kMiddle, 0, t, kScreenHeight);
  EndFrame(g, pacing);
}

void CurtainClose(FrontEndState& fe, Input& input, Graphics& g, FramePacer& pacing) {
  for (int16_t t = kCurtainFirst; t <= kCurtainLast; t = static_cast<int16_t>(t + kCurtainStep)) {
    CurtainFrame(fe, input, g, pacing, t);
  }
}

}  // namespace zepa
