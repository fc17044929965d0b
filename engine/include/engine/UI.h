// The UI model: canvases, rect transforms resolved to pixels for any screen, images, texts,
// buttons and toggles with named handlers, the selected control, hit testing and navigation.
//
// Pixel coordinates have their origin at the bottom left of the screen (as Input and
// Screen::safeArea have). A canvas lays its children out in canvas units; its scaler says
// how many pixels a unit is for the current screen size.
//
// Each frame (after Update, unless SetInputProcessing(false)) the UI reads Input itself:
// the left mouse button presses and clicks the control under the pointer; the arrow keys
// and Tab move the selection; Return or gamepad A presses the selected control; Escape or
// gamepad B presses the topmost canvas's cancel button. The front end only feeds Input.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace engine {

class Canvas;
class Graphic;
class RectTransform;
class Selectable;
class UISystem;

// --- Canvas --------------------------------------------------------------------------------
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

struct CanvasScaler {
  ScaleMode mode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                        // ConstantPixelSize: pixels per unit
  Vector2 referenceResolution{1080, 1920};      // ScaleWithScreenSize: the design size
  // ScaleWithScreenSize: 0 fits the width, 1 the height, between blends (geometrically).
  float matchWidthOrHeight = 0;
};

// The root of a window's UI. A canvas flagged as a window emits
// {"ev":"window","op":"open"|"close","name":<object name>} when it becomes shown (created
// active, activated) or stops being shown (deactivated, destroyed).
class Canvas : public Component {
 public:
  Canvas() = default;
  explicit Canvas(bool traceAsWindow) : traceAsWindow_(traceAsWindow) {}
  ~Canvas() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  CanvasScaler scaler;
  // Canvases draw (and take input) in increasing sorting order; equal orders go by hierarchy.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  // A canvas nested in another draws with its own sorting order only when this is set.
  bool overrideSorting = false;

  bool traceAsWindow() const { return traceAsWindow_; }
  void SetTraceAsWindow(bool on);  // takes effect at once: a shown canvas reports "open"
  bool isOpen() const { return open_; }

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // Pixels per canvas unit for the current screen.
  float scaleFactor() const;
  // The canvas' size in its own units (the screen's size divided by scaleFactor).
  Vector2 size() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class UISystem;
  void SetOpen(bool open);
  int sortingOrder_ = 0;
  bool traceAsWindow_ = false;
  bool open_ = false;
  UISystem* system_ = nullptr;
};

// --- RectTransform -------------------------------------------------------------------------
// The layout rectangle of a UI object, relative to the rectangle of the nearest ancestor
// holding a RectTransform (or the canvas, for children of the canvas object). The object's
// Transform adds its local x/y (canvas units) and scales the rectangle about its pivot;
// ancestors' scales apply to their children too. Rotation is not part of the layout.
class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  // The pivot's offset from the point the anchors give it.
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
  // Size minus the size of the anchors' rectangle (the plain size when both anchors meet).
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
  // Lower-left and upper-right corners relative to the anchors' corners. Setting one
  // moves that corner only.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Anchors at the parent's corners and zero offsets: fills the parent.
  void Stretch();

  // In the parent's units, relative to this pivot (x, y the lower-left corner), unscaled.
  Rect rect() const;
  // In canvas units from the canvas' lower-left corner, with every transform scale applied.
  Rect CanvasRect() const;
  // In screen pixels.
  Rect ScreenRect() const;
  bool ContainsScreenPoint(Vector2 pixel) const { return ScreenRect().Contains(pixel); }
  // The canvas this element is drawn on (nearest Canvas up the hierarchy), or nullptr.
  Canvas* canvas() const;

 private:
  // Layout rect in the canvas, and the scale/offset that ancestors' transforms add.
  void Resolve(Rect* layout, Vector2* scale, Vector2* offset) const;
  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{}, sizeDelta_{100, 100};
};

// --- Graphics ------------------------------------------------------------------------------
// Something drawn on a canvas in its object's RectTransform. As a tween target its colour
// is `color`.
class Graphic : public Component, public ColorTarget {
 public:
  Color color = Color::white();
  // Whether the graphic catches the pointer (and so blocks what lies under it).
  bool raycastTarget = true;
  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  Color GetTweenColor() const override { return color; }
  void SetTweenColor(Color c) override { color = c; }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
 public:
  std::string sprite;  // optional: a named picture the front end knows ("" = plain colour)
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // Filled images: 0 = left/bottom (horizontal/vertical), 0-3 = bottom, right, top, left (radial).
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

 private:
  float fillAmount_ = 1;
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// Setting a different string emits {"ev":"text","object":<object name>,"value":<text>}.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  const std::string& text() const { return text_; }
  void SetText(std::string t);
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  FontStyle fontStyle = FontStyle::Normal;
  std::string font;  // "" = the front end's default
  float lineSpacing = 1;

 private:
  std::string text_;
};

// --- Controls ------------------------------------------------------------------------------
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class MoveDirection { Left, Up, Right, Down, Next, Previous };

