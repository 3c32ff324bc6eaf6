// One online session between two machines, in lockstep: the handshake that checks both games and
// agrees the input delay, the exchange of every frame's input, the time synchronisation that keeps
// the two machines' frames together, the checkpoints that catch a desync, and leaving. Plain code
// over a Transport and a clock the caller passes in, so tests drive two of them over an in-memory
// channel on a virtual clock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "net/packet.h"
#include "net/transport.h"

namespace zepa::net {

enum class Role : uint8_t { kHost, kJoiner };

inline constexpr int kMinDelayFrames = 1;
inline constexpr int kMaxDelayFrames = 15;
// The delay chosen from the round trip lies in this range.
inline constexpr int kMinAutoDelayFrames = 2;
inline constexpr int kMaxAutoDelayFrames = 8;
inline constexpr uint32_t kSilenceLimitMs = 5000;
inline constexpr double kFrameMs = 1000.0 / 60.0;

struct SessionSettings {
  Role role = Role::kHost;
  std::string gameVersion;
  uint16_t replayVersion = 0;
  // 0: from the measured round trip. The host's wish wins over the joiner's.
  int askedDelay = 0;
};

enum class SessionState : uint8_t { kHandshake, kRunning, kEnded };
enum class SessionEnd : uint8_t {
  kNone,
  kLeft,      // this machine left
  kPeerLeft,  // the other machine said it left
  kLost,      // nothing heard for kSilenceLimitMs
  kDesync,    // a checkpoint differed
  kRefused,   // the host refused this joiner
};

// One frame's input of both players: the host's is player 1's, the joiner's player 2's.
struct FrameInputs {
  uint8_t player1 = 0;
  uint8_t player2 = 0;
};

// ceil(round trip / 2 / one frame) + 2, within kMinAutoDelayFrames..kMaxAutoDelayFrames.
int DelayForRoundTrip(uint32_t roundTripMs);

class LockstepSession {
 public:
  LockstepSession(Transport& transport, SessionSettings settings, uint32_t nowMs);

  // Reads what arrived, answers it, sends what is due and watches for silence. Call it often:
  // every frame, and every millisecond or so while a frame is held.
  void Poll(uint32_t nowMs);

  SessionState State() const { return state_; }
  SessionEnd End() const { return end_; }
  // Running, and on the host the moment chosen to start together has come.
  bool Started(uint32_t nowMs) const;
  bool Host() const { return settings_.role == Role::kHost; }
  int Delay() const { return delay_; }
  uint32_t RoundTripMs() const { return roundTripMs_; }
  // Why the host refused (kRefused), and what it runs.
  RefuseReason Refusal() const { return refusal_; }
  const std::string& PeerVersion() const { return peerVersion_; }
  uint16_t PeerReplayVersion() const { return peerReplayVersion_; }
  // Where the two machines went out of step (kDesync): the frame and the index of the table.
  uint32_t DesyncFrame() const { return desyncFrame_; }
  uint8_t DesyncTable() const { return desyncTable_; }
  // Packets that were not exactly one well-formed packet of this session, dropped.
  uint64_t Malformed() const { return malformed_; }

  // The frame to be played next, from 0.
  uint32_t Frame() const { return frame_; }
  // This machine's input, taken while frame Frame() is played, for frame Frame() + Delay(). Once
  // per frame; a second call before Advance is ignored.
  void SubmitLocal(uint8_t bits, uint32_t nowMs);
  // Both inputs of frame Frame() are here. Until then the frame is held: nothing is ever guessed.
  bool Ready() const;
  // The inputs of frame Frame(); moves on to the next frame. Only when Ready().
  FrameInputs Advance(uint32_t nowMs);
  // How much longer this frame should last so that the machine running ahead falls back a little.
  uint32_t ExtraWaitMs() const;

  // Inside a match played with rollback, a frame need not wait for the other machine's input: it
  // moves on with this machine's own, and the other's comes later.
  // This machine's input of frame Frame() is here, and the peer is not too far behind.
  bool LocalReady() const;
  // Moves on to the next frame without the other machine's input (only when LocalReady()); returns
  // this machine's input of the frame.
  uint8_t AdvanceLocal(uint32_t nowMs);
  // The other machine's input of a frame, once it has come, the frames moved past included.
  bool RemoteKnown(uint32_t frame) const;
  uint8_t RemoteInput(uint32_t frame) const;
  // Every frame before it has the other machine's input.
  uint32_t RemoteNext() const { return remoteNext_; }
  // Back to an earlier frame, whose inputs both machines already have: a match that ended on a
  // confirmed frame behind the ones played on predictions. This machine's inputs already taken for
  // the frames after stay theirs.
  void RewindTo(uint32_t frame);
  // From the next input taken on: `delay` frames ahead. A shorter delay drops the inputs taken
  // until the frames catch up with the ones already taken; a longer one holds the last input over
  // the frames in between.
  void SetDelay(int delay, uint32_t nowMs);

