// Which event posts which cue, and that a frame plays exactly the cues posted in it. Each case
// does one thing on a fresh program and lists the effects the player hears from it, in order, each
// with the flip it is heard at: a cue heard a frame late fails as surely as a wrong one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "game/frontend/front_end.h"
#include "game/frontend/option_screen.h"
#include "game/frontend/transitions.h"
#include "game/match/match_steps.h"
#include "input/keyboard_codes.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

// A cue and the flip it is heard at, counting the case's flips from 1.
using Heard = std::pair<int, int>;

// A program with its pictures and effects loaded, the players on the two key sets. Every flip is
// noted, so each effect played can be told the flip it came with.
struct Fixture {
  Fixture() {
    hp.LoadSheets();
    p.input.PlayerDevice[1] = KeySet1;
    p.input.PlayerDevice[2] = KeySet2;
    p.sound.StartSound();
    // A flip presents first and then plays its cues: what has been played by then came earlier.
    hp.host.SetFrameHook([this](uint64_t frame) {
      playedBeforeFlip.push_back(hp.host.Sounds().PlayedEffects().size());
      if (onFrame) onFrame(frame);
    });
  }
  void Hold(uint8_t key) { hp.host.Keys().SetKey(key, true); }
  InputRow& Row(int k) { return p.input.InputState[p.input.PlayerDevice[k]]; }
  // A match set up with both towers settled on the floor.
  void SettledMatch() {
    TakeControls(p.input, p.session.controls);
    SetUpMatch(p.session);
    for (int f = 0; f < 120; ++f) {
      for (int k = 1; k <= 2; ++k) {
        ControlsStep(p.match.Players[k], Row(k), p.session.frame.PreviousButton2[k], k, scratch);
      }
    }
  }
  // Everything heard so far, each effect with the flip it was played at.
  std::vector<Heard> HeardByFlip() const {
    const std::vector<int>& played = hp.host.Sounds().PlayedEffects();
    std::vector<Heard> heard;
    for (size_t i = 0; i < played.size(); ++i) {
      int flip = 0;
      while (flip < static_cast<int>(playedBeforeFlip.size()) && playedBeforeFlip[static_cast<size_t>(flip)] <= i)
        ++flip;
      heard.emplace_back(flip, played[i]);
    }
    return heard;
  }
  // Puts a shot of player k where it strikes the other tower's unit j in its next step.
  void AimAtUnit(int k, int j) {
    const double x = k == 1 ? 560 : 50;
    p.match.Players[k].shots[0] = Shot{x, p.match.Players[3 - k].units[j].y, 0, kTrue};
  }

  // One frame of the match as the program runs it.
  bool MatchFrame() { return RunMatchFrame(p.session, p.input, p.graphics, p.pacing, p.sound.Cues); }

  HeadlessProgram hp;
  Program& p = *hp.program;
  CueList scratch;  // the settling steps are not part of the case
  std::vector<size_t> playedBeforeFlip;
  std::function<void(uint64_t)> onFrame;
};

struct CueAt {
  int flip;
  Cue cue;
};

struct CueCase {
  const char* event;
  std::function<void(Fixture&)> act;
  std::vector<CueAt> heard;
};

const MatchRunner kStandIn = [] {};