struct Navigation {
  enum class Mode { None, Automatic, Explicit };
  Mode mode = Mode::Automatic;
  // Explicit mode: where each direction goes (null: nowhere).
  Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

class Selectable : public Component {
 public:
  ~Selectable() override;
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Interactable, enabled and on an active object.
  bool IsInteractable() const;
  Navigation navigation;
  // For the front end's feedback (hover, press, selection, disabled).
  SelectionState state() const;
  RectTransform* rectTransform() const;

  // The control a move in that direction reaches (interactable ones only), or nullptr.
  Selectable* FindSelectable(MoveDirection dir) const;
  void Select();
  // What Return / gamepad A does to the selected control.
  virtual void Submit() {}

 private:
  friend class UISystem;
  bool interactable_ = true;
};

class Button : public Selectable {
 public:
  // Handlers run in the order added; a handler's name is how scripts address the button.
  void AddListener(std::string handlerName, std::function<void()> fn);
  bool RemoveListener(std::string_view handlerName);
  void RemoveAllListeners() { handlers_.clear(); }
  bool HasHandler(std::string_view handlerName) const;
  std::vector<std::string> handlerNames() const;
  // Runs the handlers when the button is interactable; false (and nothing run) otherwise.
  bool Click();
  // The button Escape / gamepad B presses on the topmost canvas (close, back, home).
  bool isCancel = false;
  void Submit() override { Click(); }

 private:
  std::vector<std::pair<std::string, std::function<void()>>> handlers_;
};

class Toggle : public Selectable {
 public:
  bool isOn() const { return isOn_; }
  // Raises the change handlers (with the new value) when the value changes, whoever sets
  // it: code, a click or a script.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void AddListener(std::string handlerName, std::function<void(bool)> fn);
  bool RemoveListener(std::string_view handlerName);
  bool HasHandler(std::string_view handlerName) const;
  std::vector<std::string> handlerNames() const;
  // The check mark: enabled while on.
  Ref<Graphic> graphic;
  // A click flips it (when interactable).
  bool Click();
  void Submit() override { Click(); }

 private:
  void ShowGraphic();
  bool isOn_ = true;
  std::vector<std::pair<std::string, std::function<void(bool)>>> handlers_;
};

// --- The event system ----------------------------------------------------------------------
struct EventSystem {
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* obj);
  // Whether the pointer is over a UI graphic that catches it.
  static bool IsPointerOverGameObject();
};

// One drawable (or, for a control without a graphic of its own, touchable) rectangle.
struct UIDrawItem {
  Canvas* canvas = nullptr;         // the sorting canvas
  Graphic* graphic = nullptr;       // nullptr for a control's bare hit area
  Selectable* control = nullptr;    // the control a press here reaches (nearest up the tree), or nullptr
  Rect screenRect;                  // pixels
};

struct UI {
  // Every visible item of every shown canvas, back to front.
  static std::vector<UIDrawItem> BuildDrawList();
  // Graphics that catch the pointer at that pixel, topmost first.
  static std::vector<Graphic*> RaycastAll(Vector2 pixel);
  // The interactable control a press at that pixel reaches: the topmost catching item
  // decides; when it belongs to no interactable control, nothing is hit.
  static Selectable* HitTest(Vector2 pixel);

  // Pointer and keys, as the frame's own input processing uses them.
  static void PointerMove(Vector2 pixel);
  static void PointerDown(Vector2 pixel);
  static bool PointerUp(Vector2 pixel);  // true when it clicked a control
  static bool Navigate(MoveDirection dir);
  static bool Submit();
  static bool Cancel();
  static void SetInputProcessing(bool on);

  // For scripts: press the active, interactable button whose bound handler or object has
  // that name. Two candidates are an error unless exactly one of them is named by its
  // object. False with *error set when no control or more than one matches.
  static bool ClickByName(std::string_view name, std::string* error);
  // The same for toggles; setting a different value raises the toggle's change handlers.
  static bool SetToggleByName(std::string_view name, bool on, std::string* error);
};

// --- The subsystem -------------------------------------------------------------------------
class UISystem final : public EngineSystem {
 public:
  explicit UISystem(World& world);
  ~UISystem() override;
  void AfterUpdate(float dt) override;
  void ObjectDestroyed(GameObject& obj) override;

  void Add(Canvas& c);
  void Remove(Canvas& c);
  // Shown root canvases, back to front.
  std::vector<Canvas*> SortedCanvases() const;

  GameObject* selected() const { return selected_.get(); }
  void SetSelected(GameObject* obj) { selected_ = obj; }
  Selectable* pressed() const { return pressed_.get(); }
  void SetPressed(Selectable* s) { pressed_ = s; }
  Selectable* hovered() const { return hovered_.get(); }
  void SetHovered(Selectable* s) { hovered_ = s; }
  bool inputProcessing = true;
  World& world() const { return world_; }

 private:
  World& world_;
  std::vector<Canvas*> canvases_;
  Ref<GameObject> selected_;
  Ref<Selectable> pressed_, hovered_;
  Vector2 pointer_{-1, -1};
};

}  // namespace engine
