// Whole matches: set-up, what carries over between matches, and matches played to their end from
// the mode menu with scripted keys.
#include <gtest/gtest.h>

#include <functional>

#include "game/frontend/front_end.h"
#include "game/match/match_fixture.h"
#include "input/keyboard_codes.h"

namespace zepa::test {
namespace {

TEST_F(MatchTest, SetUpStartsAfreshWhateverTheLastMatchLeft) {
  for (const int k : {1, 2}) {
    PlayerState& player = Player(k);
    player.selected = 5;
    player.moveCooldown = 7;
    player.thrust = -1;
    player.shotWidth = 1;
    player.shotHeight = 1;
    player.spriteY = 0;
    player.topUnit = 6;
    player.ammo = -2;
    for (Unit& unit : player.units) unit = Unit{1, 2, 3};
    for (Shot& shot : player.shots) shot = Shot{1, 2, 3, kTrue};
  }
  SetUpMatch(session);
  for (const int k : {1, 2}) {
    SCOPED_TRACE(k);
    const PlayerState& player = Player(k);
    EXPECT_EQ(player.selected, 0);
    EXPECT_EQ(player.moveCooldown, 0);
    EXPECT_EQ(player.thrust, 2.0);
    EXPECT_EQ(player.shotWidth, 32);
    EXPECT_EQ(player.shotHeight, 29);
    EXPECT_EQ(player.spriteY, 64);
    EXPECT_EQ(player.topUnit, 3);
    EXPECT_EQ(player.ammo, 5);
    for (int i = 0; i < kShotSlots; ++i) EXPECT_EQ(player.shots[i].active, kFalse) << i;
    for (int j = 0; j < 10; ++j) {
      EXPECT_EQ(player.units[j].x, k == 1 ? 30 : 540) << j;
      EXPECT_EQ(player.units[j].y, 200 - 33 * j) << j;
      EXPECT_EQ(player.units[j].vy, 0) << j;
    }
    // Slot 10 never comes into play and keeps what it held.
    EXPECT_EQ(player.units[10].y, 2);
  }
  EXPECT_EQ(frame.AiReleaseCounter, 10);
}

TEST_F(MatchTest, SetUpLeavesTheComputersRowAlone) {
  for (int c = 0; c < kControls; ++c) controls.InputState[ComputerDevice][c] = static_cast<int16_t>(c + 1);
  SetUpMatch(session);
  for (int c = 0; c < kControls; ++c) EXPECT_EQ(controls.InputState[ComputerDevice][c], c + 1);
}

// A match seen from the host: the mode menu's runner is wrapped to know when the match runs, and
// every frame the match shows is checked.
class PlayedMatchTest : public ::testing::Test {
 protected:
  struct TooLong {};

  PlayedMatchTest() {
    headless.LoadSheets();
    p.input.PlayerDevice[1] = KeySet1;
    p.input.PlayerDevice[2] = KeySet2;
    headless.host.SetCaptureFrames(false);
    headless.host.SetFrameHook([this](uint64_t) { OnFrame(); });
  }

  PlayerState& Player(int k) { return p.match.Players[k]; }
  int ShotsInFlight(int k) {
    int count = 0;
    for (const Shot& shot : Player(k).shots) count += shot.active == kTrue ? 1 : 0;
    return count;
  }

  void Key(uint8_t code, bool down) { headless.host.Keys().SetKey(code, down); }

  void OnFrame() {
    if (!inMatch) return;
    ++matchFrames;
    if (matchFrames > 30000) throw TooLong{};
    // Ammunition plus shots in flight is the tower plus one, and the towers share 8 units.
    for (const int k : {1, 2}) {
      const PlayerState& player = Player(k);
      ASSERT_EQ(player.ammo + ShotsInFlight(k), player.topUnit + 2) << "player " << k << " frame " << matchFrames;
      ASSERT_GE(player.topUnit, 0);
    }
    ASSERT_EQ(Player(1).topUnit + Player(2).topUnit, 6);
    unitsShown[1] = Player(1).topUnit + 1;
    unitsShown[2] = Player(2).topUnit + 1;
    script(matchFrames);
  }

