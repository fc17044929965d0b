// Draw order, hit testing, selection, navigation and the frame's own UI input; and the
// two script entry points that press a control by name.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace engine {

namespace {

// One sorting layer: a root canvas, or a nested canvas that overrides sorting.
struct Group {
  // Walk compares objects with this canvas' object so that the layer it opened is not opened a
  // second time.
  Canvas* canvas = nullptr;
  int order = 0;
  std::vector<int> path;  // position in the hierarchy, for ties in order
  std::vector<UIDrawItem> items;
  std::vector<Selectable*> controls;  // enabled controls on active objects, in hierarchy order
};

// Climbs from the transform to its root collecting sibling indexes, then reverses them so the root
// comes first. The child with index 2, under the child with index 1 of the object at position 4 in
// the world, gives {4, 1, 2}. Compared element by element, a parent's path sorts before its
// children's, since it is their prefix.
std::vector<int> PathOf(const World& w, const Transform& t) {
  std::vector<int> path;
  const Transform* cur = &t;
  for (; cur->parent(); cur = cur->parent()) path.push_back(cur->GetSiblingIndex());
  const auto& objs = w.objects();
  // A root takes its position in the world's object list in place of a sibling index, which keeps
  // separate trees in a fixed order.
  path.push_back(static_cast<int>(std::find(objs.begin(), objs.end(), &cur->gameObject()) - objs.begin()));
  std::reverse(path.begin(), path.end());
  return path;
}

// Adds what one object contributes by itself; Walk handles the children. The control is looked up
// through the parents, so a hit on a label inside a button is passed on to the button.
void Collect(GameObject& o, Group& g) {
  RectTransform* rt = o.GetComponent<RectTransform>();
  Selectable* control = o.GetComponentInParent<Selectable>();
  bool drew = false;
  if (rt) {
    for (Graphic* gr : o.GetComponents<Graphic>()) {
      if (!gr->enabled()) continue;
      g.items.push_back({g.canvas, gr, control, rt->ScreenRect()});
      drew = true;
    }
  }
  // drew also stays false when all the object's graphics are disabled, so its enabled controls can
  // still be touched. A control without a RectTransform gets no draw item but is listed for
  // navigation.
  for (Selectable* own : o.GetComponents<Selectable>()) {
    if (!own->enabled()) continue;
    // A control without a graphic of its own is still touched through its rectangle.
    if (!drew && rt) g.items.push_back({g.canvas, nullptr, own, rt->ScreenRect()});
    g.controls.push_back(own);
  }
}

// Depth first, parent before children, so children are drawn over their parent. An inactive or
// dying object cuts off its whole subtree. The group is passed as an index because push_back may
// move the vector's elements, which would leave a reference dangling.
void Walk(const World& w, Transform& t, std::size_t gi, std::vector<Group>& groups) {
  GameObject& o = t.gameObject();
  if (!o.activeInHierarchy() || o.IsDestroying()) return;
  // Without this test a root canvas with overrideSorting set would open a second group for itself
  // and leave its first one empty.
  if (&o != &groups[gi].canvas->gameObject()) {
    // A nested canvas that is disabled or does not override sorting opens no group; its content
    // stays in the enclosing layer, and its items carry that layer's canvas.
    if (Canvas* c = o.GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting) {
      groups.push_back({c, c->sortingOrder(), PathOf(w, t), {}, {}});
      gi = groups.size() - 1;
    }
  }
  Collect(o, groups[gi]);
  for (Transform* ch : std::vector<Transform*>(t.children())) Walk(w, *ch, gi, groups);
}

// Every shown canvas' content, back to front.
std::vector<Group> BuildGroups(const UISystem& ui) {
  std::vector<Group> groups;
  for (Canvas* c : ui.SortedCanvases()) {
    groups.push_back({c, c->sortingOrder(), PathOf(ui.world(), c->transform()), {}, {}});
    Walk(ui.world(), c->transform(), groups.size() - 1, groups);
  }
  // Nested layers are sorted together with the roots, not inside them: a nested canvas of order 5
  // under a root of order 0 is drawn over another root of order 3. On equal order the hierarchy
  // path decides.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.order != b.order ? a.order < b.order : a.path < b.path;
  });
  return groups;
}

