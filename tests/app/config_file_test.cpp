// The configuration file: every key, every kind of bad line, the command line over the file, and
// files that are missing, unreadable, no regular file or too large.
#include "app/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "option_changes.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::OptionChanges;

// A warning the case expects: on this line of the file, saying this.
struct Expected {
  // Counted from 1, with comments and blank lines included, since the warning gives the line's
  // number in the file.
  int line;
  // A piece that must occur somewhere in the warning. It may be shorter than the whole message, so
  // a case can leave out the ending.
  std::string says;
};

// One text and its whole outcome. `expected` is compared with what OptionChanges returns, which
// names only settings that differ from their defaults, in a fixed order: a file setting window
// before music still gives "music=0 window=1".
struct TextCase {
  // A view with its own length, so that the case with a zero byte inside the key reaches the
  // parser whole.
  std::string_view text;
  std::string expected;
  std::vector<Expected> warnings;
};

// Matches warnings by position, so their order counts as well as their number. The size check must
// be an ASSERT: the loop indexes `expected` by `got`'s size, and a longer `got` would read past
// its end.
void ExpectWarnings(const std::vector<std::string>& got, const std::vector<Expected>& expected) {
  ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string prefix = "zepa.conf:" + std::to_string(expected[i].line) + ": ";
    // rfind with position 0 tries only the start of the string, so 0 here means that the warning
    // begins with the prefix.
    EXPECT_EQ(got[i].rfind(prefix, 0), 0u) << got[i];
    EXPECT_NE(got[i].find(expected[i].says), std::string::npos) << got[i];
    // One warning has to stay one line of output, whatever the quoted text held.
    EXPECT_EQ(got[i].find('\n'), std::string::npos) << got[i];
  }
}

