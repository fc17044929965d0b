// Tweens: one property tween type covers every target; values travel as four floats.
// The runner advances them in the frame's tween phase, in scaled time unless told otherwise.
#include "engine/Tween.h"
#include <algorithm>
#include <atomic>
#include "WorldImpl.h"
#include "engine/GameObject.h"

namespace engine {

// Animates object properties and callback values, from easing curve to setter. A facade call puts
// a tween into the runner of its object's world and returns a reference for further setup; the
// object's own value is not read until the delay has passed, when Capture records it. In each
// tween phase the runner calls PropertyTween::Advance, which turns elapsed time into a leg and a
// progress, passes them through LegValue and Evaluate, and writes the result with Apply.
// Cancelling raises the dead flag, and Sweep does the removal, which waits while the runner is
// walking its list.
float Evaluate(Ease ease, float t) {
  // Progress outside 0 to 1 is held at the ends, so no curve extrapolates in time.
  t = Mathf::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    // The halves mirror each other and meet at 0.5: t = 0.25 gives 2 * 0.0625 = 0.125, and t =
    // 0.75 gives 1 - 0.5 * 0.5 / 2 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - (-2.f * t + 2.f) * (-2.f * t + 2.f) / 2.f;
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = 1.f - t; return 1.f - u * u * u; }
    // This curve ends at 0, not 1, so the target sets the size of the swing: from 0 to 10 goes up
    // to 10, down to -10 and back to 0.
    case Ease::Shake: {
      // sin(2 pi t), snapped at its keys so a finished shake lands exactly where it began.
      if (t <= 0.f || t >= 1.f || t == 0.5f) return 0.f;
      if (t == 0.25f) return 1.f;
      if (t == 0.75f) return -1.f;
      return std::sin(2.f * Mathf::PI * t);
    }
  }
  // A value that matches no case behaves as linear.
  return t;
}

namespace {

// Shared by all worlds, so two tweens in different worlds do not get the same id. It is
// incremented before use, so the first id is 1.
std::atomic<TweenId> g_nextTween{0};

struct V4 {
  float v[4]{};
};
// Unused lanes are zero, which lets LegValue blend all four without knowing the property.
V4 Of(Vector3 a) { return {{a.x, a.y, a.z, 0}}; }
V4 Of(Color c) { return {{c.r, c.g, c.b, c.a}}; }
V4 Of(float f) { return {{f, 0, 0, 0}}; }
Vector3 AsV3(const V4& a) { return {a.v[0], a.v[1], a.v[2]}; }
Color AsColor(const V4& a) { return {a.v[0], a.v[1], a.v[2], a.v[3]}; }

// Selects the getter in Capture and the setter in Apply, so a new entry needs a case in both. A
// single-axis entry also needs one in Capture's second switch.
enum class Prop {
  LocalPos, LocalX, LocalY, LocalZ, Pos, PosX, PosY, PosZ, LocalRot, Rot,
  Scale, ScaleX, ScaleY, ScaleZ, Colour, Alpha, ValueF, ValueC, ValueV
};

// Only the first match in component order is tweened; null means the object has none.
ColorTarget* FirstColorTarget(GameObject& obj) {
  for (auto& c : obj.components())
    if (auto* t = dynamic_cast<ColorTarget*>(c.get())) return t;
  return nullptr;
}

}  // namespace

// A tween that waits out its delay, captures its start once, then runs one or more legs of
// duration_ each. The runner casts every stored tween to this type without a check, so nothing
// else may be added to it.
class PropertyTween : public Tween {
 public:
  PropertyTween(GameObject& obj, Prop p, V4 to, float duration) : target(&obj), prop(p), to(to) {
    id_ = ++g_nextTween;
    duration_ = duration;
  }

  Ref<GameObject> target;
  Prop prop;
  V4 from, to;
  std::function<void(float)> onFloat;
  std::function<void(engine::Color)> onColor;
  std::function<void(Vector3)> onVector;
  // Once raised, the runner skips the tween and the next effective Sweep frees it.
  bool dead = false;

