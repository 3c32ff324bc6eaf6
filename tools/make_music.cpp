// make_music: composes Zepa's tune in code and writes it, byte for byte the same on every run.
//
//   cmake --build build --target regenerate_music     rewrites assets/music002.Mid and docs/music.png
//   make_music ROOT                                    the same by hand, ROOT = the source tree
//
// The tune: A minor at 140 beats a minute, 36 bars of 4/4 (about 62 s), a lead, an arpeggio, a pad,
// a bass line and drums on General MIDI channel 10. The last bar's fill leads into the first, and
// no note sounds past the end, so the loop joins without a seam. The picture is a piano roll of
// the whole tune, one colour per part, for reviewers who cannot listen.
//
// Integer arithmetic only and our own small random generator for the humanised velocities.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kTicksPerQuarter = 480;
constexpr int kTicksPerSixteenth = kTicksPerQuarter / 4;
constexpr int kTicksPerBar = kTicksPerQuarter * 4;
constexpr int kBeatsPerMinute = 140;
constexpr int kBars = 36;
constexpr int kLoopTicks = kBars * kTicksPerBar;

// Channels (0-based; 9 is General MIDI's drum channel, "channel 10").
constexpr int kLeadChannel = 0;
constexpr int kArpChannel = 1;
constexpr int kPadChannel = 2;
constexpr int kBassChannel = 3;
constexpr int kDrumChannel = 9;

// General MIDI programs (0-based).
constexpr int kLeadProgram = 80;  // Lead 1 (square)
constexpr int kArpProgram = 5;    // Electric Piano 2
constexpr int kPadProgram = 89;   // Pad 2 (warm)
constexpr int kBassProgram = 38;  // Synth Bass 1

// General MIDI drum keys.
constexpr int kKick = 36;
constexpr int kSnare = 38;
constexpr int kClosedHat = 42;
constexpr int kOpenHat = 46;
constexpr int kCrash = 49;
constexpr int kRide = 51;
constexpr int kLowTom = 45;
constexpr int kMidTom = 47;
constexpr int kHighTom = 50;

struct Note {
  int start = 0;   // ticks from the start of the tune
  int length = 0;  // ticks
  int channel = 0;
  int key = 0;
  int velocity = 0;
};

// Our own generator (xorshift32), so the tune never depends on a library's random numbers.
class Jitter {
 public:
  int Next(int spread) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int>(state_ % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
  }

 private:
  std::uint32_t state_ = 0x2545F491u;
};

// ---------------------------------------------------------------------------------------------
// The score

// Chords by bar: intro, theme A, theme B, theme A again with a new ending, bridge, turnaround.
enum Chord { kAm, kF, kC, kG, kDm, kE, kEm };
constexpr std::array<Chord, kBars> kChords = {
    kAm, kF, kC,  kG,                     // intro
    kAm, kF, kC,  kG,  kAm, kF, kC,  kG,  // A
    kDm, kG, kC,  kAm, kDm, kE, kAm, kE,  // B
    kAm, kF, kC,  kG,  kAm, kF, kG,  kE,  // A'
    kF,  kG, kEm, kAm,                    // bridge
    kAm, kF, kG,  kE,                     // turnaround, back to the intro
};

struct ChordShape {
  int bassRoot;  // E2..D3
  int pad[3];    // close voicing around middle C
  int arp[4];    // root, third, fifth, octave, an octave above the pad
};
constexpr ChordShape Shape(Chord c) {
  switch (c) {
    case kAm:
      return {45, {57, 60, 64}, {69, 72, 76, 81}};
    case kF:
      return {41, {57, 60, 65}, {65, 69, 72, 77}};
    case kC:
      return {48, {55, 60, 64}, {67, 72, 76, 79}};
    case kG:
      return {43, {55, 59, 62}, {67, 71, 74, 79}};
    case kDm:
      return {50, {57, 62, 65}, {62, 65, 69, 74}};
    case kE:
      return {40, {56, 59, 64}, {64, 68, 71, 76}};
    case kEm:
      return {40, {55, 59, 64}, {64, 67, 71, 76}};
  }
  return {};
}

