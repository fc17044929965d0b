// Graphics and controls: texts that trace what they show, buttons and toggles whose
// handlers carry names, so scripts and tests can press them the way a player would.
#include <algorithm>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/UI.h"

namespace engine {

// Links graphics to their rect and canvas, traces text changes, and runs the named handlers of
// buttons and toggles. A press enters through Click, which refuses it unless the control is
// interactable; a button then runs its handlers, while a toggle goes through SetIsOn, which stores
// the value and updates the graphic before it notifies. Handlers run in the order they were added,
// from a copy of the list and each under CallGuarded. What a control looks like is not stored but
// worked out in Selectable::state from what the UISystem holds as pressed, selected and hovered.
RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }
Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

// Traces changes only: setting the text already shown returns early and emits nothing.
void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  nlohmann::ordered_json fields;
  fields["object"] = gameObject().name;
  fields["value"] = text_;
  Trace::Emit("text", fields);
}

// --- Selectable ------------------------------------------------------------------------------

Selectable::~Selectable() = default;

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled() && !IsDestroying(); }

RectTransform* Selectable::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

// The order of the tests is the priority: a control that is both selected and hovered reports
// Selected, and one that cannot be used reports Disabled whatever else holds.
SelectionState Selectable::state() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  UISystem* ui = gameObject().world().FindSystem<UISystem>();
  if (!ui) return SelectionState::Normal;
  if (ui->pressed() == this) return SelectionState::Pressed;
  // Selection is held as a game object, pressed and hovered as the control itself, hence the
  // different comparison.
  if (ui->selected() == &gameObject()) return SelectionState::Selected;
  if (ui->hovered() == this) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() { gameObject().world().System<UISystem>().SetSelected(&gameObject()); }

// --- Button ----------------------------------------------------------------------------------

void Button::AddListener(std::string handlerName, std::function<void()> fn) {
  // Names need not be unique. Adding the same name twice makes both handlers run on a press.
  handlers_.emplace_back(std::move(handlerName), std::move(fn));
}

// Removes every handler of that name and tells whether there was one.
bool Button::RemoveListener(std::string_view handlerName) {
  const auto before = handlers_.size();
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == handlerName; }),
                  handlers_.end());
  return handlers_.size() != before;
}

bool Button::HasHandler(std::string_view handlerName) const {
  return std::any_of(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == handlerName; });
}

std::vector<std::string> Button::handlerNames() const {
  std::vector<std::string> out;
  for (auto& h : handlers_) out.push_back(h.first);
  return out;
}

// True means the press was accepted, not that a handler ran or succeeded.
bool Button::Click() {
  if (!IsInteractable()) return false;
  // A handler may remove handlers or destroy the window: run from a copy. One that fails
  // is logged; the press still reaches the others, as a failing Update spares the rest.
  auto handlers = handlers_;
  // Calling an empty std::function throws, so a handler that is only a name is passed over. One
  // removed by an earlier handler still runs in this press.
  for (auto& h : handlers)
    if (h.second) CallGuarded(h.second);
  return true;
}

// --- Toggle ----------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
  // Without a change no handler is called, which also ends the loop when two toggles set each
  // other to the same value.
  if (on == isOn_) return;
  isOn_ = on;
  ShowGraphic();
  // Value and graphic are already updated, so handlers see the new state. If one calls SetIsOn
  // again, that call runs its own full round, and this round then goes on with its own value of
  // on.
  auto handlers = handlers_;
  for (auto& h : handlers)
    if (h.second) CallGuarded([&] { h.second(on); });
}

// Refreshes the graphic even when the value is unchanged, which brings the two back in line if the
// graphic was switched elsewhere.
void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  // The mark is optional; without one only the value changes.
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

// The handler gets the new value. It is not called on being added, so it must read the current
// state itself if it needs it.
void Toggle::AddListener(std::string handlerName, std::function<void(bool)> fn) {
  handlers_.emplace_back(std::move(handlerName), std::move(fn));
}

bool Toggle::RemoveListener(std::string_view handlerName) {
  const auto before = handlers_.size();
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == handlerName; }),
                  handlers_.end());
  return handlers_.size() != before;
}

bool Toggle::HasHandler(std::string_view handlerName) const {
  return std::any_of(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == handlerName; });
}

std::vector<std::string> Toggle::handlerNames() const {
  std::vector<std::string> out;
  for (auto& h : handlers_) out.push_back(h.first);
  return out;
}

// The handlers have run by the time this returns.
bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace engine
