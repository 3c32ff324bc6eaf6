// Reads a Standard MIDI File's events and tempo map to see how it will play in a loop.
#include "core/midi_scan.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zepa {

namespace {

// Decides whether a MIDI file may play in a loop, by walking its chunks and timing its events.
// Each track is read through a bounded cursor that adds event ticks and tempo changes to lists
// shared by all tracks. The lists are then sorted, ticks become seconds through the tempo map, and
// a sliding window finds the most crowded buffer. The first rule broken ends the scan with a
// problem in words.
struct TempoChange {
  uint64_t tick;
  uint32_t microsecondsPerQuarter;
};

// A cursor over one track's bytes. It never moves past end_, so a damaged length inside the track
// cannot lead it into the next chunk.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
  bool Done() const { return at_ >= end_; }
  size_t At() const { return at_; }
  // Checks no bounds: the caller must already have stepped over these three bytes with Skip.
  uint32_t Be24(size_t at) const {
    return (uint32_t{bytes_[at]} << 16) | (uint32_t{bytes_[at + 1]} << 8) | bytes_[at + 2];
  }
  bool Byte(uint8_t& b) {
    if (at_ >= end_) return false;
    b = bytes_[at_++];
    return true;
  }
  bool Skip(uint64_t n) {
    // Comparing with what is left, instead of adding n to at_, cannot overflow.
    if (n > end_ - at_) return false;
    at_ += static_cast<size_t>(n);
    return true;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  bool Varint(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      // Bytes 0x81 0x48 give 1 * 128 + 72 = 200. A fourth byte that still has its top bit set is
      // refused.
      v = (v << 7) | (b & 0x7Fu);
      if ((b & 0x80u) == 0) return true;
    }
    return false;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_;
  size_t end_;
};

// Big-endian number of n bytes, at most 4. It checks no bounds, so callers make sure of the length
// first.
uint32_t Be(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// True only when the whole 8-byte chunk header fits, so the length after the id may be read too.
bool Chunk(std::span<const uint8_t> b, size_t at, const char* id) {
  return at + 8 <= b.size() && std::equal(id, id + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", s);
  return text;
}

// One track's events: the ticks of its channel and system exclusive events, its tempo changes, its notes and its end.
bool ReadTrack(Reader r, std::vector<uint64_t>& events, std::vector<TempoChange>& tempos, int& notes, uint64_t& endTick,
               std::string& problem) {
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!r.Done()) {
    uint32_t delta = 0;
    uint8_t status = 0;
    if (!r.Varint(delta) || !r.Byte(status)) {
      problem = "a track is cut inside an event";
      return false;
    }
    tick += delta;
    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!r.Byte(type) || !r.Varint(length)) {
        problem = "a track is cut inside an event";
        return false;
      }
      const size_t data = r.At();
      if (!r.Skip(length)) {
        problem = "a track is cut inside an event";
        return false;
      }
      // Tempo changes and other meta events are not added to events: they cost no place in a
      // buffer's count.
      if (type == 0x51 && length == 3) tempos.push_back({tick, r.Be24(data)});
      if (type == 0x2F) break;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!r.Varint(length) || !r.Skip(length)) {
        problem = "a track is cut inside an event";
        return false;
      }
      // The synthesizer acts on system exclusive messages too (a reset, a tuning).
      events.push_back(tick);
      continue;
    }
    // A byte below 0x80 is no status but the first data byte of an event that repeats the last
    // channel status. So after 90 3C 40, a delta and then 3E 40 make another note-on.
    uint8_t first = status;
    if (status < 0x80) {
      if (running == 0) {
        problem = "an event has no status";
        return false;
      }
      status = running;
    } else if (status >= 0xF0) {
      problem = "a track holds a system message";
      return false;
    } else {
      running = status;
      if (!r.Byte(first)) {
        problem = "a track is cut inside an event";
        return false;
      }
    }
    const uint8_t kind = status & 0xF0;
    uint8_t second = 0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
    // events carry two.
    if (kind != 0xC0 && kind != 0xD0 && !r.Byte(second)) {
      problem = "a track is cut inside an event";
      return false;
    }
    // A note-on with velocity 0 is a note-off: it adds no note but still counts as an event.
    if (kind == 0x90 && second != 0) ++notes;
    events.push_back(tick);
  }
  // Keeps the latest end over all tracks, since endTick is carried from one call to the next.
  endTick = std::max(endTick, tick);
  return true;
}

}  // namespace

