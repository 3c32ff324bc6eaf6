// The fault table (docs/faults.md): what the whole program does, from start-up on the headless
// host, when the machine or its files misbehave: no audio device, missing and damaged pictures,
// pictures that are FIFOs or folders, odd and undersized pictures, joysticks that refuse reads,
// vanish mid-match or signal in bursts, the 32-bit clock wrapping inside a frame, a stall like a
// minimised window, and the ways out (quit chord, click, closed window) on every kind of screen.
// Every row ends either in the program's own error report or in the normal end of the process;
// none in a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "app/form1.h"
#include "input/keyboard_codes.h"
#include "sound/sound.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

// ---------------------------------------------------------------------------------------------
// Pictures in the encodings the game may be handed, all showing the same pixels.

using test::Put16;
using test::Put32;

enum class Encoding { k24Bit, k32Bit, k16Bit565, k8BitPalette, k4BitPalette, kRle8 };

// Sixteen colours, black first, each exactly representable in RGB565 so that every encoding
// converts to the same display pixels.
constexpr uint32_t kPalette[16] = {0x000000, 0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00, 0x00FCF8, 0xF800F8, 0xF8FCF8,
                                   0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080, 0x808080, 0x406020};

using ColourIndex = std::function<int(int x, int y)>;

std::vector<uint8_t> EncodeBmp(Encoding encoding, int width, int height, const ColourIndex& index) {
  const bool palettized =
      encoding == Encoding::k8BitPalette || encoding == Encoding::k4BitPalette || encoding == Encoding::kRle8;
  uint16_t bits = 24;
  uint32_t compression = 0;
  switch (encoding) {
    case Encoding::k24Bit:
      bits = 24;
      break;
    case Encoding::k32Bit:
      bits = 32;
      break;
    case Encoding::k16Bit565:
      bits = 16;
      compression = 3;
      break;
    case Encoding::k8BitPalette:
      bits = 8;
      break;
    case Encoding::k4BitPalette:
      bits = 4;
      break;
    case Encoding::kRle8:
      bits = 8;
      compression = 1;
      break;
  }
  std::vector<uint8_t> pixels;
  for (int y = height - 1; y >= 0; --y) {
    if (encoding == Encoding::kRle8) {
      for (int x = 0; x < width;) {
        const int colour = index(x, y);
        int run = 1;
        while (x + run < width && run < 255 && index(x + run, y) == colour) ++run;
        pixels.push_back(static_cast<uint8_t>(run));
        pixels.push_back(static_cast<uint8_t>(colour));
        x += run;
      }
      pixels.insert(pixels.end(), {0, 0});
      continue;
    }
    const size_t start = pixels.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = kPalette[index(x, y)];
      switch (encoding) {
        case Encoding::k24Bit:
        case Encoding::k32Bit:
          pixels.push_back(static_cast<uint8_t>(rgb));
          pixels.push_back(static_cast<uint8_t>(rgb >> 8));
          pixels.push_back(static_cast<uint8_t>(rgb >> 16));
          if (encoding == Encoding::k32Bit) pixels.push_back(0);
          break;
        case Encoding::k16Bit565:
          Put16(pixels, test::Rgb888To565(rgb));
          break;
        case Encoding::k8BitPalette:
          pixels.push_back(static_cast<uint8_t>(index(x, y)));
          break;
        case Encoding::k4BitPalette:
          if (x % 2 == 0) {
            pixels.push_back(static_cast<uint8_t>(index(x, y) << 4));
          } else {
            pixels.back() = static_cast<uint8_t>(pixels.back() | index(x, y));
          }
          break;
        case Encoding::kRle8:
          break;
      }
    }
    while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
  }
  if (encoding == Encoding::kRle8) pixels.insert(pixels.end(), {0, 1});

  std::vector<uint8_t> header;
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  Put16(header, 1);
  Put16(header, bits);
  Put32(header, compression);
  Put32(header, static_cast<uint32_t>(pixels.size()));
  Put32(header, 2835);
  Put32(header, 2835);
  Put32(header, palettized ? 16 : 0);
  Put32(header, 0);
  if (encoding == Encoding::k16Bit565) {
    Put32(header, 0xF800);
    Put32(header, 0x07E0);
    Put32(header, 0x001F);
  }
  if (palettized) {
    for (uint32_t c : kPalette) Put32(header, c);
  }
  std::vector<uint8_t> file{'B', 'M'};
  Put32(file, static_cast<uint32_t>(14 + header.size() + pixels.size()));
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(14 + header.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// Sheet and background patterns with plenty of edges and some black (transparent) areas.
int SheetIndex(int x, int y) { return ((x / 7) * 3 + (y / 5) + (x * y) % 3) % 16; }
int BackIndex(int x, int y) { return 1 + ((x / 40) + (y / 30) * 3) % 15; }

// ---------------------------------------------------------------------------------------------
// A whole program on the headless host, from Form_Load to the end of the process, with a script
// run after every presented frame.

enum class Screen { kModeMenu, kOptionScreen, kTransition, kMatch };

const char* ScreenName(Screen s) {
  switch (s) {
    case Screen::kModeMenu:
      return "mode menu";
    case Screen::kOptionScreen:
      return "option screen";
    case Screen::kTransition:
      return "transition";
    case Screen::kMatch:
      return "match";
  }
  return "?";
}

struct FrameLimit {};

class ProgramRun {
 public:
  explicit ProgramRun(bool standardPictures = true) : hp(standardPictures) {}

  void WritePicture(const char* name, const std::vector<uint8_t>& bytes) { test::WriteFile(hp.Folder() / name, bytes); }

  // Runs start-up and the front end until the process ends; returns its status. `afterFrame`
  // runs after each presented frame.
  int Run(const std::function<void()>& afterFrame, uint64_t frameLimit = 6000) {
    hp.host.SetFrameHook([&, frameLimit](uint64_t frame) {
      ClassifyFrame();
      if (frame > frameLimit) throw FrameLimit{};
      afterFrame();
    });
    try {
      hp.form->Form_Load();
    } catch (const ProcessEnd& end) {
      return end.status;
    } catch (const FrameLimit&) {
      ADD_FAILURE() << "still running after " << frameLimit << " frames";
    }
    return -1;
  }

  uint64_t Frame() const { return hp.host.PresentedFrames(); }
  // The screen the frame just presented belongs to: only match frames leave the title's bounce
  // alone; the menus draw their words (two random numbers a letter), the transitions none.
  Screen LastScreen() const { return screen_; }
  uint64_t FramesOnScreen() const { return framesOnScreen_; }
  void Hold(uint8_t key, bool down = true) { hp.host.Keys().SetKey(key, down); }
  void Release(uint8_t key) { Hold(key, false); }
  HeadlessInput& Devices() { return hp.host.Keys(); }

  HeadlessProgram hp;
  Program& p = *hp.program;

 private:
  void ClassifyFrame() {
    const bool titleMoved = p.frontEnd.TitleAngle[0] != lastTitle_;
    const uint64_t drawn = p.random.Drawn() - lastDrawn_;
    lastTitle_ = p.frontEnd.TitleAngle[0];
    lastDrawn_ = p.random.Drawn();
    Screen now = Screen::kMatch;
    if (titleMoved) {
      now = drawn == 0 ? Screen::kTransition : drawn == kOptionScreenDraws ? Screen::kOptionScreen : Screen::kModeMenu;
    }
    framesOnScreen_ = now == screen_ ? framesOnScreen_ + 1 : 1;
    screen_ = now;
  }

  static constexpr uint64_t kOptionScreenDraws = 2 * (6 + 7 + 4 + 7 + 4 + 2 + 6);
  double lastTitle_ = 0;
  uint64_t lastDrawn_ = 0;
  Screen screen_ = Screen::kModeMenu;
  uint64_t framesOnScreen_ = 0;
};

// A script: steps taken in order, at most one after each frame, each once its condition holds.
struct Step {
  std::function<bool(ProgramRun&)> when;
  std::function<void(ProgramRun&)> act;
};

class Script {
 public:
  Script(ProgramRun& run, std::vector<Step> steps) : run_(run), steps_(std::move(steps)) {}
  void operator()() {
    if (next_ < steps_.size() && steps_[next_].when(run_)) steps_[next_++].act(run_);
  }
  bool Finished() const { return next_ == steps_.size(); }

 private:
  ProgramRun& run_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};

// The next frame.
bool Always(ProgramRun&) { return true; }
std::function<bool(ProgramRun&)> OnScreenFor(Screen screen, uint64_t frames) {
  return [screen, frames](ProgramRun& r) { return r.LastScreen() == screen && r.FramesOnScreen() >= frames; };
}
// Once a menu is on the screen, key set 1 walks its cursor to an item and chooses it; the button
// is let go a frame later.
std::vector<Step> Choose(int item) {
  return {
      {[item](ProgramRun& r) {
         const bool onMenu = r.LastScreen() == Screen::kModeMenu || r.LastScreen() == Screen::kOptionScreen;
         const int cursor = r.p.frontEnd.MenuCursor;
         r.Hold(DIK_DOWN, onMenu && cursor < item);
         r.Hold(DIK_UP, onMenu && cursor > item);
         return onMenu && cursor == item;
       },
       [](ProgramRun& r) { r.Hold(DIK_SLASH); }},
      {Always, [](ProgramRun& r) { r.Release(DIK_SLASH); }},
  };
}
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Player 1 chooses joystick 1 on the option screen ("KEY1" -> "JOY1", then "OK") and the mode
// menu starts a two-player match.
std::vector<Step> BattleWithPlayer1OnJoystick1() {
  return Then(Then(Then(Choose(2), {{OnScreenFor(Screen::kOptionScreen, 2), [](ProgramRun&) {}}}), Choose(0)),
              Then(Then(Choose(2), {{OnScreenFor(Screen::kModeMenu, 2), [](ProgramRun&) {}}}), Choose(1)));
}

// ---------------------------------------------------------------------------------------------
// Rows: start-up faults. The program stops before its first frame with its error report.

struct StartUpFault {
  const char* name;
  bool audio;
  const char* file;                             // the picture replaced (or nullptr)
  std::function<std::vector<uint8_t>()> bytes;  // its bytes; nullptr: the file is missing
  const char* reason;                           // in the error report
};

// The message box must fit a 640 x 480 screen: short lines, the file by its name and no folders;
// the places looked in stay on standard error.
void ExpectABriefBox(const std::string& text) {
  size_t lineStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    const std::string line = text.substr(lineStart, i - lineStart);
    const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(characters, 72) << "a line too long for the box: " << line;
    lineStart = i + 1;
  }
  EXPECT_EQ(text.find('/'), std::string::npos) << "a folder in the box: " << text;
}

