// Animation: a state machine driven by named parameters (Animator) and a player of named
// keyframed clips with events (Animation). Both advance after tweens, in scaled game time.
//
//   auto clip = std::make_shared<engine::AnimationClip>("shop", 0.5f);
//   clip->SetCurve("Holder", engine::ClipProperty::AnchoredPositionY, {{0, -2400}, {0.5f, 0}});
//   clip->AddEvent(0, "CloseShopIns");
//   anim->AddClip(clip);
//   anim->Play("shop");        // forward from the start
//   anim->Play("shop", -1.f);  // backward from the end; the event at 0 fires on arrival
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <utility>
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/World.h"

namespace engine {

class AnimationSystem;

// A named handler called through GameObject::SendMessage when the time passes `time`.
struct AnimationEvent {
  float time = 0;
  std::string functionName;
};

// --- Curves and clips ----------------------------------------------------------------------
struct Keyframe {
  float time = 0;
  float value = 0;
};

enum class CurveInterpolation {
  Linear,
  Smooth,    // eases in and out of every key (flat tangents)
  Constant,  // holds each key's value until the next key
};

struct AnimationCurve {
  std::vector<Keyframe> keys;  // kept sorted by time
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> k, CurveInterpolation i = CurveInterpolation::Linear);
  // Clamped to the first and last key outside their range; 0 with no keys.
  float Evaluate(float t) const;
  void AddKey(float time, float value);
};

// What a curve drives on the bound object.
enum class ClipProperty {
  LocalPositionX, LocalPositionY, LocalPositionZ,
  LocalEulerX, LocalEulerY, LocalEulerZ,   // degrees
  LocalScaleX, LocalScaleY, LocalScaleZ,
  AnchoredPositionX, AnchoredPositionY,    // RectTransform
  SizeDeltaX, SizeDeltaY,                  // RectTransform
  ColorR, ColorG, ColorB, ColorA,          // the object's first ColorTarget (image, text, renderer, light)
  FieldOfView,                             // Camera
};

enum class WrapMode {
  Once,          // stops at the end (the start, playing backward), holding that pose
  Loop,
  ClampForever,  // holds the end pose and keeps playing
};

struct ClipBinding {
  std::string path;  // child path from the animated object ("Holder/Panel"); "" is the object itself
  ClipProperty property;
  AnimationCurve curve;
};

class AnimationClip {
 public:
  explicit AnimationClip(std::string name, float length = 1.f, WrapMode wrap = WrapMode::Once)
      : name(std::move(name)), length(length), wrapMode(wrap) {}
  std::string name;
  float length;
  WrapMode wrapMode;
  std::vector<ClipBinding> bindings;
  std::vector<AnimationEvent> events;

  AnimationClip& SetCurve(std::string path, ClipProperty property, AnimationCurve curve);
  AnimationClip& AddEvent(float time, std::string functionName);
};

// --- The clip player ---------------------------------------------------------------------
// One playing state of a clip inside an Animation component.
struct AnimationState {
  std::shared_ptr<const AnimationClip> clip;
  std::string name;
  float time = 0;   // seconds into the clip
  float speed = 1;  // negative plays backward
  WrapMode wrapMode = WrapMode::Once;
  bool playing = false;
  bool fresh = false;  // just (re)started: the next sample also fires events at the starting time
  float length() const { return clip ? clip->length : 0; }
  float normalizedTime() const { return length() > 0 ? time / length() : 0; }
};

class Animation : public Component {
 public:
  ~Animation() override;
  // Adds (or replaces) a clip under its own name or the given one.
  void AddClip(std::shared_ptr<const AnimationClip> clip);
  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name);
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  AnimationState* operator[](std::string_view name) { return State(name); }
  AnimationState* State(std::string_view name);
  const AnimationState* State(std::string_view name) const;

  // The clip Play() plays, and whether it plays whenever the component is enabled.
  std::string clip;
  bool playAutomatically = false;

  // Plays a clip alone (any other playing clip stops where it is). speed >= 0 starts at
  // time 0, speed < 0 at the clip's full length. A clip already playing in that direction
  // carries on where it is, so calling Play every frame keeps one play going. Events at
  // the starting time fire with the first sample. False when there is no such clip.
  bool Play(std::string_view name, float speed = 1.f);
  bool Play();
  // Puts a clip back to its start for its current direction without changing playing.
  void Rewind(std::string_view name);
  void Stop();                        // every clip, where it is
  void Stop(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;
  // Advances the playing clips by dt seconds, applies their curves, then fires the events
  // passed on the way (in time order). What the frame does after tweens.
  void Advance(float dt);
  // Applies every playing clip's curves at its current time, without events.
  void Sample();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AnimationSystem;
  void Apply(const AnimationState& s);
  std::vector<AnimationState> states_;
  AnimationSystem* system_ = nullptr;
};

// --- The state machine -----------------------------------------------------------------
enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;  // Greater/Less/Equals/NotEqual (ints compare as numbers)
};

