// AudioCues over the output seam: categories, the one music track, placed cues that follow
// their objects relative to the camera, and the trace of everything the player would hear.
#include "game/general/AudioCues.h"

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Rendering.h"
#include "engine/Trace.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "game/general/SoundBank.h"
#include "platform/SoundDevice.h"

namespace VantorGames {
namespace {

using platform::AudioOutput;
using platform::SoundInfo;
using platform::VoiceId;
using platform::VoiceParams;

// Placed cues: full volume within kNearDistance of the camera, then falling as
// kNearDistance / distance, and silent beyond kFarDistance (arena units).
constexpr float kNearDistance = 3.f;
// The falling curve doesn't reach zero by itself: just inside this distance the gain is still 3 /
// 60 = 0.05, and the test in Spatial cuts it to 0 from here on.
constexpr float kFarDistance = 60.f;

// One voice started on the output, kept until it is stopped or Prune finds it finished. The music
// track sits in the same list, which is how IsPlaying and SetCategoryVolume reach it without a
// case of their own.
struct Sound {
  VoiceId voice = 0;
  std::string name;
  std::string category;
  float volume = 1;
  bool placed = false;
  // Resolved again at each update; when it gives null, lastPosition stands in for the object.
  engine::Ref<engine::GameObject> at;
  engine::Vector3 lastPosition;
  // Kept apart from the volumes, so a category change can recompute the final gain without asking
  // for the camera.
  VoiceParams spatial;  // gain and pan from the position alone
};

// All that the service shares, guarded by the one mutex. The helpers that take a State expect the
// caller to hold it.
struct State {
  std::recursive_mutex mutex;
  std::unique_ptr<AudioOutput> output;
  std::map<std::string, float, std::less<>> categories;
  std::vector<Sound> sounds;
  // 0 when no track was started; otherwise the voice PlayMusic got last, by which its entry in
  // sounds is found.
  VoiceId music = 0;
  std::string musicName;
  // Keys of the warnings already logged, not their texts.
  std::set<std::string, std::less<>> warned;
};

State& state() {
  static State s;
  return s;
}

// Creates the mixer on first need. A null output handed to SetOutput therefore means going back to
// a VirtualMixer at the next call.
AudioOutput& OutputLocked(State& s) {
  if (!s.output) s.output = std::make_unique<platform::VirtualMixer>();
  return *s.output;
}

// A category nobody set counts as 1, and asking for it adds no entry to the map.
float CategoryLocked(const State& s, std::string_view category) {
  auto it = s.categories.find(category);
  return it == s.categories.end() ? 1.f : it->second;
}

// The three factors multiply: volume 1, category 0.5 and a spatial gain of 0.25 give 0.125. The
// pan comes from the position alone.
VoiceParams Effective(const State& s, const Sound& sound) {
  return {sound.volume * CategoryLocked(s, sound.category) * sound.spatial.gain, sound.spatial.pan};
}

// Gain and pan of a point as heard from the main camera (or, in scenes without camera
// components, the object tagged "MainCamera").
VoiceParams Spatial(engine::Vector3 position) {
  engine::World* world = engine::World::Current();
  engine::GameObject* camera = nullptr;
  if (engine::Camera* main = engine::Camera::main()) camera = &main->gameObject();
  else if (world) camera = world->FindWithTag("MainCamera");
  if (!camera) return {};
  const engine::Transform& t = camera->transform();
  // Taking off the camera's position and undoing its rotation puts the point in the camera's own
  // axes, so local.x tells how far to the side it lies, whichever way the camera faces.
  const engine::Vector3 local = t.rotation().inverse() * (position - t.position());
  const float distance = local.magnitude();
  VoiceParams p;
  // The max keeps the gain at 1 inside the near distance and avoids a division by zero at the
  // camera itself. At 12 units the gain is 3 / 12 = 0.25.
  p.gain = distance >= kFarDistance ? 0.f : kNearDistance / std::max(distance, kNearDistance);
  // Near the listener's head a sound is everywhere: blend toward the centre.
  const float side = distance > 1e-4f ? std::clamp(local.x / distance, -1.f, 1.f) : 0.f;
  // A sound 1.5 units straight to the side has side 1 and pan 0.5; from 3 units on the pan is the
  // full side value.
  p.pan = side * std::min(1.f, distance / kNearDistance);
  return p;
}

// Drops the voices that have ended, so the list doesn't grow with each cue and no later update
// addresses a finished voice.
void Prune(State& s) {
  AudioOutput& out = OutputLocked(s);
  std::erase_if(s.sounds, [&](const Sound& snd) { return !out.IsPlaying(snd.voice); });
}

// The key decides, not the message: PauseAll and UnpauseAll share "fade", so whichever warns first
// silences the other until Reset.
void WarnOnce(State& s, const std::string& key, const std::string& message) {
  if (s.warned.insert(key).second) engine::Debug::LogWarning(message);
}

const SoundInfo* Lookup(State& s, const std::string& name) {
  const SoundInfo* info = SoundBank::Standard().Find(name);
  if (!info) WarnOnce(s, "unknown:" + name, "AudioCues: no sound named \"" + name + "\"");
  return info;
}

// Keeps placed sounds following their objects, once per frame of the world it lives in.
class PlacedSoundSystem final : public engine::EngineSystem {
 public:
  explicit PlacedSoundSystem(engine::World&) {}
  void LateFrame(float) override { AudioCues::UpdatePlacedSounds(); }
};

// A null transform means an unplaced cue. The category follows from that alone, and the spatial
// part then keeps its defaults.
void StartCue(const std::string& cue, engine::Transform* at) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const SoundInfo* info = Lookup(s, cue);
  if (!info) return;
  Prune(s);
  Sound sound;
  sound.name = cue;
  sound.category = at ? "3D" : "sfx";
  if (at) {
    sound.placed = true;
    sound.at = engine::Ref<engine::GameObject>(&at->gameObject());
    sound.lastPosition = at->position();
    // Worked out before the voice starts, so the first moment already has the right gain and pan
    // instead of waiting for the next frame's update.
    sound.spatial = Spatial(sound.lastPosition);
    if (engine::World* w = engine::World::Current()) w->System<PlacedSoundSystem>();
  }
  sound.voice = OutputLocked(s).Play(*info, false, Effective(s, sound));
  // A voice of 0 means the output started nothing, so there is nothing to track. The trace below
  // still records that the cue was asked for.
  if (sound.voice) s.sounds.push_back(std::move(sound));
  if (engine::Trace::Enabled()) {
    nlohmann::ordered_json fields{{"name", cue}};
    if (at) fields["at"] = at->gameObject().name;
    engine::Trace::Emit("cue", fields);
  }
}

// Every voice and the music, silenced and forgotten; category volumes stay.
void StopAllLocked(State& s) {
  // Tests the pointer instead of calling OutputLocked, which would create a mixer only to stop
  // nothing.
  if (s.output)
    for (const Sound& snd : s.sounds) s.output->Stop(snd.voice);
  s.sounds.clear();
  s.music = 0;
  s.musicName.clear();
}

}  // namespace

