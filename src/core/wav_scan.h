// What a WAV file will decode to, read from its header before SDL_mixer decodes it. The mixer
// converts a whole effect to the device's 44.1 kHz stereo at once, so a few bytes can claim hours:
// 2 KB at 1 Hz became 450 MB. SDL-free.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zepa {

// Longest an effect may last; ours last at most two seconds.
inline constexpr double kLongestEffectSeconds = 10;
// Most samples an effect may decode to before conversion: ten seconds of 48 kHz stereo.
inline constexpr uint64_t kMostEffectSamples = 10 * 48000 * 2;
// Most bytes of an effect file: ten seconds of 48 kHz stereo in 32-bit floats, and a little.
inline constexpr uint64_t kMostEffectFileBytes = 4u << 20;

struct WavShape {
  int format = 0;  // the format tag: 1 PCM, 3 float, 6 A-law, 7 mu-law, 2 or 0x11 ADPCM
  int channels = 0;
  uint32_t sampleRate = 0;
  uint64_t frames = 0;  // sample frames the data holds
  double seconds = 0;
};

// True with the file's shape when it is a RIFF WAVE of a format SDL decodes and within the bounds
// above; false with `problem` saying why not.
bool ScanWav(std::span<const uint8_t> bytes, WavShape& shape, std::string& problem);

}  // namespace zepa
