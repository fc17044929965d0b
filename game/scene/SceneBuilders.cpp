// SceneBuilders: object builders shared by the arena, the runner and the overlay.
// Every builder names its object, because traces and scripts address objects by name.
#include "game/scene/SceneBuilders.h"
#include "game/screens/templates/WindowBuilders.h"

namespace VantorGames::scene {

// Each call makes a separate material. Objects share one only when the caller passes the same
// pointer to several of them.
std::shared_ptr<engine::Material> MakeMaterial(std::string name, Color colour, std::string shader) {
  return std::make_shared<engine::Material>(std::move(name), colour, std::move(shader));
}

// The builders below that create an object all start here. The position is set after the object
// has its parent, so it is measured from that parent, or from the world's origin when `parent` is
// null.
GameObject* Node(engine::World& world, engine::Transform* parent, std::string name, Vector3 localPosition) {
  GameObject* obj = world.CreateGameObject(std::move(name), parent);
  obj->transform().SetLocalPosition(localPosition);
  return obj;
}

GameObject* Shape(engine::World& world, engine::Transform* parent, std::string name, engine::PrimitiveType type,
                  Vector3 localPosition, Vector3 scale, std::shared_ptr<engine::Material> material) {
  GameObject* obj = Node(world, parent, std::move(name), localPosition);
  obj->transform().SetLocalScale(scale);
  obj->AddComponent<engine::MeshRenderer>(type, std::move(material));
  return obj;
}

// Unlike in Shape, the size goes to the collider and the object's scale is left alone. Nothing is
// drawn, so a visible wall needs a Shape as well.
engine::BoxCollider* Volume(engine::World& world, engine::Transform* parent, std::string name,
                            Vector3 localPosition, Vector3 size, bool trigger) {
  GameObject* obj = Node(world, parent, std::move(name), localPosition);
  auto* box = obj->AddComponent<engine::BoxCollider>(size);
  box->SetIsTrigger(trigger);
  if (trigger) obj->layer = engine::LayerMask::IgnoreRaycast;
  return box;
}

engine::TextMesh* WorldText(engine::World& world, engine::Transform* parent, std::string name, Vector3 localPosition,
                            int fontSize, Color colour, std::string text) {
  GameObject* obj = Node(world, parent, std::move(name), localPosition);
  auto* t = obj->AddComponent<engine::TextMesh>();
  t->fontSize = fontSize;
  t->color = colour;
  t->bold = true;
  t->anchor = engine::TextAnchor::MiddleCenter;
  // An empty text skips the call altogether. The caller can fill the label later through the
  // returned pointer.
  if (!text.empty()) t->SetText(std::move(text));
  return t;
}

engine::Canvas* ScreenCanvas(engine::World& world, engine::Transform* parent, std::string name, int sortingOrder,
                             bool traceAsWindow) {
  GameObject* obj = Node(world, parent, std::move(name));
  auto* canvas = obj->AddComponent<engine::Canvas>(traceAsWindow);
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  canvas->scaler.mode = engine::ScaleMode::ScaleWithScreenSize;
  canvas->scaler.referenceResolution = {1080, 1920};
  // Half weight lets neither side win. A 1080 x 2400 screen has the ratios 1 and 1.25 to the
  // design, and the scale falls between them.
  canvas->scaler.matchWidthOrHeight = 0.5f;
  canvas->SetSortingOrder(sortingOrder);
  obj->AddComponent<engine::RectTransform>()->Stretch();
  obj->layer = engine::LayerMask::UI;
  return canvas;
}

// With both anchors on one point the rect does not grow with its parent, and the size delta is its
// plain size. Anchor {0.5, 1}, position {0, -100} and size {400, 80} give a 400 x 80 rect centred
// 100 units below the middle of the parent's top edge.
engine::RectTransform* Rect(engine::World& world, engine::Transform* parent, std::string name, Vector2 anchor,
                            Vector2 anchoredPosition, Vector2 size) {
  GameObject* obj = Node(world, parent, std::move(name));
  obj->layer = engine::LayerMask::UI;
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchor);
  rt->SetAnchorMax(anchor);
  rt->SetAnchoredPosition(anchoredPosition);
  rt->SetSizeDelta(size);
  return rt;
}

engine::RectTransform* FullRect(engine::World& world, engine::Transform* parent, std::string name) {
  GameObject* obj = Node(world, parent, std::move(name));
  obj->layer = engine::LayerMask::UI;
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->Stretch();
  return rt;
}

// The arena's UI looks as the windows do.
engine::Image* AddImage(GameObject& obj, Color colour, std::string sprite) {
  return screens::Fill(obj, colour, std::move(sprite));
}

// Like AddImage, this puts the component on an object that already exists and creates no child, so
// the object's own rect decides where the text lies.
engine::Text* AddText(GameObject& obj, std::string text, int fontSize, Color colour, engine::TextAnchor alignment) {
  return screens::Label(obj, std::move(text), fontSize, colour, alignment);
}

}  // namespace VantorGames::scene
