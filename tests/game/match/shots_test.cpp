// Shots: flight, drops, hit zones, the unit changing towers and the end of the match.
#include <gtest/gtest.h>

#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

class ShotTest : public MatchTest {
 protected:
  ShotTest() { Settle(); }

  int FramesUntilDropped(int k) {
    const int16_t ammo = Player(k).ammo;
    for (int f = 1; f <= 400; ++f) {
      EXPECT_FALSE(ShotStep(match, k, cues));
      if (Player(k).ammo != ammo) {
        EXPECT_EQ(Player(k).ammo, ammo + 1);
        return f;
      }
    }
    return -1;
  }
};

TEST_F(ShotTest, MissReturnsItsAmmunitionWhenItLeavesTheField) {
  // Fired over the other tower, through the controls step as in a match.
  Player(1).units[0].y = 100;
  Row(1)[Button2] = 0x80;
  ControlsStep(Player(1), Row(1), frame.PreviousButton2[1], 1, cues);
  ASSERT_EQ(Player(1).ammo, 4);
  EXPECT_EQ(FramesUntilDropped(1), 184);
  EXPECT_DOUBLE_EQ(Player(1).shots[0].x, 602.5);
  EXPECT_EQ(Player(1).shots[0].active, kFalse);

  Player(2).units[0].y = 100;
  Row(2)[Button2] = 0x80;
  ControlsStep(Player(2), Row(2), frame.PreviousButton2[2], 2, cues);
  EXPECT_EQ(FramesUntilDropped(2), 182);
  EXPECT_NEAR(Player(2).shots[0].x, 17.5, 1e-9);
  EXPECT_EQ(Player(2).topUnit, 3);
  EXPECT_EQ(Player(1).topUnit, 3);
}

TEST_F(ShotTest, ShotOverTwoUnitsHitsTheLowerAndMovesAUnitAcross) {
  // y 400 overlaps unit 0 (420) and unit 1 (388).
  Fire(1, 0, 560, 400);
  Player(1).ammo = 4;
  EXPECT_FALSE(ShotStep(match, 1, cues));

  const PlayerState& victim = Player(2);
  EXPECT_EQ(victim.topUnit, 2);
  EXPECT_EQ(victim.units[0].y, 388);
  EXPECT_EQ(victim.units[1].y, 356);
  EXPECT_EQ(victim.units[2].y, 324);
  EXPECT_EQ(victim.ammo, 4);

  const PlayerState& shooter = Player(1);
  EXPECT_EQ(shooter.ammo, 6);
  EXPECT_EQ(shooter.shots[0].active, kFalse);
  EXPECT_EQ(shooter.topUnit, 4);
  EXPECT_EQ(shooter.units[4].y, -32);
  EXPECT_EQ(shooter.units[4].x, 30);

  const Effect& effect = match.Effects[0];
  EXPECT_EQ(effect.active, kTrue);
  EXPECT_DOUBLE_EQ(effect.x, 560.1);
  EXPECT_EQ(effect.y, 400);
  EXPECT_EQ(effect.age, 0);

  // The ceiling catches the new unit in the next frame.
  ControlsStep(Player(1), Row(1), frame.PreviousButton2[1], 1, cues);
  EXPECT_EQ(shooter.units[4].y, 0);
  EXPECT_EQ(shooter.units[4].vy, 0);
}

struct SelectionCase {
  double selected;
  int hit;
  double selectedAfter;
  int nowOnFormerUnit;  // which unit of the old tower the selection names afterwards
};
constexpr SelectionCase kSelectionCases[] = {
    {3, 3, 2, 2}, {3, 0, 2, 3}, {2, 3, 2, 2}, {1, 2, 1, 1}, {1, 1, 1, 2}, {1, 0, 1, 2}, {0, 0, 0, 1},
};

TEST_F(ShotTest, SelectionAfterAHit) {
  for (const SelectionCase& c : kSelectionCases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", unit " << c.hit << " hit");
    SetUpMatch(session);
    Settle();
    Player(1).selected = c.selected;
    Fire(2, 0, 60, kRestY[c.hit]);
    ASSERT_FALSE(ShotStep(match, 2, cues));
    ASSERT_EQ(Player(1).topUnit, 2);
    EXPECT_EQ(Player(1).selected, c.selectedAfter);
    EXPECT_EQ(Player(1).units[static_cast<int>(Player(1).selected)].y, kRestY[c.nowOnFormerUnit]);
  }
}

TEST_F(ShotTest, VerticalOverlapBounds) {
  struct Case {
    double unitOffset;
    bool hit;
  };
  constexpr Case kCases[] = {{28, true}, {29, false}, {-31, true}, {-32, false}, {0, true}};
  for (const int k : {1, 2}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << "player " << k << " offset " << c.unitOffset);
      SetUpMatch(session);
      PlayerState& victim = Player(3 - k);
      victim.topUnit = 1;
      victim.units[0].y = 300 + c.unitOffset;
      victim.units[1].y = 0;
      Fire(k, 0, k == 1 ? 570 : 50, 300);
      ASSERT_FALSE(ShotStep(match, k, cues));
      EXPECT_EQ(victim.topUnit, c.hit ? 0 : 1);
      EXPECT_EQ(Player(k).shots[0].active, c.hit ? kFalse : kTrue);
    }
  }
}

