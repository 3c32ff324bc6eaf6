// Tests of the music and sound generators: the committed tune, its piano roll and the effects are
// exactly what make_music and make_sounds write, and they keep what the game relies on: a format 1
// General MIDI file with drums on channel 10, a tempo for the arena, a minute or more before it
// repeats, every part ending on the loop point with no note left sounding; effects that start and
// end in silence and stand above the tune.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the two generator programs into scratch directories and compares their output with the
// committed assets byte by byte. The remaining tests never run a generator: small readers turn the
// committed MIDI and WAV files into plain structs, reporting structural faults as test failures
// while they parse, and the tests then check those structs. The parsed tune is shared by all the
// tune tests, so a fault found while parsing it shows up in whichever test asks for it first.
const fs::path kSourceRoot = ZEPA_SOURCE_ROOT;

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// emptiness themselves.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The process id keeps test processes running side by side apart, and clearing the directory first
// stops a leftover file from passing as fresh output. A failing tool is only recorded; the path is
// still returned.
fs::path Regenerate(const char* tool, const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("zepa_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = std::string("\"") + tool + "\" \"" + dir.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir;
}

// Each name is relative to both roots, so a tool must lay out its output like the source tree.
// Without the emptiness check, a file missing on both sides would compare as equal.
void ExpectSameFiles(const fs::path& made, const std::vector<std::string>& files, const char* target) {
  for (const std::string& file : files) {
    const Bytes a = ReadBytes(made / file), b = ReadBytes(kSourceRoot / file);
    ASSERT_FALSE(a.empty()) << file << " was not written";
    EXPECT_TRUE(a == b) << file << " differs from the committed file: run the " << target << " target";
  }
}

std::vector<std::string> EffectFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kSourceRoot / "assets")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sfx_", 0) == 0) files.push_back("assets/" + name);
  }
  // Directory iteration has no specified order; sorting keeps the order of checks and failures
  // stable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(MakeMusic, RegeneratesTheTuneAndItsPianoRollByteForByte) {
  ExpectSameFiles(Regenerate(ZEPA_MAKE_MUSIC, "music"), {"assets/music002.Mid", "docs/music.png"}, "regenerate_music");
}

TEST(MakeSounds, RegeneratesEveryEffectByteForByte) {
  const std::vector<std::string> files = EffectFiles();
  // The list comes from the committed directory, so a deleted effect would simply drop out of the
  // comparison; the count catches that.
  EXPECT_EQ(files.size(), 13u) << "one effect per cue";
  ExpectSameFiles(Regenerate(ZEPA_MAKE_SOUNDS, "sounds"), files, "regenerate_sounds");
}

// ---------------------------------------------------------------------------------------------
// The committed tune, read as a MIDI player would

struct MidiNote {
  // Channels count from 0 here, so General MIDI's drum channel 10 is 9.
  int channel, key;
  std::uint32_t on, off;
};
struct Track {
  // Tick of the End of Track event, which may lie later than the last note's release.
  std::uint32_t endTick = 0;
  std::vector<MidiNote> notes;
  std::map<int, int> programs;  // channel -> program
};
struct Midi {
  int format = -1, division = 0;
  std::uint32_t tempo = 0;  // microseconds a quarter
  std::vector<Track> tracks;
};

