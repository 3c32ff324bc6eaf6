// The recording and replaying hosts.
#include "replay/replay_host.h"

#include <algorithm>

#include "input/keyboard_codes.h"

namespace zepa {

namespace {

// These words end up in the out-of-step message as "the game asked for X where the session had Y".
// Present and EndProcess pass "a presented frame" and "the end of the session" as literals, so a
// change of wording here must be made there too.
const char* TagName(ReplayTag tag) {
  switch (tag) {
    case ReplayTag::kKeyboard:
      return "a keyboard read";
    case ReplayTag::kJoysticksAttached:
      return "the list of joysticks";
    case ReplayTag::kJoystickRead:
      return "a joystick read";
    case ReplayTag::kJoystickConnected:
      return "a joystick's connection";
    case ReplayTag::kEventCreated:
      return "the notification event";
    case ReplayTag::kRefusal:
      return "a joystick operation";
    case ReplayTag::kWindowEvent:
      return "a window event";
    case ReplayTag::kAudioDevice:
      return "the audio device";
    case ReplayTag::kFrame:
      return "a presented frame";
    case ReplayTag::kCheckpoint:
      return "a checkpoint";
    case ReplayTag::kEnd:
      return "the end of the session";
  }
  // The tag is a raw byte cast to the enum, so a value without a case is possible and lands here.
  return "an unknown record";
}

}  // namespace

// --- Recording ---

bool RecordingHost::Open(const std::string& path, std::span<const std::string_view> tables, std::string& error) {
  return writer_.Open(path, tables, error);
}

// While frames are held, the 'F' joins the held records, and WriteHeld later writes it, counts it
// and adds its checkpoint. Otherwise all of that happens here at once.
void RecordingHost::Present(const uint16_t* pixels, int pitchPixels) {
  inner_.Present(pixels, pitchPixels);
  if (holding_) {
    // DropFrames has already removed the records of the frame now being presented, so an 'F' for
    // it would leave a frame without reads in the file. The flag covers one Present only.
    if (!dropFrame_) Hold(Held{.tag = ReplayTag::kFrame});
    dropFrame_ = false;
    return;
  }
  writer_.Frame();
  ++frames_;
  // frames_ counts the frames written, not those shown, so frames dropped by a rollback don't
  // shift the checkpoints. The 60th 'F' written gets the first one.
  if (frames_ % kCheckpointIntervalFrames == 0 && checksums_) {
    writer_.Checkpoint(checksums_());
  }
  ReportWriteFailure();
}

bool RecordingHost::OpenAudioDevice(std::string& reason) {
  const bool opened = inner_.OpenAudioDevice(reason);
  // The reason is recorded whether or not the device opened, since a replay hands both results
  // back to the game.
  writer_.AudioDevice(opened, reason);
  ReportWriteFailure();
  return opened;
}

void RecordingHost::EndProcess(int status) {
  if (holding_) {
    // The frames not confirmed yet are let go: the session ends after the last one written, where
    // the window events that ended it came.
    KeepEventsFrom(0);
    // Only window events are left by now, so no 'F' is written and frames_ stays right.
    for (const Held& r : held_) Write(r);
    held_.clear();
    holding_ = false;
  }
  // The order matters: the end record must precede Close, and Close flushes, so a failure on the
  // way shows up only after it. EndThrough never returns and therefore comes last.
  writer_.End(status);
  writer_.Close();
  ReportWriteFailure();
  EndThrough(inner_, status);
}

void RecordingHost::ReportWriteFailure() {
  // Failed() stays true once a write has gone wrong, and this runs on each frame written, so
  // reported_ keeps the message from repeating.
  if (reported_ || !writer_.Failed()) return;
  reported_ = true;
  inner_.WriteError("zepa: the recording stopped, the game goes on unrecorded: " + writer_.Error());
}

void RecordingHost::GetKeyboardState(uint8_t state[256]) {
  inner_.Input().GetKeyboardState(state);
  Held record{.tag = ReplayTag::kKeyboard};
  // The 256 bytes are copied only when they will be kept. When nothing is held, Hold returns false
  // without looking at the record, and the state goes straight to the writer.
  if (holding_) std::copy_n(state, 256, record.keys.begin());
  if (!Hold(record)) writer_.Keyboard(state);
}

std::vector<HostJoystick> RecordingHost::AttachedJoysticks() {
  std::vector<HostJoystick> joysticks = inner_.Input().AttachedJoysticks();
  writer_.JoysticksAttached(joysticks);
  return joysticks;
}

bool RecordingHost::ReadJoystick(int slot, HostJoystickReading& reading) {
  const bool connected = inner_.Input().ReadJoystick(slot, reading);
  if (!Hold(Held{.tag = ReplayTag::kJoystickRead, .value = slot, .extra = connected ? 1 : 0, .reading = reading})) {
    writer_.JoystickRead(slot, connected, reading);
  }
  return connected;
}

bool RecordingHost::JoystickConnected(int slot) {
  const bool connected = inner_.Input().JoystickConnected(slot);
  if (!Hold(Held{.tag = ReplayTag::kJoystickConnected, .value = slot, .extra = connected ? 1 : 0})) {
    writer_.JoystickConnected(slot, connected);
  }
  return connected;
}

int32_t RecordingHost::CreateJoystickEvent() {
  const int32_t id = inner_.Input().CreateJoystickEvent();
  // The id is recorded because later joystick notifications carry it: the replaying host returns
  // this same id, so the game can match them.
  if (!Hold(Held{.tag = ReplayTag::kEventCreated, .value = id})) writer_.EventCreated(id);
  return id;
}

void RecordingHost::SetJoystickNotification(int slot, int32_t eventId) {
  // This and SignalJoystickEvent tell the machine something and read nothing back, so they leave
  // no record; the replaying host ignores both calls.
  inner_.Input().SetJoystickNotification(slot, eventId);
}

void RecordingHost::SignalJoystickEvent(int32_t eventId) { inner_.Input().SignalJoystickEvent(eventId); }

// Only what reaches the game's handlers is recorded: the shared pump drops events while there are
// none.
bool RecordingHost::TakeJoystickSignal(int32_t& eventId) {
  const bool signalled = inner_.Input().TakeJoystickSignal(eventId);
  if (signalled && Handlers() != nullptr &&
      !Hold(Held{
          .tag = ReplayTag::kWindowEvent, .value = static_cast<int32_t>(WindowEvent::kJoystick), .extra = eventId})) {
    writer_.PumpedEvent(WindowEvent::kJoystick, eventId);
  }
  return signalled;
}

WindowEvent RecordingHost::NextWindowEvent() {
  const WindowEvent event = inner_.NextWindowEvent();
  if (event != WindowEvent::kNone && Handlers() != nullptr &&
      !Hold(Held{.tag = ReplayTag::kWindowEvent, .value = static_cast<int32_t>(event)})) {
    writer_.PumpedEvent(event);
  }
  return event;
}

DeviceStatus RecordingHost::Refusal(int slot, JoystickStep step) {
  // The step is really tried on the other host, and the status it gives is both recorded and
  // returned, so the game and the file agree.
  const DeviceStatus refusal = RefusalOf(inner_.Input(), slot, step);
  if (!Hold(Held{.tag = ReplayTag::kRefusal, .value = static_cast<int32_t>(refusal)})) {
    writer_.Refusal(static_cast<int32_t>(refusal));
  }
  return refusal;
}

void RecordingHost::HoldFrames() {
  // Reserving the full limit up front means Hold's push_back never reallocates during the match;
  // clear and erase keep that capacity for the next one.
  held_.reserve(kHeldRecords);
  held_.clear();
  holding_ = true;
  dropFrame_ = false;
}

// True means the record has been dealt with and the caller must not write it. That includes the
// overflow case below, where the record is lost along with the recording.
bool RecordingHost::Hold(const Held& record) {
  if (!holding_) return false;
  if (held_.size() >= kHeldRecords) {
    // A match that never confirms its frames: what is held cannot be written as it was read.
    holding_ = false;
    // With holding_ off, later calls to ReleaseFrame, DropFrames and EndHold return at once, so
    // none of them works on the emptied list.
    held_.clear();
    writer_.Close();
    if (!reported_) inner_.WriteError("zepa: the recording stopped, the game goes on unrecorded: too many frames held");
    reported_ = true;
    return true;
  }
  held_.push_back(record);
  return true;
}

void RecordingHost::Write(const Held& r) {
  switch (r.tag) {
    case ReplayTag::kKeyboard:
      writer_.Keyboard(r.keys.data());
      break;
    case ReplayTag::kJoystickRead:
      writer_.JoystickRead(r.value, r.extra != 0, r.reading);
      break;
    case ReplayTag::kJoystickConnected:
      writer_.JoystickConnected(r.value, r.extra != 0);
      break;
    case ReplayTag::kEventCreated:
      writer_.EventCreated(r.value);
      break;
    case ReplayTag::kRefusal:
      writer_.Refusal(r.value);
      break;
    case ReplayTag::kWindowEvent:
      writer_.PumpedEvent(static_cast<WindowEvent>(r.value), r.extra);
      break;
    // A held 'F' is written by WriteHeld, which also has to count it. The other remaining tags are
    // never passed to Hold.
    default:
      break;
  }
}

void RecordingHost::WriteHeld(size_t end, std::span<const std::pair<uint8_t, uint8_t>> patch,
                              std::span<const uint64_t> checkpoint) {
  bool patched = false;
  for (size_t i = 0; i < end; ++i) {
    Held& r = held_[i];
    // Only the first keyboard read is corrected, because the patch belongs to the oldest frame;
    // later reads keep their predicted keys until their own release.
    if (r.tag == ReplayTag::kKeyboard && !patched) {
      for (const auto& [key, state] : patch) r.keys[key] = state;
      patched = true;
    }
    if (r.tag != ReplayTag::kFrame) {
      Write(r);
      continue;
    }
    writer_.Frame();
    ++frames_;
    if (frames_ % kCheckpointIntervalFrames == 0) {
      // The caller's sums are preferred because by now the game's tables may already have run on
      // past this frame. The current tables are used only when no sums were given.
      if (!checkpoint.empty()) {
        writer_.Checkpoint(checkpoint);
      } else if (checksums_) {
        writer_.Checkpoint(checksums_());
      }
    }
  }
  // What remains moves to the front, so index 0 is again the start of the oldest frame held.
  held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(end));
  ReportWriteFailure();
}

