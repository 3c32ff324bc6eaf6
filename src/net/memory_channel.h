// Two transports joined in memory, on a clock the caller moves: each direction can delay, jitter
// (and so reorder), lose and duplicate packets, or fall silent. Reliable packets are never lost:
// a loss only delays them by a resend, and they keep their order, as the real transport keeps it.
// Seeded, so that every run of a test sees the same network.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "net/transport.h"

namespace zepa::net {

struct LinkConditions {
  uint32_t delayMs = 0;
  uint32_t jitterMs = 0;  // each packet's delay is delayMs +- up to jitterMs
  uint32_t lossPercent = 0;
  uint32_t duplicatePercent = 0;
};

class MemoryChannel {
 public:
  explicit MemoryChannel(uint64_t seed) : state_(seed) {}

  // 0: from end A to end B, 1: back.
  void SetConditions(int direction, const LinkConditions& conditions) {
    links_[Index(direction)].conditions = conditions;
  }
  // From now on nothing more gets through in that direction (what is on its way still arrives).
  void Silence(int direction) { links_[Index(direction)].silent = true; }
  void SetNow(uint32_t nowMs) { now_ = nowMs; }
  uint32_t Now() const { return now_; }

  Transport& EndA() { return ends_[0]; }
  Transport& EndB() { return ends_[1]; }
  // Bytes sent in a direction (what the sender handed over, before any loss) and packets.
  uint64_t SentBytes(int direction) const { return links_[Index(direction)].bytes; }
  uint64_t SentPackets(int direction) const { return links_[Index(direction)].packets; }
  // Puts a raw packet on its way to end B (direction 0) or A (1), as a stranger's or a broken
  // peer's would arrive.
  void Inject(int direction, std::vector<uint8_t> bytes);

 private:
  struct InFlight {
    uint32_t arrivalMs;
    uint64_t order;
    std::vector<uint8_t> bytes;
  };
  struct Link {
    LinkConditions conditions;
    bool silent = false;
    uint32_t lastReliableMs = 0;
    uint64_t bytes = 0;
    uint64_t packets = 0;
    std::vector<InFlight> queue;
  };
  class End final : public Transport {
   public:
    End(MemoryChannel& channel, int direction) : channel_(channel), direction_(direction) {}
    void Send(std::span<const uint8_t> bytes, Delivery delivery) override {
      channel_.Carry(direction_, bytes, delivery);
    }
    size_t Receive(std::span<uint8_t> buffer) override { return channel_.Deliver(1 - direction_, buffer); }

   private:
    MemoryChannel& channel_;
    int direction_;  // the direction this end sends in
  };

  static size_t Index(int direction) { return direction == 0 ? 0 : 1; }
  void Carry(int direction, std::span<const uint8_t> bytes, Delivery delivery);
  size_t Deliver(int direction, std::span<uint8_t> buffer);
  uint32_t Next(uint32_t bound);
  uint32_t DelayOf(const LinkConditions& c);

  uint64_t state_;
  uint32_t now_ = 0;
  uint64_t order_ = 0;
  std::array<Link, 2> links_{};
  std::array<End, 2> ends_{End(*this, 0), End(*this, 1)};
};

}  // namespace zepa::net
