// A match played with rollback over the online session: the session moves on with this machine's
// input alone, the other machine's inputs go to the engine as they come, and a match that ends on a
// confirmed frame brings the session back to the frame after it, where both machines go on
// together. Plain code over the session and its transport.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "net/lockstep_session.h"
#include "rollback/rollback_match.h"

namespace zepa {

class OnlineMatch {
 public:
  // `remoteRow` turns the other player's input bits into the row of the device that player is on.
  OnlineMatch(net::LockstepSession& session, int remotePlayer, std::function<PlayerRow(uint8_t)> remoteRow)
      : session_(session), engine_(remotePlayer), remoteRow_(std::move(remoteRow)) {}

  // The match is set up on the session's frame Frame(), which both machines played alike.
  void Begin(const MatchSession& match);
  // Hands the engine what came; call it after the session's Poll.
  void Take();
  // The next frame may be played now; else it is held, as a lockstep frame is.
  bool CanPlay();
  // The session's frame of the match frame to play next.
  uint32_t SessionFrame() const { return start_ + engine_.Frame(); }
  // Plays it: the session moves on when the frame is a new one. The match's controls carry this
  // machine's row of the frame. An end leaves the session on the frame after the last.
  MatchOutcome Play(MatchSession& match, Graphics& graphics, CueList& cues, uint32_t nowMs);

  const RollbackMatch& Engine() const { return engine_; }

 private:
  net::LockstepSession& session_;
  RollbackMatch engine_;
  std::function<PlayerRow(uint8_t)> remoteRow_;
  uint32_t start_ = 0;  // the session's frame of the match's first
  uint32_t fed_ = 0;    // the first frame whose other input the engine has not been given
};

}  // namespace zepa