void AudioCues::Play(const std::string& cue) { StartCue(cue, nullptr); }
void AudioCues::Play(const std::string& cue, engine::Transform& at) { StartCue(cue, &at); }

void AudioCues::PlayMusic(const std::string& track, float volume, float delay, float startTime) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (delay != 0 || startTime != 0)
    WarnOnce(s, "music-offsets", "AudioCues: music delays and start times are not supported; starting at once");
  // Looked up before the old track is touched: an unknown name leaves the current music playing.
  const SoundInfo* info = Lookup(s, track);
  if (!info) return;
  AudioOutput& out = OutputLocked(s);
  if (s.music) {
    out.Stop(s.music);
    // The stopped voice's entry goes at once, so IsPlaying doesn't find the old track by its name.
    std::erase_if(s.sounds, [&](const Sound& snd) { return snd.voice == s.music; });
    s.music = 0;
  }
  Prune(s);
  Sound sound;
  sound.name = track;
  sound.category = "music";
  sound.volume = volume;
  sound.voice = out.Play(*info, true, Effective(s, sound));
  // Can be 0 if the output gave no voice; StopMusic then finds no music to stop and traces a null
  // name.
  s.music = sound.voice;
  s.musicName = track;
  if (sound.voice) s.sounds.push_back(std::move(sound));
  engine::Trace::Emit("music", {{"name", track}});
}

