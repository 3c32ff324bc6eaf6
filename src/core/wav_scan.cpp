// Reads a WAV file's chunks to see how long it plays and how much it decodes to.
#include "core/wav_scan.h"

#include <algorithm>
#include <cstdio>

namespace zepa {

namespace {

uint32_t Le(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

bool Id(std::span<const uint8_t> b, size_t at, const char* id) {
  return at + 4 <= b.size() && std::equal(id, id + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

}  // namespace

bool ScanWav(std::span<const uint8_t> bytes, WavShape& shape, std::string& problem) {
  shape = {};
  if (bytes.size() > kMostEffectFileBytes) {
    problem = "it is larger than " + std::to_string(kMostEffectFileBytes) + " bytes";
    return false;
  }
  if (!Id(bytes, 0, "RIFF") || !Id(bytes, 8, "WAVE")) {
    problem = "it is no WAV file";
    return false;
  }
  int blockAlign = 0;
  bool haveFormat = false;
  uint64_t dataBytes = 0;
  bool haveData = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = Le(bytes, at + 4, 4);
    // A chunk claiming more than the file holds is read as far as it goes, as SDL does.
    const size_t body = at + 8, length = std::min<size_t>(size, bytes.size() - body);
    if (Id(bytes, at, "fmt ") && length >= 16) {
      shape.format = static_cast<int>(Le(bytes, body, 2));
      shape.channels = static_cast<int>(Le(bytes, body + 2, 2));
      shape.sampleRate = Le(bytes, body + 4, 4);
      blockAlign = static_cast<int>(Le(bytes, body + 12, 2));
      // WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of its sub-format.
      if (shape.format == 0xFFFE && length >= 26) shape.format = static_cast<int>(Le(bytes, body + 24, 2));
      haveFormat = true;
    }
    if (Id(bytes, at, "data")) {
      dataBytes = length;
      haveData = true;
      break;
    }
    at = body + length + (length & 1);
  }
  if (!haveFormat || !haveData) {
    problem = haveFormat ? "it has no data" : "it has no format";
    return false;
  }
  if (shape.channels < 1 || shape.channels > 8 || shape.sampleRate == 0 || blockAlign == 0) {
    problem = "its format is damaged";
    return false;
  }
  const uint64_t blocks = (dataBytes + static_cast<uint64_t>(blockAlign) - 1) / static_cast<uint64_t>(blockAlign);
  const int headerBytes = shape.format == 0x11 ? 4 * shape.channels : 7 * shape.channels;
  switch (shape.format) {
    case 1:  // PCM
    case 3:  // IEEE float
    case 6:  // A-law
    case 7:  // mu-law
      shape.frames = dataBytes / static_cast<uint64_t>(blockAlign);
      break;
    case 0x11:  // IMA ADPCM: a header sample, then two samples a byte
    case 2:     // Microsoft ADPCM: two header samples, then two a byte
      if (blockAlign <= headerBytes) {
        problem = "its format is damaged";
        return false;
      }
      shape.frames =
          blocks * static_cast<uint64_t>(shape.format == 0x11 ? (blockAlign - headerBytes) * 2 / shape.channels + 1
                                                              : (blockAlign - headerBytes) * 2 / shape.channels + 2);
      break;
    default:
      problem = "its format " + std::to_string(shape.format) + " is none the game decodes";
      return false;
  }
  shape.seconds = static_cast<double>(shape.frames) / shape.sampleRate;
  if (shape.seconds > kLongestEffectSeconds) {
    problem = "it lasts " + Number(shape.seconds) + " s, and an effect at most " + Number(kLongestEffectSeconds) + " s";
    return false;
  }
  if (shape.frames * static_cast<uint64_t>(shape.channels) > kMostEffectSamples) {
    problem = "it decodes to " + std::to_string(shape.frames * static_cast<uint64_t>(shape.channels)) +
              " samples, and an effect to at most " + std::to_string(kMostEffectSamples);
    return false;
  }
  return true;
}

}  // namespace zepa
