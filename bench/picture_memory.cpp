// Peak memory of loading one picture at the size limit (4096 x 4096 at 32 bits, a 64 MB file):
// our row-by-row decoder against SDL's decoder followed by its conversion to RGB565, the way the
// game loaded pictures before. Each loader runs in a fresh child process, and its figure is the
// growth of the child's peak resident memory (VmHWM) across the load, so libraries and the
// program's own start are left out. Prints a table; exits 1 when our loader's peak is above the
// target of three quarters of the file (the decoded sheet alone is half of it).
//   zepa_picture_memory [FOLDER]     (a folder for the 64 MB test file; default /tmp)
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/bmp_loader.h"

namespace {

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 4096 x 4096 32-bit picture, written a row at a time so that the writer itself stays small.
bool WritePicture(const std::string& path, uint64_t& fileBytes) {
  constexpr int kSide = 4096;
  std::vector<uint8_t> header{'B', 'M'};
  fileBytes = 54 + uint64_t{kSide} * kSide * 4;
  Put32(header, static_cast<uint32_t>(fileBytes));
  Put32(header, 0);
  Put32(header, 54);
  Put32(header, 40);
  Put32(header, kSide);
  Put32(header, kSide);
  Put32(header, 1 | (32 << 16));
  for (int i = 0; i < 6; ++i) Put32(header, 0);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  std::vector<uint32_t> row(kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) row[x] = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
  }
  return static_cast<bool>(out);
}

// What the game did before: the whole file read into memory, SDL's decoded surface, its RGB565
// conversion, and the copy into the sheet.
size_t LoadWithSdl(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SDL_Surface* decoded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (decoded == nullptr) return 0;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB565, 0);
  std::vector<uint16_t> sheet(static_cast<size_t>(converted->w) * converted->h);
  for (int y = 0; y < converted->h; ++y) {
    std::memcpy(sheet.data() + static_cast<size_t>(y) * converted->w,
                static_cast<const uint8_t*>(converted->pixels) + static_cast<ptrdiff_t>(y) * converted->pitch,
                static_cast<size_t>(converted->w) * 2);
  }
  SDL_FreeSurface(converted);
  SDL_FreeSurface(decoded);
  return sheet.size();
}

size_t LoadWithOurs(const std::string& path) { return zepa::LoadBmpFile(path).pixels.size(); }

// The peak growth of a child that runs `load`, in KiB; -1 when it failed.
long MeasureInChild(size_t (*load)(const std::string&), const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const long before = PeakKiB();
    const size_t pixels = load(path);
    long growth = pixels == size_t{4096} * 4096 ? PeakKiB() - before : -1;
    if (write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  long growth = -1;
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  const std::string path = folder + "/zepa-picture-memory-" + std::to_string(getpid()) + ".bmp";
  uint64_t fileBytes = 0;
  if (!WritePicture(path, fileBytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 2;
  }
  const long sdl = MeasureInChild(LoadWithSdl, path);
  const long ours = MeasureInChild(LoadWithOurs, path);
  std::remove(path.c_str());
  if (sdl < 0 || ours < 0) {
    std::fprintf(stderr, "a loader failed\n");
    return 2;
  }
  const double fileMiB = static_cast<double>(fileBytes) / (1 << 20);
  const double sdlMiB = static_cast<double>(sdl) / 1024;
  const double oursMiB = static_cast<double>(ours) / 1024;
  const double target = 0.75;
  std::printf("Peak memory of loading one 4096 x 4096 32-bit picture (%.0f MiB file; the sheet is %.0f MiB)\n", fileMiB,
              fileMiB / 2);
  std::printf("%-40s %10s %14s\n", "loader", "peak MiB", "x file size");
  std::printf("%-40s %10.1f %14.2f\n", "SDL decoder + conversion (before)", sdlMiB, sdlMiB / fileMiB);
  std::printf("%-40s %10.1f %14.2f\n", "ours, row by row", oursMiB, oursMiB / fileMiB);
  const bool met = oursMiB <= target * fileMiB;
  std::printf("target: at most %.2f x the file: %s\n", target, met ? "met" : "MISSED");
  return met ? 0 : 1;
}
