// The soak's players: random and adversarial hands on both key sets and on scripted joysticks,
// steered by a seeded generator of the soak's own (the game's Random is never touched), plus the
// hand that ends a program at its end.
#pragma once

#include <array>
#include <cstdint>

#include "app/program.h"
#include "core/random.h"
#include "headless/headless_host.h"
#include "invariants.h"

namespace zepa::soak {

// The soak's inputs, reproducible from the seed: a generator of their own, apart from the game's.
class InputRandom {
 public:
  explicit InputRandom(uint64_t seed) : bits_(seed) {}
  uint64_t Next() { return bits_.NextBits(); }
  // 0 .. n-1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool OneIn(int n) { return Below(n) == 0; }
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  Random bits_;
};

// How a hand behaves until it changes its mind.
enum class Mood {
  kIdle,       // nothing held
  kMash,       // every control random every frame
  kHold,       // one random combination held still
  kGunner,     // fires as fast as a press can follow a release, moves and thrusts at random
  kNavigator,  // walks the menu cursor to an item and chooses it (key set 1 outside matches)
};

// The controls the game reads of one device.
struct Hand {
  Mood mood = Mood::kIdle;
  int moodFrames = 0;
  int axisY = 0;
  int axisX = 0;
  bool button1 = false;
  bool button2 = false;
  int target = 0;  // kNavigator: the item to reach
};

enum class Ending { kQuitChord, kClick, kClose };

struct ProgramPlan {
  int matchesBeforeEnd = 1;
  int joysticks = 0;  // attached before start-up (a fourth one is left out by the game)
  bool startNearClockWrap = false;
  Ending ending = Ending::kClick;
};

class Driver {
 public:
  Driver(HeadlessHost& host, InputRandom& random, const ProgramPlan& plan);

  // Attaches the plan's joysticks and sets the clock; before Form_Load.
  void BeforeStartUp();
  // After each presented frame: decides what is held during the next one, and when the program
  // is to end. Throws Violation when a frame is presented after the program was told to end.
  void AfterFrame(const Program& program, const FrameChecker& checker);

  // Ends the program now: the budget is spent.
  void EndNow() { BeginEnding(); }
  bool EndRequested() const { return ending_; }
  uint64_t StuckMatches() const { return stuck_; }

 private:
  void ChooseMood(Hand& hand, int device, bool inMatch);
  void Steer(Hand& hand, int device, const Program& program, bool inMatch);
  void Apply(const Hand& hand, int device);
  void DisturbJoysticks();
  void BeginEnding();

  HeadlessHost& host_;
  InputRandom& random_;
  ProgramPlan plan_;
  std::array<Hand, 5> hands_{};              // devices 1..4 (0 unused)
  std::array<int, 2> joystickSlot_{-1, -1};  // devices 3 and 4
  std::array<Hand, 2> applied_{};            // what each of them was last set to
  std::array<int, 2> unpluggedFrames_{};
  std::array<int, 2> refusedFrames_{};
  uint64_t matchesSeen_ = 0;
  bool ending_ = false;
  uint64_t stuck_ = 0;
  uint64_t menuFrames_ = 0;
};

}  // namespace zepa::soak