const CueCase kCases[] = {
    {"a mode-menu frame where nothing is pressed", [](Fixture& f) { ModeMenuFrame(f.p.Menus(), kStandIn); }, {}},
    {"the cursor steps down",
     [](Fixture& f) {
       f.Hold(DIK_DOWN);
       ModeMenuFrame(f.p.Menus(), kStandIn);
     },
     {{1, Cue::kCursorStep}}},
    {"the cursor held against the last item does not move",
     [](Fixture& f) {
       f.p.frontEnd.MenuCursor = 2;
       f.Hold(DIK_DOWN);
       ModeMenuFrame(f.p.Menus(), kStandIn);
     },
     {}},
    {"BATTLE is chosen",
     [](Fixture& f) {
       f.p.frontEnd.MenuCursor = 1;
       f.Row(1)[Button2] = 0x80;
       ModeMenuPass(f.p.Menus(), KeySet1, kStandIn);
     },
     {{1, Cue::kChoice}}},
    {"SINGLE is chosen: the curtain closes before the match",
     [](Fixture& f) {
       f.Row(1)[Button2] = 0x80;
       ModeMenuPass(f.p.Menus(), KeySet1, kStandIn);
     },
     {{1, Cue::kChoice}, {1, Cue::kCurtain}}},
    {"OPTION is chosen: the panels swap in",
     [](Fixture& f) {
       f.p.frontEnd.MenuCursor = 2;
       f.Hold(DIK_SLASH);
       f.onFrame = [&f](uint64_t frame) {
         if (frame == 1) f.hp.host.Keys().SetKey(DIK_SLASH, false);
         if (frame == 60) f.hp.host.QueueClose();  // on the option screen, after the 49 frames of the swap
       };
       try {
         ModeMenuFrame(f.p.Menus(), kStandIn);
         ADD_FAILURE() << "the option screen closed by itself";
       } catch (const ProcessEnd&) {
       }
     },
     {{1, Cue::kChoice}, {1, Cue::kPanelSwap}}},
    {"the option screen changes player 1's device",
     [](Fixture& f) {
       f.Row(1)[Button2] = 0x80;
       OptionScreenPass(f.p.frontEnd, f.p.input, f.p.graphics, f.p.pacing, f.p.sound.Cues, KeySet1);
     },
     {{1, Cue::kDeviceChange}}},
    {"OK on the option screen",
     [](Fixture& f) {
       f.p.frontEnd.MenuCursor = 2;
       f.Row(1)[Button2] = 0x80;
       OptionScreenPass(f.p.frontEnd, f.p.input, f.p.graphics, f.p.pacing, f.p.sound.Cues, KeySet1);
     },
     {{1, Cue::kChoice}, {1, Cue::kPanelSwap}}},
    {"CANCEL on the option screen",
     [](Fixture& f) {
       f.p.frontEnd.MenuCursor = 3;
       f.Row(1)[Button2] = 0x80;
       OptionScreenPass(f.p.frontEnd, f.p.input, f.p.graphics, f.p.pacing, f.p.sound.Cues, KeySet1);
     },
     {{1, Cue::kChoice}, {1, Cue::kPanelSwap}}},
    {"a match frame where nothing is pressed",
     [](Fixture& f) {
       f.SettledMatch();
       f.MatchFrame();
     },
     {}},
    {"player 1 fires",
     [](Fixture& f) {
       f.SettledMatch();
       f.Hold(DIK_SLASH);
       f.MatchFrame();
     },
     {{1, Cue::kShotPlayer1}}},
    {"both players fire in one frame: one cue each",
     [](Fixture& f) {
       f.SettledMatch();
       f.Hold(DIK_SLASH);
       f.Hold(DIK_X);
       f.MatchFrame();
     },
     {{1, Cue::kShotPlayer1}, {1, Cue::kShotPlayer2}}},
    {"fire held down fires once",
     [](Fixture& f) {
       f.SettledMatch();
       f.Hold(DIK_X);
       for (int i = 0; i < 5; ++i) f.MatchFrame();
     },
     {{1, Cue::kShotPlayer2}}},
    {"fire pressed without ammunition",
     [](Fixture& f) {
       f.SettledMatch();
       f.p.match.Players[1].ammo = 0;
       f.Hold(DIK_SLASH);
       f.MatchFrame();
     },
     {{1, Cue::kShotRefused}}},
    {"fire pressed with ammunition left but every shot slot in flight",
     [](Fixture& f) {
       f.SettledMatch();
       PlayerState& player = f.p.match.Players[1];
       ASSERT_GT(player.ammo, 0);
       // Clear of both hit zones and both edges for this frame.
       for (int i = 0; i < kFiringSlots; ++i) player.shots[i] = Shot{200.0 + 10 * i, 100, 0, kTrue};
       f.Hold(DIK_SLASH);
       f.MatchFrame();
       EXPECT_EQ(player.ammo, 5) << "a refused shot costs nothing";
     },
     {{1, Cue::kShotRefused}}},
    {"a hit: heard at once, while the won unit is still in the air",
     [](Fixture& f) {
       f.SettledMatch();
       f.AimAtUnit(1, 0);
       f.MatchFrame();
     },
     {{1, Cue::kHit}}},
    {"the won unit falls in and lands on the shooter's tower",
     [](Fixture& f) {
       f.SettledMatch();
       f.AimAtUnit(1, 0);
       for (int i = 0; i < 300; ++i) f.MatchFrame();
     },
     // Frame 2 puts it under the ceiling, then 15 frames gather speed and about 90 fall at 3 a frame
     // to the top of the tower at y 292; AWonUnitIsHeardWhenItLands ties it to the resting frame.
     {{1, Cue::kHit}, {107, Cue::kUnitDrop}}},
    {"player 1 takes the last unit: the left tower's jingle",
     [](Fixture& f) {
       f.SettledMatch();
       f.p.match.Players[2].topUnit = 0;
       f.AimAtUnit(1, 0);
       EXPECT_FALSE(f.MatchFrame());
       f.p.graphics.FlipFrame();  // the menu's next frame
     },
     {{1, Cue::kHit}, {1, Cue::kLeftTowerWins}}},
    {"player 2 takes the last unit: the right tower's jingle",
     [](Fixture& f) {
       f.SettledMatch();
       f.p.match.Players[1].topUnit = 0;
       f.AimAtUnit(2, 0);
       EXPECT_FALSE(f.MatchFrame());
       f.p.graphics.FlipFrame();
     },
     {{1, Cue::kHit}, {1, Cue::kRightTowerWins}}},
    {"the computer takes the last unit: its own jingle",
     [](Fixture& f) {
       f.p.input.PlayerDevice[2] = ComputerDevice;
       f.SettledMatch();
       f.p.match.Players[1].topUnit = 0;
       f.AimAtUnit(2, 0);
       EXPECT_FALSE(f.MatchFrame());
       f.p.graphics.FlipFrame();
     },
     {{1, Cue::kHit}, {1, Cue::kComputerWins}}},
};