TEST_F(ShotTest, HorizontalHitZonesAreFixedAndNotAlike) {
  struct Case {
    int k;
    double xAfterMove;
    int16_t ammoGained;  // 0 in flight, 1 dropped, 2 hit, 3 dropped and hit
  };
  // Player 1's zone is 518 < x < 614, right of player 2's column; player 2's is -2 < x < 94,
  // player 1's column exactly.
  constexpr Case kCases[] = {
      {1, 518, 0}, {1, 518.5, 2}, {1, 600, 2}, {1, 613.5, 3}, {1, 614, 1},
      {2, 94, 0},  {2, 93.5, 2},  {2, 20, 2},  {2, -1.5, 3},  {2, -2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "player " << c.k << " x " << c.xAfterMove);
    SetUpMatch(session);
    Settle();
    const double speed = 3;
    Fire(c.k, 0, c.k == 1 ? c.xAfterMove - speed : c.xAfterMove + speed, 420, speed);
    const int16_t ammo = Player(c.k).ammo;
    ASSERT_FALSE(ShotStep(match, c.k, cues));
    EXPECT_EQ(Player(c.k).shots[0].x, c.xAfterMove);
    EXPECT_EQ(Player(c.k).ammo - ammo, c.ammoGained);
    EXPECT_EQ(Player(3 - c.k).topUnit, c.ammoGained >= 2 ? 2 : 3);
  }
}

TEST_F(ShotTest, BothLastUnitsHitInOneFrameEndsWithPlayer2Losing) {
  for (const int k : {1, 2}) {
    Player(k).topUnit = 0;
    Player(k).units[0] = Unit{k == 1 ? 30.0 : 540.0, 420, 0};
  }
  Fire(1, 0, 570, 420, 3);
  Fire(2, 0, 50, 420, 3);
  Fire(2, 1, 60, 420, 3);

  EXPECT_EQ(MatchRules(session, cues).outcome, MatchOutcome::kPlayer1Won);
  ASSERT_GT(cues.count, 0);
  EXPECT_EQ(cues.cues[static_cast<size_t>(cues.count - 1)], Cue::kLeftTowerWins);
  // Player 2's shots never moved, and the winning hit's effect waits unaged: the frame ends there.
  EXPECT_EQ(Player(2).shots[0].x, 50);
  EXPECT_EQ(Player(2).shots[1].active, kTrue);
  EXPECT_EQ(Player(1).topUnit, 0);
  EXPECT_EQ(match.Effects[0].active, kTrue);
  EXPECT_EQ(match.Effects[0].age, 0);
  EXPECT_EQ(match.Effects[1].active, kFalse);
}

TEST_F(ShotTest, HitOnPlayer1sLastUnitEndsTheMatchInPlayer2sShots) {
  Player(1).topUnit = 0;
  Fire(2, 0, 50, 420, 3);
  Fire(2, 1, 50, 100, 3);
  EXPECT_FALSE(ShotStep(match, 1, cues));
  EXPECT_TRUE(ShotStep(match, 2, cues));
  // The return is immediate: the next shot is not moved.
  EXPECT_EQ(Player(2).shots[1].x, 50);
}

TEST_F(ShotTest, AmmunitionCanFallBelowZero) {
  Player(1).ammo = 0;
  Fire(2, 0, 50, 420, 3);
  ASSERT_FALSE(ShotStep(match, 2, cues));
  EXPECT_EQ(Player(1).ammo, -1);
  Row(1)[Button2] = 0x80;
  ControlsStep(Player(1), Row(1), frame.PreviousButton2[1], 1, cues);
  EXPECT_EQ(ShotsInFlight(1), 0);
}

TEST_F(ShotTest, TowersFillingTheWholeTableStayInsideIt) {
  // Never reached in a match (the towers hold 8 units between them), but a hit must not copy
  // from or grow past the last slot.
  for (const int k : {1, 2}) {
    Player(k).topUnit = 10;
    for (int j = 0; j <= 10; ++j) Player(k).units[j] = Unit{k == 1 ? 30.0 : 540.0, 420.0 - 32 * j, 0};
  }
  Fire(1, 0, 570, 420, 3);
  ASSERT_FALSE(ShotStep(match, 1, cues));
  EXPECT_EQ(Player(2).topUnit, 9);
  EXPECT_EQ(Player(2).units[0].y, 388);
  EXPECT_EQ(Player(2).units[9].y, 420 - 320);
  EXPECT_EQ(Player(2).units[10].y, 420 - 320);
  EXPECT_EQ(Player(1).topUnit, 10);
  EXPECT_EQ(Player(1).units[10].y, 100);
}

}  // namespace
}  // namespace zepa::test
