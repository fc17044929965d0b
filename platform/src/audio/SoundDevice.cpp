// The sound device's one connection: who renders the sounds and who plays through it.
#include "platform/SoundDevice.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

struct EmptyLibrary final : SoundLibrary {
  const std::vector<SoundInfo>& sounds() const override { return none; }
  std::vector<float> Render(std::string_view, int) const override { return {}; }
  std::vector<SoundInfo> none;
};

struct State {
  std::recursive_mutex mutex;
  const SoundLibrary* sounds = nullptr;
  SoundDevice::OutputSink use;
  SoundDevice::Backend backend;  // while open
  bool open = false;
  std::unique_ptr<AudioOutput> held;  // the open device while nothing is connected
};

State& state() {
  static State s;
  return s;
}

void OpenLocked(State& s) {
  static const EmptyLibrary kEmpty;
  auto output = s.backend(s.sounds ? *s.sounds : kEmpty);
  s.open = true;
  if (s.use) s.use(std::move(output));
  else s.held = std::move(output);
}

void CloseLocked(State& s) {
  if (!s.open) return;
  s.open = false;
  s.held.reset();
  if (s.use) s.use(nullptr);
}

}  // namespace

void SoundDevice::Connect(const SoundLibrary& sounds, OutputSink use) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const bool reopen = s.open;
  CloseLocked(s);
  s.sounds = &sounds;
  s.use = std::move(use);
  if (reopen) OpenLocked(s);
}

void SoundDevice::Open(Backend backend) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
  s.backend = std::move(backend);
  if (s.backend) OpenLocked(s);
}

void SoundDevice::Close() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
  // The output it made is gone; the backend (the window's code) may go too.
  s.backend = nullptr;
}

}  // namespace platform
