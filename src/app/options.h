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
};

// One option of the table. A flag sets its field; an option with an argument stores it.
struct OptionSpec {
  std::string_view name;      // without the leading "--"
  std::string_view argument;  // the argument's name in the usage; empty for a flag
  std::string_view help;
  // Sets the option: `value` is the argument, or for a flag "true" / "false".
  bool (*apply)(Options& options, std::string_view value);
};

std::span<const OptionSpec> OptionTable();

// The result of reading the command line: the options, or the one line saying what is wrong.
struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was good
};

// Reads argv[1..]; options given later win over earlier ones.
ParsedOptions ParseCommandLine(int argc, const char* const* argv, Options defaults = {});

// The usage text `zepa --help` prints.
std::string UsageText(std::string_view program);

}  // namespace zepa
