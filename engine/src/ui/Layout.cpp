// Canvases and rect transforms: anchors and offsets resolved to canvas units, then to
// pixels through the canvas scaler, for whatever size and orientation the screen has.
#include <algorithm>
#include <cmath>

#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/Transform.h"
#include "engine/UI.h"

namespace engine {

namespace {
// Works out where UI rectangles lie by climbing from an object to its root canvas.
// RectTransform::Resolve does the climbing and returns an unscaled layout rect with a scale and
// shift that map it to canvas units; rect, CanvasRect and ScreenRect each build on that. The last
// step to pixels uses Canvas::scaleFactor, which compares the screen with the reference
// resolution. Nothing is cached, so a new screen size or a moved parent counts from the next call.
// Canvases also register with the UISystem while enabled and trace their opening and closing.
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

// --- Canvas ----------------------------------------------------------------------------------

Canvas::~Canvas() {
  if (system_) system_->Remove(*this);
}

void Canvas::OnEnable() {
  gameObject().world().System<UISystem>().Add(*this);
  SetOpen(true);
}

// The close is traced before the canvas leaves the system. When OnDestroy follows a disable,
// SetOpen returns early and no second close is traced.
void Canvas::OnDisable() {
  SetOpen(false);
  if (system_) system_->Remove(*this);
}

void Canvas::OnDestroy() { OnDisable(); }

namespace {
void EmitWindow(const Canvas& c, bool open) {
  nlohmann::ordered_json fields;
  fields["op"] = open ? "open" : "close";
  fields["name"] = c.gameObject().name;
  Trace::Emit("window", fields);
}
}  // namespace

void Canvas::SetOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  if (traceAsWindow_) EmitWindow(*this, open);
}

// On a hidden canvas this only stores the flag, and the next SetOpen(true) emits the first entry.
void Canvas::SetTraceAsWindow(bool on) {
  if (on == traceAsWindow_) return;
  // Flagging a shown canvas reports it opened; unflagging it closes the pair.
  if (open_) EmitWindow(*this, on);
  traceAsWindow_ = on;
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = gameObject().transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

// Each canvas found higher up replaces the last, so the outermost one wins; without any above, it
// is this canvas.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (const Transform* t = gameObject().transform().parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

float Canvas::scaleFactor() const {
  // A nested canvas takes the root's scale, and its own scaler settings have no effect.
  if (!isRootCanvas()) return const_cast<Canvas*>(this)->rootCanvas()->scaleFactor();
  if (scaler.mode == ScaleMode::ConstantPixelSize) return scaler.scaleFactor > 0 ? scaler.scaleFactor : 1.f;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const Vector2 ref = scaler.referenceResolution;
  // A zero size would make the divisions or logarithms below meaningless, so the scale falls back
  // to 1.
  if (!(w > 0) || !(h > 0) || !(ref.x > 0) || !(ref.y > 0)) return 1.f;
  // Blend in log space, so that halfway between fitting width and height is the
  // geometric mean of the two scales.
  const float m = std::clamp(scaler.matchWidthOrHeight, 0.f, 1.f);
  // A 1600 x 1600 screen with an 800 x 400 reference gives logs 1 and 2. A match of 0 yields scale
  // 2, a match of 1 yields 4, and 0.5 yields 2^1.5, about 2.83.
  const float logW = std::log2(w / ref.x), logH = std::log2(h / ref.y);
  return std::exp2(logW + (logH - logW) * m);
}

// A 1600 x 1200 screen at scale 2 is 800 x 600 units. scaleFactor never returns zero in the
// constant mode, so that division holds.
Vector2 Canvas::size() const {
  const float s = scaleFactor();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

// --- RectTransform -----------------------------------------------------------------------------

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Mul(sizeDelta_, pivot_); }
// Offsets run from the anchors to the corners. Position 10, size 100 and pivot 0.5 give -40 for
// the lower and 60 for the upper.
Vector2 RectTransform::offsetMax() const { return anchoredPosition_ + Mul(sizeDelta_, Vector2{1, 1} - pivot_); }

// Moves the lower corner and leaves the upper in place. From offsets -40 and 60 with pivot 0.5,
// setting -20 gives d = 20, size 80 and position 20, so the upper offset is still 60.
void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 d = v - offsetMin();
  sizeDelta_ = sizeDelta_ - d;
  anchoredPosition_ = anchoredPosition_ + Mul(d, Vector2{1, 1} - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  // Must be read before size and position change, as offsetMax depends on both.
  const Vector2 d = v - offsetMax();
  sizeDelta_ = sizeDelta_ + d;
  anchoredPosition_ = anchoredPosition_ + Mul(d, pivot_);
}

// Fills the parent exactly; the pivot is kept.
void RectTransform::Stretch() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  anchoredPosition_ = {};
  sizeDelta_ = {};
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

// A layout point p lands at p * scale + offset in canvas units. The layout itself leaves scale
// out, so children are anchored to the parent's unscaled size and pick up its scale through the
// mapping.
void RectTransform::Resolve(Rect* layout, Vector2* scale, Vector2* offset) const {
  GameObject& self = gameObject();
  if (Canvas* c = self.GetComponent<Canvas>(); c && c->isRootCanvas()) {
    // A root canvas is the whole screen; its own anchors and transform do not move it.
    const Vector2 s = c->size();
    *layout = {0, 0, s.x, s.y};
    *scale = {1, 1};
    *offset = {0, 0};
    return;
  }
  // Used when no rect or canvas is found above: the parent is then the screen in pixels.
  Rect parent{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  Vector2 ps{1, 1}, po{0, 0};
  // Stops at the nearest ancestor with a rect or a canvas. Objects with neither are passed over,
  // and their own transforms do not count.
  for (Transform* t = self.transform().parent(); t; t = t->parent()) {
    GameObject& g = t->gameObject();
    if (RectTransform* rt = g.GetComponent<RectTransform>()) {
      rt->Resolve(&parent, &ps, &po);
      break;
    }
    if (Canvas* c = g.GetComponent<Canvas>()) {
      const Vector2 s = c->rootCanvas()->size();
      parent = {0, 0, s.x, s.y};
      break;
    }
  }
  // With a parent 800 wide, both anchors at 0.5, size 100 and a centred pivot, the edges are 400 -
  // 50 = 350 and 450.
  const Vector2 lo = parent.position() + Mul(parent.size(), anchorMin_) + offsetMin();
  const Vector2 hi = parent.position() + Mul(parent.size(), anchorMax_) + offsetMax();
  *layout = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  // The object's transform: scale about the pivot, then its local x/y as a shift.
  const Transform& t = self.transform();
  const Vector3 ls = t.localScale(), lp = t.localPosition();
  const Vector2 s{ls.x, ls.y};
  const Vector2 pivotPoint = lo + Mul(hi - lo, pivot_);
  // Scaling about the pivot, rewritten as one shift. With the pivot at 400, scale 2 and no local
  // position it is -400, so 350 and 450 map to 300 and 500.
  const Vector2 own = pivotPoint + Vector2{lp.x, lp.y} - Mul(s, pivotPoint);
  *scale = Mul(ps, s);
  *offset = Mul(ps, own) + po;
}

// Relative to the pivot and without scale: a width of 100 with pivot 0.5 starts at -50.
Rect RectTransform::rect() const {
  Rect layout;
  Vector2 s, o;
  Resolve(&layout, &s, &o);
  return {-pivot_.x * layout.width, -pivot_.y * layout.height, layout.width, layout.height};
}

Rect RectTransform::CanvasRect() const {
  Rect layout;
  Vector2 s, o;
  Resolve(&layout, &s, &o);
  const float x0 = layout.x * s.x + o.x, x1 = layout.xMax() * s.x + o.x;
  const float y0 = layout.y * s.y + o.y, y1 = layout.yMax() * s.y + o.y;
  // A negative scale swaps the edges, so the smaller becomes the origin and the size stays
  // positive.
  return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

Rect RectTransform::ScreenRect() const {
  const Rect r = CanvasRect();
  Canvas* c = canvas();
  // Without a canvas Resolve has already measured in pixels, so the factor is 1.
  const float k = c ? c->scaleFactor() : 1.f;
  return {r.x * k, r.y * k, r.width * k, r.height * k};
}

}  // namespace engine
