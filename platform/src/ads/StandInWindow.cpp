// The stand-ins' windows as engine UI canvases: a full-screen page, a centred dialog or a
// strip at the top or bottom, with texts and named buttons that scripts can click.
#include <algorithm>
#include <map>
#include <utility>

#include "engine/GameObject.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "StandInHost.h"

namespace platform::ads {

namespace {

// Above everything the game draws: an advertisement or the consent question owns the screen.
constexpr int kWindowSortingOrder = 1000;
// Lower than the order of pages and dialogs, so either of them covers a strip that is still
// showing.
constexpr int kStripSortingOrder = 900;

// An alpha below 1 lets the game show through: about 4% behind a full page and 30% around a
// dialog.
constexpr engine::Color kBackdrop{0.05f, 0.05f, 0.08f, 0.96f};
constexpr engine::Color kDim{0.f, 0.f, 0.f, 0.7f};
constexpr engine::Color kPanel{0.12f, 0.13f, 0.18f, 1.f};
constexpr engine::Color kButton{0.22f, 0.55f, 0.95f, 1.f};

// With equal anchors the size is the rectangle's own; with anchors that span the parent it is
// added to the parent's size, so {0, 0} fills the parent and -80 leaves 40 units on each side of a
// centred pivot.
engine::RectTransform* AddRect(engine::GameObject& obj, engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                               engine::Vector2 pivot, engine::Vector2 position, engine::Vector2 size) {
  auto* rt = obj.AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  return rt;
}

engine::GameObject* Child(engine::World& world, engine::GameObject& parent, std::string name) {
  return world.CreateGameObject(std::move(name), &parent.transform());
}

// The constructor builds the whole canvas from the spec, and the text and button maps let later
// calls reach the parts by object or handler name. The root hangs under the host's object, so the
// window stays across scene changes until Close, the destructor or the end of the world removes
// it. A current world is required.
class CanvasWindow final : public StandInWindow {
 public:
  explicit CanvasWindow(const WindowSpec& layout) {
    engine::World& world = *engine::World::Current();
    StandInHost& host = StandInHost::Get();
    engine::GameObject* root = world.CreateGameObject(layout.name, &host.gameObject().transform());
    root_ = root;

    const bool strip = layout.placement == WindowPlacement::TopStrip || layout.placement == WindowPlacement::BottomStrip;
    auto* canvas = root->AddComponent<engine::Canvas>(true);
    canvas->SetSortingOrder(strip ? kStripSortingOrder : kWindowSortingOrder);
    canvas->scaler.mode = engine::ScaleMode::ScaleWithScreenSize;
    canvas->scaler.referenceResolution = {1080, 1920};
    canvas->scaler.matchWidthOrHeight = 0.5f;

    // The panel that holds the content; full-screen windows and dialogs also block what
    // lies under them, so a click cannot reach the game behind an advertisement.
    engine::GameObject* panel = nullptr;
    switch (layout.placement) {
      case WindowPlacement::FullScreen: {
        panel = Child(world, *root, "Panel");
        AddRect(*panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        panel->AddComponent<engine::Image>()->color = kBackdrop;
        break;
      }
      case WindowPlacement::Dialog: {
        engine::GameObject* dim = Child(world, *root, "Dim");
        AddRect(*dim, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        dim->AddComponent<engine::Image>()->color = kDim;
        panel = Child(world, *root, "Panel");
        AddRect(*panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 1000});
        panel->AddComponent<engine::Image>()->color = kPanel;
        break;
      }
      case WindowPlacement::TopStrip:
      case WindowPlacement::BottomStrip: {
        const bool top = layout.placement == WindowPlacement::TopStrip;
        panel = Child(world, *root, "Panel");
        // Anchor and pivot share the same edge, 1 for the top and 0 for the bottom, so the
        // 160-unit strip lies against that edge and inside the screen.
        AddRect(*panel, {0, top ? 1.f : 0.f}, {1, top ? 1.f : 0.f}, {0.5f, top ? 1.f : 0.f}, {0, 0}, {0, 160});
        panel->AddComponent<engine::Image>()->color = kPanel;
        break;
      }
    }

    // Texts from the top down, buttons side by side along the bottom.
    const float lineHeight = strip ? 120.f : 140.f;
    // y is the top of the next text, measured down from the panel's top. In the consent dialog the
    // title takes -80 to -220 and the four-line body -220 to -780. The buttons reach up to 200
    // units from the bottom of the 1000-unit panel, which is -800, so 20 units stay free; a fifth
    // body line would run into them.
    float y = strip ? -20.f : -80.f;
    for (const WindowText& t : layout.texts) {
      engine::GameObject* obj = Child(world, *panel, t.object);
      // A line count of zero or less still gets one line of height.
      const float height = lineHeight * static_cast<float>(std::max(1, t.lines));
      AddRect(*obj, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-80, height});
      auto* text = obj->AddComponent<engine::Text>();
      text->fontSize = strip ? 48 : 56;
      text->alignment = engine::TextAnchor::MiddleCenter;
      text->SetText(t.value);
      texts_[t.object] = text;
      y -= height;
    }
    const float count = static_cast<float>(layout.buttons.size());
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
      const WindowButton& b = layout.buttons[i];
      // "Consent_OnClick" names the object "ConsentButton". A handler without that suffix keeps
      // its whole name, since find then returns npos.
      engine::GameObject* obj = Child(world, *panel, b.handler.substr(0, b.handler.find("_OnClick")) + "Button");
      // Each button is centred in an equal share of the width. Two buttons get 0.25 and 0.75,
      // which in the 900-unit dialog puts their centres at 225 and 675 and leaves 90 units between
      // them. Without buttons the loop does not run, so count never divides as zero.
      const float x = (static_cast<float>(i) + 0.5f) / count;
      AddRect(*obj, {x, 0}, {x, 0}, {0.5f, 0}, {0, 60}, {360, 140});
      obj->AddComponent<engine::Image>()->color = kButton;
      auto* button = obj->AddComponent<engine::Button>();
      button->SetInteractable(b.interactable);
      // Only a lone button is the cancel button. With two choices neither is marked, so cancelling
      // does not pick an answer for the player.
      button->isCancel = layout.buttons.size() == 1;
      button->AddListener(b.handler, b.onClick);
      // Handler names should be unique within a window: a repeated one replaces the earlier entry,
      // and SetInteractable then reaches only the last button.
      buttons_[b.handler] = button;

      engine::GameObject* labelObj = Child(world, *obj, "Label");
      AddRect(*labelObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
      auto* label = labelObj->AddComponent<engine::Text>();
      label->fontSize = 48;
      label->alignment = engine::TextAnchor::MiddleCenter;
      label->SetText(b.label);
    }
  }

