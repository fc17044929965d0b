// Where the sound device meets whoever plays sounds. The game connects its sounds and the
// place its outputs go (its cue service); the window opens the device while it is up and
// closes it while SDL still runs, without knowing what the game plays or how.
#pragma once
#include <functional>
#include <memory>

#include "platform/AudioOutput.h"

namespace platform {

class SoundDevice {
 public:
  using OutputSink = std::function<void(std::unique_ptr<AudioOutput>)>;

  // `sounds` (which must outlive the connection) is what the device renders when it
  // opens; `use` receives each output the device opens, and null when it closes. A
  // device already open is opened again for the new connection.
  static void Connect(const SoundLibrary& sounds, OutputSink use);

  // Opens the SDL2_mixer output (see CreateSdlMixerOutput) with the connected sounds and
  // hands it over; with nothing connected the device is held open, silent. Close hands
  // over null, which closes the device.
  static void Open();
  static void Close();
};

}  // namespace platform
