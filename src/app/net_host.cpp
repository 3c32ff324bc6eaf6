// The networked host.
#include "app/net_host.h"

#include <algorithm>
#include <string_view>

#include "core/platform_error.h"
#include "graphics/sprite_text.h"
#include "input/keyboard_codes.h"

namespace zepa {

namespace {

// The keys of one key set, in the order of the input bits: up, right, down, left, button 1,
// button 2.
constexpr std::array<uint8_t, 6> kKeySet1 = {DIK_UP, DIK_RIGHT, DIK_DOWN, DIK_LEFT, DIK_PERIOD, DIK_SLASH};
constexpr std::array<uint8_t, 6> kKeySet2 = {DIK_R, DIK_G, DIK_V, DIK_D, DIK_Z, DIK_X};
constexpr uint8_t kKeyDown = 0x80;
// A stick past half its travel points that way.
constexpr int32_t kStickThreshold = 16384;
constexpr uint32_t kNoticeRedrawMs = 250;
constexpr int kGlyphSize = 21;
constexpr int kGlyphLeft = 295;
constexpr int kGlyphsPerRow = 16;
constexpr int kGlyphAdvance = kGlyphSize + 3;

uint8_t KeySetBits(const uint8_t raw[256], const std::array<uint8_t, 6>& keys) {
  uint8_t bits = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (raw[keys[i]] != 0) bits = static_cast<uint8_t>(bits | (1u << i));
  }
  return bits;
}

void PutKeySet(uint8_t state[256], const std::array<uint8_t, 6>& keys, uint8_t bits) {
  for (size_t i = 0; i < keys.size(); ++i) state[keys[i]] = (bits & (1u << i)) != 0 ? kKeyDown : uint8_t{0};
}

uint8_t PadBits(const HostJoystickReading& r, bool dpad) {
  uint8_t bits = 0;
  if (r.axes[1] < -kStickThreshold) bits |= net::kInputUp;
  if (r.axes[0] > kStickThreshold) bits |= net::kInputRight;
  if (r.axes[1] > kStickThreshold) bits |= net::kInputDown;
  if (r.axes[0] < -kStickThreshold) bits |= net::kInputLeft;
  const int32_t hat = r.povs[0];
  if (dpad && hat >= 0) {
    if (hat < 9000 || hat > 27000) bits |= net::kInputUp;
    if (hat > 0 && hat < 18000) bits |= net::kInputRight;
    if (hat > 9000 && hat < 27000) bits |= net::kInputDown;
    if (hat > 18000) bits |= net::kInputLeft;
  }
  if (r.buttons[0] != 0) bits |= net::kInputButton1;
  if (r.buttons[1] != 0) bits |= net::kInputButton2;
  return bits;
}

}  // namespace

NetHost::NetHost(Host& inner, net::LockstepSession& session, std::string peerName)
    : ForwardingHost(inner),
      session_(session),
      peerName_(std::move(peerName)),
      shown_(kScreenWidth, kScreenHeight),
      notice_(kScreenWidth, kScreenHeight) {
  const std::vector<HostJoystick> pads = inner_.Input().AttachedJoysticks();
  if (!pads.empty()) {
    localPad_ = pads.front().slot;
    localPadDpad_ = pads.front().dpadMovesStick;
  }
}

WindowEvent NetHost::NextWindowEvent() {
  if (peerLeft_ && !closeSent_) {
    closeSent_ = true;
    return WindowEvent::kClose;
  }
  for (;;) {
    const WindowEvent event = inner_.NextWindowEvent();
    if (event != WindowEvent::kJoystickAttached) return event;
    if (localPad_ >= 0) continue;
    const std::vector<HostJoystick> pads = inner_.Input().AttachedJoysticks();
    if (!pads.empty()) {
      localPad_ = pads.front().slot;
      localPadDpad_ = pads.front().dpadMovesStick;
    }
  }
}

