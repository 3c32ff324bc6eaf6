// The command-line parser and the option table.
#include "app/options.h"

#include <algorithm>
#include <array>

namespace zepa {

namespace {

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

constexpr std::array kOptions = {
    OptionSpec{"help", "", "show this help and exit",
               [](Options& o, std::string_view v) { return ParseBool(v, o.help); }},
    OptionSpec{"version", "", "show the version and exit",
               [](Options& o, std::string_view v) { return ParseBool(v, o.version); }},
    OptionSpec{"window", "", "play in a resizable window instead of fullscreen",
               [](Options& o, std::string_view v) { return ParseBool(v, o.window); }},
    OptionSpec{"integer-scale", "", "scale the picture by whole pixels only",
               [](Options& o, std::string_view v) { return ParseBool(v, o.integerScale); }},
    OptionSpec{"no-music", "", "play without music (sound effects stay)",
               [](Options& o, std::string_view v) {
                 bool off = false;
                 if (!ParseBool(v, off)) return false;
                 o.music = !off;
                 return true;
               }},
    OptionSpec{"no-sound", "", "play without music and sound effects",
               [](Options& o, std::string_view v) {
                 bool off = false;
                 if (!ParseBool(v, off)) return false;
                 o.sound = !off;
                 return true;
               }},
    OptionSpec{"record", "FILE", "record this session into a replay file",
               [](Options& o, std::string_view v) {
                 o.recordFile = v;
                 return true;
               }},
    OptionSpec{"replay", "FILE", "watch a recorded session (only the ways out are read from the keyboard)",
               [](Options& o, std::string_view v) {
                 o.replayFile = v;
                 return true;
               }},
};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

ParsedOptions ParseCommandLine(int argc, const char* const* argv, Options defaults) {
  ParsedOptions result{std::move(defaults), {}};
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word.size() < 3 || word.substr(0, 2) != "--") {
      result.error = "unexpected argument '" + std::string(word) + "'";
      return result;
    }
    word.remove_prefix(2);
    std::string_view value;
    bool inlineValue = false;
    if (const size_t eq = word.find('='); eq != std::string_view::npos) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
      inlineValue = true;
    }
    const OptionSpec* spec = FindOption(word);
    if (spec == nullptr) {
      result.error = "unknown option '--" + std::string(word) + "'";
      return result;
    }
    if (spec->argument.empty()) {
      if (inlineValue) {
        result.error = "option '--" + std::string(word) + "' takes no argument";
        return result;
      }
      value = "true";
    } else if (!inlineValue) {
      if (i + 1 >= argc) {
        result.error = "option '--" + std::string(word) + "' needs an argument " + std::string(spec->argument);
        return result;
      }
      value = argv[++i];
    }
    if (!spec->argument.empty() && value.empty()) {
      result.error = "option '--" + std::string(word) + "' needs a non-empty " + std::string(spec->argument);
      return result;
    }
    spec->apply(result.options, value);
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
    left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
    text += left;
    text += spec.help;
    text += '\n';
  }
  return text;
}

}  // namespace zepa
