// The ENet transport. The only file that includes ENet.
#include "platform/enet_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

#include "net/packet.h"

namespace zepa {

namespace {

constexpr size_t kChannels = 2;
constexpr uint8_t kUnreliableChannel = 0;
constexpr uint8_t kReliableChannel = 1;
// What one peer may keep ENet holding for it: a flood is dropped instead of filling memory.
constexpr size_t kMaxWaitingBytes = 64 * 1024;
// How long a leaving machine waits for the peer to take its last packets: a few resends of a lost
// leaving word on a lossy link. The wait ends as soon as the peer has them.
constexpr enet_uint32 kGoodbyeMs = 1000;
// A machine that connects and says no hello in this long is let go, so that it cannot keep the
// one place of a waiting game.
constexpr enet_uint32 kHelloLimitMs = 5000;

// ENet's global set-up, held while any transport lives.
class EnetLibrary {
 public:
  static bool Acquire() {
    if (Count() == 0 && enet_initialize() != 0) return false;
    ++Count();
    return true;
  }
  static void Release() {
    if (Count() > 0 && --Count() == 0) enet_deinitialize();
  }

 private:
  // The library's own state is process-wide; this counts its users.
  static int& Count() {
    static int count = 0;
    return count;
  }
};

std::string AddressText(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) std::strcpy(ip, "?");
  return std::string(ip) + ":" + std::to_string(address.port);
}

void Bound(ENetHost* host) {
  host->maximumPacketSize = net::kMaxPacketBytes;
  host->maximumWaitingData = kMaxWaitingBytes;
  host->duplicatePeers = 1;
}

}  // namespace

struct EnetTransport::State {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool listening = false;
  bool greeted = false;  // the peer's first hello came
  enet_uint32 connectedAt = 0;
  uint64_t dropped = 0;

  ~State() {
    if (host != nullptr) {
      // The peer's word that it heard everything, the leaving among it, is waited for a moment: a
      // peer reset at once may never hand its last packets to its game. A peer gone silent is
      // not waited for.
      const bool heardLately = peer != nullptr && enet_time_get() - peer->lastReceiveTime < kGoodbyeMs;
      if (peer != nullptr && !heardLately) enet_peer_reset(peer);
      if (heardLately) {
        enet_peer_disconnect_later(peer, 0);
        const enet_uint32 start = enet_time_get();
        ENetEvent event;
        while (enet_time_get() - start < kGoodbyeMs && enet_host_service(host, &event, 10) >= 0) {
          if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
          if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer) break;
        }
        enet_peer_reset(peer);
      }
      enet_host_destroy(host);
    }
    EnetLibrary::Release();
  }
};

EnetTransport::EnetTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
EnetTransport::~EnetTransport() = default;

std::unique_ptr<EnetTransport> EnetTransport::Listen(uint16_t port, std::string& error) {
  if (!EnetLibrary::Acquire()) {
    error = "the network library cannot start";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  // One peer: a second machine that tries to join finds no room and is turned away by ENet.
  state->host = enet_host_create(&address, 1, kChannels, 0, 0);
  if (state->host == nullptr) {
    error = "cannot listen on UDP port " + std::to_string(port) + " (is another game using it?)";
    return nullptr;
  }
  Bound(state->host);
  state->listening = true;
  return std::unique_ptr<EnetTransport>(new EnetTransport(std::move(state)));
}

std::unique_ptr<EnetTransport> EnetTransport::Connect(const std::string& name, uint16_t port, uint32_t timeoutMs,
                                                      std::string& error) {
  if (!EnetLibrary::Acquire()) {
    error = "the network library cannot start";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    error = "cannot find the machine " + name;
    return nullptr;
  }
  address.port = port;
  state->host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (state->host == nullptr) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  Bound(state->host);
  ENetPeer* peer = enet_host_connect(state->host, &address, kChannels, 0);
  if (peer == nullptr) {
    error = "cannot connect to " + name;
    return nullptr;
  }
  // Waits in short steps so that the deadline holds whatever arrives meanwhile.
  const enet_uint32 start = enet_time_get();
  ENetEvent event;
  while (enet_time_get() - start < timeoutMs) {
    const int got = enet_host_service(state->host, &event, 50);
    if (got < 0) break;
    if (got == 0) continue;
    if (event.type == ENET_EVENT_TYPE_CONNECT && event.peer == peer) {
      state->peer = peer;
      return std::unique_ptr<EnetTransport>(new EnetTransport(std::move(state)));
    }
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
  }
  enet_peer_reset(peer);
  error = "no answer from " + name + " on UDP port " + std::to_string(port) +
          " (is the game waiting there with --host, and the port open?)";
  return nullptr;
}

void EnetTransport::Send(std::span<const uint8_t> bytes, net::Delivery delivery) {
  if (state_->peer == nullptr || bytes.empty()) return;
  const bool reliable = delivery == net::Delivery::kReliable;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (packet == nullptr) return;
  if (enet_peer_send(state_->peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
    enet_packet_destroy(packet);
  }
}

size_t EnetTransport::Receive(std::span<uint8_t> buffer) {
  State& s = *state_;
  if (s.listening && s.peer != nullptr && !s.greeted && enet_time_get() - s.connectedAt > kHelloLimitMs) {
    ++s.dropped;
    enet_peer_disconnect_now(s.peer, 0);
    s.peer = nullptr;
  }
  ENetEvent event;
  // Bounded: a flood of events is read over several calls, never in one.
  for (int i = 0; i < 64; ++i) {
    if (enet_host_service(state_->host, &event, 0) <= 0) return 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (state_->peer == nullptr && state_->listening) {
          state_->peer = event.peer;
          state_->greeted = false;
          state_->connectedAt = enet_time_get();
        } else if (event.peer != state_->peer) {
          ++state_->dropped;
          enet_peer_disconnect_now(event.peer, 0);
        }
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        // The session tells a lost peer by its silence; on the host the next one may come.
        if (event.peer == state_->peer) state_->peer = nullptr;
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        const size_t size = event.packet->dataLength;
        const bool ours = event.peer == state_->peer && size <= buffer.size() && size > 0;
        if (ours) std::memcpy(buffer.data(), event.packet->data, size);
        enet_packet_destroy(event.packet);
        net::Packet packet;
        if (ours && !state_->greeted && DecodePacket(buffer.first(size), packet) &&
            packet.kind == net::PacketKind::kHello)
          state_->greeted = true;
        if (ours) return size;
        ++state_->dropped;
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        return 0;
    }
  }
  return 0;
}

void EnetTransport::DropPeer() {
  if (state_->peer == nullptr) return;
  // What was sent (the refusal) still goes out before the peer is let go.
  enet_peer_disconnect_later(state_->peer, 0);
  enet_host_flush(state_->host);
  state_->peer = nullptr;
}

void EnetTransport::Flush() {
  if (state_->host != nullptr) enet_host_flush(state_->host);
}

std::string EnetTransport::PeerAddress() const {
  return state_->peer != nullptr ? AddressText(state_->peer->address) : std::string();
}

uint64_t EnetTransport::Dropped() const { return state_->dropped; }

uint64_t EnetTransport::WireBytesSent() const {
  constexpr uint64_t kIpAndUdpHeaderBytes = 28;
  return uint64_t{state_->host->totalSentData} + kIpAndUdpHeaderBytes * state_->host->totalSentPackets;
}

}  // namespace zepa