  // False once the tween is over (completed or its object gone).
  bool Advance(float dt) {
    GameObject* obj = target.get();
    if (!obj || obj->IsDestroying()) return false;
    if (!begun_) {
      waited_ += dt;
      if (waited_ < delay_) return true;
      // With a delay of 0.5 and waited_ at 0.6, the first leg begins 0.1 in, so frame length does
      // not push the tween late.
      dt = waited_ - delay_;  // time past the delay counts toward the first leg
      begun_ = true;
      // Captured before the start action runs, so what that action does to the object does not
      // change the starting value.
      Capture(*obj);
      // A failing action is logged and the tween goes on, so its completion still comes.
      if (onStart_) CallGuarded(onStart_);
      // The start action may have cancelled this tween or caused its object to go.
      if (dead || !target.get()) return false;
    }
    // Here -1 means endless. Without a loop mode loops_ is ignored, and with one a count of 0
    // still plays one leg.
    const int legs = loop_ == LoopMode::None ? 1 : (loops_ < 0 ? -1 : std::max(loops_, 1));
    if (duration_ <= 0) {
      // No length: each leg takes one frame, so an endless loop cannot stall the frame.
      Apply(*obj, LegValue(leg_, 1.f));
      // With three loops leg_ becomes 1, 2 and 3 over three frames, and the third completes.
      if (legs >= 0 && ++leg_ >= legs) return Complete();
      if (legs < 0) ++leg_;
      return true;
    }
    elapsed_ += dt;
    // A long frame can cross several legs: with a duration of 1, elapsed_ at 2.2 moves on two legs
    // and leaves 0.2, so no time is lost at the joins.
    while (elapsed_ >= duration_) {
      if (legs >= 0 && leg_ + 1 >= legs) {
        // The last leg is written at exactly 1, so the tween lands on its end value however far
        // the frame overshot.
        Apply(*obj, LegValue(leg_, 1.f));
        return Complete();
      }
      elapsed_ -= duration_;
      ++leg_;
    }
    Apply(*obj, LegValue(leg_, elapsed_ / duration_));
    // A value callback run by Apply may have cancelled this tween.
    return !dead;
  }

 private:
  bool begun_ = false;
  float waited_ = 0, elapsed_ = 0;
  int leg_ = 0;

  bool Complete() {
    // Set before the action, so code in it that asks IsTweening or Count no longer sees this
    // tween.
    dead = true;
    if (onComplete_) CallGuarded(onComplete_);
    return false;
  }

  // Value at progress u of a leg; ping-pong's odd legs run back toward the start.
  V4 LegValue(int leg, float u) const {
    // The progress is mirrored before easing, so the way back retraces the same curve. Linear from
    // 0 to 10, leg 1 at u = 0.25 gives p = 0.75 and the value 7.5.
    float p = (loop_ == LoopMode::PingPong && (leg % 2) == 1) ? 1.f - u : u;
    float e = Evaluate(ease_, p);
    V4 out;
    for (int i = 0; i < 4; ++i) out.v[i] = from.v[i] + (to.v[i] - from.v[i]) * e;
    return out;
  }

  // Fills from with the current value and, for partial properties, overwrites the unused lanes of
  // to. Without a colour target, from stays zero and Apply writes nothing, yet the tween still
  // runs its time and completes.
  void Capture(GameObject& obj) {
    Transform& t = obj.transform();
    switch (prop) {
      case Prop::LocalPos: case Prop::LocalX: case Prop::LocalY: case Prop::LocalZ:
        from = Of(t.localPosition()); break;
      case Prop::Pos: case Prop::PosX: case Prop::PosY: case Prop::PosZ:
        from = Of(t.position()); break;
      // Angles are blended as plain numbers, not along the shortest turn: from 350 to 10 runs back
      // through 180.
      case Prop::LocalRot: from = Of(t.localEulerAngles()); break;
      case Prop::Rot: from = Of(t.eulerAngles()); break;
      case Prop::Scale: case Prop::ScaleX: case Prop::ScaleY: case Prop::ScaleZ:
        from = Of(t.localScale()); break;
      case Prop::Colour: case Prop::Alpha:
        if (auto* ct = FirstColorTarget(obj)) from = Of(ct->GetTweenColor());
        break;
      case Prop::ValueF: case Prop::ValueC: case Prop::ValueV: break;  // given at creation
    }
    // Single-axis tweens move one axis; the others keep what they had.
    auto keepAxes = [&](int axis) {
      for (int i = 0; i < 3; ++i)
        if (i != axis) to.v[i] = from.v[i];
    };
    switch (prop) {
      case Prop::LocalX: case Prop::PosX: case Prop::ScaleX: keepAxes(0); break;
      case Prop::LocalY: case Prop::PosY: case Prop::ScaleY: keepAxes(1); break;
      case Prop::LocalZ: case Prop::PosZ: case Prop::ScaleZ: keepAxes(2); break;
      case Prop::Alpha: for (int i = 0; i < 3; ++i) to.v[i] = from.v[i]; break;
      default: break;
    }
  }

