// The virtual mixer: knows each sound's length and keeps every voice's position on a clock,
// so "is it still playing" has the same answer headless as through a sound card.
#include <cmath>

#include "engine/Time.h"
#include "platform/AudioOutput.h"

namespace platform {

// Without a clock of its own the mixer uses unscaled time, so slowing or stopping the game's time
// scale does not stretch a sound.
VirtualMixer::VirtualMixer(std::function<double()> clock, std::string name)
    : clock_(clock ? std::move(clock) : std::function<double()>([] { return engine::Time::unscaledTime(); })),
      name_(std::move(name)) {}

// A voice started at 10, paused at 12 and resumed at 15 has pausedTotal 3, so at 16 it has played
// 3 seconds. While it is paused, pausedAt replaces the clock and the result stays at 2. The floor
// at zero covers a clock that steps back.
double VirtualMixer::Elapsed(const Entry& e) const {
  const double now = e.voice.paused ? e.pausedAt : clock_();
  return std::max(0.0, now - e.startedAt - e.pausedTotal);
}

bool VirtualMixer::Ended(const Entry& e) const { return !e.voice.loop && Elapsed(e) >= e.length; }

VoiceId VirtualMixer::Play(const SoundInfo& sound, bool loop, VoiceParams params) {
  // Forget what has ended so the table stays small over a long run.
  for (auto it = voices_.begin(); it != voices_.end();) it = Ended(it->second) ? voices_.erase(it) : std::next(it);
  Entry e;
  e.voice.id = ++next_;
  e.voice.name = sound.name;
  e.voice.loop = loop;
  e.voice.params = params;
  e.length = sound.seconds;
  e.startedAt = clock_();
  voices_.emplace(e.voice.id, e);
  return e.voice.id;
}

void VirtualMixer::Stop(VoiceId voice) { voices_.erase(voice); }

// A paused voice still counts as playing, because its elapsed time stands still short of its
// length.
bool VirtualMixer::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && !Ended(it->second);
}

void VirtualMixer::Set(VoiceId voice, VoiceParams params) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.voice.params = params;
}

void VirtualMixer::PauseAll() {
  const double now = clock_();
  for (auto& [id, e] : voices_) {
    // A voice that is already paused keeps its first pausedAt; a second PauseAll would otherwise
    // count silent time as played.
    if (e.voice.paused || Ended(e)) continue;
    e.voice.paused = true;
    e.pausedAt = now;
  }
}

void VirtualMixer::ResumeAll() {
  const double now = clock_();
  for (auto& [id, e] : voices_) {
    if (!e.voice.paused) continue;
    e.voice.paused = false;
    e.pausedTotal += now - e.pausedAt;
  }
}

std::vector<VirtualMixer::Voice> VirtualMixer::Voices() const {
  std::vector<Voice> out;
  for (const auto& [id, e] : voices_) {
    if (Ended(e)) continue;
    Voice v = e.voice;
    const double t = Elapsed(e);
    // A loop wraps within its length: 5 seconds into a 2-second sound is position 1. The length
    // check avoids fmod by zero, which gives NaN.
    v.position = e.voice.loop && e.length > 0 ? std::fmod(t, e.length) : t;
    out.push_back(std::move(v));
  }
  return out;
}

// The search runs over the snapshot from Voices, so an ended voice is not found even while its
// entry is still in the table, and the result is a copy.
std::optional<VirtualMixer::Voice> VirtualMixer::Find(VoiceId voice) const {
  for (Voice& v : Voices())
    if (v.id == voice) return v;
  return std::nullopt;
}

}  // namespace platform