TEST(FaultTableTest, StartUpFaultsStopBeforeTheFirstFrameWithAReport) {
  const std::vector<uint8_t> good = test::MakeBmp24(8, 8, test::SheetColour);
  const std::vector<StartUpFault> faults = {
      {"no audio device", false, nullptr, nullptr, "サウンドデバイス"},
      {"chr.bmp missing", true, "chr.bmp", nullptr, "Cannot find the picture chr.bmp"},
      {"back.bmp missing", true, "back.bmp", nullptr, "Cannot find the picture back.bmp"},
      {"chr.bmp empty", true, "chr.bmp", [] { return std::vector<uint8_t>{}; }, "empty"},
      {"back.bmp truncated", true, "back.bmp",
       [] {
         std::vector<uint8_t> b = test::MakeBmp24(640, 480, test::BackColour);
         b.resize(b.size() / 2);
         return b;
       },
       "truncated"},
      {"chr.bmp with a wrong signature", true, "chr.bmp",
       [good] {
         std::vector<uint8_t> b = good;
         b[0] = 'P';
         b[1] = 'K';
         return b;
       },
       "not a BMP"},
      {"chr.bmp claiming 100000 x 100000", true, "chr.bmp",
       [good] {
         std::vector<uint8_t> b = good;
         for (size_t at : {size_t{18}, size_t{22}}) {
           b[at] = 0xA0;
           b[at + 1] = 0x86;
           b[at + 2] = 0x01;
         }
         return b;
       },
       "100000 x 100000"},
  };
  for (const StartUpFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    HeadlessProgram hp;
    hp.host.SetAudioAvailable(fault.audio);
    if (fault.file != nullptr) {
      const std::filesystem::path path = hp.Folder() / fault.file;
      std::filesystem::remove(path);
      if (fault.bytes) test::WriteFile(path, fault.bytes());
    }
    EXPECT_EQ(RunGame(hp.host), 1);
    EXPECT_EQ(hp.host.PresentedFrames(), 0u);
    EXPECT_FALSE(hp.host.WindowShown());
    ASSERT_EQ(hp.host.MessageBoxes().size(), 1u);
    EXPECT_NE(hp.host.MessageBoxes().front().find(fault.reason), std::string::npos) << hp.host.MessageBoxes().front();
    ExpectABriefBox(hp.host.MessageBoxes().front());
    ASSERT_FALSE(hp.host.Errors().empty());
    if (fault.file != nullptr) {
      EXPECT_NE(hp.host.Errors().front().find(fault.file), std::string::npos) << hp.host.Errors().front();
    }
    if (!fault.audio) {
      // The sound check comes before the display is opened: the screen never changes.
      for (const std::string& call : hp.host.Calls()) EXPECT_NE(call, "OpenDisplay");
    }
  }
}