// Callers that store something (selection, input switch) pass true so there is a system to hold
// it; those that just read or react pass false and treat null as an empty UI.
UISystem* Current(bool create) {
  World* w = World::Current();
  if (!w) return nullptr;
  return create ? &w->System<UISystem>() : w->FindSystem<UISystem>();
}

Vector2 Center(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// A selection that is being destroyed or has no interactable control counts as none here, though
// the system still holds it. Navigate then starts afresh and Submit does nothing.
Selectable* SelectedControl(const UISystem& ui) {
  GameObject* o = ui.selected();
  if (!o || o->IsDestroying()) return nullptr;
  for (Selectable* s : o->GetComponents<Selectable>())
    if (s->IsInteractable()) return s;
  return nullptr;
}

Canvas* RootOf(const Selectable& s) {
  Canvas* c = s.gameObject().GetComponentInParent<Canvas>();
  return c ? c->rootCanvas() : nullptr;
}

// Groups and their items are stored back to front, so both loops run in reverse to meet the
// topmost item first.
Selectable* HitTestIn(const std::vector<Group>& groups, Vector2 pixel) {
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    for (auto it = g->items.rbegin(); it != g->items.rend(); ++it) {
      // An item without a graphic is a control's bare rectangle and catches the pointer; a graphic
      // with raycastTarget off lets it through to what lies below.
      const bool catches = it->graphic ? it->graphic->raycastTarget : true;
      if (!catches || !it->screenRect.Contains(pixel)) continue;
      // The topmost catching item decides, even when it belongs to no live control.
      return it->control && it->control->IsInteractable() ? it->control : nullptr;
    }
  return nullptr;
}

// Matches a handler name or an object name among interactable controls and succeeds when exactly
// one is left. out is written on success alone, and error may be null.
template <class T>
bool PickByName(std::string_view name, std::string* error, const char* kind, T** out) {
  World* w = World::Current();
  if (!w) {
    if (error) *error = "no world is running";
    return false;
  }
  std::vector<T*> found;
  for (T* c : w->FindObjectsOfType<T>())
    if (c->IsInteractable() && (c->HasHandler(name) || c->gameObject().name == name)) found.push_back(c);
  if (found.size() > 1) {
    // Buttons that share a handler are told apart by their objects' names.
    std::vector<T*> byObject;
    for (T* c : found)
      if (c->gameObject().name == name) byObject.push_back(c);
    // If "Buy" is the handler of objects Buy and Offer, the one named Buy wins. When no object or
    // several have the name, found keeps all matches so that the message can list them.
    if (byObject.size() == 1) found = byObject;
  }
  if (found.size() == 1) {
    *out = found.front();
    return true;
  }
  if (error) {
    if (found.empty()) {
      *error = std::string("no active, interactable ") + kind + " named '" + std::string(name) + "'";
    } else {
      *error = "'" + std::string(name) + "' names " + std::to_string(found.size()) + " " + kind + "s (";
      for (std::size_t i = 0; i < found.size(); ++i) *error += (i ? ", " : "") + found[i]->gameObject().name;
      *error += "); name one by its object";
    }
  }
  return false;
}

}  // namespace

// --- Navigation ------------------------------------------------------------------------------

