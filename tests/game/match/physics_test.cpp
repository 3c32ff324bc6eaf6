// Controls and tower physics: stacking, thrust, selection and firing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

// The comparisons are exact: a settled tower stands at 420, 388, 356 and 324 from unit 0 up, with
// speeds of precisely 0, so any leftover drift fails. The ASSERT leaves just this helper; the
// calling test carries on.
void ExpectAtRest(const PlayerState& player) {
  ASSERT_EQ(player.topUnit, 3);
  for (int j = 0; j <= 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(player.units[j].y, kRestY[j]);
    EXPECT_EQ(player.units[j].vy, 0);
  }
}

TEST_F(MatchTest, StartTowersFallOntoTheFloorAndComeToRestWhateverIsSelected) {
  EXPECT_EQ(Player(1).units[0].y, 200);
  EXPECT_EQ(Player(1).units[3].y, 101);
  EXPECT_EQ(Player(2).units[3].x, 540);
  Settle();
  for (int selected = 0; selected <= 3; ++selected) {
    SCOPED_TRACE(selected);
    Player(1).selected = selected;
    Player(2).selected = 3 - selected;
    for (int f = 0; f < 5; ++f) {
      StepControls();
      ExpectAtRest(Player(1));
      ExpectAtRest(Player(2));
    }
  }
  EXPECT_EQ(Player(1).units[0].x, 30);
}

TEST_F(MatchTest, ThrustCarriesTheTowerUpFromTheTopDown) {
  Settle();
  ASSERT_EQ(Player(1).thrust, 5.0);
  Row(1)[Button1] = 0x80;

  StepControls();
  for (int j = 0; j <= 3; ++j) {
    SCOPED_TRACE(j);
    // Thrust of 5.0 upward against 0.3 downward gives -4.7. The speed is set in the first frame,
    // but no unit has moved yet.
    EXPECT_DOUBLE_EQ(Player(1).units[j].vy, -4.7);
    EXPECT_EQ(Player(1).units[j].y, kRestY[j]);
  }

  // Each later frame frees one more unit, from the top downward.
  for (int f = 2; f <= 5; ++f) {
    SCOPED_TRACE(f);
    StepControls();
    const int lowestMoved = 5 - f;  // 3, 2, 1, 0
    for (int j = 0; j <= 3; ++j) {
      SCOPED_TRACE(j);
      if (j >= lowestMoved) {
        EXPECT_LT(Player(1).units[j].y, kRestY[j]);
      } else {
        EXPECT_EQ(Player(1).units[j].y, kRestY[j]);
      }
    }
    if (f == 2) {
      EXPECT_DOUBLE_EQ(Player(1).units[3].y, 319.5);
    }
  }
  ExpectAtRest(Player(2));
}

// There is no settling here: the button is down in the first frame, so player 1 spends from the
// set-up value, 2.0 - 0.05 = 1.95. Player 2's button is up, and a single such frame is enough to
// bring its thrust to 5.0.
TEST_F(MatchTest, ThrustHeldFromTheFirstFrameStartsAtTwo) {
  Row(1)[Button1] = 0x80;
  StepControls();
  EXPECT_DOUBLE_EQ(Player(1).thrust, 1.95);
  EXPECT_DOUBLE_EQ(Player(2).thrust, 5.0);
}

TEST_F(MatchTest, ThrustWeakensWithoutLimitAndThenPushesDown) {
  Settle();
  Player(1).selected = 3;
  Row(1)[Button1] = 0x80;
  // Each held frame costs 0.05 of thrust, so 80 frames leave about 1.0, still an upward push, and
  // the 20 after them bring it to about 0.
  StepControls(80);
  // The top unit has been held by the ceiling.
  EXPECT_EQ(Player(1).units[3].y, 0);
  EXPECT_EQ(Player(1).units[3].vy, 0);

  StepControls(20);
  EXPECT_NEAR(Player(1).thrust, 0, 1e-9);
  // Repeated subtraction can leave a rounding residue at 0, so one more frame makes the sign
  // certain, at about -0.05.
  StepControls();
  const double thrust = Player(1).thrust;
  EXPECT_LT(thrust, 0);
  // Lifted clear of the tower, the held unit is now pushed downward on top of gravity.
  Player(1).units[3] = Unit{30, 100, 0};
  StepControls();
  // The step pushes with the thrust it found and weakens it afterwards: about 0.05 + 0.3 = 0.35
  // downward.
  EXPECT_DOUBLE_EQ(Player(1).units[3].vy, -thrust + 0.1 + 0.2);

  Row(1)[Button1] = 0;
  StepControls();
  EXPECT_EQ(Player(1).thrust, 5.0);
}

