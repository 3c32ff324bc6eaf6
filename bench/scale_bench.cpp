// Sharp scaling of one screen to 1440 x 1080 (a 1920 x 1080 output), against a plain copy of the
// same number of output bytes (the limit): the whole picture at once, and band by band through a
// small buffer as the window does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display_layout.h"
#include "core/sharp_scaler.h"
#include "platform/host.h"

namespace zepa::bench {
namespace {

// The output buffers are sized from these constants but the scaler from PlanDisplay, so the two
// must agree.
constexpr int kWidth = 1440;
constexpr int kHeight = 1080;
constexpr int kBandRows = 64;

// Multiplying the index scatters neighbouring pixels over unlike colours: pixel 0 is 0 and pixel 1
// is 28403. The picture is the same on every run, so timings stay comparable.
std::vector<uint16_t> BusyScreen() {
  std::vector<uint16_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  return screen;
}

// Planning happens before the timed loops, which therefore measure scaling alone.
SharpScaler Planned() {
  const DisplayLayout layout = PlanDisplay(1920, 1080, false);
  SharpScaler scaler;
  scaler.Plan(layout.picture.w, layout.picture.h, layout.stepScale);
  return scaler;
}

void Whole(benchmark::State& state) {
  const std::vector<uint16_t> screen = BusyScreen();
  SharpScaler scaler = Planned();
  std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    scaler.Scale(screen.data(), kScreenWidth, out.data(), kWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// One iteration still covers the full height, so its time compares directly with Whole. Each band
// overwrites the last in a buffer of 1440 * 64 * 4 = 368,640 bytes, against 6,220,800 for the
// whole picture.
void Bands(benchmark::State& state) {
  const std::vector<uint16_t> screen = BusyScreen();
  SharpScaler scaler = Planned();
  std::vector<uint32_t> band(static_cast<size_t>(kWidth) * kBandRows);
  for (auto _ : state) {
    for (int top = 0; top < kHeight; top += kBandRows) {
      scaler.ScaleRows(screen.data(), kScreenWidth, top, kBandRows, band.data(), kWidth);
      benchmark::DoNotOptimize(band.data());
      benchmark::ClobberMemory();
    }
  }
}

void CopyLimit(benchmark::State& state) {
  const std::vector<uint32_t> in(static_cast<size_t>(kWidth) * kHeight, 0x123456u);
  std::vector<uint32_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * sizeof(uint32_t));
    // Nothing reads the copy, so this and the clobber keep the compiler from dropping it.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Whole)->Name("sharp/1440x1080_whole")->Unit(benchmark::kMicrosecond);
// The sizes in these names are plain text and have to be changed by hand along with the constants.
BENCHMARK(Bands)->Name("sharp/1440x1080_bands_of_64_rows")->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyLimit)->Name("memcpy/1440x1080_xrgb")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zepa::bench
