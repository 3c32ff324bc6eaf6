// Online play at the door between the game and the machine: a decorator of the Host that plays
// both machines' players from one lockstep session. Each machine's keyboard (either key set) and
// first pad make up its own player's input; the game on both machines reads the same keyboard and
// pads, built from the two players' inputs of that frame, and so runs the same frames. The host's
// player is player 1, the joiner's player 2, whatever devices the option screen gives them: each
// player's input arrives on the device the player is on (key set 1 or 2, or one of two pads the
// session provides), so no choice leaves a machine without control. Everything else (the window,
// its events, sound, the clock) stays each machine's own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "app/state_checksum.h"
#include "core/draw_surface.h"
#include "game/match/match_steps.h"
#include "net/lockstep_session.h"
#include "replay/replay_host.h"
#include "rollback/online_match.h"

namespace zepa {

// How a session that went wrong ends the process.
inline constexpr int kConnectionLostStatus = 1;
inline constexpr int kOutOfStepStatus = 3;
// A frame held this long shows that it waits for the other player.
inline constexpr uint32_t kWaitingNoticeMs = 750;
// The input delay inside a match played with rollback, unless --delay sets it.
inline constexpr int kRollbackDelayFrames = 2;
// After an online match, the frames that carry no input from either player: inputs taken while the
// match was still shown (its last frames, a delay earlier, or with rollback the frames past its end
// shown on predictions, each machine's own delay later) are a player's shots, not a choice on the
// menu. The same on both machines whatever delay each one chose.
inline constexpr auto kQuietFramesAfterMatch = static_cast<uint32_t>(1 + kMaxRollbackFrames + net::kMaxDelayFrames);

// The devices the two players are on, as the option screen set them (PlayerDevice 1 and 2).
using SeatDevices = std::array<int16_t, 2>;

class NetHost final : public ForwardingHost, private HostInput {
 public:
  // `peerName` names the other machine in the line that says the connection was lost.
  NetHost(Host& inner, net::LockstepSession& session, std::string peerName);

  // The host the game runs on, outermost (a recording one, or this one): the session's end goes
  // through it, so that a recording sees it, and its pump runs while a frame is held.
  void SetGameHost(Host& game) { game_ = &game; }
  // The recording of the session, which a match with rollback holds back until its frames are
  // confirmed.
  void SetRecorder(RecordingHost* recorder) { recorder_ = recorder; }
  void SetChecksumSource(std::function<StateChecksums()> source) { checksums_ = std::move(source); }
  void SetSeatSource(std::function<SeatDevices()> source) { seats_ = std::move(source); }
  // The checksums of a confirmed match frame: the session both machines agree on after it and the
  // players' input bits of the frame, by player number.
  void SetMatchChecksumSource(
      std::function<StateChecksums(const MatchSession&, const std::array<uint8_t, 3>&)> source) {
    matchChecksums_ = std::move(source);
  }

  // Told of every checkpoint this machine takes.
  void SetCheckpointListener(std::function<void(uint32_t, const StateChecksums&)> listener) {
    checkpointListener_ = std::move(listener);
  }

  // The game's matchFrames online: matches played with rollback, with this input delay inside
  // them, or with 0 in lockstep as the menus. Either way the host sees where a match ends.
  MatchFrames& Matches(int matchDelay);

  void Present(const uint16_t* pixels, int pitchPixels) override;
  HostInput& Input() override { return *this; }
  [[noreturn]] void EndProcess(int status) override;
  // The local window's events; a pad plugged in is this host's own business, never the game's.
  WindowEvent NextWindowEvent() override;

  // A frame is held, waiting for the other machine.
  bool Holding() const { return holding_; }
  // How many times the waiting notice was shown.
  uint64_t NoticesShown() const { return noticesShown_; }
  // The matches played with rollback, and what their engine did.
  uint64_t RollbackMatches() const { return rollbackMatches_; }
  const RollbackStats* MatchStats() const { return match_ ? &match_->Engine().Stats() : nullptr; }

