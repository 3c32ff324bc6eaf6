// make_sounds: synthesizes Zepa's sound effects in code and writes them as WAV files, byte for byte
// the same on every run.
//
//   cmake --build build --target regenerate_sounds    rewrites assets/sfx_*.wav
//   make_sounds ROOT                                   the same by hand, ROOT = the source tree
//
// 16-bit mono at 44.1 kHz. Every effect rises from silence and falls back to it, so none clicks.
// Only + - * / on doubles, our own sine and our own noise: no library function whose last bit could
// differ between machines. Peaks sit well above the tune's, so the effects are heard over it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

using Samples = std::vector<double>;

int Frames(double seconds) { return static_cast<int>(seconds * kRate); }

// Sine of a phase in turns (any value), within a thousandth: a parabola refined once.
double Sine(double turns) {
  double x = turns - std::floor(turns);  // 0..1
  x = x < 0.5 ? 4 * x - 1 : 3 - 4 * x;   // a triangle, -1..1, peaking at a quarter turn
  x = 0.5 * (x + 1);                     // 0..1 over each half wave
  double y = 4 * x * (1 - x);            // parabola through the half wave
  y = 0.225 * (y * y - y) + y;
  return turns - std::floor(turns) < 0.5 ? y : -y;
}

// A square softened to its first three odd harmonics: bright, without the aliasing of a hard edge.
double SoftSquare(double turns) { return Sine(turns) + Sine(3 * turns) / 3 + Sine(5 * turns) / 5; }
double Hollow(double turns) { return Sine(turns) + Sine(3 * turns) / 9; }  // a rounded triangle
double Buzzy(double turns) {
  double sum = 0;
  for (int h = 1; h <= 6; ++h) sum += Sine(h * turns) / h;
  return sum * 0.6;
}

class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_ % 65536u) / 32768.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x9E3779B9u;
};

// Attack and release in seconds, linear, over a sound of `length` seconds.
double Edges(double t, double length, double attack, double release) {
  double g = 1;
  if (t < attack) g = t / attack;
  if (t > length - release) g = std::max(0.0, (length - t) / release);
  return g;
}

// 1 at t = 0, falling to about a third after `tau` seconds (a fast rational stand-in for e^-t/tau).
double Decay(double t, double tau) {
  const double u = t / tau;
  return 1 / (1 + u + 0.5 * u * u);
}

// A tone whose frequency follows `hz(t)`, drawn by `wave`, shaped by `level(t)`, added at `at`.
void AddTone(Samples& out, double at, double length, const std::function<double(double)>& hz,
             const std::function<double(double)>& wave, const std::function<double(double)>& level) {
  const int start = Frames(at), n = Frames(length);
  if (static_cast<int>(out.size()) < start + n) out.resize(static_cast<std::size_t>(start + n), 0.0);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[static_cast<std::size_t>(start + i)] += wave(phase) * level(t) * Edges(t, length, 0.002, 0.004);
    phase += hz(t) / kRate;
  }
}

// Noise through a two-pole low-pass whose cut-off follows `hz(t)`: air rather than hiss.
void AddNoise(Samples& out, Noise& noise, double at, double length, const std::function<double(double)>& hz,
              const std::function<double(double)>& level) {
  const int start = Frames(at), n = Frames(length);
  if (static_cast<int>(out.size()) < start + n) out.resize(static_cast<std::size_t>(start + n), 0.0);
  double low = 0, lower = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double w = kTwoPi * hz(t) / kRate;
    const double a = w / (1 + w);
    low += a * (noise.Next() - low);
    lower += a * (low - lower);
    out[static_cast<std::size_t>(start + i)] += lower * level(t) * Edges(t, length, 0.003, 0.01);
  }
}

double Note(int midiKey) {
  // Equal temperament from A4 = 440 Hz, by halving and doubling exact ratios.
  static constexpr double kSemitones[12] = {1.0,
                                            1.0594630943592953,
                                            1.122462048309373,
                                            1.189207115002721,
                                            1.2599210498948732,
                                            1.3348398541700344,
                                            1.4142135623730951,
                                            1.4983070768766815,
                                            1.5874010519681994,
                                            1.681792830507429,
                                            1.7817974362806785,
                                            1.8877486253633868};
  int offset = midiKey - 69;
  double f = 440;
  while (offset < 0) {
    offset += 12;
    f /= 2;
  }
  while (offset >= 12) {
    offset -= 12;
    f *= 2;
  }
  return f * kSemitones[offset];
}