uint8_t NetHost::LocalInput(const uint8_t raw[256]) {
  uint8_t bits = static_cast<uint8_t>(KeySetBits(raw, kKeySet1) | KeySetBits(raw, kKeySet2));
  HostJoystickReading reading;
  if (localPad_ >= 0 && inner_.Input().ReadJoystick(localPad_, reading)) bits |= PadBits(reading, localPadDpad_);
  return bits;
}

void NetHost::GetKeyboardState(uint8_t state[256]) {
  std::fill(state, state + 256, static_cast<uint8_t>(0));
  uint8_t raw[256] = {};
  inner_.Input().GetKeyboardState(raw);
  // A key tapped while the last frame was held counts now, as the keyboard read would have kept it.
  for (size_t k = 0; k < tapped_.size(); ++k) raw[k] |= tapped_[k];
  tapped_.fill(0);
  if (peerLeft_) return;
  const uint32_t now = inner_.NowMs();
  session_.Poll(now);
  if (PeerLeft()) return;
  session_.SubmitLocal(LocalInput(raw), now);
  if (!FrameReady()) {
    holding_ = true;
    const bool ready = Hold(now);
    holding_ = false;
    if (!ready) return;
  }
  net::FrameInputs inputs;
  if (inMatch_) {
    // The match moves on with this machine's input; the other's is the prediction until it comes,
    // which the match puts right in its own rows. The session moves on as the match plays.
    const uint32_t frame = match_->SessionFrame();
    if (session_.RemoteKnown(frame)) lastRemote_ = session_.RemoteInput(frame);
    const uint8_t ours = session_.LocalInput(frame);
    inputs = session_.Host() ? net::FrameInputs{ours, lastRemote_} : net::FrameInputs{lastRemote_, ours};
  } else {
    const uint32_t frame = session_.Frame();
    inputs = session_.Advance(inner_.NowMs());
    if (frame < quietUntil_) inputs = {};
  }
  if (const uint32_t extra = session_.ExtraWaitMs(); extra > 0) inner_.SleepMs(extra);

  const SeatDevices seats = seats_ ? seats_() : SeatDevices{1, 2};
  std::array<uint8_t, 2> pads{};
  const uint8_t bits[2] = {inputs.player1, inputs.player2};
  for (size_t p = 0; p < 2; ++p) {
    switch (seats[p]) {
      case 1:
        PutKeySet(state, kKeySet1, bits[p]);
        break;
      case 2:
        PutKeySet(state, kKeySet2, bits[p]);
        break;
      case 3:
      case 4:
        pads[static_cast<size_t>(seats[p] - 3)] = bits[p];
        break;
      default:  // the computer's row during a single-player match: this player watches
        break;
    }
  }
  for (int slot = 0; slot < 2; ++slot) {
    if (pads[static_cast<size_t>(slot)] == pads_[static_cast<size_t>(slot)]) continue;
    pads_[static_cast<size_t>(slot)] = pads[static_cast<size_t>(slot)];
    Announce(slot);
  }
  // The quit chord is this machine's own way out; the peer learns of it as the game ends.
  if ((raw[DIK_LMENU] & raw[DIK_F4]) != 0) {
    state[DIK_LMENU] = raw[DIK_LMENU];
    state[DIK_F4] = raw[DIK_F4];
  }
}

bool NetHost::Hold(uint32_t sinceMs) {
  uint32_t shownAt = 0;
  bool shown = false;
  while (!FrameReady()) {
    // The window stays the player's: a click, a close or the quit chord ends the game from here.
    Game().PumpMessages();
    uint8_t raw[256] = {};
    inner_.Input().GetKeyboardState(raw);
    for (size_t k = 0; k < tapped_.size(); ++k) tapped_[k] |= raw[k];
    if ((raw[DIK_LMENU] & raw[DIK_F4]) != 0) {
      Game().CloseMainWindow();
      EndThrough(Game(), 0);
    }
    const uint32_t now = inner_.NowMs();
    session_.Poll(now);
    if (PeerLeft()) return false;
    if (now - sinceMs >= kWaitingNoticeMs && (!shown || now - shownAt >= kNoticeRedrawMs)) {
      if (!shown) ++noticesShown_;
      shown = true;
      shownAt = now;
      DrawWaitingNotice();
    }
    if (!FrameReady()) inner_.SleepMs(1);
  }
  return true;
}

