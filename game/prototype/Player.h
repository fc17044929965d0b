// Player: the older physics runner of the prototype track. It runs forward on its own
// gravity, jumps on a tap and dashes forward on a second tap in mid-air.
#pragma once
#include <cstdint>
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Routine.h"

class Player : public engine::Component {
 public:
  // The runner's local z, published every frame for the track builder.
  static float distanceTravelled;

  float jump = 5;       // upward impulse of a jump
  float boost = 5;      // forward impulse of a dash
  float boostTime = 1;  // seconds a dash may be held
  float gravity = 7;    // strength of the runner's own gravity
  // 0 grounded, 1 jump with the input still held, 2 airborne with the input released,
  // 3 dashing, 4 dash time used up while held, 6 dash ended by release.
  std::int32_t jumpState = 0;
  engine::Vector3 moveSpeed{0, 0, 0};  // motion per second
  float timeLeft = 0;                  // dash time left
  bool shake = false;                  // the next contact shakes the camera
  engine::Ref<engine::GameObject> boostOn;  // the dash effect, shown while dashing

  static constexpr float kGroundReach = 0.8f;  // ray length that counts as standing on something
  static constexpr float kFallReach = 10;      // ray length that looks for what lies below
  static constexpr float kShakeHeight = 2.4f;  // a fall from higher than this shakes on contact
  static constexpr float kAirBrake = 50;       // drag that stops the body dead
  static constexpr float kBrakeRelease = 0.05f;
  static constexpr float kFovRun = 60, kFovDash = 90;
  static constexpr float kCameraZRun = -0.93f, kCameraZDash = -0.7f;
  static constexpr float kCameraEffectTime = 0.3f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // The camera's dash effect: wider view and closer in while dashing.
  void camBoost(bool forward);

 private:
  void ShowBoost(bool on);
  void SetDrag(float drag);
  engine::Routine ReleaseBrake();

  engine::Ref<engine::Rigidbody> _rigidbody;
  bool _camBoosted = false;  // the dash effect is on (or turning on)
};
