// The packet format: every kind survives the trip, and the reader refuses anything that is not
// exactly one well-formed packet.
#include <gtest/gtest.h>

#include <vector>

#include "net/packet.h"

namespace zepa::net {
namespace {

// Writes packets to bytes and reads them back, then feeds the reader damaged bytes and the writer
// bad fields. One valid sample of each kind serves both the round trip and the length checks,
// while out-of-range fields are spelled out as raw bytes, since the writer would refuse to produce
// some of them. Encoded ties these together: it returns exactly the bytes written, and an empty
// vector means the writer refused.
std::vector<uint8_t> Encoded(const Packet& p) {
  std::array<uint8_t, kMaxPacketBytes> buffer{};
  const size_t size = EncodePacket(p, buffer);
  // EncodePacket's size cuts the buffer down to the packet; a size of 0 gives the empty vector.
  return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size)};
}

// The tests that loop over this list cover only the kinds in it, so a new kind needs a sample
// here, with fields the writer accepts.
std::vector<Packet> OneOfEachKind() {
  std::vector<Packet> all;
  Packet hello;
  hello.kind = PacketKind::kHello;
  hello.SetVersion("1.0.0");
  hello.replayVersion = 2;
  hello.delay = 4;
  all.push_back(hello);
  Packet refuse;
  refuse.kind = PacketKind::kRefuse;
  refuse.reason = RefuseReason::kReplayVersion;
  refuse.SetVersion("1.2.3");
  refuse.replayVersion = 7;
  all.push_back(refuse);
  Packet probe;
  probe.kind = PacketKind::kProbe;
  probe.sequence = 9;
  probe.stamp = 0xdeadbeef;
  all.push_back(probe);
  // Copied from the probe, so it carries the same sequence and stamp and differs only in kind.
  Packet echo = probe;
  echo.kind = PacketKind::kEcho;
  all.push_back(echo);
  Packet start;
  start.kind = PacketKind::kStart;
  start.delay = 5;
  start.roundTripMs = 140;
  all.push_back(start);
  Packet inputs;
  inputs.kind = PacketKind::kInputs;
  inputs.ack = 100;
  inputs.first = 98;
  inputs.count = kMaxInputsPerPacket;
  // The modulo keeps each input within six bits, 0 to 63, as the reader demands; index 65 gives 1.
  // The count is the largest a packet may hold.
  for (size_t i = 0; i < kMaxInputsPerPacket; ++i) inputs.inputs[i] = static_cast<uint8_t>(i % 64);
  inputs.frame = 97;
  inputs.stamp = 12345;
  inputs.echoStamp = 54321;
  inputs.echoHeldMs = 17;
  all.push_back(inputs);
  Packet checkpoint;
  checkpoint.kind = PacketKind::kCheckpoint;
  checkpoint.frame = 600;
  checkpoint.count = 3;
  checkpoint.sums[0] = 1;
  checkpoint.sums[1] = 0xffffffffffffffffull;
  checkpoint.sums[2] = 0x0123456789abcdefull;
  all.push_back(checkpoint);
  Packet desync;
  desync.kind = PacketKind::kDesync;
  desync.frame = 1200;
  desync.table = 2;
  all.push_back(desync);
  Packet leave;
  leave.kind = PacketKind::kLeave;
  all.push_back(leave);
  return all;
}

TEST(Packet, EveryKindReadsBackAsWritten) {
  for (const Packet& p : OneOfEachKind()) {
    SCOPED_TRACE(static_cast<int>(p.kind));
    const std::vector<uint8_t> bytes = Encoded(p);
    ASSERT_FALSE(bytes.empty());
    Packet back;
    ASSERT_TRUE(DecodePacket(bytes, back));
    // Compares encoded bytes rather than structs, so fields that a kind does not send play no
    // part.
    EXPECT_EQ(Encoded(back), bytes);
  }
}

// Every cut of every kind, and every kind with a byte too many, is refused.
TEST(Packet, TruncatedOrLongerPacketsAreRefused) {
  for (const Packet& p : OneOfEachKind()) {
    SCOPED_TRACE(static_cast<int>(p.kind));
    const std::vector<uint8_t> bytes = Encoded(p);
    Packet back;
    // Starts at 0, so the empty packet is tried too, and stops one byte short of the whole packet,
    // which is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(DecodePacket(std::span<const uint8_t>(bytes.data(), n), back)) << n << " bytes";
    }
    std::vector<uint8_t> longer = bytes;
    // The extra byte is zero and follows a complete packet, so the reader has to check that
    // nothing is left over, not just that enough is there.
    longer.push_back(0);
    EXPECT_FALSE(DecodePacket(longer, back));
  }
}

TEST(Packet, FieldsOutOfRangeAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each entry starts with the magic byte and the kind. In the inputs entries two four-byte
  // numbers follow, then the count and the inputs: 64 is bit 6, one above the highest allowed, and
  // a first frame of 0xffffffff with one input makes the run end at 2^32, which 32 bits cannot
  // hold.
  const std::vector<Case> cases = {
      {"wrong magic", {'X', 9}},
      {"unknown kind", {'Z', 0}},
      {"kind past the last", {'Z', 10}},
      {"empty hello version", {'Z', 1, 0, 2, 0, 4}},
      {"hello version too long", {'Z', 1, 33}},
      {"unprintable version", {'Z', 1, 1, 0x07, 2, 0, 4}},
      {"refuse reason 0", {'Z', 2, 0, 0, 1, 0}},
      {"refuse reason past the last", {'Z', 2, 4, 0, 1, 0}},
      {"no inputs", {'Z', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"input bit above the six", {'Z', 6, 0, 0, 0, 0, 0, 0, 0, 0, 1, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"inputs past frame 2^32",
       {'Z', 6, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"too many inputs", {'Z', 6, 0, 0, 0, 0, 0, 0, 0, 0, 129}},
      {"no checksums", {'Z', 7, 0, 0, 0, 0, 0}},
      {"too many checksums", {'Z', 7, 0, 0, 0, 0, 17}},
      {"desync table past the last", {'Z', 8, 0, 0, 0, 0, 16}},
  };
  for (const Case& c : cases) {
    Packet back;
    EXPECT_FALSE(DecodePacket(c.bytes, back)) << c.what;
  }
  // Starts like a leave packet but is one byte longer than the largest packet allowed.
  std::vector<uint8_t> oversized(kMaxPacketBytes + 1, 0);
  oversized[0] = 'Z';
  oversized[1] = static_cast<uint8_t>(PacketKind::kLeave);
  Packet back;
  EXPECT_FALSE(DecodePacket(oversized, back));
}

// One packet is reused, so each step sets the kind together with the field that makes it invalid:
// a count of 0, a count one past the table limit, then a version length of 0.
TEST(Packet, TheWriterRefusesWhatTheReaderWould) {
  Packet p;
  p.kind = PacketKind::kInputs;
  p.count = 0;
  EXPECT_TRUE(Encoded(p).empty());
  p.kind = PacketKind::kCheckpoint;
  p.count = kMaxChecksumTables + 1;
  EXPECT_TRUE(Encoded(p).empty());
  p.kind = PacketKind::kHello;
  p.versionLength = 0;
  EXPECT_TRUE(Encoded(p).empty());
}

}  // namespace
}  // namespace zepa::net
