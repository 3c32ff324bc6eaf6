// The lockstep session.
#include "net/lockstep_session.h"

#include <algorithm>
#include <cmath>

namespace zepa::net {

namespace {

constexpr uint32_t kProbeIntervalMs = 30;
constexpr uint32_t kNoRoundTripMs = 5;
// A frame's length as the delay rule counts it, rounded to a tenth.
constexpr double kDelayFrameMs = 16.7;
// With at least one answer, probing stops after this long even when some probes were lost.
constexpr uint32_t kProbingLimitMs = 2000;
// A round trip above this is a stamp nobody sent, not a measurement.
constexpr uint32_t kMaxRoundTripMs = 3000;
// While a frame is held nothing new is sent, so the inputs go out again this often: they carry the
// acknowledgement and the time synchronisation, and they say the machine is still there. Longer than
// a frame, so that a machine playing at full speed sends one packet a frame.
constexpr uint32_t kResendIntervalMs = 25;
// Packets read by one poll; a flood waits for the next poll instead of holding this one.
constexpr int kPacketsPerPoll = 256;
constexpr uint16_t kNoEcho = 0xffff;
// The lead over the peer, in frames, above which the frame is lengthened, and by how much.
constexpr double kLeadLimitFrames = 1.0;
constexpr uint32_t kSlowDownMs = 2;

}  // namespace

int DelayForRoundTrip(uint32_t roundTripMs) {
  // A round trip of a few milliseconds (the loopback, a local network) is mostly the two machines'
  // own polling, far below a frame: it counts as none.
  if (roundTripMs < kNoRoundTripMs) roundTripMs = 0;
  const int frames = static_cast<int>(std::ceil(roundTripMs / 2.0 / kDelayFrameMs)) + 2;
  return std::clamp(frames, kMinAutoDelayFrames, kMaxAutoDelayFrames);
}

LockstepSession::LockstepSession(Transport& transport, SessionSettings settings, uint32_t nowMs)
    : transport_(transport), settings_(std::move(settings)), lastHeardMs_(nowMs) {
  remoteFrame_.fill(UINT32_MAX);
}

bool LockstepSession::Started(uint32_t nowMs) const {
  return state_ == SessionState::kRunning && static_cast<int32_t>(nowMs - startAtMs_) >= 0;
}

void LockstepSession::Poll(uint32_t nowMs) {
  if (state_ == SessionState::kEnded) return;
  if (settings_.role == Role::kJoiner && !helloSent_) {
    Packet hello;
    hello.kind = PacketKind::kHello;
    hello.SetVersion(settings_.gameVersion);
    hello.replayVersion = settings_.replayVersion;
    hello.delay = static_cast<uint8_t>(settings_.askedDelay);
    Send(hello, Delivery::kReliable);
    helloSent_ = true;
    lastHeardMs_ = nowMs;
  }
  std::array<uint8_t, kMaxPacketBytes> buffer{};
  Packet packet;
  for (int i = 0; i < kPacketsPerPoll && state_ != SessionState::kEnded; ++i) {
    const size_t size = transport_.Receive(buffer);
    if (size == 0) break;
    receivedBytes_ += size;
    if (!DecodePacket(std::span<const uint8_t>(buffer.data(), size), packet)) {
      ++malformed_;
      continue;
    }
    Handle(packet, nowMs);
  }
  if (state_ == SessionState::kEnded) return;
  const bool waitingForJoiner = settings_.role == Role::kHost && state_ == SessionState::kHandshake && !peerGreeted_;
  if (!waitingForJoiner && static_cast<int32_t>(nowMs - lastHeardMs_) > static_cast<int32_t>(kSilenceLimitMs)) {
    // A joiner that went quiet before the game started leaves the host waiting for the next one.
    if (settings_.role == Role::kHost && state_ == SessionState::kHandshake) {
      BackToWaiting();
    } else {
      Finish(SessionEnd::kLost);
    }
    return;
  }
  if (settings_.role == Role::kHost && state_ == SessionState::kHandshake && peerGreeted_) {
    if (sampleCount_ >= kProbes || (sampleCount_ > 0 && nowMs - probingSinceMs_ >= kProbingLimitMs)) {
      std::array<uint32_t, kProbes> sorted = samples_;
      // The median: one probe held up on its way does not make the delay longer.
      for (int i = 1; i < sampleCount_; ++i) {
        for (int j = i; j > 0 && sorted[static_cast<size_t>(j - 1)] > sorted[static_cast<size_t>(j)]; --j)
          std::swap(sorted[static_cast<size_t>(j - 1)], sorted[static_cast<size_t>(j)]);
      }
      roundTripMs_ = sorted[static_cast<size_t>(sampleCount_ / 2)];
      int delay = settings_.askedDelay != 0 ? settings_.askedDelay : askedByPeer_;
      if (delay == 0) delay = DelayForRoundTrip(roundTripMs_);
      Packet start;
      start.kind = PacketKind::kStart;
      start.delay = static_cast<uint8_t>(delay);
      start.roundTripMs = static_cast<uint16_t>(roundTripMs_);
      Send(start, Delivery::kReliable);
      // The joiner starts when the word arrives, half a round trip from now.
      StartRunning(delay, nowMs, nowMs + roundTripMs_ / 2);
    } else if (nowMs - lastSentMs_ >= kProbeIntervalMs) {
      SendProbe(nowMs);
    }
    return;
  }
  if (state_ == SessionState::kRunning && nowMs - lastSentMs_ >= kResendIntervalMs) SendInputs(nowMs);
}

void LockstepSession::Handle(const Packet& p, uint32_t nowMs) {
  // Until a joiner has been greeted, the host listens to nothing but a hello.
  if (settings_.role == Role::kHost && !peerGreeted_ && p.kind != PacketKind::kHello) {
    ++malformed_;
    return;
  }
  lastHeardMs_ = nowMs;
  heardPeer_ = true;
  switch (p.kind) {
    case PacketKind::kHello:
      HandleHello(p, nowMs);
      break;
    case PacketKind::kRefuse:
      if (settings_.role != Role::kJoiner || state_ != SessionState::kHandshake) break;
      refusal_ = p.reason;
      peerVersion_ = std::string(p.Version());
      peerReplayVersion_ = p.replayVersion;
      Finish(SessionEnd::kRefused);
      break;
    case PacketKind::kProbe:
      if (settings_.role == Role::kJoiner && state_ == SessionState::kHandshake) {
        Packet echo = p;
        echo.kind = PacketKind::kEcho;
        Send(echo, Delivery::kUnreliable);
        transport_.Flush();  // at once: the time it waits is measured as the network's
      }
      break;
    case PacketKind::kEcho:
      HandleEcho(p, nowMs);
      break;
    case PacketKind::kStart:
      if (settings_.role != Role::kJoiner || state_ != SessionState::kHandshake) break;
      if (p.delay < kMinDelayFrames || p.delay > kMaxDelayFrames) {
        ++malformed_;
        break;
      }
      roundTripMs_ = std::min<uint32_t>(p.roundTripMs, kMaxRoundTripMs);
      StartRunning(p.delay, nowMs, nowMs);
      break;
    case PacketKind::kInputs:
      if (state_ == SessionState::kRunning) HandleInputs(p, nowMs);
      break;
    case PacketKind::kCheckpoint:
      if (state_ == SessionState::kRunning) HandleCheckpoint(p);
      break;
    case PacketKind::kDesync:
      if (state_ != SessionState::kRunning) break;
      desyncFrame_ = p.frame;
      desyncTable_ = p.table;
      Finish(SessionEnd::kDesync);
      break;
    case PacketKind::kLeave:
      Finish(SessionEnd::kPeerLeft);
      break;
  }
}

void LockstepSession::HandleHello(const Packet& p, uint32_t nowMs) {
  if (settings_.role != Role::kHost || state_ != SessionState::kHandshake || peerGreeted_) return;
  Packet refuse;
  refuse.kind = PacketKind::kRefuse;
  refuse.SetVersion(settings_.gameVersion);
  refuse.replayVersion = settings_.replayVersion;
  if (p.Version() != settings_.gameVersion) {
    refuse.reason = RefuseReason::kGameVersion;
  } else if (p.replayVersion != settings_.replayVersion) {
    refuse.reason = RefuseReason::kReplayVersion;
  } else if (p.delay > kMaxDelayFrames) {
    refuse.reason = RefuseReason::kBusy;
  } else {
    peerGreeted_ = true;
    askedByPeer_ = p.delay;
    probingSinceMs_ = nowMs;
    SendProbe(nowMs);
    return;
  }
  refusal_ = refuse.reason;
  peerVersion_ = std::string(p.Version());
  peerReplayVersion_ = p.replayVersion;
  Send(refuse, Delivery::kReliable);
  BackToWaiting();
}

void LockstepSession::HandleEcho(const Packet& p, uint32_t nowMs) {
  if (settings_.role != Role::kHost || state_ != SessionState::kHandshake || sampleCount_ >= kProbes) return;
  const uint32_t sample = nowMs - p.stamp;
  if (sample > kMaxRoundTripMs) return;
  samples_[static_cast<size_t>(sampleCount_++)] = sample;
}

void LockstepSession::StartRunning(int delay, uint32_t nowMs, uint32_t startAtMs) {
  state_ = SessionState::kRunning;
  delay_ = delay;
  startAtMs_ = startAtMs;
  // The first `delay` frames have no input on either machine.
  firstInput_ = static_cast<uint32_t>(delay);
  localNext_ = static_cast<uint32_t>(delay);
  peerAck_ = localNext_;
  remoteNext_ = localNext_;
  lastHeardMs_ = nowMs;
}

void LockstepSession::SubmitLocal(uint8_t bits, uint32_t nowMs) {
  if (state_ != SessionState::kRunning || localNext_ != frame_ + static_cast<uint32_t>(delay_)) return;
  local_[localNext_ % kRing] = static_cast<uint8_t>(bits & kInputBitsMask);
  ++localNext_;
  SendInputs(nowMs);
}

bool LockstepSession::Ready() const {
  return state_ == SessionState::kRunning && remoteNext_ > frame_ && localNext_ > frame_ &&
         localNext_ - peerAck_ < kMaxUnacked;
}

void LockstepSession::FollowLead(uint32_t nowMs) {
  if (!remoteFrameKnown_) return;
  const double elapsed = static_cast<double>(nowMs - remoteSeenAtMs_) + roundTripMs_ / 2.0;
  const double lead = static_cast<double>(frame_) - (static_cast<double>(remoteFrameSeen_) + elapsed / kFrameMs);
  advantage_ += (lead - advantage_) / 8.0;
}

FrameInputs LockstepSession::Advance(uint32_t nowMs) {
  const uint32_t slot = frame_ % kRing;
  const bool early = frame_ < firstInput_;
  const uint8_t ours = early ? 0 : local_[slot];
  const uint8_t theirs = early ? 0 : remoteBits_[slot];
  FollowLead(nowMs);
  ++frame_;
  return settings_.role == Role::kHost ? FrameInputs{ours, theirs} : FrameInputs{theirs, ours};
}

bool LockstepSession::LocalReady() const {
  return state_ == SessionState::kRunning && localNext_ > frame_ && localNext_ - peerAck_ < kMaxUnacked &&
         frame_ < remoteNext_ + kAcceptAheadFrames / 2;
}

uint8_t LockstepSession::AdvanceLocal(uint32_t nowMs) {
  const uint8_t ours = frame_ < firstInput_ ? 0 : local_[frame_ % kRing];
  FollowLead(nowMs);
  ++frame_;
  return ours;
}

bool LockstepSession::RemoteKnown(uint32_t frame) const {
  if (frame < firstInput_) return true;
  return remoteFrame_[frame % kRing] == frame && frame + kRing > remoteNext_;
}

uint8_t LockstepSession::RemoteInput(uint32_t frame) const {
  return frame < firstInput_ ? 0 : remoteBits_[frame % kRing];
}

void LockstepSession::RewindTo(uint32_t frame) {
  if (frame <= frame_ && frame <= remoteNext_) frame_ = frame;
}

void LockstepSession::SetDelay(int delay, uint32_t nowMs) {
  delay = std::clamp(delay, kMinDelayFrames, kMaxDelayFrames);
  delay_ = delay;
  const uint32_t wanted = frame_ + static_cast<uint32_t>(delay);
  if (state_ != SessionState::kRunning || localNext_ >= wanted) return;
  const uint8_t last = localNext_ > 0 ? local_[(localNext_ - 1) % kRing] : 0;
  while (localNext_ < wanted) local_[localNext_++ % kRing] = last;
  SendInputs(nowMs);
}

uint32_t LockstepSession::ExtraWaitMs() const { return advantage_ > kLeadLimitFrames ? kSlowDownMs : 0; }

void LockstepSession::HandleInputs(const Packet& p, uint32_t nowMs) {
  for (uint32_t i = 0; i < p.count; ++i) {
    const uint32_t g = p.first + i;
    if (g < remoteNext_ || g >= frame_ + kAcceptAheadFrames) continue;
    remoteFrame_[g % kRing] = g;
    remoteBits_[g % kRing] = p.inputs[i];
  }
  while (remoteFrame_[remoteNext_ % kRing] == remoteNext_) ++remoteNext_;
  if (p.ack > peerAck_ && p.ack <= localNext_) peerAck_ = p.ack;
  // A frame number far beyond ours is nobody's real frame. The same frame again is news too: the
  // peer is still there, and still at that frame.
  if (p.frame < frame_ + kAcceptAheadFrames && (!remoteFrameKnown_ || p.frame >= remoteFrameSeen_)) {
    remoteFrameKnown_ = true;
    remoteFrameSeen_ = p.frame;
    remoteSeenAtMs_ = nowMs;
  }
  stampKnown_ = true;
  peerStamp_ = p.stamp;
  peerStampAtMs_ = nowMs;
  if (p.echoHeldMs != kNoEcho) {
    const uint32_t sample = nowMs - p.echoStamp - p.echoHeldMs;
    if (sample <= kMaxRoundTripMs) roundTripMs_ = (roundTripMs_ * 7 + sample) / 8;
  }
}

void LockstepSession::SendInputs(uint32_t nowMs) {
  Packet p;
  p.kind = PacketKind::kInputs;
  p.ack = remoteNext_;
  p.first = std::min(peerAck_, localNext_ - 1);
  p.count = static_cast<uint8_t>(std::min<uint32_t>(localNext_ - p.first, kMaxInputsPerPacket));
  for (uint32_t i = 0; i < p.count; ++i) p.inputs[i] = local_[(p.first + i) % kRing];
  p.frame = frame_;
  p.stamp = nowMs;
  if (stampKnown_) {
    p.echoStamp = peerStamp_;
    p.echoHeldMs = static_cast<uint16_t>(std::min<uint32_t>(nowMs - peerStampAtMs_, kNoEcho - 1));
  } else {
    p.echoHeldMs = kNoEcho;
  }
  Send(p, Delivery::kUnreliable);
  lastSentMs_ = nowMs;
}

void LockstepSession::SendProbe(uint32_t nowMs) {
  Packet probe;
  probe.kind = PacketKind::kProbe;
  probe.sequence = probeSequence_++;
  probe.stamp = nowMs;
  Send(probe, Delivery::kUnreliable);
  transport_.Flush();
  lastSentMs_ = nowMs;
}

void LockstepSession::Send(const Packet& packet, Delivery delivery) {
  std::array<uint8_t, kMaxPacketBytes> buffer{};
  const size_t size = EncodePacket(packet, buffer);
  if (size == 0) return;
  sentBytes_ += size;
  transport_.Send(std::span<const uint8_t>(buffer.data(), size), delivery);
}

void LockstepSession::Checkpoint(uint32_t frame, std::span<const uint64_t> sums) {
  if (state_ != SessionState::kRunning || sums.empty()) return;
  StoredCheckpoint& mine = Slot(ours_, frame);
  mine.count = static_cast<uint8_t>(std::min(sums.size(), kMaxChecksumTables));
  std::copy_n(sums.begin(), mine.count, mine.sums.begin());
  Packet p;
  p.kind = PacketKind::kCheckpoint;
  p.frame = frame;
  p.count = mine.count;
  p.sums = mine.sums;
  Send(p, Delivery::kReliable);
  Compare(frame);
}

void LockstepSession::HandleCheckpoint(const Packet& p) {
  StoredCheckpoint& theirs = Slot(theirs_, p.frame);
  theirs.count = p.count;
  theirs.sums = p.sums;
  Compare(p.frame);
}

void LockstepSession::Compare(uint32_t frame) {
  const StoredCheckpoint* mine = Find(ours_, frame);
  const StoredCheckpoint* theirs = Find(theirs_, frame);
  if (mine == nullptr || theirs == nullptr) return;
  const uint8_t common = std::min(mine->count, theirs->count);
  for (uint8_t t = 0; t < std::max(mine->count, theirs->count); ++t) {
    if (t < common && mine->sums[t] == theirs->sums[t]) continue;
    desyncFrame_ = frame;
    desyncTable_ = t;
    Packet p;
    p.kind = PacketKind::kDesync;
    p.frame = frame;
    p.table = t;
    Send(p, Delivery::kReliable);
    transport_.Flush();
    Finish(SessionEnd::kDesync);
    return;
  }
}

LockstepSession::StoredCheckpoint* LockstepSession::Find(std::array<StoredCheckpoint, kCheckpointsKept>& ring,
                                                         uint32_t frame) {
  for (StoredCheckpoint& c : ring) {
    if (c.used && c.frame == frame) return &c;
  }
  return nullptr;
}

// The checkpoint's own entry, or the oldest one, given over to it.
LockstepSession::StoredCheckpoint& LockstepSession::Slot(std::array<StoredCheckpoint, kCheckpointsKept>& ring,
                                                         uint32_t frame) {
  if (StoredCheckpoint* found = Find(ring, frame)) return *found;
  StoredCheckpoint* oldest = &ring[0];
  for (StoredCheckpoint& c : ring) {
    if (!c.used) {
      oldest = &c;
      break;
    }
    if (c.frame < oldest->frame) oldest = &c;
  }
  *oldest = StoredCheckpoint{};
  oldest->used = true;
  oldest->frame = frame;
  return *oldest;
}

void LockstepSession::Leave() {
  if (state_ == SessionState::kEnded) return;
  Packet p;
  p.kind = PacketKind::kLeave;
  Send(p, Delivery::kReliable);
  transport_.Flush();
  Finish(SessionEnd::kLeft);
}

void LockstepSession::Finish(SessionEnd end) {
  state_ = SessionState::kEnded;
  end_ = end;
}

void LockstepSession::BackToWaiting() {
  transport_.DropPeer();
  peerGreeted_ = false;
  sampleCount_ = 0;
  askedByPeer_ = 0;
}

}  // namespace zepa::net