void NetHost::DrawWaitingNotice() {
  if (!framePresented_) return;
  std::copy_n(shown_.Pixels(), kScreenWidth * kScreenHeight, notice_.Pixels());
  if (!glyphsTried_) {
    glyphsTried_ = true;
    for (const std::string& folder : PictureFolders()) {
      try {
        glyphs_ = DrawSurface(LoadPicture(folder + "chr.bmp"));
        glyphs_.SetColorKey(0, 0);
        break;
      } catch (const PlatformError&) {
        // The next folder; without the sheet the notice is the box alone.
      }
    }
  }
  const BoxStyle style{
      .lineWidth = 2, .outlineColour = Rgb(100, 80, 100), .fillColour = Rgb(250, 190, 90), .fill = FillStyle::kSolid};
  notice_.DrawRoundedBox(160, 180, 480, 290, 5, 5, style);
  // The other machine's player is the one waited for.
  const std::string_view words[2] = {"WAITING FOR", session_.Host() ? "PLAYER 2" : "PLAYER 1"};
  for (int line = 0; line < 2; ++line) {
    const std::string_view text = words[line];
    const int x = (kScreenWidth - static_cast<int>(text.size()) * kGlyphAdvance) / 2;
    const int y = 195 + line * 45;
    if (glyphs_.Empty()) break;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      const int n = GlyphCell(text[i]);
      const int sx = kGlyphLeft + (n % kGlyphsPerRow) * kGlyphSize;
      const int sy = (n / kGlyphsPerRow) * kGlyphSize;
      notice_.CopyKeyed(x + static_cast<int>(i) * kGlyphAdvance, y, glyphs_,
                        Rect{sx, sy, sx + kGlyphSize, sy + kGlyphSize});
    }
  }
  inner_.Present(notice_.Pixels(), notice_.Pitch());
}

void NetHost::Present(const uint16_t* pixels, int pitchPixels) {
  inner_.Present(pixels, pitchPixels);
  // Kept, because the game draws the next frame's background before it reads the keyboard: the
  // notice goes over what the player last saw.
  for (int y = 0; y < kScreenHeight; ++y) {
    std::copy_n(pixels + static_cast<ptrdiff_t>(y) * pitchPixels, kScreenWidth,
                shown_.Pixels() + static_cast<ptrdiff_t>(y) * kScreenWidth);
  }
  framePresented_ = true;
  // A match frame presented may rest on a prediction: those count once confirmed.
  if (!inMatch_) CountFrame(checksums_);
}

void NetHost::CountFrame(const std::function<StateChecksums()>& sums) {
  ++frames_;
  if (frames_ % kCheckpointIntervalFrames != 0 || !sums) return;
  const StateChecksums taken = sums();
  session_.Checkpoint(static_cast<uint32_t>(frames_), taken);
  if (checkpointListener_) checkpointListener_(static_cast<uint32_t>(frames_), taken);
}

MatchFrames& NetHost::Matches(int matchDelay) {
  matchDelay_ = matchDelay;
  if (!rollbackFrames_) {
    // The other machine's player is on a key set whenever a match is played with rollback.
    match_ = std::make_unique<OnlineMatch>(session_, session_.Host() ? 2 : 1, [](uint8_t bits) {
      PlayerRow row;
      row.values[AxisX] =
          static_cast<int16_t>(((bits & net::kInputRight) != 0 ? 1 : 0) - ((bits & net::kInputLeft) != 0 ? 1 : 0));
      row.values[AxisY] =
          static_cast<int16_t>(((bits & net::kInputDown) != 0 ? 1 : 0) - ((bits & net::kInputUp) != 0 ? 1 : 0));
      row.values[Button1] = (bits & net::kInputButton1) != 0 ? kKeyDown : 0;
      row.values[Button2] = (bits & net::kInputButton2) != 0 ? kKeyDown : 0;
      return row;
    });
    rollbackFrames_ = std::make_unique<RollbackFrames>(*this);
  }
  return *rollbackFrames_;
}