TEST(ConfigFileTest, EveryKeyAndEveryKindOfBadLine) {
  using namespace std::string_view_literals;
  // An empty `expected` means that the options end up at their defaults, either because the line
  // was refused or because it set what was already so. The sv suffix matters for "a\0b": as a
  // plain literal it would end at the zero byte and leave just "a".
  const TextCase cases[] = {
      {"", {}, {}},
      {"window = true\n", "window=1", {}},
      {"integer-scale = yes\n", "integerScale=1", {}},
      {"music = false\n", "music=0", {}},
      {"sound = off\n", "sound=0", {}},
      {"music = 0\nsound = no\nwindow = 1\ninteger-scale = on", "music=0 sound=0 window=1 integerScale=1", {}},
      // Keys that say "on" for what the command line switches off.
      {"music = true\nsound = yes\n", {}, {}},
      {"window = false\n", {}, {}},
      // Later lines win, as later options do.
      {"window = true\nwindow = false\n", {}, {}},
      {"# a comment\n\n   # an indented one\n\t\nwindow=true\n", "window=1", {}},
      {"\twindow\t=\ttrue  \r\nmusic = false\r\n", "music=0 window=1", {}},
      {"\xEF\xBB\xBFwindow = true\n", "window=1", {}},
      // Bad lines: each one warned about by its number, the others still apply.
      {"windw = true\nwindow = true\n", "window=1", {{1, "unknown key 'windw'"}}},
      {"Window = true\n", {}, {{1, "unknown key 'Window'"}}},
      {"window = maybe\n", {}, {{1, "bad value 'maybe' for 'window' (true or false)"}}},
      {"window =\n", {}, {{1, "bad value '' for 'window'"}}},
      {"window = true # fullscreen off\n", {}, {{1, "bad value 'true # fullscreen off'"}}},
      {"music = false\nwindow\n", "music=0", {{2, "not a 'key = value' line: 'window'"}}},
      {"= true\n", {}, {{1, "no key before '='"}}},
      {"[zepa]\nwindow = true\n", "window=1", {{1, "not a 'key = value' line"}}},
      {"no-music = true\n", {}, {{1, "unknown key 'no-music' (write 'music = false')"}}},
      {"--window = true\n", {}, {{1, "keys are written without '--'"}}},
      {"help = true\nversion = true\n", {}, {{1, "'help' works only on the command line"}, {2, "'version'"}}},
      {"record = game.zrp\nreplay = game.zrp\n", {}, {{1, "'record' works only on the command line"}, {2, "'replay'"}}},
      // Bytes that are no text are shown as '?', never written to the terminal as they are.
      {"\x01\x1b[2J\xff\n"sv, {}, {{1, "not a 'key = value' line: '??[2J?'"}}},
      {"a\0b = true\n"sv, {}, {{1, "unknown key 'a?b'"}}},
      {"no newline at the end", {}, {{1, "not a 'key = value' line"}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    // Fresh for each case, so a setting from one text cannot hide a failure in the next.
    Options options;
    std::vector<std::string> warnings;
    ApplyConfigText(c.text, "zepa.conf", options, warnings);
    EXPECT_EQ(OptionChanges(options), c.expected);
    ExpectWarnings(warnings, c.warnings);
  }
}

TEST(ConfigFileTest, AQuotedPieceIsShort) {
  Options options;
  std::vector<std::string> warnings;
  // The unknown key is 5000 characters long, so a warning under 120 characters is possible only if
  // the quoted key is cut.
  ApplyConfigText(std::string(5000, 'x') + " = true\n", "zepa.conf", options, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_LT(warnings[0].size(), 120u) << warnings[0];
}

TEST(ConfigFileTest, ManyBadLinesAreCutShortAndTheGoodOnesStillApply) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "bogus\n";
  text += "window = true\n";
  Options options;
  std::vector<std::string> warnings;
  ApplyConfigText(text, "zepa.conf", options, warnings);
  EXPECT_TRUE(options.window);
  ASSERT_EQ(warnings.size(), kConfigFileMaxWarnings + 1);
  EXPECT_EQ(warnings[kConfigFileMaxWarnings - 1].rfind("zepa.conf:10: not a", 0), 0u);
  EXPECT_EQ(warnings.back(), "zepa.conf:11: more bad lines follow, not shown; they are ignored");
}

TEST(ConfigFileTest, ThePathFollowsTheXdgRules) {
  // A null pointer stands for an unset variable. An empty path is the answer when neither variable
  // gives an absolute folder, as in the last row, where both are relative.
  const struct {
    const char* xdg;
    const char* home;
    std::string path;
  } cases[] = {
      {"/cfg", "/home/ann", "/cfg/zepa/zepa.conf"},
      {"/cfg/", "/home/ann", "/cfg/zepa/zepa.conf"},
      {nullptr, "/home/ann", "/home/ann/.config/zepa/zepa.conf"},
      {nullptr, "/home/ann/", "/home/ann/.config/zepa/zepa.conf"},
      {"", "/home/ann", "/home/ann/.config/zepa/zepa.conf"},     // empty counts as unset
      {"cfg", "/home/ann", "/home/ann/.config/zepa/zepa.conf"},  // so does a relative one
      {"/cfg", nullptr, "/cfg/zepa/zepa.conf"},
      {nullptr, "/", "/.config/zepa/zepa.conf"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"cfg", "home/ann", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(ConfigFilePath(c.xdg, c.home), c.path);
  }
}

class ConfigFileOnDiskTest : public ::testing::Test {
 protected:
  std::filesystem::path Conf() const { return folder_.Path() / "zepa.conf"; }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the test reads them. Binary mode keeps them exactly as given.
  void Write(const std::string& text) const { std::ofstream(Conf(), std::ios::binary) << text; }
  std::vector<std::string> Read(Options& options) const {
    std::vector<std::string> warnings;
    ApplyConfigFile(Conf().string(), options, warnings);
    return warnings;
  }

  // GoogleTest builds a new fixture for each test, so no test sees a file another one wrote.
  test::TempFolder folder_;
};

TEST_F(ConfigFileOnDiskTest, AMissingFileIsNoWarning) {
  Options options;
  EXPECT_TRUE(Read(options).empty());
  EXPECT_EQ(OptionChanges(options), "");
}

TEST_F(ConfigFileOnDiskTest, AFileIsReadAndItsWarningsNameIt) {
  Write("window = true\nwindw = true\n");
  Options options;
  const auto warnings = Read(options);
  EXPECT_TRUE(options.window);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], Conf().string() + ":2: unknown key 'windw'; line ignored");
}

TEST_F(ConfigFileOnDiskTest, WhatIsNoRegularFileIsRefusedWithOneWarning) {
  // `make` puts the odd thing at the path it is handed, and `says` is the text that must follow
  // directly after that path in the warning.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string says;
  } cases[] = {
      {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }, ": is a directory"},
      // Opened without blocking: a pipe nobody writes to must not hold up the start.
      {"a pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ": is not a regular file"},
      {"a device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, ": is not a regular file"},
      {"a path through a file", [](const auto&) {}, ": cannot open it: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's name doubles as its file name, so the cases share one folder without colliding.
    std::filesystem::path path = folder_.Path() / c.what;
    c.make(path);
    // Here zepa.conf is a regular file and the path asked for is zepa.conf/zepa.conf, so the open
    // fails because a parent is not a folder, not because the file is missing.
    if (std::string_view(c.what) == "a path through a file") {
      Write("window = true\n");
      path = Conf() / "zepa.conf";
    }
    Options options;
    std::vector<std::string> warnings;
    ApplyConfigFile(path.string(), options, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(path.string() + c.says, 0), 0u) << warnings[0];
    EXPECT_EQ(OptionChanges(options), "");
  }
}

TEST_F(ConfigFileOnDiskTest, AFileThatMayNotBeReadIsWarnedAbout) {
  // Permission bits do not stop root from reading, so the open would succeed and the expected
  // warning would never come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Write("window = true\n");
  std::filesystem::permissions(Conf(), std::filesystem::perms::none);
  Options options;
  const auto warnings = Read(options);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], Conf().string() + ": cannot open it: Permission denied; file ignored");
  EXPECT_FALSE(options.window);
}

