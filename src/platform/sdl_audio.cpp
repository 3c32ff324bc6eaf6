// The sound output of the real machine through SDL2_mixer and FluidSynth.
#include "platform/sdl_audio.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/file_guard.h"
#include "core/midi_scan.h"
#include "core/wav_scan.h"

namespace zepa {

namespace {

constexpr std::string_view kSoundfontPackage = "timgm6mb-soundfont";
constexpr int kMixerChannels = 16;
constexpr int kPolyphony = 64;

// The effects and the tune are summed at a quarter of their level, so that four effects' worth of
// peaks fit in 16 bits, and the limiter brings the sum back up. Against the old mix, which clipped
// in every busy minute, all of it is 3 dB down (kMixLoudness), which leaves the limiter little to
// do (a dip of at most 3.3 dB, 0.5 % of a busy match); the balance of tune and effects is as it was.
constexpr int kMixHeadroom = 4;
constexpr double kMixLoudness = 0.71;
constexpr double kMixCeiling = 0.84;  // -1.5 dBFS
constexpr double kMixReleaseSeconds = 0.15;

// Where Debian's General MIDI soundfonts put their standard names, most usual first.
constexpr const char* kSoundfontPaths[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// The first readable General MIDI soundfont, or empty with `problem` saying what was looked at.
// SDL_mixer's own SDL_SOUNDFONTS list (paths split by ';' or ':') comes first when it is set, so
// a player can point every SDL game at one soundfont; each of its paths that failed is named, as
// no package can mend it. Otherwise the standard places.
std::string FindSoundfont(std::string& problem) {
  if (const char* list = std::getenv("SDL_SOUNDFONTS"); list != nullptr && *list != '\0') {
    std::string failed;
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t cut = rest.find_first_of(";:");
      if (cut != 0) {
        const std::string path(rest.substr(0, cut));
        const OpenedFile opened = OpenRegularFile(path);
        if (opened.file) return path;
        failed += (failed.empty() ? "" : ", ") + path + " (" + opened.reason + ")";
      }
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    problem = "no General MIDI soundfont: SDL_SOUNDFONTS names " + (failed.empty() ? std::string("none") : failed);
    return {};
  }
  for (const char* path : kSoundfontPaths)
    if (OpenRegularFile(path).file) return path;
  problem = std::string("no General MIDI soundfont at ") + kSoundfontPaths[0] + " or " + kSoundfontPaths[1] +
            "; install " + std::string(kSoundfontPackage);
  return {};
}

void QuietFluidSynth() {
  // FluidSynth prints its own warnings and errors; the game says once what it lacks instead.
  for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

SdlAudio::SdlAudio() : limiter_(kMixHeadroom * kMixLoudness, kMixCeiling, kMixReleaseSeconds, kSampleRate) {}

SdlAudio::~SdlAudio() { Close(); }

void SdlAudio::Close() {
  StopMusic();
  if (deviceOpen_) Mix_HaltChannel(-1);
  for (auto& effect : effects_) effect.reset();
  synth_.reset();
  settings_.reset();
  if (deviceOpen_) Mix_SetPostMix(nullptr, nullptr);
  if (deviceOpen_) Mix_CloseAudio();
  deviceOpen_ = false;
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
}

void SdlAudio::SwitchOff() {
  Close();
  switchedOff_ = true;
}

bool SdlAudio::OpenDevice(std::string& reason) {
  if (deviceOpen_ || switchedOff_) return true;
  if (!audioInitialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    audioInitialised_ = true;
  }
  // No format changes allowed: SDL converts for the device, so the music hook always writes
  // 16-bit stereo at 44.1 kHz.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr, 0) != 0) {
    reason = Mix_GetError();
    return false;
  }
  deviceOpen_ = true;
  Mix_AllocateChannels(kMixerChannels);
  Mix_Volume(-1, MIX_MAX_VOLUME / kMixHeadroom);
  Mix_SetPostMix(LimitMix, this);
  return true;
}

bool SdlAudio::PrepareMidi(std::string& problem) {
  if (switchedOff_) {
    problem = "sound is switched off";
    return false;
  }
  if (synth_) return true;
  QuietFluidSynth();
  const std::string soundfont = FindSoundfont(problem);
  if (soundfont.empty()) return false;
  settings_.reset(new_fluid_settings());
  if (settings_) {
    fluid_settings_t* s = settings_.get();
    fluid_settings_setnum(s, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(s, "synth.polyphony", kPolyphony);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.reverb.active", 1);
    // Only the instruments the tune uses are read into memory, a tenth of the soundfont.
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s, "player.reset-synth", 0);
    synth_.reset(new_fluid_synth(s));
  }
  if (!synth_) {
    settings_.reset();
    problem = "the FluidSynth synthesizer would not start; reinstall libfluidsynth3";
    return false;
  }
  if (fluid_synth_sfload(synth_.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
    synth_.reset();
    settings_.reset();
    problem = "cannot load the soundfont " + soundfont + "; reinstall " + std::string(kSoundfontPackage);
    return false;
  }
  return true;
}

void SdlAudio::MixMusic(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  fluid_synth_write_s16(audio->synth_.get(), bytes / 4, stream, 0, 2, stream, 1, 2);
}

void SdlAudio::LimitMix(void* self, Uint8* stream, int bytes) {
  static_cast<SdlAudio*>(self)->limiter_.Process(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

bool SdlAudio::StartPlayer(const std::string& path, double gain, std::string& problem) {
  if (!synth_) {
    problem = "the MIDI synthesizer is not ready";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kMostMidiFileBytes, bytes, reason) || bytes.empty()) {
    problem = "cannot read " + path + (reason.empty() ? std::string() : ": " + reason);
    return false;
  }
  // FluidSynth plays the tune inside the audio callback, holding the lock the game's effects wait
  // for: a loop that takes no time, or a crowd of events, would freeze the game there.
  MidiShape shape;
  if (!ScanMidi(bytes, shape, reason)) {
    problem = path + " is not a MIDI file this game can play: " + reason;
    return false;
  }
  fluid_synth_system_reset(synth_.get());
  fluid_synth_set_gain(synth_.get(), static_cast<float>(gain));
  player_.reset(new_fluid_player(synth_.get()));
  if (!player_ ||
      fluid_player_add_mem(player_.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) != FLUID_OK) {
    player_.reset();
    problem = "FluidSynth cannot take " + path;
    return false;
  }
  // Played once at first: a file FluidSynth cannot parse ends the playlist at its first step, and
  // a looping playlist of unplayable files would retry for ever. The step also reads the tune's
  // instruments from the soundfont here, not on the audio thread; its 64 frames are not heard.
  fluid_player_set_loop(player_.get(), 0);
  fluid_player_play(player_.get());
  int16_t scratch[kProbeFrames * 2];
  fluid_synth_write_s16(synth_.get(), kProbeFrames, scratch, 0, 2, scratch, 1, 2);
  if (fluid_player_get_status(player_.get()) != FLUID_PLAYER_PLAYING) {
    player_.reset();
    fluid_synth_system_reset(synth_.get());
    problem = path + " is not a MIDI file FluidSynth can play";
    return false;
  }
  fluid_player_set_loop(player_.get(), -1);
  return true;
}

bool SdlAudio::PlayMusic(const std::string& path, double gain, std::string& problem) {
  StopMusic();
  if (!deviceOpen_ || switchedOff_) {
    problem = "no audio device is open";
    return false;
  }
  if (!StartPlayer(path, gain / kMixHeadroom, problem)) return false;
  Mix_HookMusic(MixMusic, this);
  hooked_ = true;
  return true;
}

bool SdlAudio::RenderMusic(const std::string& path, double gain, int frames, std::vector<int16_t>& out,
                           std::string& problem) {
  StopMusic();
  if (!StartPlayer(path, gain, problem)) return false;
  out.assign(static_cast<std::size_t>(frames) * 2, 0);
  fluid_synth_write_s16(synth_.get(), frames, out.data(), 0, 2, out.data(), 1, 2);
  player_.reset();
  return true;
}

void SdlAudio::StopMusic() {
  if (hooked_) Mix_HookMusic(nullptr, nullptr);  // waits for the audio thread to let go
  hooked_ = false;
  if (player_) fluid_player_stop(player_.get());
  player_.reset();
}

bool SdlAudio::LoadEffect(int slot, const std::string& path, std::string& problem) {
  if (slot < 0 || slot >= kEffectSlots) {
    problem = "no effect slot " + std::to_string(slot);
    return false;
  }
  if (!deviceOpen_) {
    problem = "no audio device is open";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kMostEffectFileBytes, bytes, reason)) {
    problem = "cannot load " + path + ": " + reason;
    return false;
  }
  // The mixer decodes and converts the whole effect at once: its length is checked first.
  WavShape shape;
  if (!ScanWav(bytes, shape, reason)) {
    problem = "cannot load " + path + ": " + reason;
    return false;
  }
  effects_[slot].reset(Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
  if (!effects_[slot]) {
    problem = "cannot load " + path + ": " + Mix_GetError();
    return false;
  }
  return true;
}

void SdlAudio::PlayEffect(int slot) {
  if (slot < 0 || slot >= kEffectSlots || !effects_[slot]) return;
  Mix_PlayChannel(-1, effects_[slot].get(), 0);
}

}  // namespace zepa
