// A small neon arena for the window tests: a track with glowing edges, walls, arches, a
// gate with an in-world counter, blocks, particles, a runner's arms, and a menu-like
// overlay with a button, a label and a countdown ring.
#pragma once
#include "engine/Math.h"
#include "engine/World.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}

namespace demo {

// The arena's glow colour: the tests look for it on screen.
inline constexpr engine::Color kGlow{0.0f, 0.85f, 1.0f, 1};

struct Scene {
  engine::RectTransform* buttonRect = nullptr;  // "PLAY", anchored at the bottom centre
  engine::Text* buttonLabel = nullptr;
  engine::Button* button = nullptr;
  engine::RectTransform* titleRect = nullptr;   // "NEON", anchored at the top
  engine::Image* ring = nullptr;                // radial fill
  int clicks = 0;
};

// Builds everything into `world` (which should be current).
void Build(engine::World& world, Scene& scene);

}  // namespace demo
