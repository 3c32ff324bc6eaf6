// The in-memory channel.
#include "net/memory_channel.h"

#include <algorithm>

namespace zepa::net {

// The result lies in 0..bound-1. The state advances on every call, for bound 0 too, so the
// sequence of results depends on the seed and on the order of the calls: an added or skipped draw
// changes all later ones.
uint32_t MemoryChannel::Next(uint32_t bound) {
  // splitmix64: the channel's own generator, never the game's.
  state_ += 0x9e3779b97f4a7c15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return bound == 0 ? 0 : static_cast<uint32_t>(z % bound);
}

// With delayMs 50 and jitterMs 10, spread is 0..20 and the delay 40..60. The sum is signed 64-bit
// because it can fall below zero: 5 - 10 becomes 0 instead of wrapping to a huge delay.
uint32_t MemoryChannel::DelayOf(const LinkConditions& c) {
  const uint32_t spread = Next(2 * c.jitterMs + 1);
  const int64_t delay = static_cast<int64_t>(c.delayMs) + spread - c.jitterMs;
  return static_cast<uint32_t>(std::max<int64_t>(0, delay));
}

void MemoryChannel::Carry(int direction, std::span<const uint8_t> bytes, Delivery delivery) {
  Link& link = links_[Index(direction)];
  link.bytes += bytes.size();
  ++link.packets;
  if (link.silent) return;
  const LinkConditions& c = link.conditions;
  const bool lost = Next(100) < c.lossPercent;
  if (delivery == Delivery::kReliable) {
    // A lost reliable packet comes with the resend, a round trip and a little later.
    uint32_t arrival = now_ + DelayOf(c);
    // With delayMs 50 and no jitter, a lost packet takes 50 + 140 = 190 ms.
    if (lost) arrival += 2 * c.delayMs + 40;
    // Never earlier than the reliable packet before it; on equal times the order number decides in
    // Deliver.
    arrival = std::max(arrival, link.lastReliableMs);
    link.lastReliableMs = arrival;
    link.queue.push_back({arrival, order_++, {bytes.begin(), bytes.end()}});
    return;
  }
  if (lost) return;
  link.queue.push_back({now_ + DelayOf(c), order_++, {bytes.begin(), bytes.end()}});
  // The copy draws its own delay, so it can overtake the first.
  if (Next(100) < c.duplicatePercent) link.queue.push_back({now_ + DelayOf(c), order_++, {bytes.begin(), bytes.end()}});
}

void MemoryChannel::Inject(int direction, std::vector<uint8_t> bytes) {
  links_[Index(direction)].queue.push_back({now_, order_++, std::move(bytes)});
}

size_t MemoryChannel::Deliver(int direction, std::span<uint8_t> buffer) {
  std::vector<InFlight>& queue = links_[Index(direction)].queue;
  for (;;) {
    auto best = queue.end();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      // A negative signed difference means not due yet: now 100, arrival 130 gives -30.
      if (static_cast<int32_t>(now_ - it->arrivalMs) < 0) continue;
      if (best == queue.end() || it->arrivalMs < best->arrivalMs ||
          (it->arrivalMs == best->arrivalMs && it->order < best->order))
        best = it;
    }
    if (best == queue.end()) return 0;
    // Moved out first, since the erase destroys the element.
    const std::vector<uint8_t> bytes = std::move(best->bytes);
    queue.erase(best);
    // Too large for the reader: dropped, as the real transport drops it.
    if (bytes.size() > buffer.size() || bytes.empty()) continue;
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return bytes.size();
  }
}

}  // namespace zepa::net
