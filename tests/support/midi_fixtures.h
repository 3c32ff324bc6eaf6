// Small Standard MIDI Files built in code, for the tests of the tune's checks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zepa::test::midi {

using Bytes = std::vector<uint8_t>;

inline void Varint(Bytes& b, uint32_t v) {
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 4);
  while (n-- > 0) b.push_back(static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

inline void Be(Bytes& b, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// `count` note-ons on channel 1, each `spacing` ticks after the one before (the first too).
inline Bytes Notes(int count, uint32_t spacing, uint8_t velocity = 100) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    Varint(b, spacing);
    b.insert(b.end(), {0x90, 60, velocity});
  }
  return b;
}

// A tempo change `delta` ticks after the event before.
inline Bytes Tempo(uint32_t microsecondsPerQuarter, uint32_t delta = 0) {
  Bytes b;
  Varint(b, delta);
  b.insert(b.end(), {0xFF, 0x51, 0x03});
  Be(b, microsecondsPerQuarter, 3);
  return b;
}

// A track chunk of the events given, in order, closed by its end-of-track event.
inline Bytes Track(std::initializer_list<Bytes> parts) {
  Bytes events;
  for (const Bytes& p : parts) events.insert(events.end(), p.begin(), p.end());
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes b = {'M', 'T', 'r', 'k'};
  Be(b, static_cast<uint32_t>(events.size()), 4);
  b.insert(b.end(), events.begin(), events.end());
  return b;
}
template <typename... Parts>
Bytes Track(const Parts&... parts) {
  return Track({Bytes(parts)...});
}

// A whole file: its header (the format from the number of tracks) and the track chunks given.
inline Bytes Smf(int format, uint32_t division, std::initializer_list<Bytes> tracks) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  Be(b, static_cast<uint32_t>(format), 2);
  Be(b, static_cast<uint32_t>(tracks.size()), 2);
  Be(b, division, 2);
  for (const Bytes& t : tracks) b.insert(b.end(), t.begin(), t.end());
  return b;
}

}  // namespace zepa::test::midi
