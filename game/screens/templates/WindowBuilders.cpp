// WindowBuilders: the canvas scales a 1080 x 1920 design between width and
// height, so one layout in fractions serves tall phones and landscape screens alike.
#include "game/screens/templates/WindowBuilders.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "game/screens/SetCanvasSize.h"

namespace VantorGames::screens {

namespace {
// Both rectangle builders, Area and Box, create their objects here, so each piece they make gets
// the UI layer set explicitly.
GameObject& Child(GameObject& parent, std::string name) {
  GameObject* obj = parent.world().CreateGameObject(std::move(name), &parent.transform());
  obj->layer = engine::LayerMask::UI;
  return *obj;
}
}  // namespace

// Turns an existing object into the window instead of creating one, so the caller decides its
// parent and whether it starts hidden. The stretched rectangle gives the children's anchor
// fractions the full canvas to measure against.
engine::Canvas* MakeWindow(GameObject& root, int sortingOrder, bool traced) {
  root.layer = engine::LayerMask::UI;
  root.tag = "Ignore";
  auto* canvas = root.AddComponent<engine::Canvas>(traced);
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  canvas->scaler.mode = engine::ScaleMode::ScaleWithScreenSize;
  canvas->scaler.referenceResolution = {1080, 1920};
  // Weighs width and height equally, so neither a tall nor a wide screen sets the scale alone.
  canvas->scaler.matchWidthOrHeight = 0.5f;
  canvas->SetSortingOrder(sortingOrder);
  root.AddComponent<engine::RectTransform>()->Stretch();
  return canvas;
}

// With size delta and position both zero, the edges lie exactly on the anchors: 0.06 to 0.94 of a
// parent 1000 wide gives 60 to 940.
engine::RectTransform* Area(GameObject& parent, std::string name, Vector2 anchorMin, Vector2 anchorMax) {
  auto* rt = Child(parent, std::move(name)).AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
  return rt;
}

engine::RectTransform* SafePage(GameObject& parent, std::string name) {
  engine::RectTransform* page = Area(parent, std::move(name), {0, 0}, {1, 1});
  ExemptFromReveal(page->gameObject());
  // The component sits on the very page it adjusts, so content placed under the page follows the
  // safe area without code of its own.
  page->gameObject().AddComponent<SetCanvasSize>()->PageContent = page;
  return page;
}

// Both anchors share one point, so the size delta is the actual size and does not grow with the
// parent. The offset is in canvas units from that point.
engine::RectTransform* Box(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, Vector2 offset) {
  auto* rt = Child(parent, std::move(name)).AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchor);
  rt->SetAnchorMax(anchor);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(offset);
  return rt;
}

engine::Image* Fill(GameObject& obj, Color colour, std::string sprite) {
  auto* img = obj.AddComponent<engine::Image>();
  img->color = colour;
  img->sprite = std::move(sprite);
  return img;
}

engine::Text* Label(GameObject& obj, std::string text, int fontSize, Color colour, engine::TextAnchor alignment) {
  auto* t = obj.AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->color = colour;
  t->alignment = alignment;
  t->fontStyle = engine::FontStyle::Bold;
  // Empty text is not set at all, so the component keeps its initial state until a screen fills
  // it.
  if (!text.empty()) t->SetText(std::move(text));
  return t;
}

// The text sits on the box itself, so the returned text's rectTransform is the box; callers move
// it that way because no offset is taken here.
engine::Text* TextBox(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, int fontSize,
                      std::string text, Color colour) {
  engine::RectTransform* box = Box(parent, std::move(name), anchor, size);
  return Label(box->gameObject(), std::move(text), fontSize, colour);
}

engine::Button* MakeButton(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, std::string label,
                           int fontSize, const std::string& handler, std::function<void()> action, bool primary) {
  engine::RectTransform* face = Box(parent, std::move(name), anchor, size);
  Fill(face->gameObject(), primary ? kPrimaryFace : kButtonFace);
  auto* button = face->gameObject().AddComponent<engine::Button>();
  // With an empty handler name the action is dropped, even if one was passed.
  if (!handler.empty()) button->AddListener(handler, std::move(action));
  // The text needs a child of its own, stretched over the face so that it is centred there. Its
  // colour follows the face: dark ink on the bright primary one, white on the faint one.
  engine::RectTransform* text = Area(face->gameObject(), "Label", {0, 0}, {1, 1});
  Label(text->gameObject(), std::move(label), fontSize, primary ? kPrimaryInk : kInk);
  return button;
}

// Replaces the object's tag and returns the same object, so the call can wrap a builder. Children
// are not tagged and still take part in the reveal.
GameObject& ExemptFromReveal(GameObject& obj) {
  obj.tag = "Ignore";
  return obj;
}

}  // namespace VantorGames::screens