void RecordingHost::ReleaseFrame(std::span<const std::pair<uint8_t, uint8_t>> patch,
                                 std::span<const uint64_t> checkpoint) {
  if (!holding_) return;
  // A frame's records run to the next frame's pad reads, which come before its keyboard read.
  size_t end = 0;
  // The scan stops at the second keyboard read. With J K F J K F held it stops at index 4,
  // PadReadsBefore moves back to 3, and J K F is written. With fewer than two keyboard reads,
  // everything held is written.
  size_t reads = 0;
  while (end < held_.size() && !(held_[end].tag == ReplayTag::kKeyboard && reads++ == 1)) ++end;
  if (end < held_.size()) end = PadReadsBefore(end);
  WriteHeld(end, patch, checkpoint);
}

size_t RecordingHost::PadReadsBefore(size_t read) const {
  // The walk stops at the first record that is no pad read, such as the 'F' of the frame before:
  // for F J C K and read 3 it returns 1. Passing held_.size() is allowed and finds the pad reads
  // at the tail.
  while (read > 0 &&
         (held_[read - 1].tag == ReplayTag::kJoystickRead || held_[read - 1].tag == ReplayTag::kJoystickConnected)) {
    --read;
  }
  return read;
}

void RecordingHost::KeepEventsFrom(size_t from) {
  // In place, in order: nothing is allocated while a match runs.
  size_t kept = from;
  // `kept` never passes `i`, so no record is overwritten before it has been looked at. From K F W
  // J with `from` 1, K W remains.
  for (size_t i = from; i < held_.size(); ++i) {
    if (held_[i].tag == ReplayTag::kWindowEvent) held_[kept++] = held_[i];
  }
  held_.resize(kept);
}

