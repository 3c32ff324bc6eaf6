// The packet writer and the strict packet reader.
#include "net/packet.h"

#include <algorithm>

namespace zepa::net {

namespace {

// Writes little-endian into a fixed buffer. Past the end nothing is stored but the size still
// counts up, so an overflow shows in Size() as 0 and the single writes need no check of their own.
class Writer {
 public:
  explicit Writer(std::span<uint8_t, kMaxPacketBytes> out) : out_(out) {}
  void U8(uint8_t v) {
    if (size_ < out_.size()) out_[size_] = v;
    ++size_;
  }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  size_t Size() const { return size_ <= out_.size() ? size_ : 0; }

 private:
  std::span<uint8_t, kMaxPacketBytes> out_;
  size_t size_ = 0;
};

// Every read past the end fails the whole packet; the caller checks once at the end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  uint8_t U8() {
    if (pos_ >= in_.size()) {
      failed_ = true;
      return 0;
    }
    return in_[pos_++];
  }
  uint16_t U16() {
    // Two statements, because the operands of one expression may be evaluated in either order and
    // the low byte must be read first: 0x34, 0x12 gives 0x1234.
    const uint16_t lo = U8();
    const uint16_t hi = U8();
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return v;
  }
  void Fail() { failed_ = true; }
  // Good only when every byte was read and none was missing.
  bool Done() const { return !failed_ && pos_ == in_.size(); }
  bool Failed() const { return failed_; }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Reads a length byte and that many characters. minLength is 1 for a hello and 0 for a refusal,
// which may carry no version. The length is checked before the loop, as it bounds the writes into
// the fixed array. When the bytes run out, U8 gives 0, which the character test refuses.
bool ReadVersion(Reader& r, Packet& p, uint8_t minLength) {
  const uint8_t length = r.U8();
  if (length < minLength || length > kMaxVersionBytes) return false;
  p.versionLength = length;
  for (uint8_t i = 0; i < length; ++i) {
    const uint8_t c = r.U8();
    // Printable ASCII only: the version is shown to the player when it differs.
    if (c < 0x20 || c > 0x7e) return false;
    p.version[i] = static_cast<char>(c);
  }
  return true;
}

}  // namespace

// Characters from a longer, earlier version may stay in the array behind the new one; Version()
// shows only versionLength of them. An empty text gives length 0, which EncodePacket refuses for a
// hello.
void Packet::SetVersion(std::string_view text) {
  versionLength = static_cast<uint8_t>(std::min(text.size(), kMaxVersionBytes));
  std::copy_n(text.begin(), versionLength, version.begin());
}

// The fields of each kind go out in exactly the order DecodePacket reads them, so a change here
// needs the same change there. Counts and lengths are checked before the loops that index the
// fixed arrays with them. The largest packet is a full inputs packet: 2 + 4 + 4 + 1 + 128 + 4 + 4
// + 4 + 2 = 153 bytes, well within kMaxPacketBytes.
size_t EncodePacket(const Packet& p, std::span<uint8_t, kMaxPacketBytes> out) {
  Writer w(out);
  w.U8(kPacketMagic);
  w.U8(static_cast<uint8_t>(p.kind));
  switch (p.kind) {
    case PacketKind::kHello:
      if (p.versionLength == 0 || p.versionLength > kMaxVersionBytes) return 0;
      w.U8(p.versionLength);
      for (uint8_t i = 0; i < p.versionLength; ++i) w.U8(static_cast<uint8_t>(p.version[i]));
      w.U16(p.replayVersion);
      w.U8(p.delay);
      break;
    case PacketKind::kRefuse:
      if (p.versionLength > kMaxVersionBytes) return 0;
      w.U8(static_cast<uint8_t>(p.reason));
      w.U8(p.versionLength);
      for (uint8_t i = 0; i < p.versionLength; ++i) w.U8(static_cast<uint8_t>(p.version[i]));
      w.U16(p.replayVersion);
      break;
    case PacketKind::kProbe:
    case PacketKind::kEcho:
      w.U8(p.sequence);
      w.U32(p.stamp);
      break;
    case PacketKind::kStart:
      w.U8(p.delay);
      w.U16(p.roundTripMs);
      break;
    case PacketKind::kInputs:
      if (p.count == 0 || p.count > kMaxInputsPerPacket) return 0;
      w.U32(p.ack);
      w.U32(p.first);
      w.U8(p.count);
      for (uint8_t i = 0; i < p.count; ++i) w.U8(p.inputs[i]);
      w.U32(p.frame);
      w.U32(p.stamp);
      w.U32(p.echoStamp);
      w.U16(p.echoHeldMs);
      break;
    case PacketKind::kCheckpoint:
      if (p.count == 0 || p.count > kMaxChecksumTables) return 0;
      w.U32(p.frame);
      w.U8(p.count);
      for (uint8_t i = 0; i < p.count; ++i) w.U64(p.sums[i]);
      break;
    case PacketKind::kDesync:
      w.U32(p.frame);
      w.U8(p.table);
      break;
    case PacketKind::kLeave:
      break;
    default:
      return 0;
  }
  return w.Size();
}

