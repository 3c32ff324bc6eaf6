// The sound output of the real machine through SDL2_mixer and FluidSynth.
#include "platform/sdl_audio.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/file_guard.h"

namespace zepa {

namespace {

constexpr std::string_view kSoundfontPackage = "timgm6mb-soundfont";
constexpr int kMixerChannels = 16;
constexpr int kPolyphony = 64;

// Where Debian's General MIDI soundfonts put their standard names, most usual first.
constexpr const char* kSoundfontPaths[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

bool Readable(const std::string& path) { return static_cast<bool>(OpenRegularFile(path).file); }

// The tune and an effect are a few hundred kilobytes; anything far larger is not ours.
constexpr uint64_t kMostSoundFileBytes = 16u << 20;

// The soundfonts to try: SDL_mixer's own SDL_SOUNDFONTS list (paths split by ';' or ':') when it
// is set, so a player can point every SDL game at one soundfont; else the standard places.
std::vector<std::string> SoundfontCandidates(std::string& described) {
  std::vector<std::string> paths;
  if (const char* list = std::getenv("SDL_SOUNDFONTS"); list != nullptr && *list != '\0') {
    described = std::string("SDL_SOUNDFONTS=") + list;
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t cut = rest.find_first_of(";:");
      if (cut != 0) paths.emplace_back(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    return paths;
  }
  described = std::string(kSoundfontPaths[0]) + " or " + kSoundfontPaths[1];
  for (const char* path : kSoundfontPaths) paths.emplace_back(path);
  return paths;
}

void QuietFluidSynth() {
  // FluidSynth prints its own warnings and errors; the game says once what it lacks instead.
  for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

void SdlAudio::Close() {
  StopMusic();
  if (deviceOpen_) Mix_HaltChannel(-1);
  for (auto& effect : effects_) effect.reset();
  synth_.reset();
  settings_.reset();
  if (deviceOpen_) Mix_CloseAudio();
  deviceOpen_ = false;
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
}

bool SdlAudio::OpenDevice(std::string& reason) {
  if (deviceOpen_) return true;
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
  return true;
}

bool SdlAudio::PrepareMidi(std::string& problem) {
  if (synth_) return true;
  QuietFluidSynth();
  std::string described;
  const std::vector<std::string> candidates = SoundfontCandidates(described);
  std::string soundfont;
  for (const std::string& path : candidates) {
    if (Readable(path)) {
      soundfont = path;
      break;
    }
  }
  if (soundfont.empty()) {
    problem = "no General MIDI soundfont at " + described + "; install " + std::string(kSoundfontPackage);
    return false;
  }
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

bool SdlAudio::StartPlayer(const std::string& path, double gain, std::string& problem) {
  if (!synth_) {
    problem = "the MIDI synthesizer is not ready";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kMostSoundFileBytes, bytes, reason) || bytes.empty()) {
    problem = "cannot read " + path + (reason.empty() ? std::string() : ": " + reason);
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
  if (!deviceOpen_) {
    problem = "no audio device is open";
    return false;
  }
  if (!StartPlayer(path, gain, problem)) return false;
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
  if (!ReadRegularFile(path, kMostSoundFileBytes, bytes, reason)) {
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