// A FIFO, a folder or a device named like a picture is refused at once with the usual report
// naming the file: opening a FIFO that nobody writes to would otherwise wait forever.
TEST(FaultTableTest, APictureThatIsNotARegularFileIsRefusedWithoutWaiting) {
  const struct {
    const char* kind;
    const char* reason;
  } kinds[] = {{"fifo", "not a regular file (a FIFO)"}, {"folder", "not a regular file (a folder)"}};
  for (const char* file : {"chr.bmp", "back.bmp"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(file) + " a " + kind.kind);
      HeadlessProgram hp;
      const std::filesystem::path path = hp.Folder() / file;
      std::filesystem::remove(path);
      if (std::string_view(kind.kind) == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      } else {
        std::filesystem::create_directory(path);
      }
      std::future<int> status = std::async(std::launch::async, [&] { return RunGame(hp.host); });
      if (status.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "start-up still waits on the " << kind.kind << " after 10 s";
        // Let the stuck reader go: a writer that opens and closes gives it the end of the file.
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      }
      EXPECT_EQ(status.get(), 1);
      EXPECT_EQ(hp.host.PresentedFrames(), 0u);
      ASSERT_EQ(hp.host.MessageBoxes().size(), 1u);
      const std::string& box = hp.host.MessageBoxes().front();
      EXPECT_NE(box.find(file), std::string::npos) << box;
      EXPECT_NE(box.find(kind.reason), std::string::npos) << box;
      ExpectABriefBox(box);
      ASSERT_FALSE(hp.host.Errors().empty());
      EXPECT_NE(hp.host.Errors().front().find(path.lexically_normal().string()), std::string::npos)
          << hp.host.Errors().front();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Rows: pictures that load. A session through every kind of screen: the mode menu, the curtain
// and a single-player match, the panel swap to the option screen and back, a two-player match in
// which both players fire; then a click.

// The panel swap to the option screen, "CANCEL" and the swap back, then the curtain and a
// single-player match in which player 1 fires three shots, then a click.
std::vector<Step> TourOfTheScreens() {
  return Then(Then(Then(Choose(2), {{OnScreenFor(Screen::kOptionScreen, 3), [](ProgramRun&) {}}}), Choose(3)),
              {{OnScreenFor(Screen::kModeMenu, 3), [](ProgramRun& r) { r.Hold(DIK_SLASH); }},  // SINGLE
               {Always, [](ProgramRun& r) { r.Release(DIK_SLASH); }},
               {OnScreenFor(Screen::kMatch, 2), [](ProgramRun& r) { r.Hold(DIK_SLASH); }},
               {Always, [](ProgramRun& r) { r.Release(DIK_SLASH); }},
               {Always, [](ProgramRun& r) { r.Hold(DIK_SLASH); }},
               {Always, [](ProgramRun& r) { r.Release(DIK_SLASH); }},
               {Always, [](ProgramRun& r) { r.Hold(DIK_SLASH); }},
               {Always, [](ProgramRun& r) { r.Release(DIK_SLASH); }},
               {OnScreenFor(Screen::kMatch, 220), [](ProgramRun& r) { r.hp.host.QueueClick(); }}});
}

// The frame just presented, reduced to a hash so that two sessions can be compared frame by frame.
size_t FrameHash(const ProgramRun& run) {
  const std::vector<uint16_t>& frame = run.hp.host.LastFrame();
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(uint16_t)));
}

