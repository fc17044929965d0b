// Player: each frame it moves on, leans toward the surface below, and turns the input into
// the jump and dash states; each physics step it pulls itself toward its own feet.
#include "game/prototype/Player.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "platform/CameraShake.h"

using engine::Input;
using engine::Vector3;

float Player::distanceTravelled = 0;

namespace {
// "Fire1" already covers Space, the mouse, touch and the gamepad: one logical input, so a
// second device pressed while another is held is not a new press.
constexpr const char* kInput = "Fire1";
constexpr float kLean = 0.05f;  // share of the way the runner's up turns toward the surface each frame
}  // namespace

void Player::Awake() {
  // A previous run of the scene left its distance behind; the track reads it from the start.
  distanceTravelled = transform().localPosition().z;
}

void Player::Start() { _rigidbody = gameObject().GetComponent<engine::Rigidbody>(); }

void Player::Update() {
  engine::Transform& t = transform();
  distanceTravelled = t.localPosition().z;
  const float dt = engine::Time::deltaTime();
  if (_rigidbody) _rigidbody->MovePosition(_rigidbody->position() + moveSpeed * dt);

  const Vector3 down = (-t.up()).normalized();
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(t.position(), down, &hit, kGroundReach)) {
    const Vector3 leaned = Vector3::Lerp(t.up(), hit.normal, kLean);
    if (_rigidbody) _rigidbody->SetUp(leaned);
  } else if (engine::Physics::Raycast(t.position(), down, &hit, kFallReach) && hit.distance > kShakeHeight) {
    shake = true;
  }

  if (Input::GetButtonDown(kInput)) {
    if (jumpState == 2) {
      // The held branch below takes this frame off again, so the dash gets its full time.
      timeLeft = dt + boostTime;
    } else if (jumpState == 0) {
      jumpState = 1;
      if (_rigidbody) _rigidbody->AddForce({0, jump, 0}, engine::ForceMode::Impulse);
      timeLeft = boostTime;
    }
  }

  if (Input::GetButtonUp(kInput)) {
    if (jumpState == 1) {
      jumpState = 2;
    } else if (jumpState == 3 || jumpState == 4) {
      ShowBoost(false);
      jumpState = 6;
      SetDrag(kAirBrake);
      camBoost(false);
    } else {
      ShowBoost(false);
      SetDrag(0);
    }
    StartCoroutine(ReleaseBrake());
  }

  if (Input::GetButton(kInput)) {
    timeLeft -= dt;
    if (timeLeft > 0) {
      if (jumpState == 2) {
        camBoost(true);
        ShowBoost(true);
        if (_rigidbody) _rigidbody->AddForce({0, 0, boost}, engine::ForceMode::Impulse);
        jumpState = 3;
      }
    } else if (jumpState == 3) {
      ShowBoost(false);
      SetDrag(kAirBrake);
      jumpState = 4;
      camBoost(false);
    } else if (jumpState != 4) {
      // A dash that ran out keeps its brake until the input is let go; letting the brake
      // go here would make it last a single frame, often less than one physics step.
      SetDrag(0);
    }
  }
}

void Player::FixedUpdate() {
  if (jumpState == 3 || !_rigidbody) return;  // a dash flies straight
  _rigidbody->AddRelativeForce({0, -gravity, 0});
}

void Player::OnCollisionEnter(const engine::Collision&) {
  if (jumpState == 3) {
    SetDrag(kAirBrake);
    jumpState = 0;
    // A dash cut short by a wall is over for the camera too; nothing later would end it.
    camBoost(false);
    return;
  }
  jumpState = 0;
  ShowBoost(false);
  if (shake) {
    platform::CameraShake::ShakeAll();
    shake = false;
  }
}

void Player::camBoost(bool forward) {
  // Ending an effect that is already off would throw the view wide again for a moment.
  if (forward == _camBoosted) return;
  _camBoosted = forward;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::Ref<engine::Camera> camera(cam);
  engine::Tweens::Value(cam->gameObject(), forward ? kFovRun : kFovDash, forward ? kFovDash : kFovRun,
                        kCameraEffectTime,
                        [camera](float fov) {
                          if (camera) camera->SetFieldOfView(fov);
                        })
      .SetEase(engine::Ease::OutQuad);
  engine::Tweens::MoveLocalZ(cam->gameObject(), forward ? kCameraZDash : kCameraZRun, kCameraEffectTime)
      .SetEase(engine::Ease::OutQuad);
}

void Player::ShowBoost(bool on) {
  if (boostOn) boostOn->SetActive(on);
}

void Player::SetDrag(float drag) {
  if (_rigidbody) _rigidbody->SetDrag(drag);
}

engine::Routine Player::ReleaseBrake() {
  co_await engine::WaitForSeconds{kBrakeRelease};
  SetDrag(0);
}