void AudioCues::StopMusic() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Stays null when no music was playing; the stop is traced either way.
  nlohmann::ordered_json name = nullptr;
  if (s.music) {
    OutputLocked(s).Stop(s.music);
    std::erase_if(s.sounds, [&](const Sound& snd) { return snd.voice == s.music; });
    name = s.musicName;
    s.music = 0;
    s.musicName.clear();
  }
  engine::Trace::Emit("music-stop", {{"name", name}});
}

bool AudioCues::IsPlaying(const std::string& name) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  AudioOutput& out = OutputLocked(s);
  // The output is asked as well, because entries of ended voices remain in the list until the next
  // Prune.
  for (const Sound& snd : s.sounds)
    if (snd.name == name && out.IsPlaying(snd.voice)) return true;
  return false;
}

void AudioCues::SetCategoryVolume(const std::string& category, float volume) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Stored even when nothing of the category plays, so sounds started later begin at this volume.
  s.categories[category] = volume;
  Prune(s);
  AudioOutput& out = OutputLocked(s);
  for (const Sound& snd : s.sounds)
    if (snd.category == category) out.Set(snd.voice, Effective(s, snd));
  engine::Trace::Emit("volume", {{"category", category}, {"value", engine::Trace::Number(volume)}});
}

float AudioCues::CategoryVolume(const std::string& category) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return CategoryLocked(s, category);
}

void AudioCues::PauseAll(float fadeLength) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (fadeLength != 0) WarnOnce(s, "fade", "AudioCues: fades are not supported; pausing at once");
  OutputLocked(s).PauseAll();
  engine::Trace::Emit("audio", {{"op", "pause-all"}});
}

void AudioCues::UnpauseAll(float fadeLength) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (fadeLength != 0) WarnOnce(s, "fade", "AudioCues: fades are not supported; resuming at once");
  OutputLocked(s).ResumeAll();
  engine::Trace::Emit("audio", {{"op", "unpause-all"}});
}

void AudioCues::UpdatePlacedSounds() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Prune(s);
  AudioOutput& out = OutputLocked(s);
  for (Sound& snd : s.sounds) {
    if (!snd.placed) continue;
    if (engine::GameObject* o = snd.at.get()) snd.lastPosition = o->transform().position();
    // Recomputed even for an object that stands still or is gone, since the camera may have moved.
    snd.spatial = Spatial(snd.lastPosition);
    out.Set(snd.voice, Effective(s, snd));
  }
}

void AudioCues::SetOutput(std::unique_ptr<AudioOutput> output) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Must come before the swap: the voice ids belong to the old output and would mean nothing, or
  // another sound, on the new one.
  StopAllLocked(s);
  s.output = std::move(output);
}

void AudioCues::UseSoundDevice() {
  platform::SoundDevice::Connect(SoundBank::Standard(),
                                 [](std::unique_ptr<AudioOutput> output) { SetOutput(std::move(output)); });
}

AudioOutput& AudioCues::Output() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return OutputLocked(s);
}

// The output itself is kept. Clearing the warning keys lets each warning be logged once more.
void AudioCues::Reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  StopAllLocked(s);
  s.categories.clear();
  s.warned.clear();
}

}  // namespace VantorGames
