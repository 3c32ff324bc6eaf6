// The computer opponent: the threat scan, the choice of unit, steering, firing and releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

constexpr int16_t kUntouched = 7;

class ComputerTest : public MatchTest {
 protected:
  ComputerTest() {
    controls.PlayerDevice[2] = ComputerDevice;
    Settle();
  }

  int16_t* ComputerRow() { return controls.InputState[ComputerDevice]; }

  std::vector<double> UpwardSteps(int n) {
    std::fill(std::begin(match.ScanGrid), std::end(match.ScanGrid), int16_t{0});
    match.ScanUnit = static_cast<int16_t>(n);
    ScanTrace trace;
    const double score = ThreatScan(match, Player(2).units[n].x, Player(2).units[n].y, &trace);
    std::vector<double> steps(trace.upwardX, trace.upwardX + trace.count);
    double sum = 0;
    for (const double x : steps) sum += x;
    EXPECT_EQ(score, sum);
    return steps;
  }

  // Runs the computer step once from selection s, away from a forced release.
  void StepFrom(int s) {
    Player(2).selected = s;
    ComputerRow()[AxisY] = kUntouched;
    ComputerRow()[Button1] = kUntouched;
    frame.AiReleaseCounter = 10;
    ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
  }

  // The unit the computer steers to, read from what it writes with each possible selection; -1
  // when it would not settle on one.
  int ChosenUnit() {
    const double selected = Player(2).selected;
    int chosen = -1;
    for (int s = 0; s <= Player(2).topUnit; ++s) {
      StepFrom(s);
      const int16_t axis = ComputerRow()[AxisY];
      const bool below = axis == 1;
      const bool above = axis == -1;
      if (!below && !above) chosen = s;
      if (below || above) {
        EXPECT_EQ(ComputerRow()[Button1], 0);
      } else if (axis == 0) {
        EXPECT_EQ(ComputerRow()[Button1], 1);
      } else {
        EXPECT_EQ(ComputerRow()[Button1], kUntouched);
      }
    }
    Player(2).selected = selected;
    return chosen;
  }
};

struct ShotAt {
  double x, y;
};
struct ScanCase {
  const char* name;
  std::vector<ShotAt> shots;
  std::vector<std::vector<double>> upwardSteps;  // units 0..3
  int chosen;
};

