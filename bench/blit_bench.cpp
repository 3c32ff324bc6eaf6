// The drawing primitives against SDL2's own software blitters doing the same work on RGB565
// surfaces with a colour key (the peer), and a plain memcpy of one frame (the limit). Each pair
// draws the same list of copies from the same sheet pixels onto a 640 x 480 RGB565 surface.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.h"
#include "graphics/menu_panels.h"
#include "graphics/sprite_text.h"

namespace zepa::bench {
namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

SurfacePtr WrapPixels(DrawSurface& surface) {
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(surface.Pixels(), surface.Width(), surface.Height(), 16,
                                                       surface.Pitch() * 2, SDL_PIXELFORMAT_RGB565));
}

// One copy of a draw list: the sw x sh block at (sx, sy) of a sheet onto the w x h rectangle at
// (x, y); unscaled (and clipped) when the sizes agree and `scaled` is false.
struct Copy {
  int x, y, w, h, sx, sy, sw, sh;
  bool scaled;
};

Copy Keyed(int x, int y, int sx, int sy, int w, int h) { return Copy{x, y, w, h, sx, sy, w, h, false}; }
Copy Scaled(int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  return Copy{x, y, w, h, sx, sy, sw, sh, true};
}

// The game's sheets, our back buffer, and SDL surfaces over the very same sheet pixels.
class Peers {
 public:
  Peers() {
    Graphics& g = game.program.graphics;
    chr = WrapPixels(g.Sheet(kCharacterSheet));
    back = WrapPixels(g.Sheet(kBackgroundSheet));
    screen.reset(SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 16, SDL_PIXELFORMAT_RGB565));
    ok = chr && back && screen && SDL_SetColorKey(chr.get(), SDL_TRUE, 0) == 0;
  }

  void Ours(const std::vector<Copy>& list) {
    Graphics& g = game.program.graphics;
    for (const Copy& c : list) {
      if (c.scaled) {
        g.BlitScaledKeyed(c.x, c.y, c.w, c.h, kCharacterSheet, c.sx, c.sy, c.sw, c.sh);
      } else {
        g.BlitKeyed(c.x, c.y, kCharacterSheet, c.sx, c.sy, c.w, c.h);
      }
    }
  }

  void Sdl(const std::vector<Copy>& list) {
    for (const Copy& c : list) {
      SDL_Rect from{c.sx, c.sy, c.sw, c.sh};
      SDL_Rect to{c.x, c.y, c.w, c.h};
      if (c.scaled) {
        SDL_BlitScaled(chr.get(), &from, screen.get(), &to);
      } else {
        SDL_BlitSurface(chr.get(), &from, screen.get(), &to);
      }
    }
  }

  bool SamePixels() const {
    return std::memcmp(game.program.graphics.BackBuffer().Pixels(), screen->pixels,
                       static_cast<size_t>(kScreenWidth) * kScreenHeight * 2) == 0;
  }

  BenchGame game;
  SurfacePtr chr;
  SurfacePtr back;
  SurfacePtr screen;
  bool ok = false;
};

// --- The draw lists ---

std::vector<Copy> OneKeyed32() { return {Keyed(300, 200, 64, 64, 32, 32)}; }  // a shot sprite
std::vector<Copy> BackdropCell() { return {Scaled(0, 0, 640, 480, 32, 208, 16, 16)}; }
std::vector<Copy> TitleLetter() { return {Scaled(350, 47, 64, 128, 483, 21, 21, 21)}; }  // the Z

// Every stretched copy of a menu frame and of the busiest match frame: the backdrop cell, the
// four title letters, and the particles of thirty effects at their most covering age.
std::vector<Copy> ScaledList() {
  std::vector<Copy> list = BackdropCell();
  const int lettersY[4] = {47, 27, 20, 31};
  for (int i = 0; i < 4; ++i) {
    const int n = GlyphCell("ZEPA"[i]);
    list.push_back(Scaled(350 + 70 * i, lettersY[i], 64, 128, 294 + 21 * (n % 16), 21 * (n / 16), 21, 21));
  }
  BenchGame game;
  SetUpBusiestMatch(game.program, 7);
  Random random;
  for (const Effect& stored : game.program.match.Effects) {
    if (stored.active != kTrue) continue;
    Effect effect = stored;
    ++effect.age;
    for (int b = 0; b < ParticleCount(effect.age); ++b) {
      const double r1 = random.Next();
      const double r2 = random.Next();
      const double r3 = random.Next();
      const Particle q = EffectParticle(effect, b, r1, r2, r3);
      if (q.x < 0 || q.y < 0 || q.x + q.size > kScreenWidth || q.y + q.size > kScreenHeight) continue;
      list.push_back(Scaled(q.x, q.y, q.size, q.size, q.sourceX, q.sourceY, 16, 16));
    }
  }
  return list;
}

