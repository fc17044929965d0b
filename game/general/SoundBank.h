// The game's sounds, synthesised from code: nothing to ship, and each one's exact length
// is known up front, so every output agrees on when a sound ends.
#pragma once
#include <string_view>
#include <vector>

#include "platform/AudioOutput.h"

namespace VantorGames {

class SoundBank final : public platform::SoundLibrary {
 public:
  // Every cue and both music tracks the game plays.
  static const SoundBank& Standard();

  const platform::SoundInfo* Find(std::string_view name) const;
  const std::vector<platform::SoundInfo>& sounds() const override { return sounds_; }
  // Mono samples in [-1, 1] at `rate` Hz, exactly round(seconds * rate) of them. Music
  // renders so that its end joins its start without a click.
  std::vector<float> Render(std::string_view name, int rate) const override;

 private:
  SoundBank();
  std::vector<platform::SoundInfo> sounds_;
};

}  // namespace VantorGames
