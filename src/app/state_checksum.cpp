// The tables' checksums: FNV-1a over each value's little-endian bytes, doubles by their bits.
#include "app/state_checksum.h"

#include <string_view>

#include "app/program.h"
#include "core/state_hash.h"

namespace zepa {

namespace {

using Hash = StateHash;

uint64_t InputSum(const Input& in) {
  Hash h;
  in.Feed(h);
  return h.Value();
}

uint64_t FrontEndSum(const FrontEndState& fe) {
  Hash h;
  Feed(h, fe);
  return h.Value();
}

// The match's tables and the frame locals that a match carries from frame to frame.
uint64_t MatchSum(const MatchSession& session) {
  Hash h;
  Feed(h, session.state);
  Feed(h, session.frame);
  return h.Value();
}

uint64_t RandomSum(const Random& r) {
  Hash h;
  for (const uint64_t word : r.State()) h.U64(word);
  h.U64(r.Drawn());
  return h.Value();
}

uint64_t SoundSum(const Sound& s) {
  Hash h;
  h.I32(s.Performance.port);
  h.I32(s.Performance.channelGroups);
  h.Bytes(s.Performance.autoDownload ? 1 : 0, 1);
  h.I32(s.Performance.masterVolume);
  h.Text(s.MusicFileName);
  return h.Value();
}

}  // namespace

StateChecksums ComputeChecksums(const Program& p) {
  return {InputSum(p.input), FrontEndSum(p.frontEnd), MatchSum(p.session), RandomSum(p.random), SoundSum(p.sound)};
}

}  // namespace zepa
