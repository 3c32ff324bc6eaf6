// Judges a screenshot of the mode menu on a screen of any size: the game's picture fills the
// height or the width, is centred and 4:3, each to within one pixel (with --integer-scale: the
// largest whole multiple that fits, exactly), and the outlines of the menu panels land where the
// scale puts them with hard edges: between an outline and the panel's fill at most one output
// pixel of blended colour (none at a whole multiple).
//   zepa_e2e_display_check SHOT.ppm sharp|integer
// Exits 0 when the picture passes, 1 with the reasons when it does not, 3 when there is no
// picture on the screen yet (the caller takes another screenshot).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

struct Image {
  int w = 0;
  int h = 0;
  std::vector<unsigned char> bytes;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
  }
};

bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.w >> image.h >> maxValue;
  if (!in || magic != "P6" || maxValue != 255 || image.w <= 0 || image.h <= 0) return false;
  in.get();
  image.bytes.resize(static_cast<size_t>(image.w) * image.h * 3);
  in.read(reinterpret_cast<char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  return static_cast<size_t>(in.gcount()) == image.bytes.size();
}

// The panels' colours (red 255, green 196, blue 95 and red 190, green 80, blue 50) as they come
// back from the 16-bit screen; the tolerance covers that rounding and nothing like a blend.
constexpr Rgb kFill{255, 198, 90};
constexpr Rgb kOutline{189, 81, 49};
constexpr int kTolerance = 12;

bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

bool Black(Rgb c) { return c.r <= 16 && c.g <= 16 && c.b <= 16; }

struct Expected {
  int x, y, w, h;
  bool exact;  // a whole multiple: every pixel edge lands on an output pixel edge
};

Expected Predict(int screenW, int screenH, bool integer) {
  const int k = std::min(screenW / 640, screenH / 480);
  if (integer && k >= 1) return {(screenW - 640 * k) / 2, (screenH - 480 * k) / 2, 640 * k, 480 * k, true};
  const double s = std::min(screenW / 640.0, screenH / 480.0);
  const int w = static_cast<int>(std::lround(640 * s));
  const int h = static_cast<int>(std::lround(480 * s));
  const bool exact = w % 640 == 0 && h % 480 == 0 && w / 640 == h / 480;
  return {(screenW - w) / 2, (screenH - h) / 2, w, h, exact};
}

std::vector<std::string> failures;

void Fail(const std::string& text) { failures.push_back(text); }

