// Where the sound device meets whoever plays sounds. The game connects its sounds and the
// place its outputs go (its cue service); the window opens the device while it is up, with
// the backend that makes the device's output, and closes it while SDL still runs, without
// knowing what the game plays or how. The platform itself holds no device backend.
#pragma once
#include <functional>
#include <memory>

#include "platform/AudioOutput.h"

namespace platform {

class SoundDevice {
 public:
  using OutputSink = std::function<void(std::unique_ptr<AudioOutput>)>;
  // Makes the device's output with the sounds given (the window's is SDL2_mixer's).
  using Backend = std::function<std::unique_ptr<AudioOutput>(const SoundLibrary&)>;

  // `sounds` (which must outlive the connection) is what the device renders when it
  // opens; `use` receives each output the device opens, and null when it closes. A
  // device already open is opened again for the new connection.
  static void Connect(const SoundLibrary& sounds, OutputSink use);

  // Opens the device through `backend` with the connected sounds and hands the output
  // over; with nothing connected the device is held open, silent. The backend is kept
  // until Close, so a new connection meanwhile opens the device the same way; an empty
  // backend only closes the device. Close hands over null, which closes the device, and
  // lets the backend go.
  static void Open(Backend backend);
  static void Close();
};

}  // namespace platform