 private:
  // The frame's input read: this machine's input goes out, and the read waits until both players'
  // inputs of the frame are here.
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override { return slot == 0 || slot == 1; }

  // The game's MatchFrames while rollback is on.
  class RollbackFrames final : public MatchFrames {
   public:
    explicit RollbackFrames(NetHost& host) : host_(host) {}
    void Begin(const MatchSession& session) override { host_.BeginMatch(session); }
    MatchOutcome Play(MatchSession& session, Graphics& graphics, CueList& cues) override {
      return host_.PlayMatchFrame(session, graphics, cues);
    }

   private:
    NetHost& host_;
  };

  void BeginMatch(const MatchSession& session);
  MatchOutcome PlayMatchFrame(MatchSession& session, Graphics& graphics, CueList& cues);
  // The next frame may be read: both inputs are here, or inside a match with rollback, the match
  // may play its next frame.
  bool FrameReady();
  // The match frames confirmed since the last call count as frames presented, and checkpoints are
  // taken on them, as lockstep takes them on the frames it presents.
  void CountConfirmed(bool ended);
  // The players' input bits of a match frame, both confirmed, by player number.
  std::array<uint8_t, 3> MatchBits(uint32_t frame) const;
  // What a straight session's keyboard read of the frame holds that the one read may not: the other
  // player's key set, from the confirmed input.
  std::span<const std::pair<uint8_t, uint8_t>> StraightKeys(uint32_t frame);
  void CountFrame(const std::function<StateChecksums()>& sums);
  uint8_t LocalInput(const uint8_t raw[256]);
  // Waits until both inputs of the frame are here; false when the peer left meanwhile.
  bool Hold(uint32_t sinceMs);
  void DrawWaitingNotice();
  // True when the peer left; ends the process when the session broke off (silence, a desync).
  bool PeerLeft();
  Host& Game() { return game_ != nullptr ? *game_ : *this; }

  net::LockstepSession& session_;
  std::string peerName_;
  Host* game_ = nullptr;
  std::function<StateChecksums()> checksums_;
  std::function<SeatDevices()> seats_;
  std::function<StateChecksums(const MatchSession&, const std::array<uint8_t, 3>&)> matchChecksums_;
  RecordingHost* recorder_ = nullptr;
  std::function<void(uint32_t, const StateChecksums&)> checkpointListener_;
  std::unique_ptr<OnlineMatch> match_;
  std::unique_ptr<RollbackFrames> rollbackFrames_;
  int matchDelay_ = 0;
  int lockstepDelay_ = 0;
  bool inMatch_ = false;  // a match with rollback runs
  uint64_t rollbackMatches_ = 0;
  uint32_t counted_ = 0;     // its frames before it are counted
  uint8_t lastRemote_ = 0;   // the other player's last input known, the prediction
  uint32_t matchStart_ = 0;  // the session's frame of the match's first
  uint32_t quietUntil_ = 0;  // the session's frames before it carry no input
  int16_t remoteSeat_ = 0;   // the device the other player is on
  std::array<std::pair<uint8_t, uint8_t>, 6> straightKeys_{};
  uint64_t frames_ = 0;
  // The two pads the game sees, by slot: the bits of the player on each.
  std::array<uint8_t, 2> pads_{};
  // Keys seen down while a frame was held, for the next frame's input.
  std::array<uint8_t, 256> tapped_{};
  // The local first pad, -1 for none.
  int localPad_ = -1;
  bool localPadDpad_ = false;
  DrawSurface shown_;  // the last frame presented
  bool framePresented_ = false;
  DrawSurface notice_;
  DrawSurface glyphs_;
  bool glyphsTried_ = false;
  uint64_t noticesShown_ = 0;
  bool holding_ = false;
  bool ending_ = false;
  bool peerLeft_ = false;
  bool closeSent_ = false;
};

}  // namespace zepa