  // Runs mode-menu frames until a match has been played and the menu has shown a few more.
  void PlayFromMenu(int16_t item) {
    const MatchRunner runner = [this] {
      inMatch = true;
      p.PlayMatch();
      inMatch = false;
      ++matchesPlayed;
      devicesAfterMatch = p.input.PlayerDevice[2];
      headless.host.Keys().ReleaseAllKeys();
    };
    p.frontEnd.MenuCursor = 0;
    Key(DIK_DOWN, item > 0);
    for (int f = 0; f < 400 && matchesPlayed == 0; ++f) {
      if (p.frontEnd.MenuCursor == item) {
        Key(DIK_DOWN, false);
        Key(DIK_SLASH, true);
      }
      ModeMenuFrame(p.Menus(), runner);
    }
    for (int f = 0; f < 5; ++f) ModeMenuFrame(p.Menus(), runner);
  }

  HeadlessProgram headless;
  Program& p = *headless.program;
  bool inMatch = false;
  int matchesPlayed = 0;
  int matchFrames = 0;
  int unitsShown[3] = {};
  int16_t devicesAfterMatch = -1;
  std::function<void(int)> script = [](int) {};
};

TEST_F(PlayedMatchTest, BattleFromTheModeMenuIsPlayedToItsEnd) {
  // Player 1 keeps firing from its base and now and then thrusts and moves; player 2 fires back,
  // climbs and wanders. The slash key that chose "BATTLE" is still down as the match begins.
  script = [this](int f) {
    Key(DIK_SLASH, f > 20 && f % 8 < 4);
    Key(DIK_PERIOD, f % 300 > 280);
    Key(DIK_UP, f % 500 > 480);
    Key(DIK_DOWN, f % 500 < 30);
    Key(DIK_X, f % 97 < 3);
    Key(DIK_Z, f % 130 > 120);
    Key(DIK_R, f % 400 > 380);
    Key(DIK_V, f % 400 < 40);
  };
  ASSERT_NO_THROW(PlayFromMenu(1));
  EXPECT_EQ(matchesPlayed, 1);
  EXPECT_GT(matchFrames, 150);
  // The last frame shown still had the loser's last unit; the winning hit's effect was never drawn.
  EXPECT_TRUE(unitsShown[1] == 1 || unitsShown[2] == 1);
  EXPECT_TRUE(Player(1).topUnit == 0 || Player(2).topUnit == 0);
  bool unseenEffect = false;
  for (const Effect& effect : p.match.Effects)
    unseenEffect = unseenEffect || (effect.active == kTrue && effect.age == 0);
  EXPECT_TRUE(unseenEffect);
  EXPECT_EQ(devicesAfterMatch, KeySet2);
  // Back on the mode menu, cursor where it was.
  EXPECT_EQ(p.frontEnd.MenuCursor, 1);
}

TEST_F(PlayedMatchTest, SingleFromTheModeMenuIsPlayedAgainstTheComputer) {
  int computerShots = 0;
  int computerMoves = 0;
  double lastSelected = 0;
  script = [&](int f) {
    Key(DIK_SLASH, f > 20 && f % 10 < 5);
    Key(DIK_UP, f % 400 > 380);
    Key(DIK_DOWN, f % 400 < 20);
    computerShots += ShotsInFlight(2) > 0 ? 1 : 0;
    computerMoves += Player(2).selected != lastSelected ? 1 : 0;
    lastSelected = Player(2).selected;
    // Nothing of the computer's reaches player 2 except through its own row.
    ASSERT_EQ(p.input.PlayerDevice[2], ComputerDevice);
  };
  ASSERT_NO_THROW(PlayFromMenu(0));
  EXPECT_EQ(matchesPlayed, 1);
  EXPECT_GT(computerShots, 0);
  EXPECT_GT(computerMoves, 0);
  EXPECT_EQ(devicesAfterMatch, ComputerDevice);
  EXPECT_EQ(p.input.PlayerDevice[2], KeySet2);
  EXPECT_TRUE(Player(1).topUnit == 0 || Player(2).topUnit == 0);
}

TEST_F(PlayedMatchTest, MatchesInARowStartWithFullTowers) {
  script = [this](int f) {
    Key(DIK_SLASH, f > 20 && f % 8 < 4);
    if (f == 1) {
      // Each match's first frame: set up afresh.
      EXPECT_EQ(Player(1).ammo + ShotsInFlight(1), 5);
      EXPECT_EQ(Player(2).ammo, 5);
      EXPECT_EQ(Player(1).topUnit, 3);
      EXPECT_EQ(Player(2).topUnit, 3);
    }
  };
  inMatch = true;
  p.PlayMatch();
  const int firstLength = matchFrames;
  matchFrames = 0;
  p.PlayMatch();
  // Nothing random reaches a battle's course but the shared sequence's effects: same script, same
  // length.
  EXPECT_EQ(matchFrames, firstLength);
}

}  // namespace
}  // namespace zepa::test