// Frames of a session, each reduced to a hash.
std::vector<size_t> SessionFrames(ProgramRun& run, std::vector<Step> steps, int* status = nullptr) {
  std::vector<size_t> hashes;
  Script script(run, std::move(steps));
  const int ended = run.Run([&] {
    hashes.push_back(FrameHash(run));
    script();
  });
  if (status != nullptr) *status = ended;
  return hashes;
}

// Through the option screen and back, then a two-player match in which both players fire, then
// out with a click.
std::vector<Step> OptionsThenBattle() {
  return Then(Then(Then(Choose(2), {{OnScreenFor(Screen::kOptionScreen, 3), [](ProgramRun&) {}}}), Choose(3)),
              Then(Then({{OnScreenFor(Screen::kModeMenu, 2), [](ProgramRun&) {}}}, Choose(1)),
                   {{OnScreenFor(Screen::kMatch, 2),
                     [](ProgramRun& r) {
                       r.Hold(DIK_SLASH);
                       r.Hold(DIK_X);
                     }},
                    {Always,
                     [](ProgramRun& r) {
                       r.Release(DIK_SLASH);
                       r.Release(DIK_X);
                     }},
                    {OnScreenFor(Screen::kMatch, 40), [](ProgramRun& r) { r.hp.host.QueueClick(); }}}));
}

TEST(FaultTableTest, EveryEncodingOfThePicturesShowsTheSameFrames) {
  const auto framesWith = [](Encoding encoding) {
    ProgramRun run(false);
    run.WritePicture("chr.bmp", EncodeBmp(encoding, 640, 256, SheetIndex));
    run.WritePicture("back.bmp", EncodeBmp(encoding, 640, 480, BackIndex));
    int status = -1;
    std::vector<size_t> a = SessionFrames(run, TourOfTheScreens(), &status);
    EXPECT_EQ(status, 0);
    return a;
  };
  const std::vector<size_t> reference = framesWith(Encoding::k24Bit);
  ASSERT_GT(reference.size(), 300u);
  const struct {
    const char* name;
    Encoding encoding;
  } encodings[] = {{"32-bit", Encoding::k32Bit},
                   {"16-bit 5-6-5", Encoding::k16Bit565},
                   {"8-bit palettized", Encoding::k8BitPalette},
                   {"4-bit palettized", Encoding::k4BitPalette},
                   {"RLE8", Encoding::kRle8}};
  for (const auto& e : encodings) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(framesWith(e.encoding), reference);
  }
}