bool NetHost::FrameReady() { return inMatch_ ? match_->CanPlay() : session_.Ready(); }

void NetHost::BeginMatch(const MatchSession& session) {
  // Both machines set the match up on the same confirmed frame. A player on a pad, or both players
  // on one key set, play it in lockstep: a predicted row must be a whole key set's row of its own.
  const int16_t* seats = session.controls.PlayerDevice;
  const auto keySet = [](int16_t d) { return d == KeySet1 || d == KeySet2; };
  const int remote = session_.Host() ? 2 : 1;
  const int16_t local = seats[3 - remote];
  const bool fits = (keySet(seats[remote]) || seats[remote] == ComputerDevice) &&
                    (keySet(local) || local == ComputerDevice) && seats[1] != seats[2];
  if (matchDelay_ == 0 || !fits) return;
  inMatch_ = true;
  ++rollbackMatches_;
  counted_ = 0;
  lastRemote_ = session_.RemoteInput(session_.Frame() - 1);
  lockstepDelay_ = session_.Delay();
  matchStart_ = session_.Frame();
  remoteSeat_ = seats[remote];
  match_->Begin(session);
  if (recorder_ != nullptr) recorder_->HoldFrames();
  session_.SetDelay(matchDelay_, inner_.NowMs());
}

MatchOutcome NetHost::PlayMatchFrame(MatchSession& session, Graphics& graphics, CueList& cues) {
  if (!inMatch_) {
    MatchStep step = MatchRules(session, cues);
    if (step.outcome == MatchOutcome::kRunning) DrawMatch(graphics, session.state, step.picture);
    // The frame's read has moved the session on: its frame is the menu's first.
    if (step.outcome != MatchOutcome::kRunning) quietUntil_ = session_.Frame() + kQuietFramesAfterMatch;
    return step.outcome;
  }
  // The other player left while the frame was read: nothing more is played, the window closes.
  if (!match_->CanPlay()) return MatchOutcome::kRunning;
  const uint32_t played = match_->Engine().Frame();
  const MatchOutcome outcome = match_->Play(session, graphics, cues, inner_.NowMs());
  const bool ended = outcome != MatchOutcome::kRunning;
  const uint32_t next = match_->Engine().Frame();
  // Held: the frames from `next` on are played again, read again.
  if (!ended && next <= played && recorder_ != nullptr) recorder_->DropFrames(next - counted_);
  CountConfirmed(ended);
  if (ended) {
    if (recorder_ != nullptr) recorder_->EndHold(StraightKeys(next));
    // Leaving the match on its confirmed last frame, both machines on the frame after it.
    inMatch_ = false;
    quietUntil_ = session_.Frame() + kQuietFramesAfterMatch;
    session_.SetDelay(lockstepDelay_, inner_.NowMs());
  }
  return outcome;
}

void NetHost::CountConfirmed(bool ended) {
  const RollbackMatch& engine = match_->Engine();
  // The frame that ends a match is never presented; the frame played last is counted once the
  // next one is read, which is where its records end.
  const uint32_t next = engine.Frame();
  const uint32_t through = ended ? next : std::min(engine.Confirmed(), next > 0 ? next - 1 : 0);
  for (; counted_ < through; ++counted_) {
    const MatchSession* after = engine.ConfirmedAfter(counted_);
    // Not played again with its real input yet: counted later, in order. One no longer kept goes
    // without its checkpoint.
    if (after == nullptr && !ended && counted_ + MatchRewind::kKept > next) return;
    ++frames_;
    StateChecksums sums{};
    const bool due = frames_ % kCheckpointIntervalFrames == 0 && after != nullptr && matchChecksums_;
    if (due) {
      sums = matchChecksums_(*after, MatchBits(counted_));
      session_.Checkpoint(static_cast<uint32_t>(frames_), sums);
      if (checkpointListener_) checkpointListener_(static_cast<uint32_t>(frames_), sums);
    }
    if (recorder_ != nullptr) {
      recorder_->ReleaseFrame(StraightKeys(counted_),
                              due ? std::span<const uint64_t>(sums) : std::span<const uint64_t>());
    }
  }
}

