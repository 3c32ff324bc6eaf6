// The real network under an online session: ENet over UDP, one peer at a time. Packets for
// another peer, a second machine trying to join, and anything larger than a session's packet are
// dropped here; what remains is the session's to check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

namespace zepa {

class EnetTransport : public net::Transport {
 public:
  // Listens on the UDP port, on every IPv4 address. Null with `error` when the port cannot be had.
  static std::unique_ptr<EnetTransport> Listen(uint16_t port, std::string& error);
  // Connects to `host` (a name or an IPv4 address); waits up to `timeoutMs` for the other machine
  // to answer. Null with `error` when the name does not resolve or nobody answers.
  static std::unique_ptr<EnetTransport> Connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                std::string& error);
  ~EnetTransport() override;

  void Send(std::span<const uint8_t> bytes, net::Delivery delivery) override;
  size_t Receive(std::span<uint8_t> buffer) override;
  void DropPeer() override;
  void Flush() override;

  // The other machine's address, "a.b.c.d:port"; empty while nobody is connected.
  std::string PeerAddress() const;
  // Packets dropped: from no peer of ours, too large, or a second machine's connection.
  uint64_t Dropped() const;
  // What went out on the wire so far: ENet's datagrams with their IPv4 and UDP headers.
  uint64_t WireBytesSent() const;

  struct State;

 private:
  explicit EnetTransport(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zepa
