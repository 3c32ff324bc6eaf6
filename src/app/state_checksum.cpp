// The tables' checksums: FNV-1a over each value's little-endian bytes, doubles by their bits.
#include "app/state_checksum.h"

#include <algorithm>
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
  // The count of draws is summed beside the generator's own words.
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

StateChecksums ComputeChecksums(const Program& p, const MatchSession& confirmed,
                                const std::array<uint8_t, 3>& playerBits) {
  int16_t rows[kDeviceRows][kControls];
  int16_t previous[kDeviceRows][kControls];
  std::copy_n(&p.input.InputState[0][0], kDeviceRows * kControls, &rows[0][0]);
  std::copy_n(&p.input.PreviousKeys[0][0], kDeviceRows * kControls, &previous[0][0]);
  std::copy_n(confirmed.controls.InputState[ComputerDevice], kControls, rows[ComputerDevice]);
  for (int player = 1; player <= 2; ++player) {
    const int16_t device = p.input.PlayerDevice[player];
    if (device != KeySet1 && device != KeySet2) continue;
    // The key set's row and its keys seen last, as the keyboard read leaves them: the bits in the
    // order of the keys seen last (up, right, down, left, button 1, button 2).
    const uint8_t bits = playerBits[static_cast<size_t>(player)];
    const auto down = [bits](int bit) { return static_cast<int16_t>((bits >> bit) & 1u); };
    for (int column = 0; column < 6; ++column) previous[device][column] = static_cast<int16_t>(down(column) * 0x80);
    rows[device][AxisX] = static_cast<int16_t>(down(1) - down(3));
    rows[device][AxisY] = static_cast<int16_t>(down(2) - down(0));
    rows[device][Button1] = static_cast<int16_t>(down(4) * 0x80);
    rows[device][Button2] = static_cast<int16_t>(down(5) * 0x80);
  }
  Hash h;
  p.input.FeedWith(h, rows, previous);
  return {h.Value(), FrontEndSum(p.frontEnd), MatchSum(confirmed), RandomSum(confirmed.random), SoundSum(p.sound)};
}

}  // namespace zepa