void RecordingHost::DropFrames(size_t keep) {
  if (!holding_) return;
  size_t first = 0;
  size_t reads = 0;
  while (first < held_.size() && !(held_[first].tag == ReplayTag::kKeyboard && reads++ == keep)) ++first;
  // With K F K F K held and `keep` 1, the scan stops at index 2 and K F stays. If no further
  // keyboard read is held, pad reads at the tail still go, as they belong to a frame whose
  // keyboard read has yet to come.
  KeepEventsFrom(PadReadsBefore(first));
  dropFrame_ = true;
}

void RecordingHost::EndHold(std::span<const std::pair<uint8_t, uint8_t>> patch) {
  if (!holding_) return;
  size_t read = 0;
  while (read < held_.size() && held_[read].tag != ReplayTag::kKeyboard) ++read;
  // The minimum matters when no keyboard read is held: `read` is then the size, and one more would
  // lie past the end.
  const size_t end = std::min(read + 1, held_.size());
  KeepEventsFrom(end);
  WriteHeld(held_.size(), patch, {});
  // Cleared only after the held records are written, so this frame's own 'F' comes from the next
  // Present, directly behind them. A pending dropFrame_ must not survive into a later hold.
  holding_ = false;
  dropFrame_ = false;
}

// --- Replaying ---

