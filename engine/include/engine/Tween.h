// Tweens: animate a property of a scene object toward an end value in scaled game time.
//
//   engine::Tweens::MoveLocalZ(obj, 6.21f, 1.f).SetEase(Ease::InOutQuad).SetDelay(4.f)
//       .SetOnComplete([this] { IntroDone(); });
//
// Configure the returned tween at once; keep its id (not the reference) to cancel it later.
// A tween whose object is destroyed ends silently (no completion action).
#pragma once
#include <cstdint>
#include <functional>
#include "engine/Math.h"

namespace engine {

class GameObject;

enum class Ease { Linear, InOutQuad, OutQuad, InCubic, OutCubic, Shake };
// The eased progress for t in [0, 1]. Shake passes 0, 1, -1, 0 at t = 0, 1/4, 3/4, 1.
float Evaluate(Ease ease, float t);

enum class LoopMode { None, Restart, PingPong };

// A component whose colour a colour or alpha tween changes (images, texts, renderers, lights).
class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual Color GetTweenColor() const = 0;
  virtual void SetTweenColor(Color c) = 0;
};

using TweenId = std::uint64_t;

class Tween {
 public:
  virtual ~Tween() = default;
  TweenId id() const { return id_; }
  Tween& SetEase(Ease e) { ease_ = e; return *this; }
  Tween& SetDelay(float seconds) { delay_ = seconds; return *this; }
  // count < 0: forever. PingPong counts legs: 6 = three there-and-back swings.
  Tween& SetLoopPingPong(int count = -1) { loop_ = LoopMode::PingPong; loops_ = count; return *this; }
  Tween& SetLoopRestart(int count = -1) { loop_ = LoopMode::Restart; loops_ = count; return *this; }
  Tween& SetOnStart(std::function<void()> f) { onStart_ = std::move(f); return *this; }
  Tween& SetOnComplete(std::function<void()> f) { onComplete_ = std::move(f); return *this; }
  // Unscaled: ignore the global time scale (rare; default is scaled game time).
  Tween& SetIgnoreTimeScale(bool on) { unscaled_ = on; return *this; }

  Ease ease() const { return ease_; }
  float delay() const { return delay_; }
  float duration() const { return duration_; }
  LoopMode loopMode() const { return loop_; }
  int loopCount() const { return loops_; }

 protected:
  friend class TweenRunner;
  TweenId id_ = 0;
  Ease ease_ = Ease::Linear;
  float delay_ = 0;
  float duration_ = 0;
  LoopMode loop_ = LoopMode::None;
  int loops_ = 0;
  bool unscaled_ = false;
  std::function<void()> onStart_, onComplete_;
};

struct Tweens {
  static Tween& MoveLocal(GameObject& obj, Vector3 to, float duration);
  static Tween& MoveLocalX(GameObject& obj, float to, float duration);
  static Tween& MoveLocalY(GameObject& obj, float to, float duration);
  static Tween& MoveLocalZ(GameObject& obj, float to, float duration);
  static Tween& Move(GameObject& obj, Vector3 to, float duration);  // world position
  static Tween& MoveX(GameObject& obj, float to, float duration);
  static Tween& MoveY(GameObject& obj, float to, float duration);
  static Tween& MoveZ(GameObject& obj, float to, float duration);
  static Tween& RotateLocal(GameObject& obj, Vector3 toEulerDeg, float duration);
  static Tween& Rotate(GameObject& obj, Vector3 toEulerDeg, float duration);  // world
  static Tween& Scale(GameObject& obj, Vector3 to, float duration);
  static Tween& ScaleX(GameObject& obj, float to, float duration);
  static Tween& ScaleY(GameObject& obj, float to, float duration);
  static Tween& ScaleZ(GameObject& obj, float to, float duration);
  // Colour / alpha of the object's first ColorTarget component.
  static Tween& Color(GameObject& obj, engine::Color to, float duration);
  static Tween& Alpha(GameObject& obj, float to, float duration);
  // A value from `from` to `to`; onUpdate gets each step's value. Owned by obj (cancel, destroy).
  static Tween& Value(GameObject& obj, float from, float to, float duration, std::function<void(float)> onUpdate);
  static Tween& Value(GameObject& obj, engine::Color from, engine::Color to, float duration,
                      std::function<void(engine::Color)> onUpdate);
  static Tween& Value(GameObject& obj, Vector3 from, Vector3 to, float duration,
                      std::function<void(Vector3)> onUpdate);

  static void Cancel(GameObject& obj);  // every tween of the object, without completion actions
  static void Cancel(TweenId id);
  static bool IsTweening(const GameObject& obj);
  static bool IsTweening(TweenId id);
  static int ActiveCount();
};

}  // namespace engine
