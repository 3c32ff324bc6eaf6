// The two-machine harness.
#include "two_machines.h"

#include <random>
#include <thread>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "input/keyboard_codes.h"
#include "replay/replay_format.h"
#include "replay/replay_host.h"

namespace zepa::test {

namespace {

// A machine: the headless host with the harness's clock, a scripted keyboard and window.
class MachineHost final : public ForwardingHost, private HostInput {
 public:
  MachineHost(HeadlessHost& inner, TwoMachines& world, int side, const MachinePlan& plan)
      : ForwardingHost(inner), world_(world), side_(side), plan_(plan) {}

  // Reading the clock takes a little time, so that a loop that waits on it ends.
  uint32_t NowMs() override {
    // Ten reads make a millisecond. A read can also hand the turn to the other machine, or throw
    // Frozen.
    Pass(kClockReadUs);
    return world_.Now();
  }
  void SleepMs(uint32_t ms) override { Pass(uint64_t{ms} * 1000); }
  // Frames are shown at 60 Hz, as the real display shows them: a late one restarts the schedule.
  void Present(const uint16_t* pixels, int pitchPixels) override {
    const uint64_t now = uint64_t{world_.Now()} * 1000;
    // flipDueUs_ holds the time of the last flip. With that at 100000 us, a frame at 110 ms waits
    // 6667 us for 116667; one at 120 ms is late, shows at once, and the next is counted from
    // 120000.
    flipDueUs_ = flipDueUs_ + kFrameUs < now ? now : flipDueUs_ + kFrameUs;
    Pass(flipDueUs_ - std::min(flipDueUs_, now));
    inner_.Present(pixels, pitchPixels);
    if (plan_.stallPercent > 0) {
      const uint64_t roll = stalls_();
      // With stallPercent 5, rolls 0 to 4 stall. The length runs from 0 to stallMs inclusive, and
      // the + 1 keeps the modulus above zero when stallMs is 0.
      if (static_cast<int>(roll % 100) >= plan_.stallPercent) return;
      const uint64_t length = stalls_();
      Pass(length % (uint64_t{plan_.stallMs} * 1000 + 1));
    }
  }
  HostInput& Input() override { return *this; }
  WindowEvent NextWindowEvent() override {
    if (world_.Now() >= plan_.clickAtMs && !clicked_) {
      clicked_ = true;
      return WindowEvent::kClick;
    }
    // read_ exceeds the script's size only after a read beyond its end, so the game has seen all
    // keys released once before the window closes.
    if (plan_.closeAfterScript && read_ > plan_.keys.size() && !closed_) {
      closed_ = true;
      return WindowEvent::kClose;
    }
    return inner_.NextWindowEvent();
  }

  void SetNet(const NetHost& net) { net_ = &net; }

  // Thrown out of the game when the machine freezes: it simply stops.
  struct Frozen {};

 private:
  static constexpr uint64_t kClockReadUs = 100;
  static constexpr uint64_t kFrameUs = 16667;

  void Pass(uint64_t us) {
    world_.Sleep(side_, us);
    // Checked on waking, when the clock may have passed freezeAtMs. The throw unwinds the game to
    // the catch in TwoMachines::Run.
    if (world_.Now() >= plan_.freezeAtMs) throw Frozen{};
  }

  // The script holds the game's reads: while a frame is held, the keys stay as they are.
  void GetKeyboardState(uint8_t state[256]) override {
    const bool held = net_ != nullptr && net_->Holding();
    // A held read repeats the entry given last and leaves read_ alone: after five reads keys[4] is
    // given until the hold ends, then keys[5]. Otherwise the length of a hold would shift the
    // script against the game.
    const size_t read = held && read_ > 0 ? read_ - 1 : read_;
    if (read < plan_.keys.size()) {
      std::copy(plan_.keys[read].begin(), plan_.keys[read].end(), state);
    } else {
      std::fill(state, state + 256, static_cast<uint8_t>(0));
    }
    if (!held) ++read_;
  }
  std::vector<HostJoystick> AttachedJoysticks() override { return {}; }
  bool ReadJoystick(int, HostJoystickReading&) override { return false; }
  bool JoystickConnected(int) override { return false; }

