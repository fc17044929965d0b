// How the first-person arms move in each state of their animator: the renderer adds these
// offsets to the rig's limbs, so the animation is drawn without touching the scene.
#pragma once
#include "engine/Animation.h"
#include "engine/Math.h"

namespace frontend {

enum class LimbRole { Arm, Hand };

// Added to a limb's local pose: rotation in degrees about the limb's own axes (after its
// own rotation) and a shift in its parent's space.
struct LimbOffset {
  engine::Vector3 eulerDeg{};
  engine::Vector3 position{};
};

// side: -1 for the left limb, +1 for the right. States the rig does not know add nothing.
// While the animator blends, the result moves from the previous state's pose to the new one
// (the controller, when given, tells how far into its cycle the previous state was).
LimbOffset PoseLimb(const engine::AnimatorPose& pose, LimbRole role, int side,
                    const engine::AnimatorController* controller = nullptr);

}  // namespace frontend
