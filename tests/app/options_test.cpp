// The command line: every option, the opposite spellings of the flags, repeats, and every way a
// command line can be wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "option_changes.h"

namespace zepa {
namespace {

using test::OptionChanges;

// Puts a program name at index 0, so the caller's words start at index 1 as they do in a real
// argv. The array gets no terminating null pointer; its length is passed as the count.
ParsedOptions Parse(const std::vector<std::string>& words, Options defaults = {}) {
  std::vector<const char*> argv{"zepa"};
  // The loop variable must stay a reference: the stored pointers aim into the strings of `words`,
  // and a copy would be destroyed at the end of each pass and leave them dangling.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), std::move(defaults));
}

// `expected` follows the field order of OptionChanges, not that of the command line, so "--host
// --window" expects "window=1 host=1". An empty `expected` means that every compared field ends at
// its default.
struct GoodCase {
  std::vector<std::string> words;
  std::string expected;
};

TEST(OptionsTest, EveryOptionSetsItsFieldAndNothingElse) {
  const GoodCase cases[] = {
      {{}, {}},
      {{"--help"}, "help=1"},
      {{"--version"}, "version=1"},
      {{"--window"}, "window=1"},
      {{"--integer-scale"}, "integerScale=1"},
      {{"--no-music"}, "music=0"},
      {{"--no-sound"}, "sound=0"},
      {{"--record", "a.zrp"}, "record=a.zrp"},
      {{"--record=a.zrp"}, "record=a.zrp"},
      {{"--replay", "b.zrp"}, "replay=b.zrp"},
      {{"--replay=b=c.zrp"}, "replay=b=c.zrp"},  // only the first '=' splits
      // An argument is taken as it stands, even when it looks like an option.
      {{"--record", "--window"}, "record=--window"},
      // Repeats: the later one wins.
      {{"--record", "a", "--record", "b"}, "record=b"},
      {{"--window", "--window"}, "window=1"},
      // The opposite spellings undo a flag, whichever comes last wins.
      {{"--window", "--no-window"}, {}},
      {{"--no-window", "--window"}, "window=1"},
      {{"--integer-scale", "--no-integer-scale"}, {}},
      {{"--no-music", "--music"}, {}},
      {{"--no-sound", "--sound"}, {}},
      {{"--window", "--no-music", "--integer-scale", "--no-sound", "--replay", "r"},
       "replay=r music=0 sound=0 window=1 integerScale=1"},
      // The host's port may be left out, also before another option.
      {{"--host"}, "host=1"},
      {{"--host", "--window"}, "window=1 host=1"},
      {{"--host", "9000"}, "host=1 port=9000"},
      {{"--host=65535"}, "host=1 port=65535"},
      {{"--join", "alice.example"}, "join=alice.example"},
      {{"--join", "10.0.0.2:9000"}, "port=9000 join=10.0.0.2"},
      {{"--join=box:1"}, "port=1 join=box"},
      {{"--host", "--delay", "15"}, "host=1 delay=15"},
      {{"--join", "b", "--delay=1", "--record", "j.zrp"}, "record=j.zrp join=b delay=1"},
  };
  // The checks in the loop do not stop the test, so one run reports each failing case, with its
  // words in the trace.
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ParsedOptions parsed = Parse(c.words);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(OptionChanges(parsed.options), c.expected);
  }
}

// OptionChanges compares with the built-in defaults, not with `fromFile`. An empty command line
// must therefore still show "music=0 window=1", while "--no-window" puts window back to its
// default and only "music=0" is left. In the last check "--music" cancels the given music=0,
// "--no-sound" adds its own word and the untouched window stays.
TEST(OptionsTest, TheCommandLineGoesOverTheDefaultsItIsGiven) {
  Options fromFile;
  fromFile.window = true;
  fromFile.music = false;
  EXPECT_EQ(OptionChanges(Parse({}, fromFile).options), "music=0 window=1");
  EXPECT_EQ(OptionChanges(Parse({"--no-window"}, fromFile).options), "music=0");
  EXPECT_EQ(OptionChanges(Parse({"--music", "--no-sound"}, fromFile).options), "sound=0 window=1");
}

TEST(OptionsTest, ABadCommandLineSaysWhatIsWrongInOneLine) {
  // Messages are compared whole, so a change of wording has to be made here too. The numeric cases
  // sit just outside the ranges: ports 0 and 65536 are refused where 65535 is taken, delays 0 and
  // 16 where 1 and 15 are. The last cases use options that are valid alone and refused for the
  // company they keep or lack.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--window", "--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--Window"}, "unknown option '--Window'"},
      {{"--no-help"}, "unknown option '--no-help'"},  // only settings have opposites
      {{"--no-record"}, "unknown option '--no-record'"},
      {{"--no-no-music"}, "unknown option '--no-no-music'"},
      {{"--record"}, "option '--record' needs an argument FILE"},
      {{"--window", "--replay"}, "option '--replay' needs an argument FILE"},
      {{"--record="}, "option '--record' needs a non-empty FILE"},
      {{"--record", ""}, "option '--record' needs a non-empty FILE"},
      {{"--window=yes"}, "option '--window' takes no argument"},
      {{"--music=no"}, "option '--music' takes no argument"},
      {{"-w"}, "unexpected argument '-w'"},
      {{"--"}, "unexpected argument '--'"},
      {{"game.zrp"}, "unexpected argument 'game.zrp'"},
      {{"--=x"}, "unknown option '--'"},
      {{"--record", "a", "--replay", "b"}, "--record and --replay cannot be used together"},
      {{"--host", "0"}, "option '--host' cannot take '0'"},
      {{"--host", "65536"}, "option '--host' cannot take '65536'"},
      {{"--host", "80a"}, "option '--host' cannot take '80a'"},
      {{"--host", "x.zrp"}, "option '--host' cannot take 'x.zrp'"},
      {{"--join"}, "option '--join' needs an argument HOST[:PORT]"},
      {{"--join", ":9000"}, "option '--join' cannot take ':9000'"},
      {{"--join", "box:"}, "option '--join' cannot take 'box:'"},
      {{"--join", "box:99999"}, "option '--join' cannot take 'box:99999'"},
      {{"--host", "--delay", "0"}, "option '--delay' cannot take '0'"},
      {{"--host", "--delay", "16"}, "option '--delay' cannot take '16'"},
      {{"--host", "--delay", "-3"}, "option '--delay' cannot take '-3'"},
      {{"--host", "--delay", "99999999999"}, "option '--delay' cannot take '99999999999'"},
      {{"--delay", "4"}, "--delay is for online play: use it with --host or --join"},
      {{"--host", "--join", "b"}, "--host and --join cannot be used together"},
      {{"--join", "b", "--replay", "r"}, "a replay cannot be watched online"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ParsedOptions parsed = Parse(c.words);
    EXPECT_EQ(parsed.error, c.error);
    // Runs even when the text above differs, so a message that has grown a second line is reported
    // as that too.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

TEST(OptionsTest, TheUsageNamesEveryOptionAndTheConfigurationFile) {
  const std::string usage = UsageText("zepa");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this line.
  EXPECT_EQ(usage.rfind("Usage: zepa [OPTION]...\n", 0), 0u);
  // Walks the option table itself, so a new option is checked without an edit here.
  for (const OptionSpec& spec : OptionTable()) {
    SCOPED_TRACE(std::string(spec.name));
    // The newline and two spaces tie the match to the start of an entry, and the space added in
    // the search below ends it. An option "record" with the argument FILE is looked for as "\n
    // --record FILE ", which a mention inside another help text or a longer name does not satisfy.
    std::string line = "\n  --" + std::string(spec.name);
    if (!spec.argument.empty()) line += " " + std::string(spec.argument);
    EXPECT_NE(usage.find(line + " "), std::string::npos);
    EXPECT_NE(usage.find(std::string(spec.help) + "\n"), std::string::npos);
  }
  EXPECT_NE(usage.find("~/.config/zepa/zepa.conf"), std::string::npos);
  EXPECT_NE(usage.find("--no-window"), std::string::npos);
  EXPECT_NE(usage.find("--music"), std::string::npos);
  EXPECT_NE(usage.find("zepa(6)"), std::string::npos);
}

// Every flag that a file can set has exactly one opposite spelling, and no two options share a
// name or a key: the parser would otherwise silently take the first.
TEST(OptionsTest, NamesKeysAndOppositesAreUnique) {
  std::vector<std::string> names;
  std::vector<std::string> keys;
  for (const OptionSpec& spec : OptionTable()) {
    names.emplace_back(spec.name);
    // Options without a file key are left out, since two empty keys would count as a duplicate.
    if (!FileKeyName(spec).empty()) keys.emplace_back(FileKeyName(spec));
    // Both spellings go into `names`: a spec "no-music" with the key "music" adds the two, so
    // another option called "music" would clash. A flag whose key equals its name adds the "no-"
    // form instead, and an option with an argument adds no opposite.
    if (spec.fileKey == FileKey::kNegated) {
      EXPECT_EQ(spec.name.rfind("no-", 0), 0u) << spec.name;
      names.emplace_back(FileKeyName(spec));
    } else if (spec.fileKey == FileKey::kSameName && spec.argument.empty()) {
      names.push_back("no-" + std::string(spec.name));
    }
  }
  // Starting at i + 1 compares each pair once and no entry with itself.
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
  // Keys are checked apart from names because an option may rightly use the same word for both.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]);
}

}  // namespace
}  // namespace zepa