  // Writes one blended value. Value callbacks are guarded, so one that throws does not end its
  // tween.
  void Apply(GameObject& obj, const V4& v) {
    Transform& t = obj.transform();
    // Takes the other axes from the object as it is now, not from the captured start, so tweens on
    // X and Y of one object can run together.
    auto axisOnly = [&](Vector3 cur, int axis) {
      float* p = axis == 0 ? &cur.x : axis == 1 ? &cur.y : &cur.z;
      *p = v.v[axis];
      return cur;
    };
    switch (prop) {
      case Prop::LocalPos: t.SetLocalPosition(AsV3(v)); break;
      case Prop::LocalX: t.SetLocalPosition(axisOnly(t.localPosition(), 0)); break;
      case Prop::LocalY: t.SetLocalPosition(axisOnly(t.localPosition(), 1)); break;
      case Prop::LocalZ: t.SetLocalPosition(axisOnly(t.localPosition(), 2)); break;
      case Prop::Pos: t.SetPosition(AsV3(v)); break;
      case Prop::PosX: t.SetPosition(axisOnly(t.position(), 0)); break;
      case Prop::PosY: t.SetPosition(axisOnly(t.position(), 1)); break;
      case Prop::PosZ: t.SetPosition(axisOnly(t.position(), 2)); break;
      case Prop::LocalRot: t.SetLocalRotation(Quaternion::Euler(AsV3(v))); break;
      case Prop::Rot: t.SetRotation(Quaternion::Euler(AsV3(v))); break;
      case Prop::Scale: t.SetLocalScale(AsV3(v)); break;
      case Prop::ScaleX: t.SetLocalScale(axisOnly(t.localScale(), 0)); break;
      case Prop::ScaleY: t.SetLocalScale(axisOnly(t.localScale(), 1)); break;
      case Prop::ScaleZ: t.SetLocalScale(axisOnly(t.localScale(), 2)); break;
      case Prop::Colour:
        if (auto* ct = FirstColorTarget(obj)) ct->SetTweenColor(AsColor(v));
        break;
      case Prop::Alpha:
        // Only alpha comes from the tween; red, green and blue are read afresh, so a colour
        // changed meanwhile is kept.
        if (auto* ct = FirstColorTarget(obj)) ct->SetTweenColor(ct->GetTweenColor().WithAlpha(v.v[3]));
        break;
      case Prop::ValueF: if (onFloat) CallGuarded([&] { onFloat(v.v[0]); }); break;
      case Prop::ValueC: if (onColor) CallGuarded([&] { onColor(AsColor(v)); }); break;
      case Prop::ValueV: if (onVector) CallGuarded([&] { onVector(AsV3(v)); }); break;
    }
  }
};

// --- Runner ----------------------------------------------------------------------------

Tween& TweenRunner::Add(std::unique_ptr<Tween> t) {
  // The tween itself lives on the heap, so the returned reference survives growth of the list.
  tweens_.push_back(std::move(t));
  return *tweens_.back();
}

void TweenRunner::Advance(float scaledDt, float unscaledDt) {
  // While this is up Sweep does nothing, so a Cancel made by an action cannot shift the indices or
  // free the tween being run.
  advancing_ = true;
  // Tweens made by this phase's actions begin next frame.
  const std::size_t n = tweens_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The list is indexed afresh each turn, because an action may add tweens and make the vector
    // reallocate.
    auto* t = static_cast<PropertyTween*>(tweens_[i].get());
    if (t->dead) continue;
    bool goOn;
    try {
      goOn = t->Advance(t->unscaled_ ? unscaledDt : scaledDt);
    } catch (...) {
      // An exception that gets out of Advance ends that tween without its completion action; the
      // others still run.
      goOn = false;
      LogCaught(std::current_exception());
    }
    if (!goOn) t->dead = true;
  }
  advancing_ = false;
  Sweep();
}

void TweenRunner::Sweep() {
  if (advancing_) return;
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](auto& t) { return static_cast<PropertyTween*>(t.get())->dead; }),
                tweens_.end());
}

// Marks every tween of the object without calling completion actions.
void TweenRunner::Cancel(const GameObject& obj) {
  for (auto& t : tweens_) {
    auto* p = static_cast<PropertyTween*>(t.get());
    if (p->target.get() == &obj) p->dead = true;
  }
  Sweep();
}

void TweenRunner::Cancel(TweenId id) {
  for (auto& t : tweens_)
    if (t->id() == id) static_cast<PropertyTween*>(t.get())->dead = true;
  Sweep();
}

// A tween still waiting out its delay counts as tweening.
bool TweenRunner::IsTweening(const GameObject& obj) const {
  for (auto& t : tweens_) {
    auto* p = static_cast<PropertyTween*>(t.get());
    if (!p->dead && p->target.get() == &obj) return true;
  }
  return false;
}

bool TweenRunner::IsTweening(TweenId id) const {
  for (auto& t : tweens_)
    if (t->id() == id && !static_cast<PropertyTween*>(t.get())->dead) return true;
  return false;
}

// Dead tweens can still be in the list during the tween phase, so the list's size would be too
// high.
int TweenRunner::Count() const {
  int n = 0;
  for (auto& t : tweens_)
    if (!static_cast<PropertyTween*>(t.get())->dead) ++n;
  return n;
}

