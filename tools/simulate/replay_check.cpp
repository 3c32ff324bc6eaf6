// Headless replay checking.
#include "replay_check.h"

#include "app/form1.h"
#include "app/program.h"
#include "platform/headless_host.h"

namespace zepa {

// Runs the game on a replaying host in verify mode wrapped around a headless one, then pairs the
// program's exit status with the replaying host's outcome.
ReplayCheck CheckReplay(const Replay& replay, const std::string& assetsFolder,
                        const std::function<void(uint64_t, const HeadlessHost&)>& afterFrame) {
  HeadlessHost host(assetsFolder);
  host.SetCaptureFrames(static_cast<bool>(afterFrame));
  if (afterFrame) host.SetFrameHook([&](uint64_t frame) { afterFrame(frame, host); });
  ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
  ReplayCheck check;
  // The checksums need the Program, which RunGame hands over only through this callback, so their
  // source is attached here.
  check.status = RunGame(replaying, [&replaying](Program& program) {
    replaying.SetChecksumSource([&program] { return ComputeChecksums(program); });
  });
  check.outcome = replaying.Result();
  return check;
}

}  // namespace zepa
