// The soak's players and the end of each program.
#include "driver.h"

#include <string>

#include "input/keyboard_codes.h"

namespace zepa::soak {

namespace {

struct KeySet {
  uint8_t up, down, left, right, button1, button2;
};
constexpr KeySet kKeySets[3] = {
    {},
    {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_PERIOD, DIK_SLASH},
    {DIK_R, DIK_V, DIK_D, DIK_G, DIK_Z, DIK_X},
};
// Keys the game does not read, pressed now and then to prove that they do nothing.
constexpr uint8_t kNoiseKeys[] = {DIK_ESCAPE, DIK_RETURN, DIK_SPACE, DIK_A, DIK_Q, DIK_LMENU, DIK_TAB, DIK_1};

constexpr int kFirstJoystickDevice = 3;
constexpr int kYAxisSlot = 1;
constexpr int kXAxisSlot = 0;
// A match that has gone on this long has players who cannot reach it (both on absent joysticks,
// say); the program is ended by hand.
constexpr uint64_t kStuckMatchFrames = 60000;
constexpr uint64_t kStuckMenuFrames = 20000;

int32_t RawAxis(int direction, InputRandom& random) {
  // Anywhere past the dead zone and saturation counts as fully pushed; near the middle as centred.
  if (direction == 0) return random.Between(-2000, 2000);
  const int32_t push = random.OneIn(2) ? kRawAxisMax : random.Between(31500, kRawAxisMax);
  return direction > 0 ? push : -push;
}

}  // namespace

Driver::Driver(HeadlessHost& host, InputRandom& random, const ProgramPlan& plan)
    : host_(host), random_(random), plan_(plan) {}

void Driver::BeforeStartUp() {
  HeadlessInput& input = host_.Keys();
  for (int j = 0; j < plan_.joysticks; ++j) {
    HeadlessJoystickSpec spec;
    spec.productName = "Soak pad " + std::to_string(j + 1);
    // Now and then a stick without a Y axis, a pad steered by its d-pad, or one that only a
    // poll notices.
    if (random_.OneIn(8)) spec.axisSlots = {0};
    spec.dpadMovesStick = random_.OneIn(4);
    spec.announcesChanges = !random_.OneIn(4);
    const int slot = input.AddJoystick(spec);
    if (j < 2) joystickSlot_[static_cast<size_t>(j)] = slot;
  }
  if (plan_.startNearClockWrap) {
    host_.SetTime(0xFFFFFFFFu - static_cast<uint32_t>(random_.Between(0, 400000)));
  } else {
    host_.SetTime(static_cast<uint32_t>(random_.Next()));
  }
}

void Driver::BeginEnding() {
  ending_ = true;
  switch (plan_.ending) {
    case Ending::kQuitChord:
      host_.Keys().SetKey(DIK_LMENU, true);
      host_.Keys().SetKey(DIK_F4, true);
      break;
    case Ending::kClick:
      host_.QueueClick();
      break;
    case Ending::kClose:
      host_.QueueClose();
      break;
  }
}

void Driver::ChooseMood(Hand& hand, int device, bool inMatch) {
  const int roll = random_.Below(100);
  if (!inMatch && device == KeySet1) {
    hand.mood = roll < 70 ? Mood::kNavigator : roll < 80 ? Mood::kMash : roll < 90 ? Mood::kHold : Mood::kIdle;
  } else if (!inMatch) {
    hand.mood = roll < 30 ? Mood::kMash : roll < 60 ? Mood::kHold : roll < 90 ? Mood::kIdle : Mood::kGunner;
  } else {
    hand.mood = roll < 50 ? Mood::kGunner : roll < 70 ? Mood::kMash : roll < 85 ? Mood::kHold : Mood::kIdle;
  }
  hand.moodFrames = random_.Between(10, 400);
  if (hand.mood == Mood::kHold) {
    hand.axisY = random_.Between(-1, 1);
    hand.axisX = random_.Between(-1, 1);
    hand.button1 = random_.OneIn(2);
    hand.button2 = random_.OneIn(2);
  } else if (hand.mood == Mood::kIdle) {
    hand = Hand{hand.mood, hand.moodFrames};
  } else if (hand.mood == Mood::kNavigator) {
    const int pick = random_.Below(100);
    hand.target = pick < 35 ? 0 : pick < 70 ? 1 : pick < 95 ? 2 : 3;
    hand.button1 = false;
    hand.axisX = 0;
  }
}

void Driver::Steer(Hand& hand, int device, const Program& program, bool inMatch) {
  if (hand.moodFrames-- <= 0 || (inMatch && hand.mood == Mood::kNavigator)) ChooseMood(hand, device, inMatch);
  switch (hand.mood) {
    case Mood::kIdle:
    case Mood::kHold:
      break;
    case Mood::kMash:
      hand.axisY = random_.Between(-1, 1);
      hand.axisX = random_.Between(-1, 1);
      hand.button1 = random_.OneIn(2);
      hand.button2 = random_.OneIn(2);
      break;
    case Mood::kGunner:
      hand.button2 = !hand.button2;
      if (random_.OneIn(20)) hand.axisY = random_.Between(-1, 1);
      if (random_.OneIn(30)) hand.button1 = !hand.button1;
      break;
    case Mood::kNavigator: {
      // On the mode menu items 0..2 start SINGLE, BATTLE and the option screen; on the option
      // screen the same numbers change player 1's and player 2's device and choose OK, and 3 is
      // CANCEL.
      const int cursor = program.frontEnd.MenuCursor;
      hand.axisY = hand.target > cursor ? 1 : hand.target < cursor ? -1 : 0;
      hand.button2 = hand.axisY == 0 && !hand.button2;
      break;
    }
  }
}

void Driver::Apply(const Hand& hand, int device) {
  HeadlessInput& input = host_.Keys();
  if (device <= KeySet2) {
    const KeySet& keys = kKeySets[device];
    input.SetKey(keys.up, hand.axisY < 0);
    input.SetKey(keys.down, hand.axisY > 0);
    input.SetKey(keys.left, hand.axisX < 0);
    input.SetKey(keys.right, hand.axisX > 0);
    input.SetKey(keys.button1, hand.button1);
    input.SetKey(keys.button2, hand.button2);
    return;
  }
  const size_t j = static_cast<size_t>(device - kFirstJoystickDevice);
  const int slot = joystickSlot_[j];
  if (slot < 0) return;
  // Every change is announced, so mostly only what changed is set; now and then the stick moves
  // within the same region, a change the game's row never shows.
  Hand& last = applied_[j];
  if (hand.axisY != last.axisY || random_.OneIn(30)) input.SetAxis(slot, kYAxisSlot, RawAxis(hand.axisY, random_));
  if (hand.axisX != last.axisX) input.SetAxis(slot, kXAxisSlot, RawAxis(hand.axisX, random_));
  if (hand.button1 != last.button1) input.SetButton(slot, 0, hand.button1);
  if (hand.button2 != last.button2) input.SetButton(slot, 1, hand.button2);
  if (random_.OneIn(200)) input.SetButton(slot, random_.Between(2, 31), random_.OneIn(2));
  last = hand;
}

void Driver::DisturbJoysticks() {
  HeadlessInput& input = host_.Keys();
  for (size_t j = 0; j < joystickSlot_.size(); ++j) {
    const int slot = joystickSlot_[j];
    if (slot < 0) continue;
    if (unpluggedFrames_[j] > 0) {
      if (--unpluggedFrames_[j] == 0) input.Replug(slot);
    } else if (random_.OneIn(3000)) {
      input.Unplug(slot);
      unpluggedFrames_[j] = random_.Between(1, 600);
    }
    if (refusedFrames_[j] > 0) {
      if (--refusedFrames_[j] == 0) {
        input.Refuse(slot, JoystickStep::kRead, DeviceStatus::kOk);
        input.Refuse(slot, JoystickStep::kAcquire, DeviceStatus::kOk);
      }
    } else if (random_.OneIn(2000)) {
      // Other failures as often as the two the rules tell apart together.
      constexpr DeviceStatus kReadFailures[] = {DeviceStatus::kNotAcquired, DeviceStatus::kInputLost,
                                                DeviceStatus::kFailed, DeviceStatus::kFailed};
      input.Refuse(slot, JoystickStep::kRead, kReadFailures[random_.Below(4)]);
      if (random_.OneIn(3)) input.Refuse(slot, JoystickStep::kAcquire, DeviceStatus::kInputLost);
      refusedFrames_[j] = random_.Between(1, 300);
    }
    // A burst: many changes between two pumps.
    if (random_.OneIn(400)) {
      for (int n = 0; n < 64; ++n) {
        input.SetAxis(slot, kYAxisSlot, RawAxis(random_.Between(-1, 1), random_));
        input.SetButton(slot, random_.Below(3), random_.OneIn(2));
      }
    }
  }
}

void Driver::AfterFrame(const Program& program, const FrameChecker& checker) {
  if (ending_) {
    throw Violation{"a frame was presented after the program was told to end; it must end within the frame"};
  }
  const bool inMatch = checker.InMatch();
  if (inMatch && checker.FramesThisMatch() == 1) ++matchesSeen_;
  menuFrames_ = inMatch ? 0 : menuFrames_ + 1;

  if (matchesSeen_ > static_cast<uint64_t>(plan_.matchesBeforeEnd) || random_.OneIn(400000)) {
    BeginEnding();
    return;
  }
  if (checker.FramesThisMatch() > kStuckMatchFrames || menuFrames_ > kStuckMenuFrames) {
    ++stuck_;
    BeginEnding();
    return;
  }

  for (int device = KeySet1; device <= 4; ++device) {
    Hand& hand = hands_[static_cast<size_t>(device)];
    Steer(hand, device, program, inMatch);
    Apply(hand, device);
  }
  if (random_.OneIn(50))
    host_.Keys().SetKey(kNoiseKeys[random_.Below(static_cast<int>(std::size(kNoiseKeys)))], random_.OneIn(2));
  // The quit chord's other half must never be held by accident.
  host_.Keys().SetKey(DIK_F4, false);
  DisturbJoysticks();
}

}  // namespace zepa::soak
