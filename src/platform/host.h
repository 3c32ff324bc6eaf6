// The one door between the game and the machine. Everything the game needs of the outside world
// (window and events, clock, presenting a frame, keyboard and joystick reads, audio device and what
// plays on it, message box, program folder, ending the process) is asked of a Host. Two hosts exist: SdlHost for the
// real game (src/platform) and HeadlessHost for tests, tools and benchmarks (src/headless). Only the code that
// makes a host knows which one runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.h"
#include "core/screen.h"
#include "platform/host_audio.h"
#include "platform/host_input.h"

namespace zepa {

// The main window's handlers. The host calls them from inside PumpMessages, on the main thread,
// one at a time.
class WindowEvents {
 public:
  virtual void Form_Click() = 0;
  virtual void Form_Unload(int16_t& cancel) = 0;
  virtual void DirectXEvent_DXCallback(int32_t eventId) = 0;
  // A joystick that the host had not seen before was plugged in; AttachedJoysticks now lists it.
  virtual void JoystickAttached() = 0;

 protected:
  ~WindowEvents() = default;
};

// Thrown by Host::EndProcess: ending the process unwinds to the program's entry point, which
// returns the status. Nothing in the game catches it.
struct ProcessEnd {
  int status;
};

// What a pump pass hands the main window's handlers. kJoystick: the joystick notification was
// signalled (it comes with the event's id); kJoystickAttached: a joystick the host had not seen
// before was plugged in.
enum class WindowEvent : uint8_t { kNone, kClick, kClose, kJoystick, kJoystickAttached };

// The parts that every host does alike are written here once; a host supplies the primitives.
class Host {
 public:
  virtual ~Host() = default;

  // The window's handlers; set once by the main window before anything is pumped.
  void SetWindowEvents(WindowEvents* events) { events_ = events; }

  // One pass of the message pump: every pending event is dispatched to the handlers, then a
  // joystick signal, if any. A pass started from inside a handler dispatches nothing. Both hosts
  // use this one; only a decorator that serves recorded events replaces it.
  virtual void PumpMessages();
  // The main window is closed as if by the window system: runs Form_Unload at once.
  void CloseMainWindow();
  // Decodes a BMP file into RGB565 with the checked decoder. Throws PlatformError naming the path
  // and the reason.
  Picture LoadPicture(const std::string& path);
  // Ends the process at once with the given status: throws ProcessEnd. Never returns. Virtual
  // only for decorators, which see the end on its way.
  [[noreturn]] virtual void EndProcess(int status);
  uint64_t Pumps() const { return pumps_; }
  WindowEvents* Handlers() const { return events_; }

  // Milliseconds since some start, 32 bits, wrapping.
  virtual uint32_t NowMs() = 0;
  // Gives the core away for about this long; the clock moves on meanwhile.
  virtual void SleepMs(uint32_t ms) = 0;

  // The display: opened hidden, shown later, each finished 640 x 480 RGB565 frame presented.
  virtual void OpenDisplay() = 0;
  virtual void ShowMainWindow() = 0;
  virtual void Present(const uint16_t* pixels, int pitchPixels) = 0;
  // Leaves fullscreen; does nothing when the display was never opened.
  virtual void ReleaseDisplay() = 0;

  // The folder the program runs from, with a trailing separator.
  virtual std::string ProgramFolder() = 0;
  // Where the pictures are looked for, in order: next to the program first (a build tree, an
  // unpacked folder), then the installed data folder beside its bin/ folder.
  std::vector<std::string> PictureFolders() {
    const std::string base = ProgramFolder();
    return {base, base + "../share/zepa/"};
  }

  virtual HostInput& Input() = 0;

  // Opens the default audio output and keeps it; false (with the reason) when it cannot be opened.
  virtual bool OpenAudioDevice(std::string& reason) = 0;
  // The tune and the effects, played on that output.
  virtual HostAudio& Audio() = 0;

  // A modal message box with an OK button only.
  virtual void ShowMessageBox(std::string_view text, std::string_view title) = 0;
  // Writes a line to the error stream (standard error for the real game).
  virtual void WriteError(std::string_view text) = 0;

  // The primitives under PumpMessages and the calls above; public so that a decorator can pass
  // them on. The next event of the main window that the handlers care about, kNone when none is
  // pending.
  virtual WindowEvent NextWindowEvent() = 0;
  // A notable call (not the per-frame ones), for a host that keeps a log of them.
  virtual void Note(std::string_view /*call*/) {}

 protected:
  // Hands one event to its handler; dropped while there are no handlers.
  void Dispatch(WindowEvent event, int32_t joystickEventId = 0);
  // One pump pass: every event `next(event, joystickEventId)` gives, until it gives none, to its
  // handler. A pass started from inside a handler dispatches nothing and takes no event: handlers
  // never run nested inside one another.
  template <class Next>
  void DispatchPass(Next&& next) {
    if (pumping_) return;
    pumping_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{pumping_};
    WindowEvent event = WindowEvent::kNone;
    int32_t joystickEventId = 0;
    while (next(event, joystickEventId)) Dispatch(event, joystickEventId);
  }

 private:
  WindowEvents* events_ = nullptr;
  bool pumping_ = false;
  uint64_t pumps_ = 0;
};

inline constexpr std::string_view kAppTitle = "Zepa";

}  // namespace zepa