// The lead, one string per bar: NOTE:SIXTEENTHS tokens, "r" for a rest. An empty bar is silent.
constexpr std::array<std::string_view, kBars> kLead = {
    "",
    "",
    "",
    "",
    // A
    "A4:4 C5:2 E5:2 A5:4 G5:2 E5:2",
    "F5:6 E5:2 C5:4 A4:4",
    "G4:4 C5:2 E5:2 G5:6 E5:2",
    "D5:4 B4:2 D5:2 G5:4 F5:2 D5:2",
    "E5:4 A5:2 E5:2 C6:4 B5:2 A5:2",
    "A5:6 G5:2 F5:4 C5:4",
    "E5:4 G5:2 E5:2 D5:4 C5:2 D5:2",
    "B4:8 D5:4 r:4",
    // B
    "D5:2 F5:2 A5:4 F5:2 A5:2 D6:4",
    "B5:4 G5:2 D5:2 B4:4 D5:4",
    "C5:2 E5:2 G5:4 E5:2 G5:2 C6:4",
    "A5:12 r:4",
    "F5:4 E5:2 D5:2 A5:4 F5:4",
    "G#5:4 B5:2 G#5:2 E5:4 B4:4",
    "C5:2 E5:2 A5:4 C6:4 B5:2 A5:2",
    "G#5:8 E5:4 B4:4",
    // A'
    "A4:2 B4:2 C5:2 E5:2 A5:4 G5:2 E5:2",
    "F5:4 A5:2 F5:2 E5:2 C5:2 A4:4",
    "G4:2 A4:2 C5:2 E5:2 G5:4 A5:2 G5:2",
    "F5:4 D5:2 B4:2 G5:4 A5:2 B5:2",
    "C6:4 B5:2 A5:2 E5:4 A5:2 B5:2",
    "C6:6 A5:2 F5:4 A5:4",
    "B5:4 D6:2 B5:2 G5:4 D5:4",
    "E5:4 G#5:4 B5:4 E6:4",
    // bridge: long tones over the arpeggio
    "C6:12 A5:4",
    "B5:12 G5:4",
    "G5:8 E5:8",
    "A5:12 r:4",
    // turnaround
    "E5:2 A5:2 C6:2 A5:2 E5:2 A5:2 C6:2 E6:2",
    "F6:4 E6:2 C6:2 A5:4 F5:4",
    "G5:2 B5:2 D6:2 B5:2 G5:2 B5:2 D6:2 G6:2",
    "G#5:4 E5:4 B4:4 G#4:4",
};

enum Section { kIntro, kThemeA, kThemeB, kThemeA2, kBridge, kTurnaround };
constexpr Section SectionOf(int bar) {
  if (bar < 4) return kIntro;
  if (bar < 12) return kThemeA;
  if (bar < 20) return kThemeB;
  if (bar < 28) return kThemeA2;
  if (bar < 32) return kBridge;
  return kTurnaround;
}
constexpr bool SectionStarts(int bar) { return bar == 0 || SectionOf(bar) != SectionOf(bar - 1); }
constexpr bool SectionEnds(int bar) { return bar == kBars - 1 || SectionOf(bar) != SectionOf(bar + 1); }

int ParseKey(std::string_view name) {
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int key = kSemitone[name[0] - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') {
    ++key;
    ++at;
  }
  const int octave = name[at] - '0';
  return key + 12 * (octave + 1);
}

class Score {
 public:
  void Add(int start, int length, int channel, int key, int velocity) {
    velocity = velocity < 1 ? 1 : velocity > 127 ? 127 : velocity;
    notes_.push_back({start, length, channel, key, velocity});
  }
  const std::vector<Note>& Notes() const { return notes_; }

 private:
  std::vector<Note> notes_;
};

