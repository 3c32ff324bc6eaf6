// The command-line parser and the option table.
#include "app/options.h"

#include <algorithm>
#include <array>

namespace zepa {

// Turns argv into an Options value by looking each word up in one constant table, whose entries
// carry a small function that checks a value and stores it. ParseCommandLine splits words into
// name and value, FindOption picks the entry, and the entry's apply function writes into the
// result. The first failure ends the parse with a one-line error, and combinations are checked
// once all words are read. The usage text and the configuration file's key names come from the
// same table.
bool ParseBool(std::string_view value, bool& out) {
  if (value == "true" || value == "yes" || value == "on" || value == "1") {
    out = true;
    return true;
  }
  if (value == "false" || value == "no" || value == "off" || value == "0") {
    out = false;
    return true;
  }
  return false;
}

namespace {

// Accepts 1 to 65535 in plain digits, without sign or spaces; leading zeros pass, so "00080" is
// 80. On failure `port` keeps its value.
bool ParsePort(std::string_view v, uint16_t& port) {
  uint32_t n = 0;
  // Five digits give at most 99999, so `n` cannot overflow before the range check below.
  if (v.empty() || v.size() > 5) return false;
  for (const char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n < 1 || n > 65535) return false;
  port = static_cast<uint16_t>(n);
  return true;
}

// The order here is the order of the usage text. The `argument` text also steers the parser: empty
// means a flag, a leading '[' means the value may be left out, anything else means it is required.
constexpr std::array kOptions = {
    OptionSpec{"help", "", "show this help and exit",
               [](Options& o, std::string_view v) { return ParseBool(v, o.help); }, FileKey::kNone},
    OptionSpec{"version", "", "show the version and exit",
               [](Options& o, std::string_view v) { return ParseBool(v, o.version); }, FileKey::kNone},
    OptionSpec{"window", "", "play in a resizable window instead of fullscreen",
               [](Options& o, std::string_view v) { return ParseBool(v, o.window); }, FileKey::kSameName},
    OptionSpec{"integer-scale", "", "scale the picture by whole pixels only",
               [](Options& o, std::string_view v) { return ParseBool(v, o.integerScale); }, FileKey::kSameName},
    OptionSpec{"no-music", "", "play without music (sound effects stay)",
               [](Options& o, std::string_view v) {
                 // The flag is stored inverted: "true" from --no-music clears `music`, and
                 // "false", which the parser passes for --music, sets it.
                 bool off = false;
                 if (!ParseBool(v, off)) return false;
                 o.music = !off;
                 return true;
               },
               FileKey::kNegated},
    OptionSpec{"no-sound", "", "play without music and sound effects",
               [](Options& o, std::string_view v) {
                 bool off = false;
                 if (!ParseBool(v, off)) return false;
                 o.sound = !off;
                 return true;
               },
               FileKey::kNegated},
    OptionSpec{"record", "FILE", "record this session into a replay file",
               [](Options& o, std::string_view v) {
                 o.recordFile = v;
                 return true;
               },
               FileKey::kNone},
    OptionSpec{"host", "[PORT]", "wait for a player to join over the network (UDP port, default 7677)",
               [](Options& o, std::string_view v) {
                 o.host = true;
                 // With no port given, `o.port` stays as it was, so a plain --host keeps the port
                 // from the defaults.
                 return v.empty() || ParsePort(v, o.port);
               },
               FileKey::kNone},
    OptionSpec{"join", "HOST[:PORT]", "join a game that HOST waits with (a name or an IPv4 address)",
               [](Options& o, std::string_view v) {
                 // Without a colon `rfind` gives npos, and `substr(0, npos)` is the whole word.
                 // "tower:7000" splits into "tower" and 7000; "tower:" is refused because
                 // ParsePort takes no empty text.
                 const size_t colon = v.rfind(':');
                 o.joinHost = std::string(v.substr(0, colon));
                 return !o.joinHost.empty() &&
                        (colon == std::string_view::npos || ParsePort(v.substr(colon + 1), o.port));
               },
               FileKey::kNone},
    OptionSpec{"delay", "N", "online: hold each input N frames (1 to 15) instead of choosing from the round trip",
               [](Options& o, std::string_view v) {
                 int n = 0;
                 for (const char c : v) {
                   // Testing `n` before the multiplication keeps it at 1009 or less (100 * 10 +
                   // 9), so a long row of digits cannot overflow.
                   if (c < '0' || c > '9' || n > 100) return false;
                   n = n * 10 + (c - '0');
                 }
                 // Zero is refused because a delay of 0 in Options means that none was chosen. An
                 // empty value also ends here, with `n` still 0.
                 if (n < 1 || n > 15) return false;
                 o.delay = n;
                 return true;
               },
               FileKey::kNone},
    OptionSpec{"replay", "FILE", "watch a recorded session (only the ways out are read from the keyboard)",
               [](Options& o, std::string_view v) {
                 o.replayFile = v;
                 return true;
               },
               FileKey::kNone},
};

// An option by the name it was given with; `opposite` when that was the flag's opposite spelling.
struct FoundOption {
  // Null when no option matched; otherwise it points into kOptions, which lives as long as the
  // program.
  const OptionSpec* spec = nullptr;
  bool opposite = false;
};

// "window" gives "no-window" and "no-music" gives "music". The result is empty for options with an
// argument and for command-line-only flags such as --help, which have no opposite.
std::string OppositeName(const OptionSpec& spec) {
  if (!spec.argument.empty() || spec.fileKey == FileKey::kNone) return {};
  if (spec.fileKey == FileKey::kNegated) return std::string(FileKeyName(spec));
  return "no-" + std::string(spec.name);
}

FoundOption FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == name) return {&spec, false};
  }
  for (const OptionSpec& spec : kOptions) {
    // The empty test matters: a word like "--=x" leaves an empty name, which would otherwise equal
    // the empty opposite of --help.
    if (!name.empty() && OppositeName(spec) == name) return {&spec, true};
  }
  return {};
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