// Quadratic glide from f0 to f1 over `length`: fast at first, settling at the end.
std::function<double(double)> Glide(double f0, double f1, double length) {
  return [=](double t) {
    const double u = 1 - std::min(1.0, t / length);
    return f1 + (f0 - f1) * u * u;
  };
}

std::function<double(double)> Steady(double f) {
  return [=](double) { return f; };
}

// ---------------------------------------------------------------------------------------------
// The effects

Samples CursorStep() {
  Samples s;
  AddTone(s, 0, 0.045, Steady(Note(91)), SoftSquare, [](double t) { return Decay(t, 0.012); });
  return s;
}

Samples Choice() {
  Samples s;
  AddTone(s, 0, 0.06, Steady(Note(79)), SoftSquare, [](double t) { return Decay(t, 0.04); });
  AddTone(s, 0.055, 0.14, Steady(Note(86)), SoftSquare, [](double t) { return Decay(t, 0.06); });
  return s;
}

Samples DeviceChange() {
  Samples s;
  AddTone(s, 0, 0.08, Glide(600, 1000, 0.08), Hollow, [](double t) { return Decay(t, 0.05); });
  AddTone(s, 0.07, 0.06, Steady(1320), Hollow, [](double t) { return 0.5 * Decay(t, 0.02); });
  return s;
}

Samples PanelSwap() {
  Samples s;
  Noise noise;
  // The swap slides for about 49 frames: a breath of air that rises and settles.
  AddNoise(
      s, noise, 0, 0.45, [](double t) { return 300 + 2400 * 4 * (t / 0.45) * (1 - t / 0.45); },
      [](double t) { return 4 * (t / 0.45) * (1 - t / 0.45); });
  AddTone(s, 0, 0.45, Glide(220, 330, 0.45), Sine, [](double t) { return 0.15 * (4 * (t / 0.45) * (1 - t / 0.45)); });
  return s;
}

Samples Curtain() {
  Samples s;
  Noise noise;
  // The halves close in 16 frames and meet with a soft thump.
  AddNoise(
      s, noise, 0, 0.28, [](double t) { return 200 + 1800 * t / 0.28; }, [](double t) { return 0.3 + 0.7 * t / 0.28; });
  AddTone(s, 0.26, 0.22, Glide(140, 45, 0.2), Sine, [](double t) { return Decay(t, 0.06); });
  return s;
}

Samples Shot(int highKey) {
  Samples s;
  const double f0 = Note(highKey), f1 = Note(highKey - 24);
  AddTone(s, 0, 0.17, Glide(f0, f1, 0.17), SoftSquare, [](double t) { return Decay(t, 0.08); });
  AddTone(s, 0, 0.05, Glide(2 * f0, f0, 0.05), Sine, [](double t) { return 0.4 * Decay(t, 0.015); });
  return s;
}

Samples Hit() {
  Samples s;
  Noise noise;
  AddNoise(
      s, noise, 0, 0.4, [](double t) { return 300 + 6000 * Decay(t, 0.04); },
      [](double t) { return 1.6 * Decay(t, 0.07); });
  AddTone(s, 0, 0.4, Glide(170, 40, 0.3), Sine, [](double t) { return Decay(t, 0.12); });
  return s;
}

Samples UnitDrop() {
  Samples s;
  Noise noise;
  // The won unit lands on its new tower: a block set down, a knock and a short low thud.
  AddNoise(s, noise, 0, 0.06, Steady(1800), [](double t) { return 1.2 * Decay(t, 0.008); });
  AddTone(s, 0, 0.05, Glide(900, 500, 0.05), Hollow, [](double t) { return 0.5 * Decay(t, 0.012); });
  AddTone(s, 0, 0.22, Glide(130, 60, 0.16), Sine, [](double t) { return Decay(t, 0.05); });
  return s;
}

