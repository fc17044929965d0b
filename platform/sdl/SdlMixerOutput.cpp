// The real sound output: SDL2_mixer channels playing a rendered sound library. A machine
// without a sound device gets SDL's dummy driver, or failing that a silent output that
// still keeps time, so sound never stops the game from starting.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>

#include "engine/Debug.h"
#include "platform/SdlBackends.h"

namespace platform {
namespace {

// Each sound of the library is rendered once, in the device's own rate and channel layout, when
// the output is constructed; playing one then only starts its ready clip on a mixer channel.
// Callers hold voice ids, not channels, and a table of the latest voice on each channel turns an
// id back into a channel. CreateSdlMixerOutput has to open the device before it builds the output,
// whose destructor closes the device again.
constexpr int kChannels = 32;
constexpr int kMusicChannel = 0;  // reserved, so cues never take the music's channel

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SdlMixerOutput final : public AudioOutput {
 public:
  SdlMixerOutput(const SoundLibrary& bank, std::string name) : name_(std::move(name)) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Reads back what the device was opened with, since its rate and channel count can differ from
    // those asked for; the clips are rendered to match.
    Mix_QuerySpec(&rate, &format, &channels);
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(1);
    voiceOnChannel_.assign(kChannels, 0);
    for (const SoundInfo& s : bank.sounds()) {
      Clip clip;
      clip.info = s;
      clip.bytes = Convert(bank.Render(s.name, rate), format, channels);
      // The chunk points into clip.bytes without copying. Moving the clip into the map leaves the
      // vector's buffer where it is, so the pointer holds, but the bytes must not be resized
      // afterwards.
      clip.chunk = Mix_QuickLoad_RAW(clip.bytes.data(), static_cast<Uint32>(clip.bytes.size()));
      clips_.emplace(s.name, std::move(clip));
    }
  }

  ~SdlMixerOutput() override {
    // Playback stops and the device closes before the chunks go, so the mixer no longer reads
    // them. The quit at the end balances the init in OpenDevice.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (auto& [name, clip] : clips_)
      if (clip.chunk) Mix_FreeChunk(clip.chunk);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::string Name() const override { return name_; }

  VoiceId Play(const SoundInfo& sound, bool loop, VoiceParams params) override {
    auto it = clips_.find(sound.name);
    if (it == clips_.end() || !it->second.chunk) return 0;
    const int wanted = sound.music ? kMusicChannel : -1;
    if (sound.music) Mix_HaltChannel(kMusicChannel);
    const int channel = Mix_PlayChannel(wanted, it->second.chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return 0;
    const VoiceId id = ++next_;
    // Overwrites the voice that last used this channel: if voice 5 ended on channel 3 and voice 9
    // starts there, ChannelOf(5) gives -1, so a late Stop(5) cannot cut off voice 9.
    voiceOnChannel_[static_cast<std::size_t>(channel)] = id;
    Apply(channel, params);
    return id;
  }

  void Stop(VoiceId voice) override {
    if (const int c = ChannelOf(voice); c >= 0) {
      Mix_HaltChannel(c);
      voiceOnChannel_[static_cast<std::size_t>(c)] = 0;
    }
  }

  bool IsPlaying(VoiceId voice) const override {
    const int c = ChannelOf(voice);
    return c >= 0 && Mix_Playing(c) != 0;  // SDL_mixer counts paused channels as playing
  }

  void Set(VoiceId voice, VoiceParams params) override {
    if (const int c = ChannelOf(voice); c >= 0) Apply(c, params);
  }

  void PauseAll() override {
    for (int c = 0; c < kChannels; ++c)
      if (Mix_Playing(c) && !Mix_Paused(c)) {
        Mix_Pause(c);
        pausedByUs_[c] = true;
      }
  }

  void ResumeAll() override {
    for (auto& [c, paused] : pausedByUs_)
      if (paused) Mix_Resume(c);
    pausedByUs_.clear();
  }

 private:
  struct Clip {
    SoundInfo info;
    std::vector<Uint8> bytes;
    Mix_Chunk* chunk = nullptr;
  };

  // Copies each mono sample to every output channel, interleaved: 1000 samples in 16-bit stereo
  // become 1000 * 2 * 2 = 4000 bytes.
  static std::vector<Uint8> Convert(const std::vector<float>& mono, Uint16 format, int channels) {
    channels = std::max(1, channels);
    std::vector<Uint8> out;
    if (format == AUDIO_F32SYS) {
      out.resize(mono.size() * static_cast<std::size_t>(channels) * sizeof(float));
      auto* p = reinterpret_cast<float*>(out.data());
      for (float v : mono)
        for (int c = 0; c < channels; ++c) *p++ = v;
    } else {
      // S16 is what we ask for; anything else SDL converts from it.
      out.resize(mono.size() * static_cast<std::size_t>(channels) * sizeof(Sint16));
      auto* p = reinterpret_cast<Sint16*>(out.data());
      for (float v : mono) {
        const auto s = static_cast<Sint16>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        for (int c = 0; c < channels; ++c) *p++ = s;
      }
    }
    return out;
  }

  int ChannelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    for (int c = 0; c < kChannels; ++c)
      if (voiceOnChannel_[static_cast<std::size_t>(c)] == voice) return c;
    return -1;
  }

  // A gain of 0.5 gives volume 64 of 128. Pan -1 gives left 255 and right 0, pan 0 gives 255 on
  // both sides, and pan 0.5 gives left about 138 and right 255, where the min caps it.
  static void Apply(int channel, VoiceParams p) {
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(p.gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
    // Equal-power pan, scaled so a centred sound plays both sides at full level.
    const double angle = (std::clamp(p.pan, -1.f, 1.f) + 1.0) * 0.25 * 3.141592653589793;
    const auto side = [](double v) { return static_cast<Uint8>(std::lround(255 * std::min(1.0, 1.41421356 * v))); };
    Mix_SetPanning(channel, side(std::cos(angle)), side(std::sin(angle)));
  }

  std::string name_;
  std::map<std::string, Clip, std::less<>> clips_;
  std::vector<VoiceId> voiceOnChannel_;
  std::map<int, bool> pausedByUs_;
  VoiceId next_ = 0;
};

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
  // Undoes the init, so the next attempt starts the audio subsystem afresh and picks up the driver
  // hint.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

std::unique_ptr<AudioOutput> CreateSdlMixerOutput(const SoundLibrary& bank) {
  if (OpenDevice()) return std::make_unique<SdlMixerOutput>(bank, "sdl-mixer");
  // Taken now, because the second attempt can overwrite SDL's error text.
  const std::string why = SDL_GetError();
  // No sound device: SDL's dummy driver consumes audio at the real rate, so timing holds.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (OpenDevice()) {
    engine::Debug::Log("No sound device (" + why + "); sound plays on SDL's dummy driver");
    return std::make_unique<SdlMixerOutput>(bank, "sdl-mixer (dummy driver)");
  }
  engine::Debug::Log("No sound device (" + why + "); running silent");
  return std::make_unique<VirtualMixer>(&WallSeconds, "silent");
}

}  // namespace platform
