// A match played online with rollback: the other machine's player is predicted (its last real
// input held) so that the frame need not wait for it, and when its real input arrives and differs,
// the frames since are played again from their saved sessions with the real input; only the
// latest frame is drawn. A hit ends the match only on a frame whose inputs are all real: one that
// ends it on a prediction is held, as a frame is held in lockstep, until its input arrives.
#pragma once

#include <array>
#include <cstdint>

#include "game/match/match_session.h"
#include "game/match/match_steps.h"
#include "rollback/match_rewind.h"

namespace zepa {

// One device row as a player's input fills it.
struct PlayerRow {
  int16_t values[kControls]{};
  bool operator==(const PlayerRow&) const = default;
};

struct RollbackStats {
  uint64_t frames = 0;           // frames played for the first time
  uint64_t predictedFrames = 0;  // of them, frames played on a prediction
  uint64_t rollbacks = 0;        // times the frames since a wrong prediction were played again
  uint64_t rerunFrames = 0;      // frames played again in all
  uint32_t longestRollback = 0;  // frames
  uint64_t heldEnds = 0;         // frames held because a prediction ended the match
  std::array<uint64_t, kMaxRollbackFrames + 1> lengths{};  // rollbacks by length
};

class RollbackMatch final : public MatchFrames {
 public:
  // The player (1 or 2) whose input comes from the other machine.
  explicit RollbackMatch(int remotePlayer) : remote_(remotePlayer) {}

  // The match is set up, on a frame both machines played alike; its frames count from 0.
  void Begin(const MatchSession& session) override;
  // Plays frame Frame() from the session whose controls the frame's input step filled, the other
  // player's row put right first: the real row when it has come, the prediction until then. Only
  // when CanPlay().
  MatchOutcome Play(MatchSession& session, Graphics& graphics, CueList& cues) override;

  // The other machine's real row of a frame of this match. False when the frame lies too far
  // ahead to be kept yet (the sender sends it again); a row already known is ignored.
  bool Arrived(uint32_t frame, const PlayerRow& row);

  // The next frame to play; once the match has ended, the frame that ended it.
  uint32_t Frame() const { return frame_; }
  // The first frame whose other player's input has not come; every frame before it is confirmed.
  uint32_t Confirmed() const { return confirmed_; }
  // False while the frame must be held: it would be more than kMaxRollbackFrames ahead of the
  // confirmed ones, or a prediction ended the match on it and its real input has not come.
  bool CanPlay() const;
  // A prediction ended the match on Frame(), which waits for its real input.
  bool EndHeld() const { return heldEnd_; }
  // The session after a confirmed frame still kept, its controls aside: what both machines must
  // agree on. Null when the frame is not confirmed or no longer kept.
  const MatchSession* ConfirmedAfter(uint32_t frame) const;
  const RollbackStats& Stats() const { return stats_; }

 private:
  static constexpr uint32_t kArrivalRing = 64;
  struct Arrival {
    bool known = false;
    uint32_t frame = 0;
    PlayerRow row;
  };

  // The other player's row in `controls`; null when the computer plays that player.
  int16_t* RemoteRow(MatchControls& controls) const;
  const Arrival* Known(uint32_t frame) const;
  // Held: the match ended on a prediction at `frame`; the session goes back to before it and the
  // frame before is drawn again.
  MatchOutcome HoldEnd(uint32_t frame, MatchSession& session, Graphics& graphics);

  int remote_;
  bool remoteRow_ = true;  // false when the computer plays the other player: nothing to predict
  MatchRewind rewind_;
  std::array<Arrival, kArrivalRing> arrivals_{};
  PlayerRow prediction_;  // the other player's last real row
  uint32_t frame_ = 0;
  uint32_t confirmed_ = 0;  // frames before it have their real row
  uint32_t checked_ = 0;    // frames before it ran with their real row
  uint32_t played_ = 0;     // frames before it have been played at least once
  bool heldEnd_ = false;
  RollbackStats stats_;
};

}  // namespace zepa