std::vector<int> Slots(const std::vector<Cue>& cues) {
  std::vector<int> slots;
  for (const Cue c : cues) slots.push_back(static_cast<int>(c));
  return slots;
}

TEST(CueTest, EachEventIsHeardAsItsCueAtItsFrame) {
  for (const CueCase& c : kCases) {
    SCOPED_TRACE(c.event);
    Fixture f;
    c.act(f);
    f.p.graphics.FlipFrame();  // whatever a step posted is heard at the next flip
    std::vector<Heard> expected;
    for (const CueAt& at : c.heard) expected.emplace_back(at.flip, static_cast<int>(at.cue));
    EXPECT_EQ(f.HeardByFlip(), expected) << "pairs of (flip, effect slot)";
  }
}

// The landing is heard on the frame the won unit comes to rest on the tower, not at the hit; a
// unit won while another is still falling, or a hit on the tower under a falling unit, keeps each
// landing heard once.
TEST(CueTest, AWonUnitIsHeardWhenItLands) {
  Fixture f;
  f.SettledMatch();
  PlayerState& shooter = f.p.match.Players[1];
  f.AimAtUnit(1, 0);
  // The frame in which the won unit first rests on the one below it, read from the tables.
  int restedAt = 0;
  int landedAt = 0;
  for (int frame = 1; frame <= 300 && landedAt == 0; ++frame) {
    f.MatchFrame();
    const int top = shooter.topUnit;
    if (restedAt == 0 && top == 4 && shooter.units[top].y == shooter.units[top - 1].y - 32) restedAt = frame;
    for (const Heard& heard : f.HeardByFlip()) {
      if (heard.second == static_cast<int>(Cue::kUnitDrop)) landedAt = heard.first;
    }
  }
  ASSERT_GT(restedAt, 20) << "rested long before it could have fallen";
  EXPECT_EQ(landedAt, restedAt) << "the landing is heard with the frame that shows it";
  EXPECT_EQ(shooter.landing, 0);

  // Two units won one after the other, and a hit under them while both are in the air.
  f.hp.host.Sounds().ClearPlayedEffects();
  f.AimAtUnit(1, 0);
  f.MatchFrame();
  f.AimAtUnit(1, 0);
  f.MatchFrame();
  EXPECT_EQ(shooter.landing, (1 << 5) | (1 << 6));
  f.AimAtUnit(2, 1);
  f.MatchFrame();
  EXPECT_EQ(shooter.landing, (1 << 4) | (1 << 5)) << "the falling units move down a slot with the tower";
  for (int i = 0; i < 300; ++i) f.MatchFrame();
  const std::vector<int>& heard = f.hp.host.Sounds().PlayedEffects();
  // Both of player 1's, and the one player 2 won with its hit.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), static_cast<int>(Cue::kUnitDrop)), 3);
  EXPECT_EQ(shooter.landing, 0);
  EXPECT_EQ(f.p.match.Players[2].landing, 0);
}

TEST(CueTest, CuesWaitForTheFlipAndAreHeardOnce) {
  Fixture f;
  f.p.sound.Cues.Post(Cue::kHit);
  f.p.sound.Cues.Post(Cue::kUnitDrop);
  EXPECT_TRUE(f.hp.host.Sounds().PlayedEffects().empty()) << "nothing is heard before the frame shows";
  f.p.graphics.FlipFrame();
  EXPECT_EQ(f.hp.host.Sounds().PlayedEffects(), Slots({Cue::kHit, Cue::kUnitDrop}));
  f.p.graphics.FlipFrame();
  EXPECT_EQ(f.hp.host.Sounds().PlayedEffects().size(), 2u);
}

TEST(CueTest, AFullListDropsTheNewCue) {
  CueList list;
  for (int i = 0; i < kCueSlots; ++i) list.Post(Cue::kHit);
  list.Post(Cue::kLeftTowerWins);
  EXPECT_EQ(list.count, kCueSlots);
  EXPECT_EQ(list.cues[kCueSlots - 1], Cue::kHit);
}

TEST(CueTest, EveryCueHasItsOwnEffectFile) {
  for (std::size_t a = 0; a < kEffectFiles.size(); ++a)
    for (std::size_t b = a + 1; b < kEffectFiles.size(); ++b) EXPECT_NE(kEffectFiles[a], kEffectFiles[b]);
  EXPECT_LE(kCueKinds, HostAudio::kEffectSlots);
}

}  // namespace
}  // namespace zepa
