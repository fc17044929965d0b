// Garments: the "Arms/..." and "Hands/..." templates the runner dresses in, one per
// garment of the product catalogue, each with its own colours and cut.
#pragma once
#include <memory>
#include <string>
#include "engine/Rendering.h"

namespace VantorGames::scene {

// Registers one template per catalogue garment; again after a catalogue change replaces them.
void RegisterGarmentTemplates();

// A sleeve-like prism along +y: `sides` faces, the given radii at its two ends, closed.
std::shared_ptr<const engine::Mesh> PrismMesh(std::string name, int sides, float bottomRadius, float topRadius,
                                              float height);

}  // namespace VantorGames::scene