bool ScanMidi(std::span<const uint8_t> bytes, MidiShape& shape, std::string& problem) {
  shape = {};
  if (bytes.size() > kMostMidiFileBytes) {
    problem = "it is larger than " + std::to_string(kMostMidiFileBytes) + " bytes";
    return false;
  }
  // The order matters: Chunk proves that 8 bytes are there before Be reads the header's length.
  if (!Chunk(bytes, 0, "MThd") || Be(bytes, 4, 4) < 6 || bytes.size() < 14) {
    problem = "it has no MIDI header";
    return false;
  }
  const uint32_t tracks = Be(bytes, 10, 2);
  const uint32_t division = Be(bytes, 12, 2);
  // SMPTE division: frames a second times ticks a frame, whatever the tempo says.
  const double smpteTicksPerSecond =
      (division & 0x8000u) != 0 ? static_cast<double>(256 - (division >> 8)) * (division & 0xFFu) : 0;
  // The first test catches 0 and 0x8000, the second an SMPTE division with no ticks in a frame,
  // such as 0xE700. For comparison, 0xE728 is 256 - 231 = 25 frames of 40 ticks, 1000 ticks a
  // second.
  if ((division & 0x7FFFu) == 0 || ((division & 0x8000u) != 0 && smpteTicksPerSecond <= 0)) {
    problem = "its time division is 0";
    return false;
  }

  std::vector<uint64_t> events;
  std::vector<TempoChange> tempos;
  uint64_t endTick = 0;
  // The header's own length is followed, so a header longer than 6 bytes is stepped over whole.
  size_t at = 8 + Be(bytes, 4, 4);
  for (uint32_t read = 0; read < tracks && at + 8 <= bytes.size();) {
    const uint32_t length = Be(bytes, at + 4, 4);
    // The loop's condition keeps at + 8 within the file, so this subtraction cannot wrap.
    if (length > bytes.size() - at - 8) {
      problem = "a track is cut short";
      return false;
    }
    if (Chunk(bytes, at, "MTrk")) {
      if (!ReadTrack(Reader(bytes, at + 8, at + 8 + length), events, tempos, shape.notes, endTick, problem))
        return false;
      // Only track chunks count towards the header's number; chunks of other kinds are skipped.
      ++read;
    }
    at += 8 + length;
  }
  if (shape.notes == 0) {
    problem = "it plays no note";
    return false;
  }

  // Ticks to seconds through the tempo map, in time order across the tracks.
  std::sort(events.begin(), events.end());
  // Stable, so that of several changes on one tick the last one read stays in force.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  size_t nextTempo = 0;
  uint64_t tempoTick = 0;
  double tempoSeconds = 0;
  // Until the first tempo change a quarter note lasts half a second, the standard's 120 beats a
  // minute.
  double secondsPerTick = smpteTicksPerSecond > 0 ? 1 / smpteTicksPerSecond : 0.5 / division;
  // Must be called with ticks that never go down, because nextTempo only moves forward. With
  // division 480 and a change to 250000 at tick 960, tick 1440 is 960 * 0.5 / 480 = 1 s plus 480 *
  // 0.25 / 480 = 0.25 s.
  auto secondsAt = [&](uint64_t tick) {
    while (smpteTicksPerSecond == 0 && nextTempo < tempos.size() && tempos[nextTempo].tick <= tick) {
      tempoSeconds += static_cast<double>(tempos[nextTempo].tick - tempoTick) * secondsPerTick;
      tempoTick = tempos[nextTempo].tick;
      secondsPerTick = tempos[nextTempo].microsecondsPerQuarter / 1e6 / division;
      ++nextTempo;
    }
    return tempoSeconds + static_cast<double>(tick - tempoTick) * secondsPerTick;
  };
  std::vector<double> times(events.size());
  for (size_t i = 0; i < events.size(); ++i) times[i] = secondsAt(events[i]);
  // No event lies after this tick, so asking for it last keeps the ticks in order.
  shape.loopSeconds = secondsAt(std::max(endTick, events.empty() ? 0 : events.back()));
  // Both ends only move forward over the sorted times. The window is half open: an event exactly
  // one buffer after the first belongs to the next.
  for (size_t first = 0, last = 0; first < times.size(); ++first) {
    while (last < times.size() && times[last] - times[first] < kMidiBufferSeconds) ++last;
    shape.busiestBufferEvents = std::max(shape.busiestBufferEvents, static_cast<int>(last - first));
  }

  // A tempo of 0 microseconds, which makes ticks pass in no time, shows up here as a short loop.
  if (shape.loopSeconds < kShortestMidiLoopSeconds) {
    problem = "it loops every " + Seconds(shape.loopSeconds) + " s, and a tune must last " +
              Seconds(kShortestMidiLoopSeconds) + " s";
    return false;
  }
  if (shape.busiestBufferEvents > kMostMidiEventsPerBuffer) {
    problem = "it crowds " + std::to_string(shape.busiestBufferEvents) + " events into " +
              Seconds(kMidiBufferSeconds * 1000) + " ms, more than " + std::to_string(kMostMidiEventsPerBuffer);
    return false;
  }
  return true;
}

}  // namespace zepa
