// Reading zepa.conf: a pure parser over the option table, and a thin reader that refuses what is
// no regular file before it reads a byte.
#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/file_guard.h"

namespace zepa {

namespace {

// A carriage return is not blank here, so ApplyConfigText drops the one at a line's end before it
// trims.
constexpr std::string_view kBlank = " \t";

// The result is a view into the caller's text and lives no longer than that text. Text of nothing
// but blanks gives an empty view; without that early return substr would throw on npos.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The match is exact, upper and lower case included. Specs whose file name is empty are passed
// over, which matters for a key of just "--": UnknownKey strips it to an empty name, and that must
// match nothing.
const OptionSpec* FindFileKey(std::string_view key) {
  for (const OptionSpec& spec : OptionTable()) {
    const std::string_view name = FileKeyName(spec);
    if (!name.empty() && name == key) return &spec;
  }
  return nullptr;
}

// What is wrong with an unknown key, with a hint when it is an option's command-line spelling.
std::string UnknownKey(std::string_view key) {
  std::string_view bare = key;
  if (bare.rfind("--", 0) == 0) bare.remove_prefix(2);
  // The two differ only when dashes were stripped, so the hint appears only where dropping them
  // gives a key that works.
  if (bare != key && FindFileKey(bare) != nullptr) {
    return "unknown key " + ShownText(key) + " (keys are written without '--': " + ShownText(bare) + ")";
  }
  // This second search goes by command-line name, which FindFileKey doesn't look at, to catch
  // options that the file spells otherwise or doesn't take.
  for (const OptionSpec& spec : OptionTable()) {
    if (spec.name != bare) continue;
    if (spec.fileKey == FileKey::kNone) return ShownText(bare) + " works only on the command line";
    if (spec.fileKey == FileKey::kNegated) {
      return "unknown key " + ShownText(key) + " (write '" + std::string(FileKeyName(spec)) + " = false')";
    }
  }
  return "unknown key " + ShownText(key);
}

// Applies one `key = value` line; returns what is wrong with it, empty when it was good.
std::string ApplyLine(std::string_view line, Options& options) {
  // The first '=' splits the line, so a value may hold more of them: "a = b=c" gives key "a" and
  // value "b=c".
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return "not a 'key = value' line: " + ShownText(line);
  const std::string_view key = Trim(line.substr(0, eq));
  const std::string_view value = Trim(line.substr(eq + 1));
  if (key.empty()) return "no key before '=': " + ShownText(line);
  const OptionSpec* spec = FindFileKey(key);
  if (spec == nullptr) return UnknownKey(key);
  // An option without an argument is a switch: the file gives it a boolean, and apply receives the
  // plain word "true" or "false", however the value was spelled.
  if (spec->argument.empty()) {
    bool on = false;
    if (!ParseBool(value, on)) {
      return "bad value " + ShownText(value) + " for " + ShownText(key) + " (true or false)";
    }
    // A negated key says the opposite of its option, so "key = false" reaches apply as "true".
    if (spec->fileKey == FileKey::kNegated) on = !on;
    spec->apply(options, on ? "true" : "false");
    return {};
  }
  if (value.empty()) return ShownText(key) + " needs a value";
  if (!spec->apply(options, value)) return "bad value " + ShownText(value) + " for " + ShownText(key);
  return {};
}

// Closes a descriptor when the reader leaves, however it leaves.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string ConfigFilePath(const char* xdgConfigHome, const char* home) {
  // A folder of "/" becomes empty, so the joined path still starts with a single slash.
  const auto withoutTrailingSlashes = [](std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
  };
  // Only absolute folders count; a relative or empty one falls through to the home folder, and
  // with neither the path is empty, which ParseStartupOptions takes as no file.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return withoutTrailingSlashes(xdgConfigHome) + "/zepa/zepa.conf";
  }
  if (home != nullptr && home[0] == '/') return withoutTrailingSlashes(home) + "/.config/zepa/zepa.conf";
  return {};
}

