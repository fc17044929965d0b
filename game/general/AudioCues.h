// AudioCues: the game's audio service. Plays named cues and music tracks, scales them by
// category ("music", "sfx", "3D"), and places cues at scene objects relative to the camera.
//
// Categories: music tracks are "music", cues placed at an object are "3D", the others "sfx".
// Placed cues follow their object each frame: volume falls with distance from the object
// tagged "MainCamera" and the pan follows the side it is on.
#pragma once
#include <memory>
#include <string>

#include "platform/AudioOutput.h"

namespace engine {
class Transform;
}

namespace VantorGames {

class AudioCues {
 public:
  // Starts the cue at once; cues overlap freely. An unknown name plays nothing and logs
  // one warning.
  static void Play(const std::string& cue);
  // The same, placed at that object and following it (it stays where the object was last
  // seen if the object is destroyed).
  static void Play(const std::string& cue, engine::Transform& at);
  // Starts the track (looping) and stops whatever music played: one track at a time. The
  // game always passes volume 1, delay 0 and start time 0; other delays and start times
  // are not supported and log a warning.
  static void PlayMusic(const std::string& track, float volume = 1, float delay = 0, float startTime = 0);
  static void StopMusic();
  // True while a cue or track of that name plays (paused counts as playing).
  static bool IsPlaying(const std::string& name);
  // Multiplies every sound of the category, those already playing included.
  static void SetCategoryVolume(const std::string& category, float volume);
  static float CategoryVolume(const std::string& category);  // 1 until set
  // Every playing sound pauses at once / resumes where it stopped. Fades are not supported
  // (the game passes 0).
  static void PauseAll(float fadeLength = 0);
  static void UnpauseAll(float fadeLength = 0);

  // --- Host ------------------------------------------------------------------------
  // Replaces the output; what played on the old one stops. Until set, a VirtualMixer is
  // used (headless runs keep that one).
  static void SetOutput(std::unique_ptr<platform::AudioOutput> output);
  // Connects the game's sounds to the sound device (platform::SoundDevice): each output it
  // opens becomes this service's output, and closing it goes back to a VirtualMixer.
  static void UseSoundDevice();
  static platform::AudioOutput& Output();
  // Stops everything and forgets category volumes (between tests and scenes).
  static void Reset();
  // Brings placed sounds up to date with their objects; called each frame by the engine
  // system the first placed cue installs in the current world.
  static void UpdatePlacedSounds();
};

}  // namespace VantorGames