  // Dropping or replacing the owning pointer therefore takes the canvas off the screen as well.
  ~CanvasWindow() override { Close(); }

  void SetText(const std::string& object, const std::string& value) override {
    auto it = texts_.find(object);
    if (it != texts_.end() && it->second) it->second->SetText(value);
  }
  void SetInteractable(const std::string& handler, bool on) override {
    auto it = buttons_.find(handler);
    if (it != buttons_.end() && it->second) it->second->SetInteractable(on);
  }
  // Hiding keeps the window open: Open() stays true, so a hidden window can be shown again, unlike
  // a closed one.
  void SetVisible(bool visible) override {
    if (Open()) root_->SetActive(visible);
  }
  bool Visible() const override { return Open() && root_->activeSelf(); }
  void Close() override {
    if (!Open()) return;
    // Set before the destruction is requested, so Open() turns false at once and a second Close
    // returns early, whenever the object itself goes away.
    closed_ = true;
    root_->world().Destroy(root_.get());
  }
  // The flag covers our own Close; the other two checks cover a root that was destroyed from
  // outside, such as with its world.
  bool Open() const override { return !closed_ && root_ && !root_->IsDestroying(); }

 private:
  engine::Ref<engine::GameObject> root_;
  bool closed_ = false;
  std::map<std::string, engine::Ref<engine::Text>> texts_;
  std::map<std::string, engine::Ref<engine::Button>> buttons_;
};

}  // namespace

std::unique_ptr<StandInWindow> OpenWindow(const WindowSpec& layout) { return std::make_unique<CanvasWindow>(layout); }

}  // namespace platform::ads