// Fills the packet as it reads, so its fields count only after a true result. Fields of other
// kinds keep what they held before when the caller reuses a packet.
bool DecodePacket(std::span<const uint8_t> bytes, Packet& p) {
  if (bytes.size() < 2 || bytes.size() > kMaxPacketBytes || bytes[0] != kPacketMagic) return false;
  Reader r(bytes.subspan(2));
  // Any byte may be cast, since the enum has a fixed underlying type; an unknown kind ends in the
  // default case.
  p.kind = static_cast<PacketKind>(bytes[1]);
  switch (p.kind) {
    case PacketKind::kHello:
      if (!ReadVersion(r, p, 1)) return false;
      p.replayVersion = r.U16();
      p.delay = r.U8();
      break;
    case PacketKind::kRefuse: {
      const uint8_t reason = r.U8();
      if (reason < static_cast<uint8_t>(RefuseReason::kGameVersion) ||
          reason > static_cast<uint8_t>(RefuseReason::kBusy))
        return false;
      p.reason = static_cast<RefuseReason>(reason);
      if (!ReadVersion(r, p, 0)) return false;
      p.replayVersion = r.U16();
      break;
    }
    case PacketKind::kProbe:
    case PacketKind::kEcho:
      p.sequence = r.U8();
      p.stamp = r.U32();
      break;
    case PacketKind::kStart:
      p.delay = r.U8();
      p.roundTripMs = r.U16();
      break;
    case PacketKind::kInputs:
      p.ack = r.U32();
      p.first = r.U32();
      p.count = r.U8();
      // Has to come before the loop, as count bounds the writes into inputs. A missing count byte
      // reads as 0 and is refused here too.
      if (p.count == 0 || p.count > kMaxInputsPerPacket) return false;
      for (uint8_t i = 0; i < p.count; ++i) {
        p.inputs[i] = r.U8();
        // Only bits 0 to 5 may be set: 63 passes, 64 is refused.
        if ((p.inputs[i] & ~kInputBitsMask) != 0) return false;
      }
      // The last frame the packet names must not wrap around.
      if (p.first > UINT32_MAX - p.count) return false;
      p.frame = r.U32();
      p.stamp = r.U32();
      p.echoStamp = r.U32();
      p.echoHeldMs = r.U16();
      break;
    case PacketKind::kCheckpoint:
      p.frame = r.U32();
      p.count = r.U8();
      if (p.count == 0 || p.count > kMaxChecksumTables) return false;
      for (uint8_t i = 0; i < p.count; ++i) p.sums[i] = r.U64();
      break;
    case PacketKind::kDesync:
      p.frame = r.U32();
      p.table = r.U8();
      // Keeps the table index within 0..15. A missing byte reads as 0 and passes here, but Done()
      // then refuses the packet.
      if (p.table >= kMaxChecksumTables) return false;
      break;
    case PacketKind::kLeave:
      break;
    default:
      return false;
  }
  // Missing bytes were read as zeros up to here, so this is where most truncated packets are
  // refused, as is a leave with anything behind its kind.
  return r.Done();
}

}  // namespace zepa::net
