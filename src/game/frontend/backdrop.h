// The moving backdrop and the bouncing title word that every front-end screen is drawn over.
#pragma once

namespace zepa {

struct Program;

// The stretched backdrop cell over the whole screen and the downward-scrolling sprite pattern;
// advances ScrollPhase.
void DrawMenuBackdrop(Program& program);

// The four enlarged title letters, each bouncing on its own phase; advances TitleAngle and
// TitleLift.
void DrawTitleWord(Program& program);

// Nearest integer, halves to even.
int RoundHalfEven(double value);

}  // namespace zepa
