// Online play at the door between the game and the machine: a decorator of the Host that plays
// both machines' players from one lockstep session. Each machine's keyboard (either key set) and
// first pad make up its own player's input; the game on both machines reads the same keyboard and
// pads, built from the two players' inputs of that frame, and so runs the same frames. The host's
// player is player 1, the joiner's player 2, whatever devices the option screen gives them: each
// player's input arrives on the device the player is on (key set 1 or 2, or one of two pads the
// session provides), so no choice leaves a machine without control. Everything else (the window,
// its events, sound, the clock) stays each machine's own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/state_checksum.h"
#include "core/draw_surface.h"
#include "net/lockstep_session.h"
#include "replay/replay_host.h"

namespace zepa {

// How a session that went wrong ends the process.
inline constexpr int kConnectionLostStatus = 1;
inline constexpr int kOutOfStepStatus = 3;
// A frame held this long shows that it waits for the other player.
inline constexpr uint32_t kWaitingNoticeMs = 750;

// The devices the two players are on, as the option screen set them (PlayerDevice 1 and 2).
using SeatDevices = std::array<int16_t, 2>;

class NetHost final : public ForwardingHost, private HostInput {
 public:
  // `peerName` names the other machine in the line that says the connection was lost.
  NetHost(Host& inner, net::LockstepSession& session, std::string peerName);

  // The host the game runs on, outermost (a recording one, or this one): the session's end goes
  // through it, so that a recording sees it, and its pump runs while a frame is held.
  void SetGameHost(Host& game) { game_ = &game; }
  void SetChecksumSource(std::function<StateChecksums()> source) { checksums_ = std::move(source); }
  void SetSeatSource(std::function<SeatDevices()> source) { seats_ = std::move(source); }

  void Present(const uint16_t* pixels, int pitchPixels) override;
  HostInput& Input() override { return *this; }
  [[noreturn]] void EndProcess(int status) override;
  // The local window's events; a pad plugged in is this host's own business, never the game's.
  WindowEvent NextWindowEvent() override;

  // How many times the waiting notice was shown.
  uint64_t NoticesShown() const { return noticesShown_; }

 private:
  // The frame's input read: this machine's input goes out, and the read waits until both players'
  // inputs of the frame are here.
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override { return slot == 0 || slot == 1; }

  uint8_t LocalInput(const uint8_t raw[256]);
  // Waits until both inputs of the frame are here; false when the peer left meanwhile.
  bool Hold(uint32_t sinceMs);
  void DrawWaitingNotice();
  // True when the peer left; ends the process when the session broke off (silence, a desync).
  bool PeerLeft();
  Host& Game() { return game_ != nullptr ? *game_ : *this; }

  net::LockstepSession& session_;
  std::string peerName_;
  Host* game_ = nullptr;
  std::function<StateChecksums()> checksums_;
  std::function<SeatDevices()> seats_;
  uint64_t frames_ = 0;
  // The two pads the game sees, by slot: the bits of the player on each.
  std::array<uint8_t, 2> pads_{};
  // Keys seen down while a frame was held, for the next frame's input.
  std::array<uint8_t, 256> tapped_{};
  // The local first pad, -1 for none.
  int localPad_ = -1;
  bool localPadDpad_ = false;
  DrawSurface shown_;  // the last frame presented
  bool framePresented_ = false;
  DrawSurface notice_;
  DrawSurface glyphs_;
  bool glyphsTried_ = false;
  uint64_t noticesShown_ = 0;
  bool ending_ = false;
  bool peerLeft_ = false;
  bool closeSent_ = false;
};

}  // namespace zepa
