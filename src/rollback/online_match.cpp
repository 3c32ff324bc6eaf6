// The session and the engine of an online match, kept on the same frames.
#include "rollback/online_match.h"

namespace zepa {

void OnlineMatch::Begin(const MatchSession& match) {
  engine_.Begin(match);
  start_ = session_.Frame();
  fed_ = start_;
}

void OnlineMatch::Take() {
  while (session_.RemoteKnown(fed_) && engine_.Arrived(fed_ - start_, remoteRow_(session_.RemoteInput(fed_)))) ++fed_;
}

bool OnlineMatch::CanPlay() {
  Take();
  // A frame played again after a held end needs nothing new of the session.
  const bool fresh = SessionFrame() == session_.Frame();
  return (!fresh || session_.LocalReady()) && engine_.CanPlay();
}

MatchOutcome OnlineMatch::Play(MatchSession& match, Graphics& graphics, CueList& cues, uint32_t nowMs) {
  if (SessionFrame() == session_.Frame()) session_.AdvanceLocal(nowMs);
  const MatchOutcome outcome = engine_.Play(match, graphics, cues);
  // Ended on a confirmed frame: the next frame is the one after it on both machines.
  if (outcome != MatchOutcome::kRunning) session_.RewindTo(SessionFrame() + 1);
  return outcome;
}

}  // namespace zepa
