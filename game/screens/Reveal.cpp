/*
 * Lists the active objects of a subtree, and later switches the hidden ones of such a list back on
 * at random intervals. ShownObjects has to run before the caller hides anything, because Collect
 * passes over inactive objects. RevealOneByOne hides nothing itself, so it ends at once if the
 * listed objects are still active.
 */
#include "game/screens/Reveal.h"

#include "engine/Transform.h"
#include "platform/Random.h"

namespace VantorGames {

namespace {
constexpr const char* kIgnoreTag = "Ignore";

void Collect(engine::GameObject& obj, std::vector<engine::Ref<engine::GameObject>>& out) {
  if (!obj.activeInHierarchy()) return;
  if (!obj.CompareTag(kIgnoreTag)) out.emplace_back(&obj);
  for (engine::Transform* child : obj.transform().children()) Collect(child->gameObject(), out);
}
}  // namespace

std::vector<engine::Ref<engine::GameObject>> ShownObjects(engine::GameObject& root) {
  std::vector<engine::Ref<engine::GameObject>> out;
  Collect(root, out);
  return out;
}

engine::Routine RevealOneByOne(std::vector<engine::Ref<engine::GameObject>> listed, float gapMin, float gapMax) {
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Rebuilt every round, since other code can show or destroy listed objects during the wait.
    std::vector<engine::GameObject*> hidden;
    for (const engine::Ref<engine::GameObject>& obj : listed)
      if (obj && !obj->activeSelf()) hidden.push_back(obj.get());
    // Something else showed the rest already: nothing left to wait for.
    if (hidden.empty()) co_return;
    hidden[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(hidden.size())))]->SetActive(true);
    co_await engine::WaitForSeconds{platform::Random::Range(gapMin, gapMax)};
  }
}

}  // namespace VantorGames
