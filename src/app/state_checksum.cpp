// The tables' checksums: FNV-1a over each value's little-endian bytes, doubles by their bits.
#include "app/state_checksum.h"

#include <bit>
#include <string_view>

#include "app/program.h"

namespace zepa {

namespace {

// Turns the program's state into one 64-bit sum per table. ComputeChecksums calls one function per
// table, and each feeds its fields to a fresh Hash, so a difference in one table leaves the other
// sums alone. The order and width of the feeds are part of the result: moving, adding or dropping
// one changes the sum and breaks the match with checksums already recorded.
class Hash {
 public:
  // Takes the low byte first by shifting, so the machine's byte order does not matter: 0x1234 with
  // n = 2 feeds 0x34, then 0x12. The product wraps at 64 bits, as unsigned arithmetic does.
  void Bytes(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3u;
    }
  }
  void I16(int16_t v) { Bytes(static_cast<uint16_t>(v), 2); }
  void I32(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Bytes(v, 8); }
  // Comparing bits is stricter than ==: 0.0 and -0.0 give different sums.
  void F64(double v) { Bytes(std::bit_cast<uint64_t>(v), 8); }
  void Text(std::string_view s) {
    // The length goes in first so that neighbouring texts cannot run together: "AB", "C" and "A",
    // "BC" feed different bytes.
    I32(static_cast<int32_t>(s.size()));
    for (const char c : s) Bytes(static_cast<uint8_t>(c), 1);
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325u;
};

uint64_t InputSum(const Input& in) {
  Hash h;
  for (const auto& row : in.InputState) {
    for (const int16_t v : row) h.I16(v);
  }
  for (const int16_t v : in.PlayerDevice) h.I16(v);
  h.I16(in.DeviceCount);
  for (const auto& row : in.PreviousKeys) {
    for (const int16_t v : row) h.I16(v);
  }
  h.I32(in.JoystickEvent);
  for (const int16_t v : in.AxisPresent) h.I16(v);
  // Only what the game copies from the last joystick read counts.
  h.I32(in.JoystickState.x);
  h.I32(in.JoystickState.y);
  for (int b = 0; b < 3; ++b) h.Bytes(in.JoystickState.buttons[static_cast<size_t>(b)], 1);
  return h.Value();
}

uint64_t FrontEndSum(const FrontEndState& fe) {
  Hash h;
  h.I16(fe.MenuCursor);
  h.I16(fe.MoveCooldown);
  h.I16(fe.ChoiceCooldown);
  h.I16(fe.ScrollPhase);
  for (const double v : fe.TitleAngle) h.F64(v);
  for (const double v : fe.TitleLift) h.F64(v);
  for (const std::string_view name : fe.DeviceName) h.Text(name);
  h.I16(fe.PendingDevice1);
  h.I16(fe.PendingDevice2);
  return h.Value();
}

uint64_t MatchSum(const MatchState& m) {
  Hash h;
  for (const PlayerState& p : m.Players) {
    h.F64(p.selected);
    h.I16(p.moveCooldown);
    h.F64(p.thrust);
    h.F64(p.shotWidth);
    h.F64(p.shotHeight);
    h.I16(p.spriteY);
    for (const Unit& u : p.units) {
      h.F64(u.x);
      h.F64(u.y);
      h.F64(u.vy);
    }
    h.I16(p.topUnit);
    for (const Shot& s : p.shots) {
      h.F64(s.x);
      h.F64(s.y);
      h.F64(s.vx);
      h.I16(s.active);
    }
    h.I16(p.ammo);
  }
  for (const Effect& e : m.Effects) {
    h.F64(e.x);
    h.F64(e.y);
    h.I16(e.age);
    h.I16(e.active);
  }
  for (const double v : m.ShotListX) h.F64(v);
  for (const double v : m.ShotListY) h.F64(v);
  h.I16(m.ShotListCount);
  h.I16(m.ScanUnit);
  for (const int16_t v : m.ScanGrid) h.I16(v);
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
  // The order must be that of kChecksumTables, because the replay finds a name's index there and
  // uses it in this array.
  return {InputSum(p.input), FrontEndSum(p.frontEnd), MatchSum(p.match), RandomSum(p.random), SoundSum(p.sound)};
}

}  // namespace zepa
