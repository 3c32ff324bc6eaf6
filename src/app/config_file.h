// The configuration file, zepa.conf: `key = value` lines over the same option table as the command
// line, read once at start-up and never written. Bad input costs a warning, never the start.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace zepa {

// More than this is no hand-written settings file; the rest is left unread.
inline constexpr std::size_t kConfigFileMaxBytes = 64 * 1024;

// Past this many warnings for one file, one last line says that more were left out.
inline constexpr std::size_t kConfigFileMaxWarnings = 10;

// Where the file is looked for: $XDG_CONFIG_HOME/zepa/zepa.conf, or ~/.config/zepa/zepa.conf when
// that is unset, empty or relative. Empty when neither gives an absolute folder. The arguments are
// the two variables' values, null when unset.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home);

// Applies the text of a configuration file over `options`. `name` is how warnings call the file;
// each warning is one line without a newline, naming the file and the line.
void ApplyConfigText(std::string_view text, std::string_view name, Options& options,
                     std::vector<std::string>& warnings);

// Reads the file at `path` and applies it. A missing file is no warning; one that cannot be read,
// is no regular file (a directory, a pipe, a device) or is larger than kConfigFileMaxBytes is (a
// large one applies its first kConfigFileMaxBytes). Never blocks on what it opens.
void ApplyConfigFile(const std::string& path, Options& options, std::vector<std::string>& warnings);

// The options at start-up: the command line over the configuration file from the environment.
// Warnings about the file go to `warnings`; the file is not read when the command line is bad or
// asks for --help or --version, so those never depend on it.
ParsedOptions ParseStartupOptions(int argc, const char* const* argv, std::vector<std::string>& warnings);

}  // namespace zepa