Selectable* Selectable::FindSelectable(MoveDirection dir) const {
  if (navigation.mode == Navigation::Mode::None) return nullptr;
  // Explicit targets cover the four directions; Next and Previous still follow hierarchy order. An
  // explicit target that is unset or not interactable ends the move here, without falling back to
  // the search by position.
  if (navigation.mode == Navigation::Mode::Explicit && dir != MoveDirection::Next && dir != MoveDirection::Previous) {
    const Ref<Selectable>* target = dir == MoveDirection::Up     ? &navigation.selectOnUp
                                    : dir == MoveDirection::Down ? &navigation.selectOnDown
                                    : dir == MoveDirection::Left ? &navigation.selectOnLeft
                                                                 : &navigation.selectOnRight;
    Selectable* s = target->get();
    return s && s->IsInteractable() ? s : nullptr;
  }
  UISystem* ui = gameObject().world().FindSystem<UISystem>();
  if (!ui) return nullptr;
  // Moves stay inside this control's window.
  Canvas* root = RootOf(*this);
  std::vector<Selectable*> all;
  for (const Group& g : BuildGroups(*ui))
    for (Selectable* s : g.controls)
      if (s->IsInteractable() && RootOf(*s) == root) all.push_back(s);
  if (all.empty()) return nullptr;

  if (dir == MoveDirection::Next || dir == MoveDirection::Previous) {
    auto it = std::find(all.begin(), all.end(), this);
    // This control is missing from the list when it is not interactable or not shown; tabbing then
    // enters at the first one.
    if (it == all.end()) return all.front();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(all.size());
    const std::ptrdiff_t i = it - all.begin();
    // Adding n - 1 steps back without a negative remainder: with three controls, Previous from
    // index 0 gives (0 + 2) % 3 = 2, and Next from 2 gives 0.
    Selectable* s = all[static_cast<std::size_t>((i + (dir == MoveDirection::Next ? 1 : n - 1)) % n)];
    // A lone control wraps round to itself, which is reported as no move.
    return s == this ? nullptr : s;
  }

  const RectTransform* rt = rectTransform();
  if (!rt) return nullptr;
  const Vector2 from = Center(rt->ScreenRect());
  // Screen y grows upwards here, so Up is positive.
  const Vector2 d = dir == MoveDirection::Up     ? Vector2{0, 1}
                    : dir == MoveDirection::Down ? Vector2{0, -1}
                    : dir == MoveDirection::Left ? Vector2{-1, 0}
                                                 : Vector2{1, 0};
  // Nearest in that direction, favouring ones straight ahead (score: cos / distance).
  Selectable* best = nullptr;
  float bestScore = 0;
  for (Selectable* s : all) {
    if (s == this) continue;
    const RectTransform* r = s->rectTransform();
    if (!r) continue;
    const Vector2 v = Center(r->ScreenRect()) - from;
    const float along = v.x * d.x + v.y * d.y;
    // Drops controls behind or exactly beside this one, and those with the same centre, for which
    // the division below would be by zero.
    if (along <= 1e-3f) continue;
    // Moving right, a control at offset (100, 0) scores 100 / 10000 = 0.01, while one at (40, 80)
    // scores 40 / 8000 = 0.005 and loses although it is nearer. On a tie the earlier one in the
    // list stays.
    const float score = along / (v.x * v.x + v.y * v.y);
    if (score > bestScore) {
      bestScore = score;
      best = s;
    }
  }
  return best;
}

// --- UISystem ----------------------------------------------------------------------------------

UISystem::UISystem(World& world) : world_(world) {}

// Canvases may outlive the system, so their back pointers are cleared.
UISystem::~UISystem() {
  for (Canvas* c : canvases_) c->system_ = nullptr;
}

// Adding the same canvas again leaves a single entry, so its content is not drawn twice.
void UISystem::Add(Canvas& c) {
  if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
  c.system_ = this;
}

void UISystem::Remove(Canvas& c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end());
  c.system_ = nullptr;
}