std::string_view FileKeyName(const OptionSpec& spec) {
  switch (spec.fileKey) {
    case FileKey::kSameName:
      return spec.name;
    case FileKey::kNegated:
      // `rfind` with position 0 only looks for the prefix at the very start, so "no-music" becomes
      // "music" and a name without it stays whole.
      return spec.name.substr(spec.name.rfind("no-", 0) == 0 ? 3 : 0);
    case FileKey::kNone:
      break;
  }
  return {};
}

// Starts from `defaults` and changes only what the words name. On an error the options hold
// whatever was applied before it, so callers must look at `error` first.
ParsedOptions ParseCommandLine(int argc, const char* const* argv, Options defaults) {
  ParsedOptions result{std::move(defaults), {}};
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    // The length test also refuses a bare "--", which names no option.
    if (word.size() < 3 || word.substr(0, 2) != "--") {
      result.error = "unexpected argument '" + std::string(word) + "'";
      return result;
    }
    word.remove_prefix(2);
    std::string_view value;
    bool inlineValue = false;
    // Only the first '=' separates, so "--record=a=b" names the file "a=b".
    if (const size_t eq = word.find('='); eq != std::string_view::npos) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
      inlineValue = true;
    }
    const auto [spec, opposite] = FindOption(word);
    if (spec == nullptr) {
      result.error = "unknown option '--" + std::string(word) + "'";
      return result;
    }
    if (spec->argument.empty()) {
      if (inlineValue) {
        result.error = "option '--" + std::string(word) + "' takes no argument";
        return result;
      }
      // The opposite spelling runs the same apply function with "false": --no-window clears
      // `window`, while --music goes through the no-music entry and sets `music`.
      value = opposite ? "false" : "true";
    } else if (!inlineValue && spec->argument.front() == '[') {
      // An argument that may be left out is the next word only when that is no option.
      if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") value = argv[++i];
    } else if (!inlineValue) {
      if (i + 1 >= argc) {
        result.error = "option '--" + std::string(word) + "' needs an argument " + std::string(spec->argument);
        return result;
      }
      // A required argument is taken as it stands, even when it begins with "--".
      value = argv[++i];
    }
    const bool optional = !spec->argument.empty() && spec->argument.front() == '[';
    // An empty file or host name would look like an option that was never given in the checks
    // after the loop.
    if (!spec->argument.empty() && !optional && value.empty()) {
      result.error = "option '--" + std::string(word) + "' needs a non-empty " + std::string(spec->argument);
      return result;
    }
    if (!spec->apply(result.options, value)) {
      result.error = "option '--" + std::string(word) + "' cannot take '" + std::string(value) + "'";
      return result;
    }
  }
  const Options& o = result.options;
  // These checks wait until every word is read, so the order of the options does not matter. They
  // also see what came in through `defaults`.
  if (!o.recordFile.empty() && !o.replayFile.empty()) {
    result.error = "--record and --replay cannot be used together";
  } else if (o.host && !o.joinHost.empty()) {
    result.error = "--host and --join cannot be used together";
  } else if ((o.host || !o.joinHost.empty()) && !o.replayFile.empty()) {
    result.error = "a replay cannot be watched online";
  } else if (o.delay != 0 && !o.host && o.joinHost.empty()) {
    result.error = "--delay is for online play: use it with --host or --join";
  }
  return result;
}

std::string UsageText(std::string_view program) {
  // Built by appending: GCC 12 warns falsely about "literal" + std::string at -O3.
  std::string text = "Usage: ";
  text += program;
  text += " [OPTION]...\nA duel of two towers, for one or two players.\n\n";
  for (const OptionSpec& spec : kOptions) {
    std::string left = "  --";
    left += spec.name;
    if (!spec.argument.empty()) {
      left += ' ';
      left += spec.argument;
    }
    // Help texts start at column 24; a left part too long for that still gets two spaces after it.
    left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
    text += left;
    text += spec.help;
    text += '\n';
  }
  // Collects the opposite spellings from the table, so a new flag with a file key shows up here by
  // itself.
  std::string opposites;
  for (const OptionSpec& spec : kOptions) {
    const std::string opposite = OppositeName(spec);
    if (opposite.empty()) continue;
    opposites += (opposites.empty() ? "--" : ", --") + opposite;
  }
  text +=
      "\nSettings are also read from $XDG_CONFIG_HOME/zepa/zepa.conf (~/.config/zepa/zepa.conf).\n"
      "The command line wins over them, and these flags undo a setting made there:\n  " +
      opposites + "\nSee zepa(6) for the settings and the controls.\n";
  return text;
}

}  // namespace zepa
