// Reads what the game wrote through SDL's file-writing audio driver (raw 16-bit stereo at
// 44.1 kHz) and answers one question about it, for the end-to-end sound cases:
//   audio_probe level RAW FROM_S TO_S        the loudest 10 ms stretch in the span, in dBFS
//   audio_probe quiet RAW FROM_S TO_S        the quietest 10 ms stretch in the span, in dBFS
//   audio_probe find RAW WAV FROM_S TO_S     where the WAV's samples lie in the span: the best
//                                            normalised cross-correlation (0..1) and its time
//   audio_probe onset RAW                    when the first sound starts (status 1 while all silent)
//   audio_probe clip RAW                     the sample frames at full scale on either side, the
//                                            bursts they come in (10 ms apart or more), and the
//                                            peak in dBFS: "clipped N bursts B peak P"
// Times are seconds from the start of the file. A span beyond the end is cut to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 100;

std::vector<char> ReadAll(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "audio_probe: cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int16_t Sample(const std::vector<char>& b, std::size_t at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8)));
}

// The raw output as mono (the mean of the two sides), as doubles in -1..1.
std::vector<double> ReadRaw(const char* path) {
  const std::vector<char> b = ReadAll(path);
  std::vector<double> mono(b.size() / 4);
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (Sample(b, 4 * i) + Sample(b, 4 * i + 2)) / 65536.0;
  return mono;
}

// A mono or stereo 16-bit PCM WAV file as mono doubles.
std::vector<double> ReadWav(const char* path) {
  const std::vector<char> b = ReadAll(path);
  auto le32 = [&](std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) |
                                 (static_cast<unsigned char>(b[at + 2]) << 16) |
                                 (static_cast<unsigned char>(b[at + 3]) << 24));
  };
  std::size_t at = 12;
  int channels = 1;
  while (at + 8 <= b.size()) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const uint32_t size = le32(at + 4);
    if (id == "fmt ") channels = static_cast<unsigned char>(b[at + 10]);
    if (id == "data") {
      std::vector<double> out;
      for (std::size_t i = at + 8; i + 2 * channels <= at + 8 + size && i + 2 * channels <= b.size();
           i += 2 * channels) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += Sample(b, i + 2 * c);
        out.push_back(sum / channels / 32768.0);
      }
      return out;
    }
    at += 8 + size + (size & 1);
  }
  std::fprintf(stderr, "audio_probe: %s has no data chunk\n", path);
  std::exit(2);
}

std::size_t At(const std::vector<double>& s, const char* seconds) {
  const double t = std::atof(seconds);
  return std::min(s.size(), static_cast<std::size_t>(std::max(0.0, t) * kRate));
}

double Db(double rms) { return rms > 0 ? 20 * std::log10(rms) : -200; }

// The RMS of each 10 ms window of the span, folded by `pick` (the loudest or the quietest).
template <typename Pick>
int WindowLevel(int argc, char** argv, Pick pick, double start) {
  if (argc != 5) return 2;
  const std::vector<double> s = ReadRaw(argv[2]);
  const std::size_t from = At(s, argv[3]), to = At(s, argv[4]);
  double best = start;
  for (std::size_t w = from; w + kWindow <= to; w += kWindow) {
    double sum = 0;
    for (std::size_t i = w; i < w + kWindow; ++i) sum += s[i] * s[i];
    best = pick(best, std::sqrt(sum / kWindow));
  }
  std::printf("%.1f\n", Db(best));
  return 0;
}

int Find(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::vector<double> s = ReadRaw(argv[2]);
  std::vector<double> effect = ReadWav(argv[3]);
  // The effect's opening 150 ms is what stands out of the music; its tail sinks into it.
  effect.resize(std::min<std::size_t>(effect.size(), kRate * 15 / 100));
  double energy = 0;
  for (const double v : effect) energy += v * v;
  const std::size_t from = At(s, argv[4]), to = At(s, argv[5]);
  double best = 0;
  std::size_t bestAt = from;
  if (energy > 0 && to > from + effect.size()) {
    // Running energy of the output under the effect's length, for the normalisation.
    double window = 0;
    for (std::size_t i = from; i < from + effect.size(); ++i) window += s[i] * s[i];
    for (std::size_t lag = from; lag + effect.size() <= to; ++lag) {
      if (lag > from) window += s[lag + effect.size() - 1] * s[lag + effect.size() - 1] - s[lag - 1] * s[lag - 1];
      if (window <= 1e-12) continue;
      double dot = 0;
      for (std::size_t i = 0; i < effect.size(); ++i) dot += s[lag + i] * effect[i];
      const double score = dot / std::sqrt(window * energy);
      if (score > best) {
        best = score;
        bestAt = lag;
      }
    }
  }
  std::printf("%.3f %.3f\n", best, static_cast<double>(bestAt) / kRate);
  return 0;
}

// The mixer writes exact zeros until something plays.
int Onset(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<double> s = ReadRaw(argv[2]);
  const auto first = std::find_if(s.begin(), s.end(), [](double v) { return v != 0; });
  if (first == s.end()) return 1;
  std::printf("%.3f\n", static_cast<double>(first - s.begin()) / kRate);
  return 0;
}

// A mix that clips sits at the 16-bit limits, where the mixer's saturating sum stops it.
int Clip(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<char> b = ReadAll(argv[2]);
  long clipped = 0, bursts = 0, lastClipped = -kWindow;
  int peak = 0;
  for (std::size_t frame = 0; 4 * frame + 3 < b.size(); ++frame) {
    bool full = false;
    for (int side = 0; side < 2; ++side) {
      const int v = Sample(b, 4 * frame + 2 * static_cast<std::size_t>(side));
      peak = std::max(peak, v < 0 ? -v : v);
      full = full || v >= 32767 || v <= -32767;
    }
    if (!full) continue;
    ++clipped;
    if (static_cast<long>(frame) - lastClipped >= kWindow) ++bursts;
    lastClipped = static_cast<long>(frame);
  }
  std::printf("clipped %ld bursts %ld peak %.2f\n", clipped, bursts, Db(peak / 32768.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  int status = 2;
  if (command == "level")
    status = WindowLevel(
        argc, argv, [](double a, double b) { return std::max(a, b); }, 0.0);
  if (command == "quiet")
    status = WindowLevel(
        argc, argv, [](double a, double b) { return std::min(a, b); }, 1e9);
  if (command == "find") status = Find(argc, argv);
  if (command == "onset") status = Onset(argc, argv);
  if (command == "clip") status = Clip(argc, argv);
  if (status == 2)
    std::fprintf(stderr,
                 "usage: audio_probe level|quiet RAW FROM_S TO_S | audio_probe find RAW WAV FROM_S TO_S | audio_probe "
                 "onset RAW | audio_probe clip RAW\n");
  return status;
}