void ReplayingHost::PumpMessages() {
  // The real queue is emptied in both modes, but when verifying its events are thrown away.
  for (WindowEvent real = inner_.NextWindowEvent(); real != WindowEvent::kNone; real = inner_.NextWindowEvent()) {
    // A pad plugged in while watching is not the session's.
    if (mode_ != Mode::kWatch || Handlers() == nullptr || real == WindowEvent::kJoystickAttached) continue;
    playerLeaving_ = true;
    Dispatch(real);
  }
  int32_t realSignal = 0;
  inner_.Input().TakeJoystickSignal(realSignal);  // the real joysticks play no part
  // Nothing else is read between the pumps of one wait, so every window event recorded before the
  // next read is delivered now.
  DeliverRecordedEvents();
}

void ReplayingHost::DeliverRecordedEvents() {
  if (Handlers() == nullptr) return;
  DispatchPass([this](WindowEvent& event, int32_t& joystickEventId) {
    ReplayRecord record;
    // The tag is checked before Next, so a record of another kind stays unread for the call that
    // will ask for it.
    if (!NextIs(ReplayTag::kWindowEvent) || !cursor_.Next(record)) return false;
    event = static_cast<WindowEvent>(record.value);
    joystickEventId = record.extra;
    return true;
  });
}

void ReplayingHost::Present(const uint16_t* pixels, int pitchPixels) {
  inner_.Present(pixels, pitchPixels);
  Take(ReplayTag::kFrame, "a presented frame");
  ++outcome_.frames;
  ReplayRecord record;
  // Next comes before the test for a checksum source, so a checkpoint is consumed even when there
  // is nothing to compare it with; left in place, it would put the next read out of step.
  if (!NextIs(ReplayTag::kCheckpoint) || !cursor_.Next(record) || !checksums_) return;
  const std::span<const uint64_t> sums = checksums_();
  for (size_t t = 0; t < replay_.tableNames.size(); ++t) {
    // The replay's tables may be in another order than the host's. If the replay lists B, A and
    // the host A, B, tableSlots is 1, 0, and the replay's first sum is compared with sums[1].
    if (sums[replay_.tableSlots[t]] != cursor_.Checksum(t))
      OutOfStep("the table " + replay_.tableNames[t] + " differs");
  }
  ++outcome_.checkpoints;
}

bool ReplayingHost::OpenAudioDevice(std::string& reason) {
  // The real device is still opened for whatever plays while watching; the game sees what the
  // session saw.
  std::string ignored;
  inner_.OpenAudioDevice(ignored);
  const ReplayRecord record = Take(ReplayTag::kAudioDevice, TagName(ReplayTag::kAudioDevice));
  reason = cursor_.Reason();
  return record.value != 0;
}

void ReplayingHost::EndProcess(int status) {
  // Only verifying compares the status. A recording without an end record leaves through RanOut
  // inside Take, and a different status leaves through OutOfStep, so neither reaches the line that
  // sets reachedEnd.
  if (mode_ == Mode::kVerify && !playerLeaving_) {
    const ReplayRecord record = Take(ReplayTag::kEnd, "the end of the session");
    if (record.value != status) {
      OutOfStep("the session ended with status " + std::to_string(record.value) + ", the replay with " +
                std::to_string(status));
    }
  }
  outcome_.reachedEnd = true;
  EndThrough(inner_, status);
}