TEST_F(ComputerTest, ThreatScanExamplesWithTheTowerAtRest) {
  const std::vector<ScanCase> cases = {
      {"no shot", {}, {{}, {}, {}, {}}, 0},
      {"one low shot far away", {{300, 420}}, {{156, 220, 284}, {284}, {}, {}}, 0},
      {"one shot close in at the base", {{510, 420}}, {{540, 540, 540}, {540}, {}, {}}, 0},
      {"one shot close in at unit 1", {{510, 388}}, {{540, 412, 476, 540}, {540, 540}, {540}, {}}, 0},
      {"one shot close in at unit 2", {{510, 356}}, {{}, {540, 412, 476, 540}, {540, 540}, {540}}, 1},
      {"two shots",
       {{200, 340}, {510, 388}},
       {{540, 412, 476, 540, 348, 412, 284}, {540, 540, 284}, {540, 92, 156}, {220}},
       0},
      // Unit 3 scores as much as unit 0; the lower one keeps the choice.
      {"a tie", {{286, 420}, {206, 300}}, {{156, 220, 284}, {284}, {}, {220, 220, 220}}, 0},
      // The best unit scores 276, too little to be worth defending.
      {"a weak threat", {{94, 316}}, {{}, {}, {92, 92, 92}, {92, 92}}, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (Shot& shot : Player(1).shots) shot.active = kFalse;
    for (size_t i = 0; i < c.shots.size(); ++i) Fire(1, static_cast<int>(i), c.shots[i].x, c.shots[i].y);
    StepFrom(0);  // lists the shots
    ASSERT_EQ(match.ShotListCount, static_cast<int16_t>(c.shots.size()));
    EXPECT_EQ(match.ShotListX[c.shots.size()], 0);
    EXPECT_EQ(match.ShotListY[c.shots.size()], 0);
    for (int n = 0; n <= 3; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(UpwardSteps(n), c.upwardSteps[static_cast<size_t>(n)]);
    }
    EXPECT_EQ(ChosenUnit(), c.chosen);
  }
}

TEST_F(ComputerTest, WithoutShotsTheSelectionWalksDownToTheBase) {
  Player(2).selected = 3;
  std::vector<std::pair<int, double>> moves;
  double last = 3;
  for (int f = 1; f <= 40; ++f) {
    ASSERT_TRUE(RulesFrame());
    if (Player(2).selected != last) moves.emplace_back(f, Player(2).selected);
    last = Player(2).selected;
  }
  // The controls step reads the computer's row in the very frame it was written.
  const std::vector<std::pair<int, double>> expected = {{1, 2.0}, {12, 1.0}, {23, 0.0}};
  EXPECT_EQ(moves, expected);
}

TEST_F(ComputerTest, NothingWorthDefendingLeavesTheRowAsItWas) {
  ComputerRow()[AxisY] = 1;
  ComputerRow()[Button1] = 1;
  Fire(1, 0, 94, 316);  // best score 276
  for (int f = 1; f <= 9; ++f) {
    ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
    EXPECT_EQ(ComputerRow()[AxisY], 1);
    EXPECT_EQ(ComputerRow()[Button1], 1);
  }
  // A thrust left in the row runs on until the next forced release.
  ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
  EXPECT_EQ(ComputerRow()[Button1], 0);
  EXPECT_EQ(ComputerRow()[AxisY], 1);
}

TEST_F(ComputerTest, ThrustIsHeldOnTheChosenUnitExceptEveryTenthFrame) {
  Fire(1, 0, 510, 356);  // unit 1 is chosen
  Player(2).selected = 1;
  for (int f = 1; f <= 35; ++f) {
    SCOPED_TRACE(f);
    ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
    EXPECT_EQ(ComputerRow()[AxisY], 0);
    EXPECT_EQ(ComputerRow()[Button1], f % 10 == 0 ? 0 : 1);
  }
}

TEST_F(ComputerTest, ThrustRestartsAtFullStrengthAfterEachRelease) {
  Fire(1, 0, 510, 356);
  Player(2).selected = 1;
  Unit atRest[kUnitSlots];
  std::copy(std::begin(Player(2).units), std::end(Player(2).units), atRest);
  std::vector<double> thrust;
  for (int f = 1; f <= 12; ++f) {
    // The tower is put back each frame so that the threat stays the same.
    std::copy(std::begin(atRest), std::end(atRest), Player(2).units);
    ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
    ControlsStep(Player(2), Row(2), frame.PreviousButton2[2], 2, cues);
    thrust.push_back(Player(2).thrust);
  }
  EXPECT_DOUBLE_EQ(thrust[8], 5.0 - 9 * 0.05);
  EXPECT_EQ(thrust[9], 5.0);
  EXPECT_DOUBLE_EQ(thrust[11], 5.0 - 2 * 0.05);
}

TEST_F(ComputerTest, FiresOnAverageOnceInFiftyFrames) {
  // The press follows the shared random sequence, one number per step.
  int presses = 0;
  int16_t previous = 0;
  for (int f = 0; f < 5000; ++f) {
    Random replay = random;
    const uint64_t before = random.Drawn();
    ComputerStep(match, controls.InputState[ComputerDevice], random, frame.AiReleaseCounter);
    ASSERT_EQ(random.Drawn() - before, 1u);
    const int16_t button = ComputerRow()[Button2];
    ASSERT_EQ(button, replay.Next() < 0.02 ? 1 : 0);
    presses += button != 0 && previous == 0 ? 1 : 0;
    previous = button;
  }
  EXPECT_GT(presses, 60);
  EXPECT_LT(presses, 140);
}

TEST_F(ComputerTest, WalkNearTheTopEdgeStaysInsideTheGrid) {
  // A shot fired from the top edge and a unit high on player 2's tower: the walk climbs twice and
  // then asks for cells above the grid (indexes -3 to -8), which count as visited.
  Player(1).shots[0] = Shot{400, 0, 0, kTrue};
  StepFrom(0);
  std::fill(std::begin(match.ScanGrid), std::end(match.ScanGrid), int16_t{0});
  match.ScanUnit = 2;
  ScanTrace trace;
  EXPECT_EQ(ThreatScan(match, 540, 30, &trace), 824);
  EXPECT_EQ(std::vector<double>(trace.upwardX, trace.upwardX + trace.count), (std::vector<double>{412, 412}));
  EXPECT_EQ(ScanCell(412, -34) - 9, -3);
  // Top row of the grid: every cell the walk went through at y -34 is marked, nothing else there.
  for (int cell = 0; cell < 10; ++cell) EXPECT_EQ(match.ScanGrid[cell], cell <= 7 ? -1 : 0) << cell;
}

TEST_F(ComputerTest, GridCellsRunOnIntoTheNextRow) {
  EXPECT_EQ(ScanCell(0, -64), 0);
  EXPECT_EQ(ScanCell(639, 511), 179);
  EXPECT_EQ(ScanCell(0, 512), 180);
  EXPECT_EQ(ScanCell(640, 0), ScanCell(0, 32));
  EXPECT_EQ(ScanCell(-1, 0), 19);
}

TEST_F(ComputerTest, BattleMatchNeverTouchesTheComputersRow) {
  controls.PlayerDevice[2] = KeySet2;
  for (int c = 0; c < kControls; ++c) ComputerRow()[c] = static_cast<int16_t>(100 + c);
  Fire(1, 0, 200, 100);
  const uint64_t before = random.Drawn();
  for (int f = 0; f < 30; ++f) ASSERT_TRUE(RulesFrame());
  for (int c = 0; c < kControls; ++c) EXPECT_EQ(ComputerRow()[c], 100 + c);
  // Only the shot's shake drew random numbers.
  EXPECT_EQ(random.Drawn() - before, 2u * 30u);
}

}  // namespace
}  // namespace zepa::test