Samples ShotRefused() {
  Samples s;
  for (const double at : {0.0, 0.08}) AddTone(s, at, 0.06, Steady(150), Buzzy, [](double) { return 0.8; });
  return s;
}

// A fanfare: notes (key, start, length) on one voice, the last one held with a slow vibrato.
struct JingleNote {
  int key;
  double at;
  double length;
};
Samples Jingle(const std::vector<JingleNote>& notes, const std::function<double(double)>& wave, double tau) {
  Samples s;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const JingleNote n = notes[i];
    const double f = Note(n.key);
    const bool last = i + 1 == notes.size() || notes[i + 1].at <= n.at;
    auto hz = last ? std::function<double(double)>(
                         [f](double t) { return f * (1 + 0.006 * Sine(5.5 * t) * std::min(1.0, t / 0.2)); })
                   : Steady(f);
    AddTone(s, n.at, n.length, hz, wave, [tau, last](double t) { return last ? Decay(t, 0.45) : Decay(t, tau); });
  }
  return s;
}

Samples LeftTowerWins() {
  // Bright and rising, C major.
  return Jingle({{72, 0, 0.14}, {76, 0.12, 0.14}, {79, 0.24, 0.14}, {84, 0.36, 0.9}, {88, 0.36, 0.9}}, SoftSquare,
                0.12);
}

Samples RightTowerWins() {
  // Rising too, in G major and a rounder voice, so the two players' wins never sound alike.
  return Jingle({{74, 0, 0.14}, {79, 0.12, 0.14}, {83, 0.24, 0.14}, {86, 0.36, 0.14}, {91, 0.48, 0.9}, {86, 0.48, 0.9}},
                Hollow, 0.12);
}

Samples ComputerWins() {
  // Falling, in A minor: the machine took the last unit.
  return Jingle({{76, 0, 0.22}, {75, 0.22, 0.22}, {74, 0.44, 0.22}, {69, 0.66, 1.0}, {73, 0.66, 1.0}}, Buzzy, 0.25);
}

// ---------------------------------------------------------------------------------------------
// WAV files

std::vector<std::uint8_t> EncodeWav(const Samples& s, double peak) {
  double loudest = 0;
  for (const double v : s) loudest = std::max(loudest, v < 0 ? -v : v);
  const double scale = loudest > 0 ? peak / loudest : 0;
  std::vector<std::uint8_t> b;
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  auto put16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(dataBytes);
  for (const double v : s) {
    const double x = std::floor(v * scale * 32767 + 0.5);
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::max(-32767.0, std::min(32767.0, x)))));
  }
  return b;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cerr << "make_sounds: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

struct Effect {
  const char* file;
  Samples (*make)();
  double peak;  // of full scale
};

Samples Shot1() { return Shot(96); }
Samples Shot2() { return Shot(89); }

constexpr Effect kEffects[] = {
    {"sfx_cursor.wav", CursorStep, 0.45},
    {"sfx_choice.wav", Choice, 0.5},
    {"sfx_device.wav", DeviceChange, 0.5},
    {"sfx_panel.wav", PanelSwap, 0.5},
    {"sfx_curtain.wav", Curtain, 0.55},
    {"sfx_shot1.wav", Shot1, 0.55},
    {"sfx_shot2.wav", Shot2, 0.55},
    {"sfx_hit.wav", Hit, 0.8},
    {"sfx_drop.wav", UnitDrop, 0.6},
    {"sfx_refused.wav", ShotRefused, 0.5},
    {"sfx_win_left.wav", LeftTowerWins, 0.6},
    {"sfx_win_right.wav", RightTowerWins, 0.6},
    {"sfx_win_computer.wav", ComputerWins, 0.6},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sounds ROOT\n";
    return 2;
  }
  const std::filesystem::path assets = std::filesystem::path(argv[1]) / "assets";
  bool ok = true;
  for (const Effect& e : kEffects) ok = WriteFile(assets / e.file, EncodeWav(e.make(), e.peak)) && ok;
  return ok ? 0 : 1;
}