// A held direction moves the selection at once and then every 11 frames. Three moves reach unit 3,
// the top, and the remaining frames up to 50 add none.
TEST_F(MatchTest, SelectionMovesInFrames1And12And23) {
  Row(1)[AxisY] = -1;
  std::vector<std::pair<int, double>> moves;
  double last = Player(1).selected;
  for (int f = 1; f <= 50; ++f) {
    StepControls();
    if (Player(1).selected != last) moves.emplace_back(f, Player(1).selected);
    last = Player(1).selected;
  }
  const std::vector<std::pair<int, double>> expected = {{1, 1.0}, {12, 2.0}, {23, 3.0}};
  EXPECT_EQ(moves, expected);
  // Held against the top, the cooldown has run out and stays out.
  EXPECT_EQ(Player(1).moveCooldown, 0);
  EXPECT_EQ(Player(2).selected, 0);

  // So a unit arriving above is selected at once.
  Player(1).topUnit = 4;
  Player(1).units[4] = Unit{30, 292, 0};
  StepControls();
  EXPECT_EQ(Player(1).selected, 4);

  Row(1)[AxisY] = 1;
  // Four moves at 11 frames apiece take at most 44 frames from unit 4 to unit 0; the other 11 let
  // the last cooldown run out.
  StepControls(11 * 5);
  EXPECT_EQ(Player(1).selected, 0);
  EXPECT_EQ(Player(1).moveCooldown, 0);
  StepControls();
  EXPECT_EQ(Player(1).selected, 0);
  EXPECT_EQ(Player(1).moveCooldown, 0);
}

// The sources report a held button with different values, 0x80, -1 and 1, so firing has to treat
// them alike and not test for one bit or sign.
struct ButtonSource {
  const char* name;
  int16_t device;
  int16_t held;
};
constexpr ButtonSource kButtonSources[] = {{"keyboard", 1, 0x80}, {"joystick", 3, -1}, {"computer", 0, 1}};

TEST_F(MatchTest, EveryButtonSourceFiresOncePerPress) {
  for (const int k : {1, 2}) {
    for (const ButtonSource& source : kButtonSources) {
      SCOPED_TRACE(std::string(source.name) + " player " + std::to_string(k));
      controls.PlayerDevice[k] = source.device;
      controls.PlayerDevice[3 - k] = 5;  // a row nobody writes
      SetUpMatch(session);
      Settle();
      const double unitY = Player(k).units[0].y;

      Row(k)[Button2] = source.held;
      StepControls(20);
      EXPECT_EQ(ShotsInFlight(k), 1);
      EXPECT_EQ(Player(k).ammo, 4);
      const Shot& first = Player(k).shots[0];
      // After 20 frames the shot still stands where it was placed, because the controls step
      // creates shots without flying them.
      EXPECT_EQ(first.x, k == 1 ? 94 : 520);
      EXPECT_EQ(first.y, unitY);
      EXPECT_EQ(first.vx, 0);

      Row(k)[Button2] = 0;
      StepControls();
      Row(k)[Button2] = source.held;
      StepControls(3);
      EXPECT_EQ(ShotsInFlight(k), 2);
      EXPECT_EQ(Player(k).shots[1].active, kTrue);
      EXPECT_EQ(Player(k).ammo, 3);
      EXPECT_EQ(ShotsInFlight(3 - k), 0);
      // Released before the next round's SetUpMatch, since a button already down at set-up counts
      // as held and would not fire.
      Row(k)[Button2] = 0;
    }
  }
}

TEST_F(MatchTest, ShotLeavesFromTheSelectedUnitAsItStoodBeforeThePhysics) {
  Settle();
  Player(1).selected = 2;
  Row(1)[Button1] = 0x80;
  StepControls(3);
  // The height is read just before the firing frame while thrust is moving the unit, so a shot
  // placed after the physics would show a different y.
  const double before = Player(1).units[2].y;
  Row(1)[Button2] = 0x80;
  StepControls();
  EXPECT_EQ(Player(1).shots[0].y, before);
  EXPECT_NE(Player(1).units[2].y, before);
}

TEST_F(MatchTest, PressWithoutAmmunitionIsUsedUp) {
  for (const int16_t ammo : {int16_t{0}, int16_t{-1}}) {
    SCOPED_TRACE(ammo);
    SetUpMatch(session);
    Player(1).ammo = ammo;
    Row(1)[Button2] = 0x80;
    StepControls();
    EXPECT_EQ(ShotsInFlight(1), 0);
    EXPECT_EQ(Player(1).ammo, ammo);
    // Ammunition back while the button is still down: that press is spent.
    Player(1).ammo = 2;
    StepControls(5);
    EXPECT_EQ(ShotsInFlight(1), 0);
    Row(1)[Button2] = 0;
    StepControls();
    Row(1)[Button2] = 0x80;
    StepControls();
    EXPECT_EQ(ShotsInFlight(1), 1);
    EXPECT_EQ(Player(1).ammo, 1);
    Row(1)[Button2] = 0;
  }
}

TEST_F(MatchTest, ButtonHeldWhenTheMatchBeginsDoesNotFire) {
  Row(2)[Button2] = 0x80;
  SetUpMatch(session);
  StepControls(5);
  EXPECT_EQ(ShotsInFlight(2), 0);
  Row(2)[Button2] = 0;
  StepControls();
  Row(2)[Button2] = 0x80;
  StepControls();
  EXPECT_EQ(ShotsInFlight(2), 1);
}

TEST_F(MatchTest, TenShotsInFlightBlockFiringWithoutSpendingAmmunition) {
  for (int i = 0; i < kFiringSlots; ++i) Fire(1, i, 200, 100);
  // Ammunition is left over so that only the full slots can stop the shot. Slot 10 lies beyond the
  // firing slots and must stay empty too.
  Player(1).ammo = 3;
  Row(1)[Button2] = 0x80;
  StepControls();
  EXPECT_EQ(Player(1).ammo, 3);
  EXPECT_EQ(Player(1).shots[10].active, kFalse);
}

}  // namespace
}  // namespace zepa::test