void WriteLead(Score& score, Jitter& jitter) {
  for (int bar = 0; bar < kBars; ++bar) {
    std::string_view text = kLead[bar];
    int at = bar * kTicksPerBar;
    const int level = SectionOf(bar) == kBridge ? 84 : 100;
    while (!text.empty()) {
      const std::size_t space = text.find(' ');
      const std::string_view token = text.substr(0, space);
      text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
      const std::size_t colon = token.find(':');
      const int sixteenths = std::stoi(std::string(token.substr(colon + 1)));
      const std::string_view name = token.substr(0, colon);
      const int length = sixteenths * kTicksPerSixteenth;
      // Slightly detached, as a player would tongue it; the first note of a beat leans in.
      if (name != "r")
        score.Add(at, length - 24, kLeadChannel, ParseKey(name),
                  level + (at % kTicksPerQuarter == 0 ? 8 : 0) + jitter.Next(5));
      at += length;
    }
    if (!kLead[bar].empty() && at != (bar + 1) * kTicksPerBar) {
      std::cerr << "make_music: lead bar " << bar + 1 << " has " << (at - bar * kTicksPerBar) / kTicksPerSixteenth
                << " sixteenths\n";
      std::exit(1);
    }
  }
}

void WritePad(Score& score, Jitter& jitter) {
  for (int bar = 0; bar < kBars; ++bar) {
    const ChordShape shape = Shape(kChords[bar]);
    const int level = SectionOf(bar) == kIntro ? 44 : 56;
    for (const int key : shape.pad)
      score.Add(bar * kTicksPerBar, kTicksPerBar, kPadChannel, key, level + jitter.Next(3));
  }
}

void WriteArpeggio(Score& score, Jitter& jitter) {
  static constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (int bar = 0; bar < kBars; ++bar) {
    const Section section = SectionOf(bar);
    // Enters halfway through the intro, sits out theme A so the lead stands alone.
    if (section == kThemeA || (section == kIntro && bar < 2)) continue;
    const ChordShape shape = Shape(kChords[bar]);
    for (int s = 0; s < 16; ++s) {
      const int accent = s % 4 == 0 ? 12 : 0;
      score.Add(bar * kTicksPerBar + s * kTicksPerSixteenth, kTicksPerSixteenth - 10, kArpChannel,
                shape.arp[kOrder[s % 8]], 54 + accent + jitter.Next(4));
    }
  }
}

void WriteBass(Score& score, Jitter& jitter) {
  // Eighths: root, root, octave, root, root, octave, fifth, octave.
  static constexpr int kPattern[8] = {0, 0, 12, 0, 0, 12, 7, 12};
  for (int bar = 0; bar < kBars; ++bar) {
    const int root = Shape(kChords[bar]).bassRoot;
    const int start = bar * kTicksPerBar;
    if (SectionOf(bar) == kBridge) {
      score.Add(start, kTicksPerBar / 2 - 20, kBassChannel, root, 96);
      score.Add(start + kTicksPerBar / 2, kTicksPerBar / 2 - 20, kBassChannel, root + 7, 90);
      continue;
    }
    for (int e = 0; e < 8; ++e) {
      const int eighth = kTicksPerQuarter / 2;
      score.Add(start + e * eighth, eighth - 30, kBassChannel, root + kPattern[e],
                (e % 2 == 0 ? 100 : 86) + jitter.Next(4));
    }
  }
}

