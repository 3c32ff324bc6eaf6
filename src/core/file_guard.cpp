// Opening files that must be regular files, without ever blocking.
#include "core/file_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zepa {

namespace {

// Opens a path only when it leads to a regular file, and reads such a file whole under a size
// limit. The type is checked on the open descriptor, and only a regular file is wrapped in the
// stream that the result owns. A refusal leaves the stream empty and gives a reason in words,
// which the whole-file read hands on to its caller.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile opened;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    opened.error = errno;
    opened.reason = std::strerror(opened.error);
    return opened;
  }
  struct stat info {};
  // Asking the descriptor, not the path, ties type and size to the very file that was opened, even
  // if the name is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    opened.error = errno;
    opened.reason = std::strerror(opened.error);
    ::close(fd);
    return opened;
  }
  if (!S_ISREG(info.st_mode)) {
    opened.reason = std::string("not a regular file (") + KindOf(info.st_mode) + ")";
    ::close(fd);
    return opened;
  }
  // Reads of a regular file never block; the flag goes only so that a short read means the end.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    opened.error = errno;
    opened.reason = std::strerror(opened.error);
    ::close(fd);
    return opened;
  }
  // From here the stream owns the descriptor and closes it; until here a failure has to close it
  // by hand.
  opened.file.reset(file);
  opened.size = static_cast<uint64_t>(info.st_size);
  return opened;
}

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason,
                     int* error) {
  OpenedFile opened = OpenRegularFile(path);
  if (error != nullptr) *error = opened.error;
  if (!opened.file) {
    reason = opened.reason;
    return false;
  }
  if (opened.size > maxBytes) {
    reason = "larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  bytes.resize(static_cast<size_t>(opened.size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), opened.file.get());
  if (std::ferror(opened.file.get()) != 0) {
    reason = "cannot read it";
    return false;
  }
  // A file that shrank after its size was taken gives fewer bytes; an empty one gives no bytes and
  // still true.
  bytes.resize(got);
  return true;
}

std::string ShownText(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out = "'";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (text.size() > kShown) out += "...";
  return out + "'";
}

}  // namespace zepa
