// libFuzzer target for the online session's packets: arbitrary bytes go through the packet reader,
// which must accept exactly what the writer writes, and then, cut into packets, into a running
// session on the in-memory channel, which must drop what is not its peer's word and play on. A
// crash, an out-of-bounds access, a hang or unbounded memory is a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/lockstep_model.h"
#include "net/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zepa::net;
  Packet packet;
  if (DecodePacket(std::span<const uint8_t>(data, size), packet)) {
    std::array<uint8_t, kMaxPacketBytes> again{};
    const size_t written = EncodePacket(packet, again);
    // The reader is strict: what it accepts is the one way of writing that packet.
    if (written != size || !std::equal(again.begin(), again.begin() + static_cast<ptrdiff_t>(written), data))
      __builtin_trap();
  }
  // The bytes as packets, each a length byte then that many bytes, arriving at both machines of a
  // session under way.
  MemoryChannel channel(1);
  LockstepModel model(channel, {.role = Role::kHost, .gameVersion = "f", .replayVersion = 1, .askedDelay = 0},
                      {.role = Role::kJoiner, .gameVersion = "f", .replayVersion = 1, .askedDelay = 0});
  model.Run(30, 2000);
  size_t at = 0;
  int direction = 0;
  while (at < size) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    channel.Inject(direction, std::vector<uint8_t>(data + at + 1, data + at + 1 + length));
    direction = 1 - direction;
    at += 1 + length;
  }
  model.Run(90, 3000);
  return 0;
}
