// The game's command line: one table of options that every part of the game adds its own to. The
// configuration file uses the same table, so an option and its key never drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zepa {

struct Options {
  bool help = false;
  bool version = false;
  std::string recordFile;     // --record FILE: write a replay of this session
  std::string replayFile;     // --replay FILE: watch a recorded session
  bool music = true;          // --no-music
  bool sound = true;          // --no-sound: neither music nor effects
  bool window = false;        // --window: a resizable window instead of fullscreen
  bool integerScale = false;  // --integer-scale: whole-pixel scaling only
  // Online play: --host [PORT] waits for a player, --join HOST[:PORT] joins one.
  bool host = false;
  uint16_t port = kDefaultPort;
  std::string joinHost;  // empty unless --join
  int delay = 0;         // --delay N: input delay in frames; 0 picks it from the round trip

  static constexpr uint16_t kDefaultPort = 7677;
};

// How the configuration file names an option.
enum class FileKey : unsigned char {
  kSameName,  // the option's own name: "window = true" is --window
  kNegated,   // the name without "no-", the value inverted: "music = false" is --no-music
  kNone,      // command line only: it makes no sense in a file that is read at every start
};

// One option of the table. A flag sets its field; an option with an argument stores it.
struct OptionSpec {
  std::string_view name;      // without the leading "--"
  std::string_view argument;  // the argument's name in the usage; empty for a flag; in brackets
                              // when it may be left out (then the option is applied with "")
  std::string_view help;
  // Sets the option: `value` is the argument, or for a flag "true" / "false".
  bool (*apply)(Options& options, std::string_view value);
  FileKey fileKey;
};

std::span<const OptionSpec> OptionTable();

// The result of reading the command line: the options, or the one line saying what is wrong.
struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was good
};

// Reads argv[1..]; options given later win over earlier ones. A flag that the configuration file
// can set also takes its opposite spelling (--music, --no-window), so the command line can undo
// what the file says.
ParsedOptions ParseCommandLine(int argc, const char* const* argv, Options defaults = {});

// A flag's value, on the command line or in the file: true, yes, on, 1 or false, no, off, 0.
bool ParseBool(std::string_view value, bool& out);

// The key that stands for `spec` in the configuration file; empty for a command-line-only option.
std::string_view FileKeyName(const OptionSpec& spec);

// The usage text `zepa --help` prints.
std::string UsageText(std::string_view program);

}  // namespace zepa
