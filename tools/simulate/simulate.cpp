// Zepa's soak: runs whole programs on the headless host, from start-up through the front end and
// many matches, "SINGLE" and "BATTLE", with random and adversarial players (buttons mashed,
// directions held, devices swapped on the option screen, joysticks unplugged, refusing reads and
// signalling in bursts, the clock wrapping), without keeping the frames, and checks every
// presented frame against the rules in invariants.cpp. Each program ends by the quit chord, a click
// or the window being closed, and must end within the frame. It prints frames per second and the
// matches played, and stops at the first broken rule with a message that says which.
//
//   zepa_simulate [--match-frames N] [--seconds T] [--seed S] [--assets DIR] [--progress T]
//   zepa_simulate --verify FILE [--assets DIR] [--frame-hashes OUT]
//   zepa_simulate --synctest FILE [--rollback N] [--assets DIR]
//
//   --match-frames N  stop once N match frames have been checked (default 1000000; 0: no limit)
//   --seconds T       stop after T seconds of wall time as well (default: no limit)
//   --seed S          seed of the soak's own input generator (default 1; "random" for a fresh one,
//                     printed in the summary); the game's Random is never seeded, so a seed and a
//                     frame budget reproduce a run exactly
//   --assets DIR      the folder holding chr.bmp and back.bmp (default: the source tree's assets/)
//   --progress T      a progress line every T seconds (default 60; 0: none)
//   --verify FILE     instead of a soak: replay a recorded session (zepa --record FILE) headless as
//                     fast as it goes and stop at the first checkpoint whose tables differ, naming
//                     the frame and the table; a file cut short verifies as far as it goes
//   --rewrite-checkpoints FILE
//                     instead of a soak: write the checkpoints of a recorded session again from
//                     its recorded input, in place, with the current format version; for when what
//                     the checksums cover changes (see tests/replays/README.md)
//   --synctest FILE   instead of a soak: replay a recorded session with every match frame rolled
//                     back and played again (1 to 8 frames back in turn, or --rollback N), and stop
//                     at the first frame whose state, picture or cues differ from the frame played
//                     straight, naming the frame and the table; the replay's checkpoints must hold
//   --rollback N      with --synctest: always N frames back (1..8)
//   --frame-hashes OUT with --verify: write one line per presented frame to OUT, its number, a
//                     hash of its pixels and the effects heard so far, so that two builds can be
//                     shown to present the same session alike (diff the two files)
//
// CI runs it through ctest with a bounded budget, in the normal and the sanitizer builds. For a
// long run by hand, for example four hours on a fresh seed in the sanitizer build:
//
//   build-sanitize/tools/simulate/zepa_simulate --match-frames 0 --seconds 14400 --seed $RANDOM
//
// A 16-bit value that wraps is no undefined behaviour in C++, so UBSan alone never reports it; a
// clang build with the implicit-conversion checks does, on every narrowing that changes a value:
//
//   cmake -S . -B build-implicit -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DZEPA_BUILD_TESTS=OFF
//     -DZEPA_SANITIZE=address,undefined,implicit-integer-truncation,implicit-integer-sign-change   (one line)
//   cmake --build build-implicit --target zepa_simulate && build-implicit/tools/simulate/zepa_simulate
//
// Exit status: 0 when every rule held (or the replay verified), 1 at the first broken rule (or a
// replay out of step or unreadable), 2 for bad arguments.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "checkpoint_rewrite.h"
#include "core/platform_error.h"
#include "driver.h"
#include "headless/headless_host.h"
#include "invariants.h"
#include "replay/replay_check.h"
#include "rollback/match_rewind.h"
#include "synctest.h"

#ifndef ZEPA_SIMULATE_ASSETS
#define ZEPA_SIMULATE_ASSETS "assets"
#endif

namespace {

using namespace zepa;
using Clock = std::chrono::steady_clock;

struct Options {
  uint64_t matchFrames = 1000000;
  double seconds = 0;
  uint64_t seed = 1;
  std::string assets = ZEPA_SIMULATE_ASSETS;
  double progress = 60;
  std::string verify;
  std::string frameHashes;
  std::string rewrite;
  std::string synctest;
  int rollback = 0;
};

bool ParseNumber(std::string_view text, double& value) {
  char* end = nullptr;
  const std::string copy(text);
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && value >= 0;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    double number = 0;
    if (name == "--assets") {
      options.assets = std::string(value);
    } else if (name == "--verify") {
      options.verify = std::string(value);
    } else if (name == "--rewrite-checkpoints") {
      options.rewrite = std::string(value);
    } else if (name == "--synctest") {
      options.synctest = std::string(value);
    } else if (name == "--frame-hashes") {
      options.frameHashes = std::string(value);
    } else if (name == "--seed" && value == "random") {
      // A fresh seed each run: ctest's soak walks a new path every time and prints the seed.
      options.seed = std::random_device{}() ^ static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    } else if (!ParseNumber(value, number)) {
      return false;
    } else if (name == "--match-frames") {
      options.matchFrames = static_cast<uint64_t>(number);
    } else if (name == "--seconds") {
      options.seconds = number;
    } else if (name == "--seed") {
      options.seed = std::strtoull(std::string(value).c_str(), nullptr, 10);
    } else if (name == "--progress") {
      options.progress = number;
    } else if (name == "--rollback") {
      if (number < 1 || number > kMaxRollbackFrames || number != static_cast<int>(number)) return false;
      options.rollback = static_cast<int>(number);
    } else {
      return false;
    }
  }
  return true;
}