  TwoMachines& world_;
  int side_;
  const MachinePlan& plan_;
  const NetHost* net_ = nullptr;
  size_t read_ = 0;
  bool clicked_ = false;
  bool closed_ = false;
  uint64_t flipDueUs_ = 0;
  // Seeded from plan_, which must therefore stay declared above it.
  std::mt19937 stalls_{plan_.stallSeed};
};

}  // namespace

void TwoMachines::Sleep(int side, uint64_t us) {
  std::unique_lock lock(mutex_);
  // The caller must hold the turn. At 5000 us, a sleep of 100 gives way to a peer due at 5050; if
  // the peer is due at 6000, the turn stays here and the wait returns at once.
  wakeUs_[static_cast<size_t>(side)] = nowUs_ + us;
  PassOn(lock);
  turnChanged_.wait(lock, [&] { return turn_ == side; });
}

// The machine due first runs next; on a tie the host, so that every run is the same.
void TwoMachines::PassOn(std::unique_lock<std::mutex>&) {
  int next = -1;
  for (int s = 0; s < 2; ++s) {
    if (done_[static_cast<size_t>(s)]) continue;
    if (next < 0 || wakeUs_[static_cast<size_t>(s)] < wakeUs_[static_cast<size_t>(next)]) next = s;
  }
  if (next < 0) return;
  // The clock jumps straight to the chosen wake time. The channel gets that time before the turn
  // changes, so the woken machine never polls it at an old time.
  nowUs_ = std::max(nowUs_, wakeUs_[static_cast<size_t>(next)]);
  channel_.SetNow(Now());
  turn_ = next;
  turnChanged_.notify_all();
}

void TwoMachines::Finish(int side) {
  std::unique_lock lock(mutex_);
  // A finished machine must drop out of the choice, or PassOn could pick a thread that no longer
  // waits and the other would sleep for good.
  done_[static_cast<size_t>(side)] = true;
  PassOn(lock);
}

void TwoMachines::Run(int side, const MachinePlan& plan, uint32_t limitMs, MachineResult& result) {
  {
    // turn_ starts at 0, so the host sets up first and the joiner begins once the host sleeps. The
    // block ends to free the mutex, which Sleep locks itself.
    std::unique_lock lock(mutex_);
    turnChanged_.wait(lock, [&] { return turn_ == side; });
  }
  HeadlessHost headless(assets_ + "/");
  MachineHost machine(headless, *this, side, plan);
  net::Transport& transport = side == 0 ? channel_.EndA() : channel_.EndB();
  net::LockstepSession session(transport,
                               {.role = side == 0 ? net::Role::kHost : net::Role::kJoiner,
                                .gameVersion = "test",
                                .replayVersion = kReplayFormatVersion,
                                .askedDelay = plan.askedDelay},
                               machine.NowMs());
  try {
    while (!session.Started(machine.NowMs()) && session.State() != net::SessionState::kEnded &&
           machine.NowMs() < limitMs) {
      session.Poll(machine.NowMs());
      machine.SleepMs(1);
    }
    if (session.Started(machine.NowMs())) {
      NetHost net(machine, session, side == 0 ? "the joiner" : "the host");
      machine.SetNet(net);
      RecordingHost recording(net);
      // The hosts are stacked: net wraps machine, recording wraps net, and game points to the
      // outermost one in use.
      Host* game = &net;
      if (!plan.recordFile.empty()) {
        std::string error;
        if (recording.Open(plan.recordFile, kChecksumTables, error)) {
          game = &recording;
          net.SetRecorder(&recording);
        }
      }
      net.SetGameHost(*game);
      result.status = RunGame(*game, [&](Program& program) {
        program.sound.Settings = {.music = false, .effects = false};
        net.SetChecksumSource([&program, &plan, &headless] {
          StateChecksums sums = ComputeChecksums(program);
          // Flips the lowest bit of the third sum. The recorder's and the match's sources below
          // take no skew.
          if (plan.skewChecksumFromFrame != 0 && headless.PresentedFrames() >= plan.skewChecksumFromFrame) sums[2] ^= 1;
          return sums;
        });
        recording.SetChecksumSource(ChecksumsOf(program));
        net.SetMatchChecksumSource([&program](const MatchSession& confirmed, const std::array<uint8_t, 3>& bits) {
          return ComputeChecksums(program, confirmed, bits);
        });
        net.SetCheckpointListener(
            [&result](uint32_t frame, const StateChecksums& sums) { result.checkpoints.emplace_back(frame, sums); });
        program.matchFrames = &net.Matches(plan.rollbackDelay);
        net.SetSeatSource([&program] {
          return SeatDevices{program.input.PlayerDevice[1], program.input.PlayerDevice[2]};
        });
      });
      // Reached only when RunGame returns: a frozen machine keeps the defaults here, but the
      // checkpoints it took are already in result.
      result.notices = net.NoticesShown();
      result.rollbackMatches = net.RollbackMatches();
      if (const RollbackStats* stats = net.MatchStats()) result.rollback = *stats;
    }
  } catch (const MachineHost::Frozen&) {
    // Tells a freeze or the limit from -1, which stays when the session ended before it started.
    result.status = -2;
  }
  result.delay = session.Delay();
  result.errors = headless.Errors();
  result.frames = headless.PresentedFrames();
  // Read before Finish, which lets the other machine move the clock on.
  result.endedAtMs = Now();
  Finish(side);
}

std::array<MachineResult, 2> TwoMachines::Play(const MachinePlan& host, const MachinePlan& joiner, uint32_t limitMs) {
  std::array<MachineResult, 2> results;
  // Past the limit a machine's clock stops being given out: both end as frozen machines do.
  MachinePlan bounded[2] = {host, joiner};
  // With a limit of 60000 the default UINT32_MAX becomes 60000, while an earlier freeze stays.
  for (MachinePlan& plan : bounded) plan.freezeAtMs = std::min(plan.freezeAtMs, limitMs);
  std::thread a([&] { Run(0, bounded[0], limitMs, results[0]); });
  std::thread b([&] { Run(1, bounded[1], limitMs, results[1]); });
  a.join();
  b.join();
  return results;
}

KeyScript KeyboardReads(const std::string& replayFile) {
  Replay replay;
  std::string error;
  KeyScript script;
  // A replay that does not load gives an empty script, which a machine plays as no key held.
  if (!LoadReplay(replayFile, kChecksumTables, replay, error)) return script;
  ReplayCursor cursor(replay);
  ReplayRecord record;
  while (cursor.Next(record)) {
    if (record.tag == ReplayTag::kKeyboard) script.push_back(cursor.Keys());
  }
  return script;
}

KeyScript OnlyKeySet(const KeyScript& script, int keySet) {
  const std::array<uint8_t, 6> set1 = {DIK_UP, DIK_RIGHT, DIK_DOWN, DIK_LEFT, DIK_PERIOD, DIK_SLASH};
  const std::array<uint8_t, 6> set2 = {DIK_R, DIK_G, DIK_V, DIK_D, DIK_Z, DIK_X};
  const std::array<uint8_t, 6>& keys = keySet == 1 ? set1 : set2;
  // The arrays start zeroed, so keys outside the set read as released. The number of reads stays
  // the same, which keeps the script's timing.
  KeyScript out(script.size());
  for (size_t r = 0; r < script.size(); ++r) {
    for (const uint8_t k : keys) out[r][k] = script[r][k];
  }
  return out;
}

}  // namespace zepa::test