void WriteDrums(Score& score, Jitter& jitter) {
  const int q = kTicksPerQuarter, e = q / 2, s = q / 4;
  auto hit = [&](int at, int key, int velocity) { score.Add(at, s, kDrumChannel, key, velocity + jitter.Next(6)); };
  for (int bar = 0; bar < kBars; ++bar) {
    const int t = bar * kTicksPerBar;
    const Section section = SectionOf(bar);
    if (SectionStarts(bar) && section != kIntro) hit(t, kCrash, 100);
    if (bar == 0) hit(t, kCrash, 96);  // after the turnaround's fill, where the loop joins
    const bool fill = SectionEnds(bar) && bar != 3;
    switch (section) {
      case kIntro:
        for (int b = 0; b < 4; ++b) hit(t + b * q, kKick, 104);
        for (int x = 0; x < 8; ++x) hit(t + x * e, kClosedHat, x % 2 == 0 ? 80 : 62);
        if (bar >= 2) {
          hit(t + q, kSnare, 92);
          hit(t + 3 * q, kSnare, 96);
        }
        break;
      case kThemeA:
      case kThemeA2:
      case kTurnaround:
        hit(t, kKick, 110);
        hit(t + 2 * q, kKick, 104);
        hit(t + 2 * q + e, kKick, 92);
        hit(t + q, kSnare, 100);
        if (!fill) hit(t + 3 * q, kSnare, 104);
        for (int x = 0; x < (fill ? 6 : 8); ++x) {
          const bool open = x == 7 && bar % 2 == 1;
          hit(t + x * e, open ? kOpenHat : kClosedHat, x % 2 == 0 ? 82 : 64);
        }
        break;
      case kThemeB:
        for (int b = 0; b < 4; ++b) hit(t + b * q, kKick, 108);
        hit(t + q, kSnare, 100);
        if (!fill) hit(t + 3 * q, kSnare, 104);
        for (int x = 0; x < (fill ? 12 : 16); ++x) hit(t + x * s, kClosedHat, x % 4 == 0 ? 80 : x % 2 == 0 ? 64 : 50);
        break;
      case kBridge:
        // Half time: the arena holds its breath.
        hit(t, kKick, 104);
        hit(t + 2 * q, kSnare, 96);
        for (int b = 0; b < (fill ? 3 : 4); ++b) hit(t + b * q, kRide, 72);
        break;
    }
    if (fill) {
      // The last beat (two in the turnaround) rolls down the toms into the next section.
      if (bar == kBars - 1) {
        for (int x = 0; x < 4; ++x) hit(t + 2 * q + x * s, kSnare, 70 + 8 * x);
      }
      static constexpr int kToms[4] = {kHighTom, kHighTom, kMidTom, kLowTom};
      for (int x = 0; x < 4; ++x) hit(t + 3 * q + x * s, kToms[x], 90 + 6 * x);
    }
  }
}

Score Compose() {
  Score score;
  Jitter jitter;
  WriteLead(score, jitter);
  WriteArpeggio(score, jitter);
  WritePad(score, jitter);
  WriteBass(score, jitter);
  WriteDrums(score, jitter);
  return score;
}

// ---------------------------------------------------------------------------------------------
// Standard MIDI file, format 1

