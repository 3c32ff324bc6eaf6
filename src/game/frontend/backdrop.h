// The moving backdrop and the bouncing title word that every front-end screen is drawn over.
#pragma once

#include "game/frontend/front_end_state.h"

namespace zepa {

// The stretched backdrop cell over the whole screen and the downward-scrolling sprite pattern;
// advances ScrollPhase.
void DrawMenuBackdrop(Graphics& graphics, FrontEndState& frontEnd);

// The four enlarged title letters, each bouncing on its own phase; advances TitleAngle and
// TitleLift.
void DrawTitleWord(Graphics& graphics, FrontEndState& frontEnd);

// Nearest integer, halves to even.
int RoundHalfEven(double value);

}  // namespace zepa