void UISystem::ObjectDestroyed(GameObject& obj) {
  // Loops over a copy because Remove erases from canvases_.
  for (Canvas* c : std::vector<Canvas*>(canvases_))
    if (&c->gameObject() == &obj) Remove(*c);
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<std::pair<std::vector<int>, Canvas*>> roots;
  // Nested canvases are left out; Walk reaches them through their root. Paths are computed once
  // here rather than in each comparison of the sort.
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && !c->IsDestroying() && c->isRootCanvas()) roots.emplace_back(PathOf(world_, c->transform()), c);
  std::stable_sort(roots.begin(), roots.end(), [](auto& a, auto& b) {
    return a.second->sortingOrder() != b.second->sortingOrder() ? a.second->sortingOrder() < b.second->sortingOrder()
                                                                : a.first < b.first;
  });
  std::vector<Canvas*> out;
  for (auto& r : roots) out.push_back(r.second);
  return out;
}

void UISystem::AfterUpdate(float) {
  if (!inputProcessing) return;
  const Vector2 p = Input::mousePosition();
  // Hover is recomputed on pointer movement alone, so a control that appears under a resting
  // pointer is not hovered by this call.
  if (!(p == pointer_)) {
    pointer_ = p;
    UI::PointerMove(p);
  }
  // Down is handled before up, so a press and release within one frame still make a click.
  // Navigation comes before Submit, so an arrow and Return in the same frame submit the newly
  // selected control.
  if (Input::GetMouseButtonDown(0)) UI::PointerDown(p);
  if (Input::GetMouseButtonUp(0)) UI::PointerUp(p);
  if (Input::GetKeyDown(KeyCode::UpArrow)) UI::Navigate(MoveDirection::Up);
  if (Input::GetKeyDown(KeyCode::DownArrow)) UI::Navigate(MoveDirection::Down);
  if (Input::GetKeyDown(KeyCode::LeftArrow)) UI::Navigate(MoveDirection::Left);
  if (Input::GetKeyDown(KeyCode::RightArrow)) UI::Navigate(MoveDirection::Right);
  if (Input::GetKeyDown(KeyCode::Tab))
    UI::Navigate(Input::GetKey(KeyCode::LeftShift) ? MoveDirection::Previous : MoveDirection::Next);
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::JoystickButton0)) UI::Submit();
  if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::JoystickButton1)) UI::Cancel();
}

// --- UI facade ---------------------------------------------------------------------------------

std::vector<UIDrawItem> UI::BuildDrawList() {
  std::vector<UIDrawItem> out;
  UISystem* ui = Current(false);
  if (!ui) return out;
  // Touch areas stay in the list with a null graphic, so whoever draws it must check for that.
  for (Group& g : BuildGroups(*ui)) out.insert(out.end(), g.items.begin(), g.items.end());
  return out;
}

// Front to back, the reverse of the draw list. Unlike HitTest it goes on past the first hit and
// leaves out controls that have no graphic.
std::vector<Graphic*> UI::RaycastAll(Vector2 pixel) {
  std::vector<Graphic*> out;
  UISystem* ui = Current(false);
  if (!ui) return out;
  const auto groups = BuildGroups(*ui);
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    for (auto it = g->items.rbegin(); it != g->items.rend(); ++it)
      if (it->graphic && it->graphic->raycastTarget && it->screenRect.Contains(pixel)) out.push_back(it->graphic);
  return out;
}

Selectable* UI::HitTest(Vector2 pixel) {
  UISystem* ui = Current(false);
  return ui ? HitTestIn(BuildGroups(*ui), pixel) : nullptr;
}

void UI::PointerMove(Vector2 pixel) {
  if (UISystem* ui = Current(false)) ui->SetHovered(HitTestIn(BuildGroups(*ui), pixel));
}

void UI::PointerDown(Vector2 pixel) {
  UISystem* ui = Current(false);
  if (!ui) return;
  Selectable* s = HitTestIn(BuildGroups(*ui), pixel);
  ui->SetPressed(s);
  // Pressing a control selects it; pressing elsewhere clears the selection.
  ui->SetSelected(s ? &s->gameObject() : nullptr);
}

