// Small WAV files built in code, for the tests of the effects' checks: a header as asked and data
// of silence (valid for every format here, ADPCM included).
#pragma once

#include <cstdint>
#include <vector>

namespace zepa::test::wav {

using Bytes = std::vector<uint8_t>;

inline void Le(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Format {
  uint16_t tag = 1;  // 1 PCM, 0x11 IMA ADPCM, 0xFFFE extensible (PCM inside)
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint16_t blockAlign = 0;  // 0: channels * bits / 8
};

inline Bytes Wav(const Format& f, uint32_t dataBytes) {
  const uint16_t align = f.blockAlign != 0 ? f.blockAlign : static_cast<uint16_t>(f.channels * f.bits / 8);
  Bytes fmt;
  Le(fmt, f.tag, 2);
  Le(fmt, f.channels, 2);
  Le(fmt, f.rate, 4);
  Le(fmt, f.rate * align, 4);
  Le(fmt, align, 2);
  Le(fmt, f.bits, 2);
  if (f.tag == 0x11) {  // the samples a block holds, as SDL checks
    Le(fmt, 2, 2);
    Le(fmt, (align - 4u * f.channels) * 2 / f.channels + 1, 2);
  }
  if (f.tag == 0xFFFE) {
    Le(fmt, 22, 2);
    Le(fmt, f.bits, 2);
    Le(fmt, 0, 4);
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), pcm, pcm + 16);
  }
  Bytes b = {'R', 'I', 'F', 'F'};
  Le(b, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + dataBytes), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(b, static_cast<uint32_t>(fmt.size()), 4);
  b.insert(b.end(), fmt.begin(), fmt.end());
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Le(b, dataBytes, 4);
  b.resize(b.size() + dataBytes, f.bits == 8 ? 0x80 : 0);
  return b;
}

}  // namespace zepa::test::wav
