// The computer as player 2. It plays only through its own row of InputState, which player 2's
// controls step reads a moment later exactly as it reads a person's keys.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/random.h"
#include "game/match/match_steps.h"

namespace zepa {

namespace {
constexpr double kCellWidth = 64;
constexpr double kCellHeight = 32;
constexpr int kCellsPerRow = 10;
constexpr int kGridRowOffset = 20;  // two rows above the screen
constexpr int kBelowRight = 11;
constexpr int kAboveRight = -9;
constexpr double kBandWidening = 16;
// How far a walk may step down or up, from a unit's index n: 430 - 48n and -32n.
constexpr int kDownLimit = 430;
constexpr int kDownLimitPerUnit = 48;
constexpr int kUpLimitPerUnit = -32;
constexpr int16_t kChoosableScore = 500;
constexpr int16_t kThrustScore = 300;
constexpr int kFireOdds = 50;
constexpr int16_t kReleaseEvery = 10;
constexpr int16_t kComputerHeld = 1;

// A cell beyond the grid counts as visited, so a walk never steps into it and nothing outside the
// table is read or written.
bool Marked(const MatchState& m, int cell) { return cell < 0 || cell >= kScanCells || m.ScanGrid[cell] != 0; }

// Scores in play stay far below the 16-bit limit; a walk that got past it would count as the
// highest score rather than wrap round.
int16_t ToScore(double sum) {
  return static_cast<int16_t>(std::clamp(std::nearbyint(sum), double{INT16_MIN}, double{INT16_MAX}));
}
}  // namespace

int ScanCell(double px, double py) {
  return kCellsPerRow * static_cast<int>(std::floor(py / kCellHeight)) + static_cast<int>(std::floor(px / kCellWidth)) +
         kGridRowOffset;
}

double ThreatScan(MatchState& m, double px, double py, ScanTrace* trace) {
  const PlayerState& shooter = m.Players[1];
  const double w = shooter.shotWidth;
  const double h = shooter.shotHeight;
  const int n = m.ScanUnit;
  double sum = 0;
  if (trace != nullptr) trace->count = 0;
  // Each position makes at most one step; diagonal steps only enter unvisited cells, and the walk
  // ends once it has gone left past x 64.
  for (;;) {
    const int cell = ScanCell(px, py);
    if (cell >= 0 && cell < kScanCells) m.ScanGrid[cell] = -1;
    if (px < kCellWidth) return sum;
    bool stepped = false;
    for (int k = 0; k < m.ShotListCount; ++k) {
      const double shotX = m.ShotListX[k];
      const double shotY = m.ShotListY[k];
      if (shotX + w > px && shotY + h > py && py + kCellHeight > shotY && py < kDownLimit - kDownLimitPerUnit * n &&
          !Marked(m, cell + kBelowRight)) {
        px += kCellWidth;
        py += kCellHeight;
        stepped = true;
        break;
      }
      if (shotX + w > px && shotY + h + kBandWidening > py && py + kCellHeight + kBandWidening > shotY &&
          !Marked(m, cell + kAboveRight) && py > kUpLimitPerUnit * n) {
        sum += px;
        if (trace != nullptr && trace->count < kScanCells) trace->upwardX[trace->count++] = px;
        px += kCellWidth;
        py -= kCellHeight;
        stepped = true;
        break;
      }
    }
    if (!stepped) px -= kCellWidth;
  }
}

void ComputerStep(MatchState& m, InputRow& row, Random& random, int16_t& releaseCounter) {
  // Player 1's shots start at x 94 and only move right, so every shot in flight passes the test
  // against the terminating entry.
  m.ShotListX[0] = 0;
  m.ShotListY[0] = 0;
  m.ShotListCount = 0;
  for (int i = 0; i < kFiringSlots; ++i) {
    const Shot& shot = m.Players[1].shots[i];
    const int c = m.ShotListCount;
    if (shot.active == kTrue && shot.x > m.ShotListX[c]) {
      m.ShotListX[c + 1] = m.ShotListX[c];
      m.ShotListY[c + 1] = m.ShotListY[c];
      m.ShotListX[c] = shot.x;
      m.ShotListY[c] = shot.y;
      ++m.ShotListCount;
    }
  }

  const PlayerState& self = m.Players[2];
  int16_t best = 0;
  int16_t bestIndex = 0;
  const int top = self.topUnit;
  for (int n = 0; n <= top; ++n) {
    std::fill(std::begin(m.ScanGrid), std::end(m.ScanGrid), int16_t{0});
    m.ScanUnit = static_cast<int16_t>(n);
    const int16_t score = ToScore(ThreatScan(m, self.units[n].x, self.units[n].y));
    if (score > kChoosableScore && score > best) {
      best = score;
      bestIndex = static_cast<int16_t>(n);
    }
  }

  if (bestIndex > self.selected) {
    row[AxisY] = -1;
    row[Button1] = 0;
  } else if (bestIndex < self.selected) {
    row[AxisY] = 1;
    row[Button1] = 0;
  } else if (best > kThrustScore) {
    row[AxisY] = 0;
    row[Button1] = kComputerHeld;
  }
  // With nothing worth defending, the row keeps what an earlier frame left in it.

  const double q = random.Next();
  row[Button2] = static_cast<int>(std::floor(q * kFireOdds)) == 0 ? kComputerHeld : int16_t{0};

  // Every tenth frame the thrust lets go, so each push starts again at full strength.
  if (releaseCounter > 0) {
    --releaseCounter;
    if (releaseCounter < 1) {
      row[Button1] = 0;
      releaseCounter = kReleaseEvery;
    }
  }
}

}  // namespace zepa