// Every unscaled keyed copy of the busiest match frame (towers, markers, shots, ammunition) and
// the twelve backdrop sprites of a menu frame, some reaching past the edges.
std::vector<Copy> KeyedList() {
  std::vector<Copy> list;
  BenchGame game;
  SetUpBusiestMatch(game.program, 7);
  for (int k = 1; k <= 2; ++k) {
    const PlayerState& player = game.program.match.Players[k];
    const int column = k == 1 ? 0 : 96;
    list.push_back(
        Keyed(static_cast<int>(player.units[0].x), static_cast<int>(player.units[0].y), column, 160, 64, 47));
    for (int b = 1; b <= player.topUnit; ++b) {
      list.push_back(
          Keyed(static_cast<int>(player.units[b].x), static_cast<int>(player.units[b].y), column, 64, 64, 32));
    }
    const Unit& marked = player.units[static_cast<int>(player.selected)];
    list.push_back(Keyed(static_cast<int>(marked.x), static_cast<int>(marked.y), column, 0, 64, 32));
    for (int i = 0; i < kFiringSlots; ++i) {
      const Shot& shot = player.shots[i];
      if (shot.active == kTrue)
        list.push_back(Keyed(static_cast<int>(shot.x) + 2, static_cast<int>(shot.y) + 2, column + 64, 64, 32, 32));
    }
    for (int d = 1; d <= player.ammo; ++d) {
      list.push_back(Keyed(k == 1 ? 35 * d - 22 : 640 - 35 * d, 10, column + 64, 64, 32, 32));
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k)
      list.push_back(Keyed((200 * i + 150 * k) % 800, (20 + 240 * k) % 720 - 120, 192, 64, 112, 80));
  }
  return list;
}

// --- Ours and the peer, pair by pair ---

void OursList(benchmark::State& state, std::vector<Copy> (*make)()) {
  Peers peers;
  const std::vector<Copy> list = make();
  for (auto _ : state) {
    peers.Ours(list);
    benchmark::DoNotOptimize(peers.game.program.graphics.BackBuffer().Pixels());
  }
  state.SetLabel(std::to_string(list.size()) + " copies");
}

void SdlList(benchmark::State& state, std::vector<Copy> (*make)()) {
  Peers peers;
  if (!peers.ok) state.SkipWithError(SDL_GetError());
  const std::vector<Copy> list = make();
  for (auto _ : state) {
    peers.Sdl(list);
    benchmark::DoNotOptimize(peers.screen->pixels);
  }
  state.SetLabel(std::to_string(list.size()) + " copies");
}

// Unscaled keyed copies must come out exactly alike, or the pair would not be doing the same work.
void SameKeyedPixels(benchmark::State& state) {
  Peers peers;
  const std::vector<Copy> list = KeyedList();
  peers.Ours(list);
  peers.Sdl(list);
  if (!peers.SamePixels()) state.SkipWithError("our keyed copies and SDL's differ");
  for (auto _ : state) benchmark::DoNotOptimize(list.data());
}
BENCHMARK(SameKeyedPixels)->Name("check/keyed_list_matches_sdl")->Iterations(1);

BENCHMARK_CAPTURE(OursList, keyed32, OneKeyed32)->Name("ours/blit_keyed_32x32");
BENCHMARK_CAPTURE(SdlList, keyed32, OneKeyed32)->Name("sdl/blit_keyed_32x32");
BENCHMARK_CAPTURE(OursList, cell, BackdropCell)->Name("ours/scaled_16x16_to_640x480")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SdlList, cell, BackdropCell)->Name("sdl/scaled_16x16_to_640x480")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursList, letter, TitleLetter)->Name("ours/scaled_21x21_to_64x128")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SdlList, letter, TitleLetter)->Name("sdl/scaled_21x21_to_64x128")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursList, scaled, ScaledList)->Name("ours/list_scaled")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SdlList, scaled, ScaledList)->Name("sdl/list_scaled")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursList, keyed, KeyedList)->Name("ours/list_keyed")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SdlList, keyed, KeyedList)->Name("sdl/list_keyed")->Unit(benchmark::kMicrosecond);