bool UI::PointerUp(Vector2 pixel) {
  UISystem* ui = Current(false);
  if (!ui) return false;
  // Read before it is cleared, and cleared before the hit test, so a release away from the control
  // also ends the press. The old pointer is compared, not dereferenced.
  Selectable* was = ui->pressed();
  ui->SetPressed(nullptr);
  Selectable* s = HitTestIn(BuildGroups(*ui), pixel);
  // A click is a press and a release on the same control.
  if (!s || s != was) return false;
  if (auto* b = dynamic_cast<Button*>(s)) return b->Click();
  if (auto* t = dynamic_cast<Toggle*>(s)) return t->Click();
  return false;
}

bool UI::Navigate(MoveDirection dir) {
  UISystem* ui = Current(true);
  if (!ui) return false;
  if (Selectable* cur = SelectedControl(*ui)) {
    Selectable* next = cur->FindSelectable(dir);
    // With nothing in that direction the selection stays where it is.
    if (!next) return false;
    ui->SetSelected(&next->gameObject());
    return true;
  }
  // Nothing selected: the first control of the topmost window that has one.
  const auto groups = BuildGroups(*ui);
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    for (Selectable* s : g->controls)
      if (s->IsInteractable()) {
        ui->SetSelected(&s->gameObject());
        return true;
      }
  return false;
}

bool UI::Submit() {
  UISystem* ui = Current(false);
  Selectable* s = ui ? SelectedControl(*ui) : nullptr;
  if (!s) return false;
  // The result says that a control received the submit, not what it did with it.
  s->Submit();
  return true;
}

bool UI::Cancel() {
  UISystem* ui = Current(false);
  if (!ui) return false;
  const auto groups = BuildGroups(*ui);
  // Searches from the topmost layer down and stops at the first interactable cancel button,
  // returning that click's own result. A cancel button that is not interactable is passed over.
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    for (Selectable* s : g->controls)
      if (auto* b = dynamic_cast<Button*>(s); b && b->isCancel && b->IsInteractable()) return b->Click();
  return false;
}

void UI::SetInputProcessing(bool on) {
  if (UISystem* ui = Current(true)) ui->inputProcessing = on;
}

namespace {
// A recorder hears of presses by name (scripts, the bot) as they are made.
bool TellTap(OutsideEvent::Kind kind, std::string_view name, bool on) {
  World* w = World::Current();
  FrameTap* tap = w ? w->frameTap() : nullptr;
  if (!tap) return true;
  OutsideEvent e;
  e.kind = kind;
  e.name = std::string(name);
  e.on = on;
  e.duringFrame = w->InFrame();
  return tap->Outside(e);
}
}  // namespace

bool UI::ClickByName(std::string_view name, std::string* error) {
  Button* b = nullptr;
  if (!PickByName<Button>(name, error, "button", &b)) return false;
  // The tap is told after the name has been resolved, so a name that fails is not recorded. True
  // means one matching button was found, even when the tap holds the press back or Click does
  // nothing.
  if (!TellTap(OutsideEvent::Kind::Click, name, false)) return true;
  b->Click();
  return true;
}

bool UI::SetToggleByName(std::string_view name, bool on, std::string* error) {
  Toggle* t = nullptr;
  if (!PickByName<Toggle>(name, error, "toggle", &t)) return false;
  if (!TellTap(OutsideEvent::Kind::Toggle, name, on)) return true;
  // Sets the given state rather than flipping it, so repeating the call ends in the same state.
  t->SetIsOn(on);
  return true;
}

// --- EventSystem -------------------------------------------------------------------------------

GameObject* EventSystem::currentSelectedGameObject() {
  UISystem* ui = Current(false);
  return ui ? ui->selected() : nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* obj) {
  // Null clears the selection, as a press on empty space does.
  if (UISystem* ui = Current(true)) ui->SetSelected(obj);
}

// Built on RaycastAll, so a control without a graphic does not count, while a plain panel that
// catches the pointer does.
bool EventSystem::IsPointerOverGameObject() { return !UI::RaycastAll(Input::mousePosition()).empty(); }

}  // namespace engine