// Walks the track chunks, summing delta times into absolute ticks and pairing each note's start
// with its release. Reads through at() throw if an event runs past the end of the data.
Midi ReadMidi(const Bytes& b) {
  Midi m;
  auto be = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    // Big-endian: bytes 01 E0 give 1 * 256 + 224 = 480.
    for (int i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
    return v;
  };
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") {
    ADD_FAILURE() << "no MThd";
    return m;
  }
  m.format = static_cast<int>(be(8, 2));
  const std::uint32_t count = be(10, 2);
  m.division = static_cast<int>(be(12, 2));
  std::size_t at = 14;
  for (std::uint32_t t = 0; t < count; ++t) {
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              "MTrk");
    const std::size_t end = at + 8 + be(at + 4, 4);
    std::size_t p = at + 8;
    Track track;
    std::uint32_t tick = 0;
    std::map<int, std::uint32_t> sounding;  // channel * 128 + key -> start
    int status = 0;
    bool ended = false;
    while (p < end && !ended) {
      std::uint32_t delta = 0;
      std::uint8_t c;
      // Variable-length number: seven bits a byte, high bit set on all but the last. 81 40 gives 1
      // * 128 + 64 = 192.
      do {
        c = b.at(p++);
        delta = delta << 7 | (c & 0x7F);
      } while (c & 0x80);
      tick += delta;
      // Running status: without a high bit this byte is already data, so the previous status stays
      // in force and the byte is not consumed.
      if (b.at(p) & 0x80) status = b.at(p++);
      const int kind = status & 0xF0, channel = status & 0x0F;
      // Must be tested before the channel messages: masked to its kind, 0xFF would land in the
      // last branch and skip two bytes instead of its stated length.
      if (status == 0xFF) {
        const int type = b.at(p++);
        std::uint32_t len = 0;
        do {
          c = b.at(p++);
          len = len << 7 | (c & 0x7F);
        } while (c & 0x80);
        // A later tempo event replaces an earlier one, so the duration computed from it assumes
        // one tempo throughout.
        if (type == 0x51) m.tempo = be(p, 3);
        if (type == 0x2F) {
          ended = true;
          track.endTick = tick;
        }
        p += len;
      } else if (kind == 0x90 || kind == 0x80) {
        const int key = b.at(p), velocity = b.at(p + 1);
        p += 2;
        // Keys stay below 128, so ids never collide: channel 9, key 36 gives 1188.
        const int id = channel * 128 + key;
        // A note-on with velocity 0 is a release, so it falls through to the branch that closes
        // the note.
        if (kind == 0x90 && velocity > 0) {
          EXPECT_EQ(sounding.count(id), 0u) << "key " << key << " struck again while sounding at tick " << tick;
          sounding[id] = tick;
        } else if (sounding.count(id)) {
          track.notes.push_back({channel, key, sounding[id], tick});
          sounding.erase(id);
        }
      } else if (kind == 0xC0) {
        // Program change and channel pressure carry one data byte; the other channel messages
        // carry two.
        track.programs[channel] = b.at(p++);
      } else if (kind == 0xD0) {
        p += 1;
      } else {
        p += 2;
      }
    }
    EXPECT_TRUE(ended) << "track " << t << " has no end";
    EXPECT_TRUE(sounding.empty()) << "track " << t << " leaves notes sounding";
    m.tracks.push_back(track);
    // The next chunk is found from the declared length, not from where event parsing stopped.
    at = end;
  }
  return m;
}

const Midi& Tune() {
  static const Midi tune = ReadMidi(ReadBytes(kSourceRoot / "assets" / "music002.Mid"));
  return tune;
}

TEST(CommittedTune, IsAFormatOneFileWithATempoForTheArena) {
  EXPECT_EQ(Tune().format, 1);
  ASSERT_GT(Tune().division, 0) << "ticks per quarter, not SMPTE";
  ASSERT_GT(Tune().tempo, 0u);
  const double bpm = 60e6 / Tune().tempo;
  EXPECT_GE(bpm, 130);
  EXPECT_LE(bpm, 150);
}

TEST(CommittedTune, LastsAMinuteAndEveryPartEndsOnTheLoopPoint) {
  std::uint32_t loop = 0;
  for (const Track& t : Tune().tracks) loop = std::max(loop, t.endTick);
  // Ticks to quarters to microseconds to seconds: 72000 ticks at 480 a quarter and 400000
  // microseconds give 150 * 0.4 = 60 s. The cast avoids integer division.
  const double seconds = static_cast<double>(loop) / Tune().division * Tune().tempo / 1e6;
  EXPECT_GE(seconds, 60.0);
  // A bar is taken as four quarters, 1920 ticks at a division of 480.
  EXPECT_EQ(loop % (4u * static_cast<std::uint32_t>(Tune().division)), 0u) << "the loop falls on a bar line";
  for (std::size_t i = 0; i < Tune().tracks.size(); ++i) {
    EXPECT_EQ(Tune().tracks[i].endTick, loop) << "track " << i << " ends elsewhere, so the parts would drift apart";
    for (const MidiNote& n : Tune().tracks[i].notes) EXPECT_LE(n.off, loop) << "a note rings past the loop point";
  }
}

