// A small UDP relay on the loopback for the online end-to-end case: datagrams from the joiner to
// the host and back are held for a delay with jitter (which reorders them) and some are lost, all
// from a seed, so a run's network is chosen, not found. Ends by itself after a time limit.
//   zepa_e2e_udp_relay LISTEN_PORT HOST_PORT DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Held {
  int64_t dueUs;
  bool toHost;
  sockaddr_in to;
  std::vector<uint8_t> bytes;
};

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t state;
uint32_t Next(uint32_t bound) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return bound == 0 ? 0 : static_cast<uint32_t>((state >> 33) % bound);
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s LISTEN_PORT HOST_PORT DELAY_MS JITTER_MS LOSS_PERCENT SEED SECONDS\n", argv[0]);
    return 2;
  }
  const auto listenPort = static_cast<uint16_t>(std::atoi(argv[1]));
  const sockaddr_in host = Loopback(static_cast<uint16_t>(std::atoi(argv[2])));
  const int delayMs = std::atoi(argv[3]);
  const int jitterMs = std::atoi(argv[4]);
  const auto loss = static_cast<uint32_t>(std::atoi(argv[5]));
  state = std::strtoull(argv[6], nullptr, 10);
  const int64_t endUs = NowUs() + int64_t{std::atoi(argv[7])} * 1000000;

  // One socket towards the joiner, one towards the host, so that the host sees the relay as the
  // joiner.
  const int outside = socket(AF_INET, SOCK_DGRAM, 0);
  const int inside = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in listenAt = Loopback(listenPort);
  if (outside < 0 || inside < 0 || bind(outside, reinterpret_cast<const sockaddr*>(&listenAt), sizeof listenAt) != 0) {
    std::perror("relay");
    return 1;
  }
  sockaddr_in joiner{};
  bool joinerKnown = false;
  std::vector<Held> held;
  std::vector<uint8_t> buffer(65536);
  uint64_t relayed = 0, lost = 0;
  while (NowUs() < endUs) {
    int64_t waitUs = 20000;
    for (const Held& h : held) waitUs = std::min(waitUs, std::max<int64_t>(0, h.dueUs - NowUs()));
    pollfd fds[2] = {{outside, POLLIN, 0}, {inside, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(waitUs / 1000));
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n =
          recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) continue;
      if (i == 0) {
        joiner = from;
        joinerKnown = true;
      } else if (!joinerKnown) {
        continue;
      }
      if (Next(100) < loss) {
        ++lost;
        continue;
      }
      const int64_t delay = (delayMs + static_cast<int>(Next(static_cast<uint32_t>(2 * jitterMs + 1))) - jitterMs);
      held.push_back({NowUs() + std::max<int64_t>(0, delay) * 1000, i == 0, i == 0 ? host : joiner,
                      std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
    }
    const int64_t now = NowUs();
    for (size_t k = 0; k < held.size();) {
      if (held[k].dueUs > now) {
        ++k;
        continue;
      }
      const int fd = held[k].toHost ? inside : outside;
      sendto(fd, held[k].bytes.data(), held[k].bytes.size(), 0, reinterpret_cast<const sockaddr*>(&held[k].to),
             sizeof held[k].to);
      ++relayed;
      held[k] = std::move(held.back());
      held.pop_back();
    }
  }
  std::fprintf(stderr, "relay: %llu datagrams relayed, %llu lost\n", static_cast<unsigned long long>(relayed),
               static_cast<unsigned long long>(lost));
  close(outside);
  close(inside);
  return 0;
}