// Walks output pixels from `start` by `step` (along x or y), from inside a panel's fill out across
// its outline. `boundary` is where the scale puts the edge between fill and outline.
void CheckEdge(const Image& shot, const std::string& name, bool alongX, int line, double startPos, int step,
               double boundary, double scale, bool exact) {
  const int limit = alongX ? shot.w : shot.h;
  auto pixel = [&](int p) { return alongX ? shot.At(p, line) : shot.At(line, p); };
  int p = static_cast<int>(std::floor(startPos));
  if (p < 0 || p >= limit || !Near(pixel(p), kFill)) {
    Fail(name + ": no panel fill where it should be, at " + std::to_string(p));
    return;
  }
  while (p + step >= 0 && p + step < limit && Near(pixel(p + step), kFill)) p += step;
  const int lastFill = p;
  // The edge after the last fill pixel, in output coordinates.
  const double edge = step > 0 ? lastFill + 1 : lastFill;
  auto inside = [&](int q) { return q >= 0 && q < limit; };
  int blended = 0;
  p += step;
  if (scale >= 1.0) {
    while (inside(p) && !Near(pixel(p), kOutline) && blended <= 4) {
      ++blended;
      p += step;
    }
  } else {
    // Below the screen's own size no output pixel is all outline: the blend ends where the
    // backdrop beyond it begins, which is flat from one pixel to the next.
    while (inside(p + step) && !Near(pixel(p), pixel(p + step)) && blended <= 4) {
      ++blended;
      p += step;
    }
  }
  int outline = 0;
  while (p >= 0 && p < limit && Near(pixel(p), kOutline)) {
    ++outline;
    p += step;
  }
  std::ostringstream where;
  where << name << ": fill ends at " << edge << ", expected " << boundary << "; " << blended << " blended pixels, then "
        << outline << " of outline (scale " << scale << ")";
  std::cout << "  " << where.str() << "\n";
  if (exact) {
    if (std::abs(edge - boundary) > 0.01) Fail(where.str() + ": not where a whole-pixel scale puts it");
    if (blended != 0) Fail(where.str() + ": blended colour at a whole-pixel scale");
    if (outline != static_cast<int>(std::lround(scale))) Fail(where.str() + ": the outline is not one scaled pixel");
    return;
  }
  if (std::abs(edge - boundary) > 1.0) Fail(where.str() + ": more than a pixel away");
  if (scale >= 1.0) {
    if (blended > 1) Fail(where.str() + ": a soft edge, more than one pixel of blended colour");
    if (outline < static_cast<int>(std::floor(scale)) - 1 || outline > static_cast<int>(std::ceil(scale))) {
      Fail(where.str() + ": the outline is not one scaled pixel wide");
    }
  } else if (blended > 1) {
    // Below the screen's own size the one-pixel outline is a blend itself, but a thin one.
    Fail(where.str() + ": the outline is blurred over more than a pixel");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zepa_e2e_display_check SHOT.ppm sharp|integer\n";
    return 2;
  }
  Image shot;
  if (!ReadPpm(argv[1], shot)) {
    std::cerr << "cannot read " << argv[1] << " as a binary PPM\n";
    return 2;
  }
  const bool integer = std::string(argv[2]) == "integer";
  // The picture: every row and column that is not black.
  int left = shot.w, right = -1, top = shot.h, bottom = -1;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      if (Black(shot.At(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    std::cout << "no picture on the screen yet\n";
    return 3;
  }
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  const Expected e = Predict(shot.w, shot.h, integer);
  std::cout << "screen " << shot.w << "x" << shot.h << ": picture " << w << "x" << h << "+" << left << "+" << top
            << ", predicted " << e.w << "x" << e.h << "+" << e.x << "+" << e.y << (integer ? " (whole pixels)" : "")
            << "\n";
  const std::string picture = "the picture " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                              std::to_string(left) + "+" + std::to_string(top);
  if (integer && e.exact) {
    if (w != e.w || h != e.h || left != e.x || top != e.y)
      Fail(picture + " is not the largest whole multiple, centred");
  } else {
    if (std::abs(h - shot.h) > 1 && std::abs(w - shot.w) > 1) Fail(picture + " fills neither the height nor the width");
    if (std::abs(2 * left - (shot.w - w)) > 2 || std::abs(2 * top - (shot.h - h)) > 2) Fail(picture + " is off centre");
    if (std::abs(w * 3 - h * 4) > 4) Fail(picture + " is not 4:3");
  }
  // The features are placed by the predicted scale, independently of what was measured above.
  const double sx = e.w / 640.0;
  const double sy = e.h / 480.0;
  const auto ox = [&](double sourceX) { return e.x + sourceX * sx; };
  const auto oy = [&](double sourceY) { return e.y + sourceY * sy; };
  const int row300 = static_cast<int>(oy(300.5));
  const int column150 = static_cast<int>(ox(150.5));
  // The column panel (30, 100)-(260, 500) and the header tab (30, -20)-(260, 60), each outlined
  // by one pixel; row 300 and column 150 cross them away from the words and the cursor.
  CheckEdge(shot, "column panel, left outline", true, row300, ox(40.5), -1, ox(31), sx, e.exact);
  CheckEdge(shot, "column panel, right outline", true, row300, ox(250.5), 1, ox(259), sx, e.exact);
  CheckEdge(shot, "column panel, top outline", false, column150, oy(104.5), -1, oy(101), sy, e.exact);
  CheckEdge(shot, "header tab, bottom outline", false, column150, oy(57.5), 1, oy(59), sy, e.exact);
  if (failures.empty()) return 0;
  for (const std::string& f : failures) std::cout << "FAIL: " << f << "\n";
  return 1;
}