void ReplayingHost::GetKeyboardState(uint8_t state[256]) {
  // An online read held for the other machine pumps the window while it waits: what that pump
  // delivered came inside the read.
  if (NextIs(ReplayTag::kWindowEvent)) DeliverRecordedEvents();
  Take(ReplayTag::kKeyboard, TagName(ReplayTag::kKeyboard));
  const std::array<uint8_t, 256>& keys = cursor_.Keys();
  for (int k = 0; k < 256; ++k) state[k] = keys[static_cast<size_t>(k)];
  if (mode_ != Mode::kWatch) return;
  // The player may leave with left Alt+F4; the game maps neither key to anything else, so the
  // session's tables are not touched by them.
  uint8_t real[256] = {};
  inner_.Input().GetKeyboardState(real);
  // Both keys must be down together, as in 0x80 & 0x80; either one alone leaves the recorded state
  // untouched. The real bits are then added to the recorded ones, not put in their place.
  if ((real[DIK_LMENU] & real[DIK_F4]) != 0) {
    playerLeaving_ = true;
    state[DIK_LMENU] |= real[DIK_LMENU];
    state[DIK_F4] |= real[DIK_F4];
  }
}

std::vector<HostJoystick> ReplayingHost::AttachedJoysticks() {
  Take(ReplayTag::kJoysticksAttached, TagName(ReplayTag::kJoysticksAttached));
  return cursor_.Joysticks();
}

bool ReplayingHost::ReadJoystick(int slot, HostJoystickReading& reading) {
  const ReplayRecord record = Take(ReplayTag::kJoystickRead, TagName(ReplayTag::kJoystickRead));
  if (record.value != slot) OutOfStep("joystick " + std::to_string(slot) + " was read where the session read another");
  // As the recording holds no axes or buttons for a disconnected joystick, the caller's reading is
  // left unchanged.
  if (record.extra == 0) return false;
  reading = cursor_.Reading();
  return true;
}

bool ReplayingHost::JoystickConnected(int slot) {
  const ReplayRecord record = Take(ReplayTag::kJoystickConnected, TagName(ReplayTag::kJoystickConnected));
  if (record.value != slot)
    OutOfStep("joystick " + std::to_string(slot) + " was asked for where the session asked for another");
  return record.extra != 0;
}

int32_t ReplayingHost::CreateJoystickEvent() {
  return Take(ReplayTag::kEventCreated, TagName(ReplayTag::kEventCreated)).value;
}

// The record holds the status alone, so the slot and step can't be compared with the session's.
DeviceStatus ReplayingHost::Refusal(int /*slot*/, JoystickStep /*step*/) {
  const int32_t recorded = Take(ReplayTag::kRefusal, TagName(ReplayTag::kRefusal)).value;
  // A value no status has counts as a failure, as any refusal does.
  return recorded >= 0 && recorded <= static_cast<int32_t>(DeviceStatus::kFailed) ? static_cast<DeviceStatus>(recorded)
                                                                                  : DeviceStatus::kFailed;
}

ReplayRecord ReplayingHost::Take(ReplayTag tag, const char* asked) {
  // PeekTag may not be called at the end, so this test comes first. Neither RanOut nor OutOfStep
  // returns, so whatever Take returns carries the tag asked for.
  if (cursor_.AtEnd()) RanOut();
  const ReplayTag found = cursor_.PeekTag();
  if (found != tag) OutOfStep(std::string("the game asked for ") + asked + " where the session had " + TagName(found));
  ReplayRecord record;
  if (!cursor_.Next(record)) RanOut();
  return record;
}

void ReplayingHost::OutOfStep(const std::string& what) {
  // The number is the count of frames presented so far. A failed read after 12 frames says "frame
  // 12", while a mismatch at the first checkpoint of a 60-frame interval says "frame 60", as
  // Present counts before comparing.
  outcome_.desync = "frame " + std::to_string(outcome_.frames) + ": " + what;
  cursor_.Finish();
  inner_.WriteError("zepa: the replay went out of step at " + outcome_.desync);
  // This goes to the inner host, not to this class's EndProcess, which would ask for an end record
  // and set reachedEnd.
  EndThrough(inner_, kDesyncStatus);
}

void ReplayingHost::RanOut() {
  // Verifying, or having no handlers to tell, ends at once with status 0. So does a second arrival
  // here, which happens when the game reads again while unloading.
  if (ranOut_ || mode_ == Mode::kVerify || Handlers() == nullptr) {
    // A recording cut short (its game was killed) verifies as far as it goes.
    outcome_.reachedEnd = false;
    EndThrough(inner_, 0);
  }
  // Set before Form_Unload because the handler may ask for another record and come back into this
  // method; without it the unload would start over each time.
  ranOut_ = true;
  int16_t cancel = 0;
  Handlers()->Form_Unload(cancel);
  EndThrough(inner_, 0);
}

}  // namespace zepa