  // This machine's checksums of the game's tables after `frame`; compared with the peer's.
  void Checkpoint(uint32_t frame, std::span<const uint64_t> sums);
  // Tells the peer this machine leaves; the session ends.
  void Leave();

  uint64_t SentBytes() const { return sentBytes_; }
  uint64_t ReceivedBytes() const { return receivedBytes_; }

 private:
  static constexpr uint32_t kRing = 256;
  // Inputs further ahead than this are not the peer's to send yet.
  static constexpr uint32_t kAcceptAheadFrames = 192;
  // With this many of our inputs unacknowledged, the next frame waits for the peer's word.
  static constexpr uint32_t kMaxUnacked = 160;
  static constexpr size_t kCheckpointsKept = 8;
  static constexpr int kProbes = 9;

  struct StoredCheckpoint {
    bool used = false;
    uint32_t frame = 0;
    uint8_t count = 0;
    std::array<uint64_t, kMaxChecksumTables> sums{};
  };

  void Handle(const Packet& packet, uint32_t nowMs);
  void HandleHello(const Packet& packet, uint32_t nowMs);
  void HandleEcho(const Packet& packet, uint32_t nowMs);
  void HandleInputs(const Packet& packet, uint32_t nowMs);
  void HandleCheckpoint(const Packet& packet);
  void StartRunning(int delay, uint32_t nowMs, uint32_t startAtMs);
  void SendInputs(uint32_t nowMs);
  void SendProbe(uint32_t nowMs);
  // The time synchronisation's view of the lead, as a frame is left.
  void FollowLead(uint32_t nowMs);
  void Send(const Packet& packet, Delivery delivery);
  void Finish(SessionEnd end);
  void BackToWaiting();
  // Compares the checkpoint of `frame` when both machines have one.
  void Compare(uint32_t frame);
  static StoredCheckpoint* Find(std::array<StoredCheckpoint, kCheckpointsKept>& ring, uint32_t frame);
  static StoredCheckpoint& Slot(std::array<StoredCheckpoint, kCheckpointsKept>& ring, uint32_t frame);

  Transport& transport_;
  SessionSettings settings_;
  SessionState state_ = SessionState::kHandshake;
  SessionEnd end_ = SessionEnd::kNone;
  int delay_ = 0;
  uint32_t startAtMs_ = 0;
  uint32_t lastHeardMs_ = 0;
  bool heardPeer_ = false;
  uint32_t lastSentMs_ = 0;

  // The handshake.
  bool helloSent_ = false;
  bool peerGreeted_ = false;  // host: a good hello came
  int askedByPeer_ = 0;
  uint8_t probeSequence_ = 0;
  uint32_t probingSinceMs_ = 0;
  std::array<uint32_t, kProbes> samples_{};
  int sampleCount_ = 0;
  uint32_t roundTripMs_ = 0;
  RefuseReason refusal_ = RefuseReason::kBusy;
  std::string peerVersion_;
  uint16_t peerReplayVersion_ = 0;

  // Lockstep.
  uint32_t frame_ = 0;
  uint32_t firstInput_ = 0;  // the frames before it have no input
  uint32_t localNext_ = 0;   // the first frame with no local input yet
  uint32_t peerAck_ = 0;     // the first local frame the peer still lacks
  std::array<uint8_t, kRing> local_{};
  uint32_t remoteNext_ = 0;  // the first frame whose remote input is missing
  std::array<uint32_t, kRing> remoteFrame_{};
  std::array<uint8_t, kRing> remoteBits_{};
  // Time synchronisation: the peer's latest frame, when it came, and our smoothed lead.
  bool remoteFrameKnown_ = false;
  uint32_t remoteFrameSeen_ = 0;
  uint32_t remoteSeenAtMs_ = 0;
  double advantage_ = 0;
  bool stampKnown_ = false;
  uint32_t peerStamp_ = 0;
  uint32_t peerStampAtMs_ = 0;

  std::array<StoredCheckpoint, kCheckpointsKept> ours_{};
  std::array<StoredCheckpoint, kCheckpointsKept> theirs_{};
  uint32_t desyncFrame_ = 0;
  uint8_t desyncTable_ = 0;

  uint64_t malformed_ = 0;
  uint64_t sentBytes_ = 0;
  uint64_t receivedBytes_ = 0;
};

}  // namespace zepa::net