std::array<uint8_t, 3> NetHost::MatchBits(uint32_t frame) const {
  const uint32_t s = matchStart_ + frame;
  std::array<uint8_t, 3> bits{};
  const size_t ours = session_.Host() ? 1 : 2;
  bits[ours] = session_.LocalInput(s);
  bits[3 - ours] = session_.RemoteInput(s);
  return bits;
}

std::span<const std::pair<uint8_t, uint8_t>> NetHost::StraightKeys(uint32_t frame) {
  if (remoteSeat_ != KeySet1 && remoteSeat_ != KeySet2) return {};
  const std::array<uint8_t, 6>& keys = remoteSeat_ == KeySet1 ? kKeySet1 : kKeySet2;
  const uint8_t bits = session_.RemoteInput(matchStart_ + frame);
  for (size_t i = 0; i < keys.size(); ++i) {
    straightKeys_[i] = {keys[i], (bits & (1u << i)) != 0 ? kKeyDown : uint8_t{0}};
  }
  return straightKeys_;
}

bool NetHost::PeerLeft() {
  if (session_.State() != net::SessionState::kEnded || ending_) return false;
  const std::string title = "zepa";
  if (session_.End() == net::SessionEnd::kPeerLeft) {
    // The game closes its window at the next pump, as a close from the window system would: a
    // recording of it then plays back to its end.
    inner_.WriteError(title + ": the other player left");
    peerLeft_ = true;
    return true;
  }
  // The session broke off in the middle of a frame's read: the end is this machine's own, and a
  // recording stops short where the frames stopped.
  ending_ = true;
  if (session_.End() == net::SessionEnd::kDesync) {
    const size_t t = session_.DesyncTable();
    const std::string table = t < kChecksumTables.size() ? std::string(kChecksumTables[t]) : std::to_string(t);
    inner_.WriteError(title + ": the game went out of step with " + peerName_ + " at frame " +
                      std::to_string(session_.DesyncFrame()) + ": the table " + table + " differs");
    EndThrough(inner_, kOutOfStepStatus);
  }
  inner_.WriteError(title + ": the connection to " + peerName_ + " was lost");
  EndThrough(inner_, kConnectionLostStatus);
}

void NetHost::EndProcess(int status) {
  if (!ending_) {
    ending_ = true;
    session_.Leave();
  }
  EndThrough(inner_, status);
}

std::vector<HostJoystick> NetHost::AttachedJoysticks() {
  return {HostJoystick{.slot = 0, .productName = "online pad 1", .axisSlots = {0, 1}},
          HostJoystick{.slot = 1, .productName = "online pad 2", .axisSlots = {0, 1}}};
}

bool NetHost::ReadJoystick(int slot, HostJoystickReading& reading) {
  if (slot != 0 && slot != 1) return false;
  const uint8_t bits = pads_[static_cast<size_t>(slot)];
  reading = HostJoystickReading{};
  auto axis = [](bool minus, bool plus) { return minus == plus ? 0 : (plus ? kRawAxisMax : kRawAxisMin); };
  reading.axes[0] = axis((bits & net::kInputLeft) != 0, (bits & net::kInputRight) != 0);
  reading.axes[1] = axis((bits & net::kInputUp) != 0, (bits & net::kInputDown) != 0);
  reading.buttons[0] = (bits & net::kInputButton1) != 0 ? 1 : 0;
  reading.buttons[1] = (bits & net::kInputButton2) != 0 ? 1 : 0;
  return true;
}

}  // namespace zepa