void OursBackground(benchmark::State& state) {
  Peers peers;
  for (auto _ : state) {
    peers.game.program.graphics.BlitBackground();
    benchmark::DoNotOptimize(peers.game.program.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(OursBackground)->Name("ours/background")->Unit(benchmark::kMicrosecond);

void SdlBackground(benchmark::State& state) {
  Peers peers;
  for (auto _ : state) {
    SDL_BlitSurface(peers.back.get(), nullptr, peers.screen.get(), nullptr);
    benchmark::DoNotOptimize(peers.screen->pixels);
  }
}
BENCHMARK(SdlBackground)->Name("sdl/background")->Unit(benchmark::kMicrosecond);

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint16_t> from(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x1234);
  std::vector<uint16_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MemcpyFrame)->Name("limit/memcpy_640x480x2")->Unit(benchmark::kMicrosecond);

// --- Rounded panels ---
// SDL has no rounded box; its peer fills the same pixels from spans worked out beforehand (so
// SDL is spared the geometry): SDL_FillRect for the outline and a solid inside, and for a
// hatched inside one keyed copy per row from a layer holding the hatch in the fill colour.

constexpr int kPanelX = 30;
constexpr int kPanelY = 40;
constexpr int kPanelW = 230;
constexpr int kPanelH = 400;

void DrawPanel(Graphics& g, int style) {
  g.DrawRoundedPanel(kPanelX, kPanelY, kPanelW, kPanelH, kPanelCorner, kPanelCorner, 1, style, kPanelOutline,
                     kPanelFill);
}

struct PanelSpans {
  std::vector<SDL_Rect> outline;
  std::vector<SDL_Rect> inside;
};

// The runs of outline and fill colour, row by row, of our own panel drawn on a black screen.
PanelSpans SpansOf(const DrawSurface& drawn, uint16_t outline, uint16_t fill) {
  PanelSpans spans;
  for (int y = 0; y < drawn.Height(); ++y) {
    int x = 0;
    while (x < drawn.Width()) {
      const uint16_t p = drawn.At(x, y);
      int end = x + 1;
      while (end < drawn.Width() && drawn.At(end, y) == p) ++end;
      if (p == outline) spans.outline.push_back(SDL_Rect{x, y, end - x, 1});
      if (p == fill) spans.inside.push_back(SDL_Rect{x, y, end - x, 1});
      x = end;
    }
  }
  return spans;
}

void OursPanel(benchmark::State& state) {
  Peers peers;
  const int style = static_cast<int>(state.range(0));
  for (auto _ : state) {
    DrawPanel(peers.game.program.graphics, style);
    benchmark::DoNotOptimize(peers.game.program.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(OursPanel)->Name("ours/panel_230x400/style")->Arg(kFillSolid)->Arg(kFillUpwardDiagonal);

void SdlPanel(benchmark::State& state) {
  Peers peers;
  const int style = static_cast<int>(state.range(0));
  Graphics& g = peers.game.program.graphics;
  const uint16_t outline = ToRgb565(kPanelOutline);
  const uint16_t fill = ToRgb565(kPanelFill);
  std::memset(g.BackBuffer().Pixels(), 0, static_cast<size_t>(kScreenWidth) * kScreenHeight * 2);
  DrawPanel(g, kFillSolid);
  const PanelSpans spans = SpansOf(g.BackBuffer(), outline, fill);
  // The hatch layer: our hatched panel with its outline taken out, black (the key) elsewhere.
  std::memset(g.BackBuffer().Pixels(), 0, static_cast<size_t>(kScreenWidth) * kScreenHeight * 2);
  DrawPanel(g, kFillUpwardDiagonal);
  DrawSurface hatch(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (g.BackBuffer().At(x, y) == fill) hatch.Pixels()[static_cast<size_t>(y) * kScreenWidth + x] = fill;
    }
  }
  SurfacePtr layer = WrapPixels(hatch);
  SDL_SetColorKey(layer.get(), SDL_TRUE, 0);
  const auto draw = [&] {
    for (SDL_Rect r : spans.outline) SDL_FillRect(peers.screen.get(), &r, outline);
    for (SDL_Rect r : spans.inside) {
      if (style == kFillSolid) {
        SDL_FillRect(peers.screen.get(), &r, fill);
      } else {
        SDL_Rect to = r;
        SDL_BlitSurface(layer.get(), &r, peers.screen.get(), &to);
      }
    }
  };
  // Both drawn on black must agree pixel for pixel.
  std::memset(peers.screen->pixels, 0, static_cast<size_t>(kScreenWidth) * kScreenHeight * 2);
  std::memset(g.BackBuffer().Pixels(), 0, static_cast<size_t>(kScreenWidth) * kScreenHeight * 2);
  draw();
  DrawPanel(g, style);
  if (!peers.SamePixels()) state.SkipWithError("SDL's panel differs from ours");
  for (auto _ : state) {
    draw();
    benchmark::DoNotOptimize(peers.screen->pixels);
  }
  state.SetLabel(std::to_string(spans.outline.size() + spans.inside.size()) + " spans");
}
BENCHMARK(SdlPanel)->Name("sdl/panel_230x400/style")->Arg(kFillSolid)->Arg(kFillUpwardDiagonal);

}  // namespace
}  // namespace zepa::bench