struct AnimatorStateDef {
  std::string name;
  float length = 1;   // seconds of one cycle at speed 1
  bool loop = true;   // a non-looping state holds its last frame
  float speed = 1;
  std::vector<AnimationEvent> events;  // fire on the animator's object, every cycle
};

struct AnimatorTransitionDef {
  std::string from;  // "" = from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; none = only the exit time
  float exitTime = -1;    // normalised time of `from` before which it may not fire; < 0: any time
  float duration = 0.1f;  // seconds the renderer blends from the old pose to the new
  bool canTransitionToSelf = false;  // "any state" transitions only
};

// The rig's description: parameters, states and the transitions between them. Shared by
// every Animator that uses it; the first state added is where an Animator starts.
class AnimatorController {
 public:
  explicit AnimatorController(std::string name = "Controller") : name(std::move(name)) {}
  std::string name;
  AnimatorController& AddParameter(std::string name, AnimatorControllerParameterType type, float defaultValue = 0);
  AnimatorController& AddState(AnimatorStateDef state);
  AnimatorController& AddTransition(AnimatorTransitionDef transition);
  // Shorthands.
  AnimatorController& AddState(std::string name, float length = 1, bool loop = true);
  AnimatorController& AddTransition(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                                    float duration = 0.1f);
  AnimatorController& AddAnyStateTransition(std::string to, std::vector<AnimatorCondition> conditions,
                                            float duration = 0.1f);

  struct Parameter { std::string name; int id; AnimatorControllerParameterType type; float defaultValue; };
  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorStateDef>& states() const { return states_; }
  const std::vector<AnimatorTransitionDef>& transitions() const { return transitions_; }
  const AnimatorStateDef* FindState(std::string_view name) const;

 private:
  std::vector<Parameter> parameters_;
  std::vector<AnimatorStateDef> states_;
  std::vector<AnimatorTransitionDef> transitions_;
};

struct AnimatorStateInfo {
  int shortNameHash = 0;
  float length = 0;
  float normalizedTime = 0;  // cycles since the state was entered (1.5 = halfway into the second)
  bool loop = false;
  bool IsName(std::string_view name) const;
};

// What the renderer reads to pose a rig: where it is, and where it is blending from.
struct AnimatorPose {
  std::string state;          // "" without a controller
  float time = 0;             // seconds into the state's cycle
  float normalizedTime = 0;   // 0..1 within the cycle (held at 1 by a finished non-looping state)
  std::string previousState;  // "" when not blending
  float previousTime = 0;
  float blend = 1;            // weight of `state`; 1 once the transition has finished
};

class Animator : public Component {
 public:
  ~Animator() override;
  // A stable 32-bit identifier of a name (the same in every run).
  static int StringToHash(std::string_view name);

  // Replaces the controller: parameters take their defaults, the rig its first state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  float speed = 1;

  // Unknown parameters, or the wrong type, log a warning and change nothing.
  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  bool GetBool(int id) const;
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void SetInteger(int id, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  int GetInteger(int id) const;
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  bool HasParameter(int id) const;

  // Evaluates at most one transition (a trigger it uses is consumed), then advances the
  // state's time by dt, firing the state's events on the way. What the frame does.
  void Advance(float dt);
  // Goes to a state at once (no blend), time 0.
  void Play(std::string_view stateName);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  const AnimatorPose& pose() const { return pose_; }

  // Everything the state machine carries from frame to frame, so a replay can start it
  // exactly where a recorded run found it. Restoring a state of another controller (a
  // state or parameter it does not have) changes nothing and returns false.
  struct Memory {
    std::string state;
    float stateTime = 0, blendDuration = 0, blendElapsed = 0;
    bool fresh = false;
    AnimatorPose pose;
    std::vector<std::pair<int, float>> values;  // parameter id, value (bools and triggers 0/1)
  };
  Memory Remember() const;
  bool Restore(const Memory& m);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AnimationSystem;
  struct Value { int id; AnimatorControllerParameterType type; float value; };
  Value* Find(int id, AnimatorControllerParameterType type, const char* op);
  const Value* Find(int id, AnimatorControllerParameterType type, const char* op) const;
  void Enter(const AnimatorStateDef& state, float blendDuration);
  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  const AnimatorStateDef* current_ = nullptr;
  float stateTime_ = 0;  // seconds since entering (not wrapped)
  bool fresh_ = false;   // entered since the last advance: events at time 0 are due
  float blendDuration_ = 0, blendElapsed_ = 0;
  AnimatorPose pose_;
  AnimationSystem* system_ = nullptr;
};

// --- The subsystem -------------------------------------------------------------------------
// Advances every enabled Animator, then every enabled Animation, in LateFrame.
class AnimationSystem final : public EngineSystem {
 public:
  explicit AnimationSystem(World& world);
  ~AnimationSystem() override;
  void LateFrame(float dt) override;
  void Add(Animation& a);
  void Remove(Animation& a);
  void Add(Animator& a);
  void Remove(Animator& a);

 private:
  World& world_;
  std::vector<Animation*> animations_;
  std::vector<Animator*> animators_;
};

}  // namespace engine