void TweenRunner::Clear() {
  for (auto& t : tweens_) static_cast<PropertyTween*>(t.get())->dead = true;
  // Lowered first, because Sweep would otherwise leave the list as it is.
  advancing_ = false;
  Sweep();
}

// --- Facade ----------------------------------------------------------------------------

namespace {
// The tween goes to the world of its object, which need not be the current one.
PropertyTween& Make(GameObject& obj, Prop p, V4 to, float duration) {
  auto t = std::make_unique<PropertyTween>(obj, p, to, duration);
  return static_cast<PropertyTween&>(obj.world().impl().tweens.Add(std::move(t)));
}
// Ids carry no world, so the calls that take one look only in the current world.
TweenRunner* CurrentRunner() {
  World* w = World::Current();
  return w ? &w->impl().tweens : nullptr;
}
}  // namespace

Tween& Tweens::MoveLocal(GameObject& o, Vector3 to, float d) { return Make(o, Prop::LocalPos, Of(to), d); }
Tween& Tweens::MoveLocalX(GameObject& o, float to, float d) { return Make(o, Prop::LocalX, Of(Vector3{to, 0, 0}), d); }
Tween& Tweens::MoveLocalY(GameObject& o, float to, float d) { return Make(o, Prop::LocalY, Of(Vector3{0, to, 0}), d); }
Tween& Tweens::MoveLocalZ(GameObject& o, float to, float d) { return Make(o, Prop::LocalZ, Of(Vector3{0, 0, to}), d); }
Tween& Tweens::Move(GameObject& o, Vector3 to, float d) { return Make(o, Prop::Pos, Of(to), d); }
Tween& Tweens::MoveX(GameObject& o, float to, float d) { return Make(o, Prop::PosX, Of(Vector3{to, 0, 0}), d); }
Tween& Tweens::MoveY(GameObject& o, float to, float d) { return Make(o, Prop::PosY, Of(Vector3{0, to, 0}), d); }
Tween& Tweens::MoveZ(GameObject& o, float to, float d) { return Make(o, Prop::PosZ, Of(Vector3{0, 0, to}), d); }
Tween& Tweens::RotateLocal(GameObject& o, Vector3 to, float d) { return Make(o, Prop::LocalRot, Of(to), d); }
Tween& Tweens::Rotate(GameObject& o, Vector3 to, float d) { return Make(o, Prop::Rot, Of(to), d); }
Tween& Tweens::Scale(GameObject& o, Vector3 to, float d) { return Make(o, Prop::Scale, Of(to), d); }
Tween& Tweens::ScaleX(GameObject& o, float to, float d) { return Make(o, Prop::ScaleX, Of(Vector3{to, 0, 0}), d); }
Tween& Tweens::ScaleY(GameObject& o, float to, float d) { return Make(o, Prop::ScaleY, Of(Vector3{0, to, 0}), d); }
Tween& Tweens::ScaleZ(GameObject& o, float to, float d) { return Make(o, Prop::ScaleZ, Of(Vector3{0, 0, to}), d); }
Tween& Tweens::Color(GameObject& o, engine::Color to, float d) { return Make(o, Prop::Colour, Of(to), d); }
// Alpha travels in the fourth lane; Capture replaces the zeros in the other three.
Tween& Tweens::Alpha(GameObject& o, float to, float d) { return Make(o, Prop::Alpha, Of(engine::Color{0, 0, 0, to}), d); }

// The start is given here rather than captured. The object serves as owner: when it goes, the
// callbacks stop.
Tween& Tweens::Value(GameObject& o, float from, float to, float d, std::function<void(float)> f) {
  auto& t = Make(o, Prop::ValueF, Of(to), d);
  t.from = Of(from);
  t.onFloat = std::move(f);
  return t;
}
Tween& Tweens::Value(GameObject& o, engine::Color from, engine::Color to, float d, std::function<void(engine::Color)> f) {
  auto& t = Make(o, Prop::ValueC, Of(to), d);
  t.from = Of(from);
  t.onColor = std::move(f);
  return t;
}
Tween& Tweens::Value(GameObject& o, Vector3 from, Vector3 to, float d, std::function<void(Vector3)> f) {
  auto& t = Make(o, Prop::ValueV, Of(to), d);
  t.from = Of(from);
  t.onVector = std::move(f);
  return t;
}

void Tweens::Cancel(GameObject& obj) { obj.world().impl().tweens.Cancel(obj); }
void Tweens::Cancel(TweenId id) { if (auto* r = CurrentRunner()) r->Cancel(id); }
bool Tweens::IsTweening(const GameObject& obj) { return obj.world().impl().tweens.IsTweening(obj); }
bool Tweens::IsTweening(TweenId id) { auto* r = CurrentRunner(); return r && r->IsTweening(id); }
int Tweens::ActiveCount() { auto* r = CurrentRunner(); return r ? r->Count() : 0; }

}  // namespace engine