TEST(CommittedTune, HasMelodyBassAndDrumsOnGeneralMidiChannels) {
  std::set<int> channels;
  std::map<int, int> programs;
  // Both start outside the key range, so a tune with no pitched notes fails both bounds below.
  int lowest = 128, highest = -1;
  for (const Track& t : Tune().tracks) {
    for (const MidiNote& n : t.notes) {
      channels.insert(n.channel);
      // On the drum channel a key selects an instrument, not a pitch.
      if (n.channel != 9) {
        lowest = std::min(lowest, n.key);
        highest = std::max(highest, n.key);
      }
    }
    programs.insert(t.programs.begin(), t.programs.end());
  }
  EXPECT_TRUE(channels.count(9)) << "drums on channel 10";
  EXPECT_GE(channels.size(), 3u) << "a melody, a bass line and drums";
  EXPECT_LT(lowest, 52) << "a bass line below E3";
  EXPECT_GT(highest, 76) << "a melody above E5";
  for (const int c : channels) {
    if (c != 9) {
      EXPECT_TRUE(programs.count(c)) << "channel " << c + 1 << " never chooses its instrument";
    }
  }
  // The drums start with the tune: the loop joins on a beat, and the menu is never silent.
  bool drumAtStart = false;
  for (const Track& t : Tune().tracks)
    for (const MidiNote& n : t.notes) drumAtStart = drumAtStart || (n.channel == 9 && n.on == 0);
  EXPECT_TRUE(drumAtStart);
}

// ---------------------------------------------------------------------------------------------
// The committed effects

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<std::int16_t> samples;
};

// Reads fixed offsets, which hold only for the plain 44-byte header; the check for "data" at 36
// fails if another chunk comes first.
Wav ReadWav(const fs::path& path) {
  const Bytes b = ReadBytes(path);
  Wav w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") {
    ADD_FAILURE() << path << " is not a RIFF file";
    return w;
  }
  auto le = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    // Little-endian, so the highest byte goes in first: 44 AC 00 00 gives 44100.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
    return v;
  };
  w.channels = static_cast<int>(le(22, 2));
  w.rate = static_cast<int>(le(24, 4));
  w.bits = static_cast<int>(le(34, 2));
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  const std::uint32_t bytes = le(40, 4);
  EXPECT_EQ(b.size(), 44u + bytes) << path;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<std::int16_t>(le(i, 2)));
  return w;
}

TEST(CommittedEffects, AreShortCleanAndLouderThanTheTune) {
  for (const std::string& file : EffectFiles()) {
    SCOPED_TRACE(file);
    const Wav w = ReadWav(kSourceRoot / file);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    // Fatal because the checks below index the first five samples and the last one.
    ASSERT_GT(w.samples.size(), 1000u);
    EXPECT_LE(w.samples.size(), 44100u * 2) << "at most two seconds";
    // No click at either end: the sound rises from silence over its first samples and ends in it.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_LT(std::abs(w.samples[i]), 1000) << "sample " << i;
    EXPECT_LT(std::abs(w.samples.back()), 300);
    int peak = 0;
    // Widened to int so that -32768 counts as 32768 and fails the upper bound; the lower bound
    // works out at 9830.
    for (const std::int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The tune peaks near a third of full scale; every effect stands above it without clipping.
    EXPECT_GE(peak, 32767 * 30 / 100);
    EXPECT_LT(peak, 32767);
  }
}

}  // namespace