soak::ProgramPlan PlanProgram(soak::InputRandom& random) {
  soak::ProgramPlan plan;
  plan.matchesBeforeEnd = random.Between(1, 6);
  const int joysticks = random.Below(100);
  plan.joysticks = joysticks < 25 ? 0 : joysticks < 45 ? 1 : joysticks < 85 ? 2 : joysticks < 95 ? 3 : 4;
  plan.startNearClockWrap = random.OneIn(3);
  const int ending = random.Below(3);
  plan.ending = ending == 0 ? soak::Ending::kQuitChord : ending == 1 ? soak::Ending::kClick : soak::Ending::kClose;
  return plan;
}

class Soak {
 public:
  explicit Soak(const Options& options) : options_(options), random_(options.seed), start_(Clock::now()) {}

  int Run() {
    while (!Done()) {
      if (!RunProgram()) return 1;
    }
    Summary(stdout, "soak passed");
    return 0;
  }

 private:
  bool Done() const {
    const soak::CheckStats& stats = checker_.Stats();
    if (options_.matchFrames != 0 && stats.matchFrames >= options_.matchFrames) return true;
    return options_.seconds > 0 && Elapsed() >= options_.seconds;
  }

  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  void Summary(FILE* out, const char* what) const {
    const soak::CheckStats& s = checker_.Stats();
    const double elapsed = Elapsed();
    const double perSecond = elapsed > 0 ? static_cast<double>(frames_) / elapsed : 0;
    std::fprintf(
        out,
        "zepa_simulate: %s: %llu match frames in %llu matches (%llu single, %llu battle; %llu hits, %llu "
        "shots dropped and hitting at once; %llu device changes), %llu frames over %llu programs (%llu ended with "
        "no way out), %.1f s, %.0f frames/s, seed %llu\n",
        what, static_cast<unsigned long long>(s.matchFrames), static_cast<unsigned long long>(s.matches),
        static_cast<unsigned long long>(s.singleMatches), static_cast<unsigned long long>(s.battleMatches),
        static_cast<unsigned long long>(s.hits), static_cast<unsigned long long>(s.dropAndHit),
        static_cast<unsigned long long>(s.deviceChanges), static_cast<unsigned long long>(frames_),
        static_cast<unsigned long long>(programs_), static_cast<unsigned long long>(stuck_), elapsed, perSecond,
        static_cast<unsigned long long>(options_.seed));
    std::fflush(out);
  }

  void Progress() {
    if (options_.progress <= 0 || (frames_ & 1023) != 0) return;
    const double elapsed = Elapsed();
    if (elapsed < nextProgress_) return;
    nextProgress_ = elapsed + options_.progress;
    Summary(stderr, "running");
  }

  // One program from start-up to its end. False when a rule was broken.
  bool RunProgram() {
    ++programs_;
    const soak::ProgramPlan plan = PlanProgram(random_);
    HeadlessHost host(options_.assets);
    host.SetCaptureFrames(false);
    auto program = std::make_unique<Program>(host);
    Form1 form(*program);
    host.SetWindowEvents(&form);
    soak::Driver driver(host, random_, plan);
    driver.BeforeStartUp();
    checker_.Reset(*program);

    host.SetFrameHook([&](uint64_t) {
      ++frames_;
      checker_.OnPresentedFrame(*program);
      driver.AfterFrame(*program, checker_);
      if (Done() && !driver.EndRequested()) driver.EndNow();
      Progress();
    });

    std::string broken;
    try {
      form.Form_Load();
      broken = "start-up returned; the front end must never return";
    } catch (const ProcessEnd& end) {
      if (end.status != 0) {
        broken = "the program ended with status " + std::to_string(end.status);
        for (const std::string& box : host.MessageBoxes()) broken += "\n  message box: " + box;
      }
    } catch (const soak::Violation& violation) {
      broken = violation.message;
    } catch (const std::exception& error) {
      broken = std::string("uncaught error: ") + error.what();
    }
    stuck_ += driver.StuckMatches();
    host.SetFrameHook(nullptr);
    host.SetWindowEvents(nullptr);
    if (broken.empty()) return true;

    const soak::CheckStats& s = checker_.Stats();
    std::fprintf(
        stderr,
        "zepa_simulate: RULE BROKEN in program %llu, at its presented frame %llu (%s, match frame %llu of "
        "match %llu): %s\n  reproduce with: zepa_simulate --seed %llu --match-frames %llu\n",
        static_cast<unsigned long long>(programs_), static_cast<unsigned long long>(host.PresentedFrames()),
        checker_.InMatch() ? (checker_.SingleMatch() ? "single-player match" : "two-player match") : "front end",
        static_cast<unsigned long long>(checker_.FramesThisMatch()), static_cast<unsigned long long>(s.matches),
        broken.c_str(), static_cast<unsigned long long>(options_.seed),
        static_cast<unsigned long long>(options_.matchFrames));
    Summary(stderr, "stopped");
    return false;
  }

