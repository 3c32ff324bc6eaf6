// Opening the game's own files (pictures, the icon, the tune and the effects, replays) so that nothing named like one
// can hang or trick start-up: a FIFO, a device or a folder is refused without ever blocking on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zepa {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A regular file opened for reading, with its size; or the reason it was refused.
struct OpenedFile {
  FilePtr file;
  uint64_t size = 0;
  int error = 0;       // errno of a failed open (ENOENT: no such file); 0 otherwise
  std::string reason;  // empty when the file was opened
};

// Opens without blocking, then refuses whatever is not a regular file: a FIFO with no writer
// would otherwise hold the open (and a read) forever.
OpenedFile OpenRegularFile(const std::string& path);

// Reads a whole regular file of at most `maxBytes` into `bytes`; false with `reason` (and `error`
// as in OpenedFile) when it is no regular file, cannot be read or is larger.
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason,
                     int* error = nullptr);

// A piece of a file as a message shows it: in quotes, short, and with '?' for every byte that could
// upset a terminal (escapes, control characters, anything past ASCII).
std::string ShownText(std::string_view text);

}  // namespace zepa
