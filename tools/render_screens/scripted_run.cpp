// The scripted headless run.
#include "scripted_run.h"

#include <algorithm>
#include <stdexcept>

#include "app/form1.h"
#include "headless/headless_host.h"

namespace zepa::tools {

std::vector<KeyChange> Press(uint8_t key, uint64_t from, uint64_t frames) {
  // Press(key, 8, 3) goes down after frame 8 and up after frame 11, so frames 9, 10 and 11 read it
  // held.
  return {{from, key, true}, {from + frames, key, false}};
}

std::vector<KeyChange> Join(std::initializer_list<std::vector<KeyChange>> parts) {
  std::vector<KeyChange> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

RgbImage FrameToRgb(const std::vector<uint16_t>& frame565) {
  RgbImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.rgb.resize(frame565.size() * 3);
  // Adding half the divisor rounds to nearest in integers: 16 of 31 gives (8160 + 31) / 62 = 132,
  // where truncation alone gives 131.
  auto scale = [](uint32_t value, uint32_t max) { return static_cast<uint8_t>((value * 255 * 2 + max) / (2 * max)); };
  for (size_t i = 0; i < frame565.size(); ++i) {
    const uint16_t p = frame565[i];
    image.rgb[3 * i] = scale(p >> 11, 31);
    image.rgb[3 * i + 1] = scale((p >> 5) & 63, 63);
    image.rgb[3 * i + 2] = scale(p & 31, 31);
  }
  return image;
}

void RunScripted(const std::string& pictureFolder, std::vector<KeyChange> keys,
                 const std::function<bool(uint64_t, const std::vector<uint16_t>&)>& look) {
  // Joined scripts may overlap in time, but the hook walks the keys once, front to back. Stability
  // keeps changes for the same frame in script order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeyChange& a, const KeyChange& b) { return a.afterFrame < b.afterFrame; });
  HeadlessHost host(pictureFolder);
  host.SetAudioAvailable(true);
  size_t nextKey = 0;
  bool finished = false;
  host.SetFrameHook([&](uint64_t frame) {
    // Once look has returned false it must not run again: its caller may have no wanted frame left
    // to index.
    if (finished) return;
    while (nextKey < keys.size() && keys[nextKey].afterFrame <= frame) {
      host.Keys().SetKey(keys[nextKey].key, keys[nextKey].down);
      ++nextKey;
    }
    if (!look(frame, host.LastFrame())) {
      finished = true;
      host.QueueClick();
    }
  });
  const int status = RunGame(host);
  // Status 0 still throws if look never returned false, since the wanted frames were not all seen.
  if (!finished || status != 0) {
    std::string why = "the game ended by itself with status " + std::to_string(status);
    for (const std::string& error : host.Errors()) why += "\n" + error;
    throw std::runtime_error(why);
  }
}

}  // namespace zepa::tools