  Options options_;
  soak::InputRandom random_;
  soak::FrameChecker checker_;
  Clock::time_point start_;
  double nextProgress_ = 0;
  uint64_t frames_ = 0;
  uint64_t programs_ = 0;
  uint64_t stuck_ = 0;
};

int Verify(const Options& options) {
  Replay replay;
  std::string error;
  if (!LoadReplay(options.verify, kChecksumTables, replay, error)) {
    std::fprintf(stderr, "zepa_simulate: %s\n", error.c_str());
    return 1;
  }
  std::FILE* hashes = nullptr;
  if (!options.frameHashes.empty()) {
    hashes = std::fopen(options.frameHashes.c_str(), "w");
    if (hashes == nullptr) {
      std::fprintf(stderr, "zepa_simulate: cannot write %s\n", options.frameHashes.c_str());
      return 1;
    }
  }
  ReplayFrameHook hook;
  if (hashes != nullptr) {
    hook = [hashes](uint64_t frame, const HeadlessHost& host) {
      uint64_t hash = 0xCBF29CE484222325u;
      for (const uint16_t pixel : host.LastFrame()) hash = (hash ^ pixel) * 0x100000001B3u;
      // The effects heard up to the flip before this one, in order.
      uint64_t heardHash = 0xCBF29CE484222325u;
      for (const int slot : host.Sounds().PlayedEffects())
        heardHash = (heardHash ^ static_cast<uint64_t>(slot)) * 0x100000001B3u;
      std::fprintf(hashes, "%llu %016llx %zu %016llx\n", static_cast<unsigned long long>(frame),
                   static_cast<unsigned long long>(hash), host.Sounds().PlayedEffects().size(),
                   static_cast<unsigned long long>(heardHash));
    };
  }
  const auto start = Clock::now();
  ProgramGame game;
  const ReplayCheck check = CheckReplay(replay, game, options.assets, hook);
  if (hashes != nullptr) std::fclose(hashes);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!check.Passed()) {
    std::fprintf(stderr, "zepa_simulate: %s: out of step at %s\n", options.verify.c_str(),
                 check.outcome.desync.c_str());
    return 1;
  }
  // A file cut inside a record (its game killed, its disk full) verifies as far as its last whole
  // record, and says where it was cut.
  const std::string ending = check.outcome.reachedEnd ? std::string("ended as recorded")
                             : replay.cut             ? "the file is cut at byte " + std::to_string(replay.recordsEnd) +
                                                ", inside a record: verified as far as it goes"
                                          : std::string("the recording stops before the session ended");
  std::printf("zepa_simulate: %s verified: %llu frames, %llu checkpoints, %s, %.2f s\n  %s\n", options.verify.c_str(),
              static_cast<unsigned long long>(check.outcome.frames),
              static_cast<unsigned long long>(check.outcome.checkpoints), ending.c_str(), seconds,
              Describe(check).c_str());
  return 0;
}

int SyncTest(const Options& options) {
  const auto start = Clock::now();
  const SyncTestResult result = RunSyncTest({options.synctest, options.assets, options.rollback});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result.passed) {
    std::fprintf(stderr, "zepa_simulate: %s: rollback out of step at %s\n", options.synctest.c_str(),
                 result.failure.c_str());
    return 1;
  }
  std::printf(
      "zepa_simulate: %s: every match frame rolled back and played again alike: %llu frames, %llu match frames in "
      "%llu matches, %llu frames played again, %.2f s\n",
      options.synctest.c_str(), static_cast<unsigned long long>(result.frames),
      static_cast<unsigned long long>(result.matchFrames), static_cast<unsigned long long>(result.matches),
      static_cast<unsigned long long>(result.rerunFrames), seconds);
  return 0;
}

int Rewrite(const Options& options) {
  CheckpointRewrite result;
  std::string error;
  if (!RewriteCheckpoints(options.rewrite, options.assets, result, error)) {
    std::fprintf(stderr, "zepa_simulate: %s\n", error.c_str());
    return 1;
  }
  std::printf("zepa_simulate: %s: %llu frames, %llu checkpoints written again, %llu of them changed\n",
              options.rewrite.c_str(), static_cast<unsigned long long>(result.frames),
              static_cast<unsigned long long>(result.checkpoints), static_cast<unsigned long long>(result.changed));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: zepa_simulate [--match-frames N] [--seconds T] [--seed S] [--assets DIR] [--progress T]\n"
                 "       zepa_simulate --verify FILE [--assets DIR] [--frame-hashes OUT]\n"
                 "       zepa_simulate --rewrite-checkpoints FILE [--assets DIR]\n"
                 "       zepa_simulate --synctest FILE [--rollback N] [--assets DIR]\n");
    return 2;
  }
  if (!options.verify.empty()) return Verify(options);
  if (!options.rewrite.empty()) return Rewrite(options);
  if (!options.synctest.empty()) return SyncTest(options);
  Soak soak(options);
  return soak.Run();
}
