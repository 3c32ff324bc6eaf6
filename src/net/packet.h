// The messages two machines exchange in an online session, and their wire format. Everything read
// here comes from the network, so the reader checks every length and range before it trusts one,
// and refuses a packet with a byte too many as firmly as one with a byte too few.
//
// Layout (integers little-endian): u8 magic 'Z', u8 kind, then by kind:
//   hello        u8 version length (1..32), the game version, u16 replay format version, u8 asked
//                input delay (0: let the host choose)
//   refuse       u8 reason, u8 version length (0..32), the host's game version, u16 its replay
//                format version
//   probe, echo  u8 sequence, u32 stamp
//   start        u8 input delay, u16 the round trip the host measured, in ms
//   inputs       u32 ack (the first frame of the receiver's inputs the sender still lacks), u32 first
//                frame, u8 count (1..kMaxInputsPerPacket), count x u8 input bits, u32 the sender's
//                frame, u32 stamp, u32 echoed stamp, u16 ms the echoed stamp was held
//   checkpoint   u32 frame, u8 table count (1..kMaxChecksumTables), count x u64 checksums
//   desync       u32 frame, u8 table
//   leave        nothing
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zepa::net {

inline constexpr uint8_t kPacketMagic = 'Z';
inline constexpr size_t kMaxPacketBytes = 512;
inline constexpr size_t kMaxInputsPerPacket = 128;
inline constexpr size_t kMaxChecksumTables = 16;
inline constexpr size_t kMaxVersionBytes = 32;

// One frame's input of one player: the directions and the two buttons.
enum InputBit : uint8_t {
  kInputUp = 1,
  kInputRight = 2,
  kInputDown = 4,
  kInputLeft = 8,
  kInputButton1 = 16,
  kInputButton2 = 32,
};
inline constexpr uint8_t kInputBitsMask = 63;

enum class PacketKind : uint8_t {
  kHello = 1,
  kRefuse = 2,
  kProbe = 3,
  kEcho = 4,
  kStart = 5,
  kInputs = 6,
  kCheckpoint = 7,
  kDesync = 8,
  kLeave = 9,
};

enum class RefuseReason : uint8_t { kGameVersion = 1, kReplayVersion = 2, kBusy = 3 };

// One decoded packet. Only the fields of its kind mean anything; fixed arrays, so that reading a
// packet never allocates.
struct Packet {
  PacketKind kind = PacketKind::kLeave;
  // hello, refuse
  std::array<char, kMaxVersionBytes> version{};
  uint8_t versionLength = 0;
  uint16_t replayVersion = 0;
  uint8_t delay = 0;  // hello: asked; start: agreed
  RefuseReason reason = RefuseReason::kBusy;
  // probe, echo
  uint8_t sequence = 0;
  uint32_t stamp = 0;  // also inputs
  // inputs
  uint32_t ack = 0;
  uint32_t first = 0;
  uint8_t count = 0;  // also checkpoint
  std::array<uint8_t, kMaxInputsPerPacket> inputs{};
  uint32_t frame = 0;  // also checkpoint, desync
  uint32_t echoStamp = 0;
  uint16_t echoHeldMs = 0;
  // start
  uint16_t roundTripMs = 0;
  // checkpoint
  std::array<uint64_t, kMaxChecksumTables> sums{};
  // desync
  uint8_t table = 0;

  std::string_view Version() const { return {version.data(), versionLength}; }
  // Stores a version, cut to what the format holds.
  void SetVersion(std::string_view text);
};

// Writes `packet` into `out`; the number of bytes, 0 when a field is out of its range.
size_t EncodePacket(const Packet& packet, std::span<uint8_t, kMaxPacketBytes> out);
// Reads one packet; false, leaving `packet` in some state, when the bytes are not exactly one
// well-formed packet.
bool DecodePacket(std::span<const uint8_t> bytes, Packet& packet);

}  // namespace zepa::net
