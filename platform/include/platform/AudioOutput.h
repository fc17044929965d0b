// The audio output seam under a game's sound service: voices started by sound name, each
// with a gain and a pan, paused and resumed together. Two backends: a virtual mixer that
// plays in game time for headless runs and tests, here, and SDL2_mixer for real sound, in
// the window's own library (platform/SdlBackends.h), so a headless game never loads SDL.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A sound by name with its exact length, known up front, so every backend agrees on when
// a sound ends.
struct SoundInfo {
  std::string name;
  double seconds = 0;  // one pass; music loops over it
  bool music = false;
};

// The sounds an output can play, rendered on request: a device output renders them all
// when it opens.
class SoundLibrary {
 public:
  virtual ~SoundLibrary() = default;
  virtual const std::vector<SoundInfo>& sounds() const = 0;
  // Mono samples in [-1, 1] at `rate` Hz, exactly round(seconds * rate) of them. Music
  // renders so that its end joins its start without a click.
  virtual std::vector<float> Render(std::string_view name, int rate) const = 0;
};

using VoiceId = std::uint64_t;  // 0 = no voice

struct VoiceParams {
  float gain = 1;  // 0..1 (category volume, the cue's own volume and distance together)
  float pan = 0;   // -1 left .. 1 right
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // "sdl-mixer", "sdl-mixer (dummy driver)", "virtual" or "silent".
  virtual std::string Name() const = 0;
  // Starts a voice; 0 when it cannot (every channel busy, no such sound).
  virtual VoiceId Play(const SoundInfo& sound, bool loop, VoiceParams params) = 0;
  virtual void Stop(VoiceId voice) = 0;
  // True from Play until the voice ends or is stopped. A paused voice is still playing:
  // it resumes where it stopped.
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void Set(VoiceId voice, VoiceParams params) = 0;
  // Pauses every voice playing now / resumes those. Voices started while paused play.
  virtual void PauseAll() = 0;
  virtual void ResumeAll() = 0;
};

// Tracks what would be heard, in the time of a clock (default: the current world's
// unscaled time, so headless runs hear exactly what a player would).
class VirtualMixer final : public AudioOutput {
 public:
  explicit VirtualMixer(std::function<double()> clock = {}, std::string name = "virtual");

  struct Voice {
    VoiceId id = 0;
    std::string name;
    bool loop = false;
    VoiceParams params;
    bool paused = false;
    double position = 0;  // seconds into the sound (within the current pass for music)
  };
  // The voices sounding (or paused) now, oldest first.
  std::vector<Voice> Voices() const;
  std::optional<Voice> Find(VoiceId voice) const;

  std::string Name() const override { return name_; }
  VoiceId Play(const SoundInfo& sound, bool loop, VoiceParams params) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void Set(VoiceId voice, VoiceParams params) override;
  void PauseAll() override;
  void ResumeAll() override;

 private:
  struct Entry {
    Voice voice;
    double length = 0;
    double startedAt = 0;
    double pausedAt = 0;
    double pausedTotal = 0;
  };
  double Elapsed(const Entry& e) const;
  bool Ended(const Entry& e) const;
  std::function<double()> clock_;
  std::string name_;
  std::map<VoiceId, Entry> voices_;
  VoiceId next_ = 0;
};

}  // namespace platform