// Each line stands alone: a bad one costs a warning and the lines after it still apply.
void ApplyConfigText(std::string_view text, std::string_view name, Options& options,
                     std::vector<std::string>& warnings) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);  // a byte-order mark some editors write
  size_t shown = 0;
  // Blank and comment lines count too, so the number in a warning is the one an editor shows.
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    // A '#' starts a comment only at the front of a line; after a value it is part of the value.
    if (line.empty() || line.front() == '#') continue;
    const std::string problem = ApplyLine(line, options);
    if (problem.empty()) continue;
    if (shown < kConfigFileMaxWarnings) {
      warnings.push_back(std::string(name) + ":" + std::to_string(lineNumber) + ": " + problem + "; line ignored");
    } else if (shown == kConfigFileMaxWarnings) {
      // Only the first bad line past the limit gets this notice, so one text adds at most
      // kConfigFileMaxWarnings + 1 warnings.
      warnings.push_back(std::string(name) + ":" + std::to_string(lineNumber) +
                         ": more bad lines follow, not shown; they are ignored");
    }
    ++shown;
  }
}

void ApplyConfigFile(const std::string& path, Options& options, std::vector<std::string>& warnings) {
  // Non-blocking, so that a pipe or a device of that name cannot hold up the start.
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    // A file that doesn't exist is the ordinary case and passes silently.
    if (errno != ENOENT) warnings.push_back(path + ": cannot open it: " + ErrorText(errno) + "; file ignored");
    return;
  }
  struct stat info {};
  // Asking the open descriptor, not the path, makes the checks hold for the very file read below,
  // even if the path is replaced meanwhile.
  if (::fstat(file.fd, &info) != 0) {
    warnings.push_back(path + ": cannot read it: " + ErrorText(errno) + "; file ignored");
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    warnings.push_back(path + ": is a directory, not a settings file; ignored");
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    warnings.push_back(path + ": is not a regular file; ignored");
    return;
  }
  // One byte more than the cap tells a file at the cap from a larger one.
  std::string text(kConfigFileMaxBytes + 1, '\0');
  size_t size = 0;
  // A read may return less than asked, so it repeats until the end of the file or a full buffer; a
  // signal's interruption just tries again.
  while (size < text.size()) {
    const ssize_t got = ::read(file.fd, text.data() + size, text.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      warnings.push_back(path + ": cannot read it: " + ErrorText(errno) + "; file ignored");
      return;
    }
    size += static_cast<size_t>(got);
  }
  text.resize(size);
  if (size > kConfigFileMaxBytes) {
    text.resize(kConfigFileMaxBytes);
    // The line cut at the cap belongs to the part left unread.
    const size_t lastEnd = text.rfind('\n');
    // With a cap of 8, "a=1\nb=234" is cut to "a=1\nb=23" and then to "a=1\n", so b never gets the
    // shortened value 23. With no line end inside the cap nothing is applied.
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    warnings.push_back(path + ": larger than " + std::to_string(kConfigFileMaxBytes) +
                       " bytes; only the lines within its first " + std::to_string(kConfigFileMaxBytes) +
                       " bytes are read");
  }
  ApplyConfigText(text, path, options, warnings);
}

// The command line is parsed twice. The first pass lets errors, help and version return before the
// file is touched; the second starts from the file's options, so that arguments win over the file.
ParsedOptions ParseStartupOptions(int argc, const char* const* argv, std::vector<std::string>& warnings) {
  ParsedOptions commandLine = ParseCommandLine(argc, argv);
  if (!commandLine.error.empty() || commandLine.options.help || commandLine.options.version) return commandLine;
  const std::string path = ConfigFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path.empty()) return commandLine;
  Options fromFile;
  ApplyConfigFile(path, fromFile, warnings);
  return ParseCommandLine(argc, argv, std::move(fromFile));
}

}  // namespace zepa