TEST_F(ConfigFileOnDiskTest, OnlyTheLinesWithinTheCapAreRead) {
  // A file exactly at the cap is read whole and without a warning.
  std::string text = "window = true\n";
  // Pads with one comment line to the exact cap: 14 bytes of "window = true" with its newline,
  // 65521 '#' and a last newline make 65536.
  text += std::string(kConfigFileMaxBytes - text.size() - 1, '#') + "\n";
  ASSERT_EQ(text.size(), kConfigFileMaxBytes);
  Write(text);
  Options atCap;
  EXPECT_TRUE(Read(atCap).empty());
  EXPECT_TRUE(atCap.window);

  // One byte more: the warning, and the line the cap cuts through is left out with the rest.
  text.pop_back();
  // The 'x' takes the old newline's place as byte 65536 and the new newline becomes byte 65537.
  // The cap therefore ends inside the comment line, and the music line lies wholly beyond it.
  text += "x\nmusic = false\n";
  // Another 140000 bytes, so the file is far over the cap and not just a few bytes past it.
  for (int i = 0; i < 10000; ++i) text += "sound = false\n";
  Write(text);
  Options large;
  const auto warnings = Read(large);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  EXPECT_EQ(warnings[0],
            Conf().string() + ": larger than 65536 bytes; only the lines within its first 65536 bytes are read");
  // Neither music=0 nor sound=0 may appear, as both settings stand after the cap.
  EXPECT_EQ(OptionChanges(large), "window=1");
}

// The command line over the file, read from where the environment says.
class StartupOptionsTest : public ConfigFileOnDiskTest {
 protected:
  // The environment belongs to the whole process, so both variables are saved before a test
  // changes them. HOME is included because one test below replaces it.
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate getenv's pointer, and nullopt
      // keeps an unset variable apart from an empty one.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::create_directories(folder_.Path() / "cfg/zepa");
    ::setenv("XDG_CONFIG_HOME", (folder_.Path() / "cfg").c_str(), 1);
  }
  // Runs even after a failed ASSERT in the test body. A variable that was unset before is removed
  // again, not left empty.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // Unlike Write, this puts the file where XDG_CONFIG_HOME leads, since ParseStartupOptions is
  // given no path.
  void WriteConf(const std::string& text) const {
    std::ofstream(folder_.Path() / "cfg/zepa/zepa.conf", std::ios::binary) << text;
  }
  // Takes the words by value because it puts the program's name in front, the place argv[0] has in
  // a real start.
  ParsedOptions Start(std::vector<const char*> words, std::vector<std::string>& warnings) const {
    words.insert(words.begin(), "zepa");
    return ParseStartupOptions(static_cast<int>(words.size()), words.data(), warnings);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StartupOptionsTest, TheCommandLineWinsOverTheFile) {
  // The misspelt third line gives one warning in every case below, which proves that the file was
  // read even where the command line overrides its settings.
  WriteConf("window = true\nmusic = false\nintegr-scale = true\n");
  // The file alone gives "music=0 window=1". A word that returns a setting to its default takes it
  // out of the list, so "--music" leaves just "window=1".
  const struct {
    std::vector<const char*> words;
    std::string expected;
  } cases[] = {
      {{}, "music=0 window=1"},
      {{"--no-window"}, "music=0"},
      {{"--music"}, "window=1"},
      {{"--integer-scale", "--no-sound"}, "music=0 sound=0 window=1 integerScale=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::vector<std::string> warnings;
    const ParsedOptions parsed = Start(c.words, warnings);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(OptionChanges(parsed.options), c.expected);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cfg/zepa/zepa.conf:3: unknown key 'integr-scale'"), std::string::npos);
  }
}

TEST_F(StartupOptionsTest, HelpVersionAndABadCommandLineNeverReadTheFile) {
  // Both lines are bad, so any reading of this file would show up as warnings.
  WriteConf("bogus\nhelp = true\n");
  for (const std::vector<const char*>& words :
       {std::vector<const char*>{"--help"}, {"--version"}, {"--bogus"}, {"--record"}}) {
    SCOPED_TRACE(::testing::PrintToString(words));
    std::vector<std::string> warnings;
    Start(words, warnings);
    EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  }
  // The counter-check: with no words the same file gives its two warnings, so the silence above
  // comes from not reading it. Its "help = true" is refused and leaves help off.
  std::vector<std::string> warnings;
  const ParsedOptions parsed = Start({}, warnings);
  EXPECT_FALSE(parsed.options.help);
  EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(StartupOptionsTest, AnEmptyXdgConfigHomeFallsBackToHome) {
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("HOME", folder_.Path().c_str(), 1);
  // The cfg folder from SetUp holds no file in this test, so sound can be switched off only by the
  // file under HOME.
  std::filesystem::create_directories(folder_.Path() / ".config/zepa");
  std::ofstream(folder_.Path() / ".config/zepa/zepa.conf") << "sound = false\n";
  std::vector<std::string> warnings;
  EXPECT_FALSE(Start({}, warnings).options.sound);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace zepa