// A copy that reaches outside a sheet is refused and draws nothing, just as a copy of black
// (transparent) pixels would: a 1 x 1 character sheet shows the same frames as an all-black one,
// and a 1 x 1 background the same as a background of its one colour.
TEST(FaultTableTest, OneByOnePicturesDrawAsTransparentOrUniformSheets) {
  const auto run = [](const std::vector<uint8_t>& chr, const std::vector<uint8_t>& back, std::vector<Step> steps) {
    ProgramRun r(false);
    r.WritePicture("chr.bmp", chr);
    r.WritePicture("back.bmp", back);
    int status = -1;
    std::vector<size_t> frames = SessionFrames(r, std::move(steps), &status);
    EXPECT_EQ(status, 0);
    return frames;
  };
  const std::vector<uint8_t> back = EncodeBmp(Encoding::k24Bit, 640, 480, BackIndex);
  const std::vector<uint8_t> chr = EncodeBmp(Encoding::k24Bit, 640, 256, SheetIndex);
  const auto white = [](int, int) { return 7; };
  {
    SCOPED_TRACE("1 x 1 chr.bmp");
    const std::vector<size_t> tiny = run(EncodeBmp(Encoding::k24Bit, 1, 1, white), back, OptionsThenBattle());
    EXPECT_EQ(tiny, run(EncodeBmp(Encoding::k24Bit, 640, 256, [](int, int) { return 0; }), back, OptionsThenBattle()));
    EXPECT_GT(tiny.size(), 150u);
  }
  {
    // The stretched background looks the same; the curtain halves, copied from the background
    // unstretched, are refused and leave the menu showing under them.
    SCOPED_TRACE("1 x 1 back.bmp");
    std::vector<Screen> screens;
    const auto session = [&](const std::vector<uint8_t>& background, bool keepScreens) {
      ProgramRun r(false);
      r.WritePicture("chr.bmp", chr);
      r.WritePicture("back.bmp", background);
      Script script(r, TourOfTheScreens());
      std::vector<size_t> frames;
      const int status = r.Run([&] {
        frames.push_back(FrameHash(r));
        if (keepScreens) screens.push_back(r.LastScreen());
        script();
      });
      EXPECT_EQ(status, 0);
      return frames;
    };
    const std::vector<size_t> tiny = session(EncodeBmp(Encoding::k24Bit, 1, 1, white), true);
    const std::vector<size_t> uniform = session(EncodeBmp(Encoding::k24Bit, 640, 480, white), false);
    ASSERT_EQ(tiny.size(), uniform.size());
    // A transition followed by the match is the curtain; the others are the panel swaps.
    std::vector<bool> curtain(screens.size(), false);
    bool matchNext = false;
    for (size_t i = screens.size(); i-- > 0;) {
      if (screens[i] != Screen::kTransition) matchNext = screens[i] == Screen::kMatch;
      curtain[i] = screens[i] == Screen::kTransition && matchNext;
    }
    int curtainFrames = 0;
    for (size_t i = 0; i < tiny.size(); ++i) {
      if (curtain[i]) {
        ++curtainFrames;
        EXPECT_NE(tiny[i], uniform[i]) << "curtain frame " << i + 1;
      } else {
        EXPECT_EQ(tiny[i], uniform[i]) << "frame " << i + 1 << " (" << ScreenName(screens[i]) << ")";
      }
    }
    EXPECT_EQ(curtainFrames, 16);
  }
}

// A character sheet smaller than the rectangles the game reads: the copies wholly inside it are
// drawn, every copy reaching past its edge is refused whole, and nothing is read outside it.
TEST(FaultTableTest, ASheetSmallerThanItsRectanglesDrawsOnlyWhatLiesInside) {
  ProgramRun run(false);
  constexpr int kWidth = 300;   // ends inside the glyph grid (295 on), the title letters and backdrop sprite
  constexpr int kHeight = 100;  // holds the unit sprites (rows 64 to 96), not the bases (160 on)
  run.WritePicture("chr.bmp", test::MakeBmp24(kWidth, kHeight, test::SheetColour));
  run.WritePicture("back.bmp", test::MakeBmp24(640, 480, test::BackColour));
  bool sawMenu = false;
  bool sawTower = false;
  Script script(run,
                Then(Choose(1), {{OnScreenFor(Screen::kMatch, 100), [](ProgramRun& r) { r.hp.host.QueueClick(); }}}));
  const int status = run.Run([&] {
    const std::vector<uint16_t>& frame = run.hp.host.LastFrame();
    const auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)]; };
    if (run.LastScreen() == Screen::kModeMenu && !sawMenu) {
      sawMenu = true;
      // The title letters would stand in x 350..624, y 20..178; only the background shows there.
      for (int y = 20; y < 178; ++y) {
        for (int x = 350; x < 624; ++x)
          ASSERT_EQ(at(x, y), test::Rgb888To565(test::BackColour(x, y))) << x << ", " << y;
      }
    }
    if (run.LastScreen() == Screen::kMatch && run.FramesOnScreen() == 60) {
      // Units above the base come from the sheet's row 64; the bases (row 160) are refused.
      const Unit& unit = run.p.match.Players[1].units[1];
      const int x = static_cast<int>(unit.x) + 40;
      const int y = static_cast<int>(unit.y) + 20;
      sawTower = at(x, y) == test::Rgb888To565(test::SheetColour(40, 64 + 20));
    }
    script();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(sawTower);
}

// ---------------------------------------------------------------------------------------------
// Rows: joysticks. Player 1 plays on joystick 1 in a two-player match.

constexpr int16_t kJoy1Row = FirstJoystickDevice;
constexpr int kYAxis = 1;

