// What the game reads through the networked host: each player's input on the device the player is
// on, whichever that is, built from that frame's two inputs alone; the machine's own input from
// either key set and its first pad.
#include <gtest/gtest.h>

#include "app/net_host.h"
#include "headless/headless_host.h"
#include "input/keyboard_codes.h"
#include "net/memory_channel.h"

namespace zepa {
namespace {

constexpr int kDelay = 2;

// The host machine's NetHost over a headless host, and the joiner as a bare session the test plays.
class HostSide : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t t = 0; t < 1000 && !(host_.Started(t) && joiner_.Started(t)); ++t) {
      now_ = t;
      channel_.SetNow(t);
      host_.Poll(t);
      joiner_.Poll(t);
    }
    ASSERT_TRUE(host_.Started(now_));
    headless_.SetTime(now_);
    net_ = std::make_unique<NetHost>(headless_, host_, "the joiner");
    net_->SetSeatSource([this] { return seats_; });
  }

  // One frame: the joiner sends its input for a later frame, the game on the host machine reads
  // the keyboard, and the joiner plays the same frame.
  std::array<uint8_t, 256> Frame(uint8_t joinerBits) {
    joiner_.Poll(now_);
    joiner_.SubmitLocal(joinerBits, now_);
    std::array<uint8_t, 256> state{};
    net_->Input().GetKeyboardState(state.data());
    joiner_.Poll(now_);
    EXPECT_TRUE(joiner_.Ready());
    joiner_.Advance(now_);
    return state;
  }

  net::MemoryChannel channel_{3};
  net::LockstepSession host_{
      channel_.EndA(), {.role = net::Role::kHost, .gameVersion = "t", .replayVersion = 1, .askedDelay = kDelay}, 0};
  net::LockstepSession joiner_{
      channel_.EndB(), {.role = net::Role::kJoiner, .gameVersion = "t", .replayVersion = 1, .askedDelay = 0}, 0};
  HeadlessHost headless_;
  std::unique_ptr<NetHost> net_;
  SeatDevices seats_{1, 2};
  uint32_t now_ = 0;
};

TEST_F(HostSide, EachPlayersInputArrivesOnTheDeviceThePlayerIsOn) {
  // The host's player holds up on key set 2 of its own keyboard, the joiner's player fire.
  headless_.Keys().SetKey(DIK_R, true);
  for (int f = 0; f < kDelay; ++f) {
    const auto state = Frame(net::kInputButton2);
    EXPECT_EQ(state[DIK_UP], 0) << "frame " << f << " comes before any input";
    EXPECT_EQ(state[DIK_X], 0) << "frame " << f << " comes before any input";
  }
  auto state = Frame(net::kInputButton2);
  EXPECT_EQ(state[DIK_UP], 0x80);  // player 1 is on key set 1, whatever local key drove it
  EXPECT_EQ(state[DIK_R], 0);
  EXPECT_EQ(state[DIK_X], 0x80);  // player 2 on key set 2
  EXPECT_EQ(state[DIK_SLASH], 0);

  // Player 1 on the first pad, player 2 on key set 1.
  seats_ = {3, 1};
  state = Frame(net::kInputButton2);
  EXPECT_EQ(state[DIK_UP], 0);
  EXPECT_EQ(state[DIK_SLASH], 0x80);
  EXPECT_EQ(state[DIK_X], 0);
  HostJoystickReading pad;
  ASSERT_TRUE(net_->Input().ReadJoystick(0, pad));
  EXPECT_EQ(pad.axes[1], kRawAxisMin);
  ASSERT_TRUE(net_->Input().ReadJoystick(1, pad));
  EXPECT_EQ(pad.axes[1], 0);
  EXPECT_EQ(net_->Input().AttachedJoysticks().size(), 2u);

  // Player 2 on the computer's row (a single-player match): the joiner's input goes nowhere.
  seats_ = {1, 0};
  state = Frame(net::kInputButton2);
  EXPECT_EQ(state[DIK_UP], 0x80);
  EXPECT_EQ(state[DIK_X], 0);
  EXPECT_EQ(state[DIK_SLASH], 0);
}

TEST_F(HostSide, TheFirstPadDrivesTheLocalPlayerToo) {
  const int slot = headless_.Keys().AddJoystick();
  net_ = std::make_unique<NetHost>(headless_, host_, "the joiner");
  net_->SetSeatSource([this] { return seats_; });
  headless_.Keys().SetAxis(slot, 0, kRawAxisMax);
  headless_.Keys().SetButton(slot, 0, true);
  for (int f = 0; f < kDelay; ++f) Frame(0);
  const auto state = Frame(0);
  EXPECT_EQ(state[DIK_RIGHT], 0x80);
  EXPECT_EQ(state[DIK_PERIOD], 0x80);
  EXPECT_EQ(state[DIK_LEFT], 0);
}

// A match is played with rollback only when each player's row is a whole key set of its own (or the
// computer's). A pad's row, this machine's player's too and in SINGLE, is written by the input
// table's joystick reads, whose state a predicted row would leave wrong; a shared key set would
// overwrite this machine's own row. Those matches are played in lockstep.
TEST_F(HostSide, AMatchIsPlayedWithRollbackOnlyWhenEachPlayerHasAKeySetOfTheirOwn) {
  struct Case {
    int16_t player1;
    int16_t player2;
    bool rollback;
  };
  const Case cases[] = {
      {KeySet1, KeySet2, true},
      {KeySet2, KeySet1, true},
      {KeySet1, ComputerDevice, true},
      {KeySet1, KeySet1, false},
      {KeySet2, KeySet2, false},
      {3, KeySet2, false},
      {KeySet1, 4, false},
      {3, 4, false},
      {4, 3, false},
      {3, ComputerDevice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.player1) + " " + std::to_string(c.player2));
    net_ = std::make_unique<NetHost>(headless_, host_, "the joiner");
    MatchSession match;
    match.controls.PlayerDevice[1] = c.player1;
    match.controls.PlayerDevice[2] = c.player2;
    net_->Matches(kDelay).Begin(match);
    EXPECT_EQ(net_->RollbackMatches(), c.rollback ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zepa