void Put16(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void PutVarLen(Bytes& b, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n-- > 0) b.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

struct Event {
  int tick;
  int order;  // at one tick: note-offs before set-up before note-ons
  std::vector<std::uint8_t> data;
};

Bytes TrackChunk(std::vector<Event> events) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  Bytes body;
  int now = 0;
  for (const Event& ev : events) {
    PutVarLen(body, static_cast<std::uint32_t>(ev.tick - now));
    body.insert(body.end(), ev.data.begin(), ev.data.end());
    now = ev.tick;
  }
  // The end of the track lies exactly on the loop point, so every part is one loop long.
  PutVarLen(body, static_cast<std::uint32_t>(kLoopTicks - now));
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  Bytes chunk{'M', 'T', 'r', 'k'};
  Put32(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

Event Meta(int tick, std::uint8_t type, std::string_view payload) {
  Event ev{tick, 1, {0xFF, type}};
  PutVarLen(ev.data, static_cast<std::uint32_t>(payload.size()));
  ev.data.insert(ev.data.end(), payload.begin(), payload.end());
  return ev;
}

struct Part {
  std::string_view name;
  int channel;
  int program;  // -1: drums, no program change
  int volume;
  int pan;
  int reverb;
};
constexpr Part kParts[] = {
    {"Lead", kLeadChannel, kLeadProgram, 92, 64, 40}, {"Arpeggio", kArpChannel, kArpProgram, 76, 88, 50},
    {"Pad", kPadChannel, kPadProgram, 80, 44, 60},    {"Bass", kBassChannel, kBassProgram, 104, 64, 10},
    {"Drums", kDrumChannel, -1, 100, 64, 24},
};

Bytes EncodeMidi(const Score& score) {
  Bytes file{'M', 'T', 'h', 'd'};
  Put32(file, 6);
  Put16(file, 1);  // format 1: a conductor track, then one track per part
  Put16(file, 1 + static_cast<int>(std::size(kParts)));
  Put16(file, kTicksPerQuarter);

  std::vector<Event> conductor;
  conductor.push_back(Meta(0, 0x03, "Zepa - Dusk Arena"));
  const std::uint32_t tempo = 60'000'000u / kBeatsPerMinute;
  conductor.push_back({0,
                       1,
                       {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
                        static_cast<std::uint8_t>(tempo)}});
  conductor.push_back({0, 1, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});  // 4/4
  conductor.push_back({0, 1, {0xFF, 0x59, 0x02, 0, 1}});         // A minor
  const Bytes first = TrackChunk(conductor);
  file.insert(file.end(), first.begin(), first.end());

  for (const Part& part : kParts) {
    std::vector<Event> events;
    events.push_back(Meta(0, 0x03, part.name));
    const auto ch = static_cast<std::uint8_t>(part.channel);
    if (part.program >= 0)
      events.push_back({0, 1, {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(part.program)}});
    auto controller = [&](int number, int value) {
      events.push_back({0,
                        1,
                        {static_cast<std::uint8_t>(0xB0 | ch), static_cast<std::uint8_t>(number),
                         static_cast<std::uint8_t>(value)}});
    };
    controller(7, part.volume);
    controller(10, part.pan);
    controller(91, part.reverb);
    controller(93, 0);  // no chorus: it costs and muddies the square lead
    for (const Note& n : score.Notes()) {
      if (n.channel != part.channel) continue;
      events.push_back({n.start,
                        2,
                        {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(n.key),
                         static_cast<std::uint8_t>(n.velocity)}});
      events.push_back(
          {n.start + n.length, 0, {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(n.key), 64}});
    }
    const Bytes chunk = TrackChunk(std::move(events));
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// ---------------------------------------------------------------------------------------------
// The piano roll: an indexed-colour PNG, compressed by our own small deflate (fixed codes, runs).

constexpr int kRollBarWidth = 32;
constexpr int kRollLowKey = 38;
constexpr int kRollHighKey = 92;
constexpr int kRollKeyHeight = 4;
constexpr int kRollDrumLanes = 9;
constexpr int kRollMargin = 8;
constexpr int kRollWidth = kBars * kRollBarWidth + 2 * kRollMargin;
constexpr int kRollNotesHeight = (kRollHighKey - kRollLowKey + 1) * kRollKeyHeight;
constexpr int kRollHeight = kRollNotesHeight + kRollDrumLanes * kRollKeyHeight + 3 * kRollMargin;

// Palette: background, grid, bar lines, section lines, then one colour per part.
constexpr std::array<std::array<std::uint8_t, 3>, 9> kPalette = {{
    {22, 18, 36},
    {34, 30, 52},
    {58, 52, 84},
    {120, 104, 150},
    {255, 196, 92},
    {120, 200, 255},
    {150, 110, 200},
    {255, 110, 120},
    {210, 210, 210},
}};

class Roll {
 public:
  Roll() : pixels_(static_cast<std::size_t>(kRollWidth) * kRollHeight, 0) {}
  void Fill(int x, int y, int w, int h, std::uint8_t colour) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        if (xx >= 0 && yy >= 0 && xx < kRollWidth && yy < kRollHeight)
          pixels_[static_cast<std::size_t>(yy) * kRollWidth + xx] = colour;
  }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

Roll DrawRoll(const Score& score) {
  Roll roll;
  const int top = kRollMargin, drumsTop = top + kRollNotesHeight + kRollMargin;
  for (int key = kRollLowKey; key <= kRollHighKey; ++key)
    if (key % 12 == 9)
      roll.Fill(kRollMargin, top + (kRollHighKey - key) * kRollKeyHeight, kBars * kRollBarWidth, kRollKeyHeight, 1);
  for (int bar = 0; bar <= kBars; ++bar) {
    const bool section = bar == kBars || SectionStarts(bar);
    roll.Fill(kRollMargin + bar * kRollBarWidth, top, 1, drumsTop + kRollDrumLanes * kRollKeyHeight - top,
              section ? 3 : 2);
  }
  static constexpr int kDrumLane[] = {kCrash, kRide, kOpenHat, kClosedHat, kHighTom, kMidTom, kLowTom, kSnare, kKick};
  for (const Note& n : score.Notes()) {
    const int x = kRollMargin + n.start * kRollBarWidth / kTicksPerBar;
    const int w = n.length * kRollBarWidth / kTicksPerBar;
    if (n.channel == kDrumChannel) {
      for (int lane = 0; lane < kRollDrumLanes; ++lane)
        if (kDrumLane[lane] == n.key) roll.Fill(x, drumsTop + lane * kRollKeyHeight, 1, kRollKeyHeight - 1, 8);
      continue;
    }
    if (n.key < kRollLowKey || n.key > kRollHighKey) continue;
    const std::uint8_t colour = n.channel == kLeadChannel  ? 4
                                : n.channel == kArpChannel ? 5
                                : n.channel == kPadChannel ? 6
                                                           : 7;
    roll.Fill(x, top + (kRollHighKey - n.key) * kRollKeyHeight, w > 1 ? w : 1, kRollKeyHeight - 1, colour);
  }
  return roll;
}

std::uint32_t Crc32(const Bytes& b, std::size_t from) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(std::uint32_t code, int length) {  // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  Bytes Finish() {
    if (used_ > 0) out_.push_back(current_);
    return out_;
  }

 private:
  void Bit(std::uint32_t bit) {
    current_ = static_cast<std::uint8_t>(current_ | (bit << used_));
    if (++used_ == 8) {
      out_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  Bytes out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// Fixed Huffman literal/length codes (RFC 1951, 3.2.6).
void PutSymbol(BitWriter& w, int symbol) {
  if (symbol < 144)
    w.Code(static_cast<std::uint32_t>(0x30 + symbol), 8);
  else if (symbol < 256)
    w.Code(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
  else if (symbol < 280)
    w.Code(static_cast<std::uint32_t>(symbol - 256), 7);
  else
    w.Code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
}

// A run of `length` (3..258) copies of the byte before: distance 1.
void PutRun(BitWriter& w, int length) {
  static constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int code = 28;
  while (kBase[code] > length) --code;
  PutSymbol(w, 257 + code);
  w.Bits(static_cast<std::uint32_t>(length - kBase[code]), kExtra[code]);
  w.Code(0, 5);  // distance code 0: distance 1
}

Bytes Deflate(const Bytes& raw) {
  BitWriter w;
  w.Bits(1, 1);  // final block
  w.Bits(1, 2);  // fixed codes
  std::size_t i = 0;
  while (i < raw.size()) {
    PutSymbol(w, raw[i]);
    std::size_t run = 0;
    while (i + 1 + run < raw.size() && raw[i + 1 + run] == raw[i] && run < 258) ++run;
    if (run >= 3) {
      PutRun(w, static_cast<int>(run));
      i += run + 1;
    } else {
      ++i;
    }
  }
  PutSymbol(w, 256);
  Bytes z{0x78, 0x01};
  const Bytes body = w.Finish();
  z.insert(z.end(), body.begin(), body.end());
  std::uint32_t a = 1, s = 0;
  for (const std::uint8_t v : raw) {
    a = (a + v) % 65521;
    s = (s + a) % 65521;
  }
  Put32(z, (s << 16) | a);
  return z;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, Crc32(png, start));
}

Bytes EncodeRoll(const Roll& roll) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, kRollWidth);
  Put32(header, kRollHeight);
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indexed colour
  PngChunk(png, "IHDR", header);
  Bytes palette;
  for (const auto& c : kPalette) palette.insert(palette.end(), c.begin(), c.end());
  PngChunk(png, "PLTE", palette);
  Bytes raw;
  for (int y = 0; y < kRollHeight; ++y) {
    raw.push_back(0);
    const auto row = roll.Pixels().begin() + static_cast<std::ptrdiff_t>(y) * kRollWidth;
    raw.insert(raw.end(), row, row + kRollWidth);
  }
  PngChunk(png, "IDAT", Deflate(raw));
  PngChunk(png, "IEND", {});
  return png;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cerr << "make_music: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_music ROOT\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const Score score = Compose();
  bool ok = WriteFile(root / "assets" / "music002.Mid", EncodeMidi(score));
  ok = WriteFile(root / "docs" / "music.png", EncodeRoll(DrawRoll(score))) && ok;
  return ok ? 0 : 1;
}