// Player 1 chooses joystick 1 on the option screen, then the mode menu starts a two-player match
// (key set 1 still drives the menus); `inMatch` runs after each match frame with its number; a
// click ends the program after `matchFrames` of them.
int PlayWithJoystick(ProgramRun& run, const std::function<void(uint64_t)>& inMatch, uint64_t matchFrames) {
  Script script(run, BattleWithPlayer1OnJoystick1());
  uint64_t played = 0;
  return run.Run([&] {
    if (run.LastScreen() != Screen::kMatch || !script.Finished()) {
      script();
      return;
    }
    EXPECT_EQ(run.p.input.PlayerDevice[1], kJoy1Row);
    ++played;
    inMatch(played);
    if (played == matchFrames) run.hp.host.QueueClick();
  });
}

int16_t Row(const ProgramRun& run, int16_t row, int control) { return run.p.input.InputState[row][control]; }

TEST(FaultTableTest, AJoystickReadRefusedAsNotAcquiredOrLostKeepsItsRowUntilAReadSucceeds) {
  const struct {
    const char* name;
    DeviceStatus failure;
  } failures[] = {{"not acquired", DeviceStatus::kNotAcquired}, {"input lost", DeviceStatus::kInputLost}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    ProgramRun run;
    run.Devices().AddJoystick();
    uint64_t firedAt = 0;
    const int status = PlayWithJoystick(
        run,
        [&](uint64_t frame) {
          if (frame == 5) {
            run.Devices().Refuse(0, JoystickStep::kRead, failure.failure);
            run.Devices().SetButton(0, 1, true);  // fire
          }
          if (frame > 5 && frame <= 40) {
            EXPECT_EQ(Row(run, kJoy1Row, Button2), 0) << "match frame " << frame;
            EXPECT_EQ(run.p.match.Players[1].ammo, 5) << "match frame " << frame;
          }
          if (frame == 40) {
            // Reads work again; the next change is read whole, the button pressed meanwhile too.
            run.Devices().Refuse(0, JoystickStep::kRead, DeviceStatus::kOk);
            run.Devices().SetAxis(0, kYAxis, kRawAxisMin);
          }
          if (frame > 40 && firedAt == 0 && run.p.match.Players[1].ammo == 4) firedAt = frame;
        },
        60);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
    EXPECT_NE(firedAt, 0u) << "the press was never read once reads worked again";
    EXPECT_LE(firedAt, 43u);
  }
}

// Any other failure of a read is ignored and the copy runs with what the last good read of any
// joystick left: joystick 1's row shows joystick 2's button.
TEST(FaultTableTest, AJoystickReadFailingOtherwiseCopiesTheLastGoodReadOfAnyJoystick) {
  ProgramRun run;
  run.Devices().AddJoystick();
  run.Devices().AddJoystick();
  run.Devices().SetButton(1, 0, true);  // joystick 2's first button, held from the start
  const int status = PlayWithJoystick(
      run,
      [&](uint64_t frame) {
        if (frame == 5) {
          EXPECT_EQ(Row(run, kJoy1Row, Button1), 0);
          run.Devices().Refuse(0, JoystickStep::kRead);
          run.Devices().SetAxis(0, kYAxis, kRawAxisMax);  // a change, so a notification
        }
        if (frame == 7) {
          EXPECT_EQ(Row(run, kJoy1Row, Button1), -1);
          EXPECT_EQ(Row(run, kJoy1Row + 1, Button1), -1);
          EXPECT_EQ(Row(run, kJoy1Row, AxisY), 0);  // joystick 2's stick is centred
        }
      },
      30);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
}

// Unplugged in the middle of a match, the joystick's row keeps what it last read, so the match
// goes on as if the stick were still held; plugged back in, its row follows it again.
TEST(FaultTableTest, AJoystickUnpluggedMidMatchFreezesItsRowAndTheMatchGoesOn) {
  ProgramRun run;
  run.Devices().AddJoystick();
  uint64_t matchFramesAfterUnplug = 0;
  uint64_t backAt = 0;
  const int status = PlayWithJoystick(
      run,
      [&](uint64_t frame) {
        if (frame == 10) {
          run.Devices().SetAxis(0, kYAxis, kRawAxisMin);  // up
          run.Devices().SetButton(0, 0, true);            // thrust
        }
        if (frame == 20) {
          EXPECT_EQ(Row(run, kJoy1Row, AxisY), -1);
          EXPECT_EQ(Row(run, kJoy1Row, Button1), -1);
          run.Devices().Unplug(0);
          run.Devices().SetAxis(0, kYAxis, 0);
          run.Devices().SetButton(0, 0, false);
        }
        if (frame > 20 && frame <= 200) {
          EXPECT_EQ(Row(run, kJoy1Row, AxisY), -1) << "match frame " << frame;
          EXPECT_EQ(Row(run, kJoy1Row, Button1), -1) << "match frame " << frame;
          ++matchFramesAfterUnplug;
        }
        if (frame == 200) run.Devices().Replug(0);
        if (frame > 200 && backAt == 0 && Row(run, kJoy1Row, AxisY) == 0 && Row(run, kJoy1Row, Button1) == 0)
          backAt = frame;
      },
      230);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
  EXPECT_EQ(matchFramesAfterUnplug, 180u);
  EXPECT_NE(backAt, 0u) << "the row never followed the joystick again";
  EXPECT_LE(backAt, 205u);
}

