// The small interface an online session sends and receives its packets through: one peer, two
// kinds of delivery. The ENet wrapper is the real one; the in-memory channel stands in for it in
// tests and measurements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zepa::net {

enum class Delivery : uint8_t {
  kUnreliable,  // may be lost, duplicated or overtaken: the per-frame inputs
  kReliable,    // arrives once and in order among the reliable ones, unless the peer is gone
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one packet to the peer; dropped when there is none.
  virtual void Send(std::span<const uint8_t> bytes, Delivery delivery) = 0;
  // Copies the next waiting packet from the peer into `buffer` and gives its size; 0 when none
  // waits. Packets from anyone else and packets larger than `buffer` never reach the caller.
  virtual size_t Receive(std::span<uint8_t> buffer) = 0;
  // Gives up the current peer (a joiner the host refused); the next one may connect.
  virtual void DropPeer() {}
  // Pushes out what was sent, before the process ends.
  virtual void Flush() {}
};

}  // namespace zepa::net