// No joystick at start-up, player 1 put on JOY1 all the same; a pad plugged in mid-match takes
// joystick 1's row and player 1 plays with it: its fire button spends a shot.
TEST(FaultTableTest, APadPluggedInMidMatchDrivesThePlayerOnJoy1) {
  ProgramRun run;
  uint64_t firedAt = 0;
  const int status = PlayWithJoystick(
      run,
      [&](uint64_t frame) {
        if (frame == 10) {
          EXPECT_EQ(run.p.input.DeviceCount, 0);
          run.Devices().AddJoystick();
          run.hp.host.QueueJoystickAttached();
        }
        if (frame == 12) {
          EXPECT_EQ(run.p.input.DeviceCount, 1);
          EXPECT_EQ(run.p.match.Players[1].ammo, 5);
          run.Devices().SetButton(0, 1, true);  // fire
        }
        if (frame > 12 && firedAt == 0 && run.p.match.Players[1].ammo == 4) firedAt = frame;
      },
      30);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
  EXPECT_NE(firedAt, 0u) << "the plugged-in pad never fired";
  EXPECT_LE(firedAt, 15u);
}

// A thousand changes on three joysticks between two frames: they reach the game as one
// notification, after which every row shows its joystick's last state, and the frame after
// is as long as any other.
TEST(FaultTableTest, ABurstOfNotificationsIsTakenAsOneAndLeavesTheLastState) {
  ProgramRun run;
  for (int j = 0; j < 3; ++j) run.Devices().AddJoystick();
  int readsBefore[3] = {};
  uint32_t burstAt = 0;
  const int status = PlayWithJoystick(
      run,
      [&](uint64_t frame) {
        if (frame == 10) {
          for (int j = 0; j < 3; ++j) readsBefore[j] = run.Devices().JoystickReads(j);
          for (int n = 0; n < 1000; ++n) {
            const int j = n % 3;
            run.Devices().SetAxis(j, kYAxis, n % 2 == 0 ? kRawAxisMin : kRawAxisMax);
            run.Devices().SetButton(j, n % 3, n % 5 == 0);
          }
          burstAt = run.hp.host.Now();
        }
        if (frame == 11) {
          const uint32_t length = run.hp.host.Now() - burstAt;
          EXPECT_GE(length, 6u);
          EXPECT_LE(length, 12u);
          // The last changes: n = 999 (joystick 0: down, button 0 up), 998 (joystick 2: up,
          // button 2 up), 997 (joystick 1: down, button 1 up).
          EXPECT_EQ(Row(run, kJoy1Row, AxisY), 1);
          EXPECT_EQ(Row(run, kJoy1Row + 1, AxisY), 1);
          EXPECT_EQ(Row(run, kJoy1Row + 2, AxisY), -1);
          for (int j = 0; j < 3; ++j) EXPECT_LE(run.Devices().JoystickReads(j) - readsBefore[j], 4) << "joystick " << j;
        }
      },
      20);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
}

// ---------------------------------------------------------------------------------------------
// Rows: the clock and the window.

// The 32-bit millisecond clock wraps inside a frame's wait, on a menu frame and on a match frame:
// each wait still lasts its interval and a millisecond or two, and the program goes on.
TEST(FaultTableTest, TheClockWrappingInsideAFrameNeitherSkipsNorStretchesTheWait) {
  ProgramRun run;
  Script script(run, Choose(1));
  uint32_t lastPresent = 0;
  int wrapsSeen = 0;
  bool wrapArmed = false;
  uint64_t menuFrames = 0;
  const int status = run.Run([&] {
    const uint32_t now = run.hp.host.Now();
    const uint32_t length = now - lastPresent;
    lastPresent = now;
    if (wrapArmed && now < 1000) {
      // This frame's wait began before the wrap and ended after it.
      const bool match = run.LastScreen() == Screen::kMatch;
      EXPECT_GE(length, match ? 6u : 11u);
      EXPECT_LE(length, match ? 10u : 15u);
      ++wrapsSeen;
      wrapArmed = false;
    }
    // A mark 5 ms before the wrap: the next frame's wait crosses it.
    const bool menuFrame = run.LastScreen() == Screen::kModeMenu && ++menuFrames == 3;
    const bool matchFrame = run.LastScreen() == Screen::kMatch && run.FramesOnScreen() == 30;
    if (menuFrame || matchFrame) {
      run.hp.host.SetTime(0xFFFFFFFAu);
      lastPresent = 0xFFFFFFFAu;
      wrapArmed = false;
    } else if (lastPresent > 0xFFFFFF00u) {
      wrapArmed = true;
    }
    if (wrapsSeen == 2) {
      run.hp.host.QueueClick();
    } else if (menuFrames > 3) {
      script();
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(wrapsSeen, 2);
}

// A minimised window: the headless host has no such event and the game takes none, so what
// minimising does to the game is what the host does meanwhile: the keys held read as released,
// and the clock runs on for a long time between two frames. After a minute away in the middle
// of a match, the next frames are as long as ever (no catching up), the keys act again when
// pressed, and the match goes on.
TEST(FaultTableTest, AMinuteAwayMidMatchLeavesTheFramesAndTheControlsAsTheyWere) {
  ProgramRun run;
  Script script(run, Choose(1));
  uint32_t lastPresent = 0;
  uint64_t shortFrames = 0;
  const int status = run.Run([&] {
    const uint32_t now = run.hp.host.Now();
    const uint32_t length = now - lastPresent;
    lastPresent = now;
    if (run.LastScreen() != Screen::kMatch || !script.Finished()) {
      script();
      return;
    }
    const uint64_t frame = run.FramesOnScreen();
    const PlayerState& player = run.p.match.Players[1];
    if (frame == 10) run.Hold(DIK_PERIOD);  // thrust
    if (frame == 30) {
      EXPECT_LT(player.thrust, 5.0);
      run.Devices().ReleaseAllKeys();
      run.hp.host.SetTime(now + 60000);
      lastPresent = now + 60000;
    }
    if (frame > 31 && frame <= 60) {
      EXPECT_GE(length, 6u) << "match frame " << frame;
      EXPECT_LE(length, 10u) << "match frame " << frame;
      shortFrames += length < 6 ? 1 : 0;
      EXPECT_EQ(player.thrust, 5.0);
    }
    if (frame == 60) run.Hold(DIK_PERIOD);
    if (frame == 70) {
      EXPECT_LT(player.thrust, 5.0);
      run.hp.host.QueueClick();
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shortFrames, 0u);
}

// ---------------------------------------------------------------------------------------------
// Rows: the ways out, on every kind of screen. Each ends the program within the frame: no
// further frame is shown, the display is given back, and the process ends with status 0.

enum class Way { kQuitChord, kClick, kClose };

struct Place {
  const char* name;
  Screen screen;
  std::vector<Step> reach;  // the last step's condition marks the frame to leave on
};

std::vector<Place> Places() {
  const auto at = [](std::vector<Step> before, std::function<bool(ProgramRun&)> when) {
    before.push_back({std::move(when), [](ProgramRun&) {}});
    return before;
  };
  const std::vector<Step> sliding = Choose(2);
  const std::vector<Step> onOptions = at(Choose(2), OnScreenFor(Screen::kOptionScreen, 3));
  return {
      {"mode menu", Screen::kModeMenu, at({}, OnScreenFor(Screen::kModeMenu, 3))},
      {"curtain", Screen::kTransition,
       at({{Always, [](ProgramRun& r) { r.Hold(DIK_SLASH); }}}, OnScreenFor(Screen::kTransition, 5))},
      {"single-player match", Screen::kMatch, at(Choose(0), OnScreenFor(Screen::kMatch, 30))},
      {"two-player match", Screen::kMatch, at(Choose(1), OnScreenFor(Screen::kMatch, 30))},
      {"panel swap in", Screen::kTransition, at(sliding, OnScreenFor(Screen::kTransition, 10))},
      {"option screen", Screen::kOptionScreen, onOptions},
      {"panel swap out", Screen::kTransition, at(Then(onOptions, Choose(2)), OnScreenFor(Screen::kTransition, 10))},
  };
}

TEST(FaultTableTest, TheQuitChordAClickOrClosingTheWindowEndsEveryScreenWithinTheFrame) {
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"quit chord", Way::kQuitChord}, {"click", Way::kClick}, {"window closed", Way::kClose}};
  for (const Place& place : Places()) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(way.name) + " on the " + place.name);
      ProgramRun run;
      Script script(run, place.reach);
      uint64_t leftAt = 0;
      Screen leftFrom = Screen::kModeMenu;
      const int status = run.Run([&] {
        if (leftAt != 0) return;
        script();
        if (!script.Finished()) return;
        leftAt = run.Frame();
        leftFrom = run.LastScreen();
        switch (way.way) {
          case Way::kQuitChord:
            run.Hold(DIK_LMENU);
            run.Hold(DIK_F4);
            break;
          case Way::kClick:
            run.hp.host.QueueClick();
            break;
          case Way::kClose:
            run.hp.host.QueueClose();
            break;
        }
      });
      EXPECT_EQ(status, 0);
      ASSERT_NE(leftAt, 0u);
      EXPECT_EQ(leftFrom, place.screen) << "left from the " << ScreenName(leftFrom);
      EXPECT_EQ(run.hp.host.PresentedFrames(), leftAt) << "a frame was shown after the way out";
      const std::vector<std::string>& calls = run.hp.host.Calls();
      ASSERT_GE(calls.size(), 2u);
      EXPECT_EQ(calls[calls.size() - 2], "ReleaseDisplay");
      EXPECT_EQ(calls.back(), "EndProcess 0");
      EXPECT_TRUE(run.hp.host.MessageBoxes().empty());
    }
  }
}

}  // namespace
}  // namespace zepa
