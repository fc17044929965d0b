// PlayerLunder: runner motion, the tap-to-jump and landing test, and the arm and camera poses.
// Motion and jumps act only while the runner is neither dead nor held by the controller.
#include "game/run/PlayerLunder.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ostrel/utilities/Utilities.h"
#include "game/general/AudioCues.h"
#include "platform/CameraShake.h"
#include "platform/PlayerPrefs.h"
#include "game/run/GameManager.h"

namespace VantorGames {

using engine::Ease;
using engine::Tweens;
using engine::Vector3;

const std::int32_t PlayerLunder::Jump1 = engine::Animator::StringToHash("Jump");
const std::int32_t PlayerLunder::Crashed = engine::Animator::StringToHash("Crashed");
const std::int32_t PlayerLunder::Running = engine::Animator::StringToHash("Running");
const std::int32_t PlayerLunder::ShopArms = engine::Animator::StringToHash("ShopArms");
const std::int32_t PlayerLunder::Shop = engine::Animator::StringToHash("Shop");

bool PlayerLunder::ArmsShown() const {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->ArmsOn : true;
}

void PlayerLunder::Awake() {
  // Footstep events of the arm clips arrive as named messages.
  OnMessage("FootFx", [this] { FootFx(); });
}

void PlayerLunder::Start() {
  _rigidbody = gameObject().GetComponent<engine::Rigidbody>();
  _animation = gameObject().GetComponent<engine::Animation>();
  SetArms(platform::PlayerPrefs::GetString("ArmsPref", "LeatherArms0"));
  SetHands(platform::PlayerPrefs::GetString("HandsPref", "HandsGloveFingerless0"));
  IsDead = true;
  Ready = false;
  _grounded = true;
  _remoteHoldTime = HoldTime;
  _remoteDuration = Duration;
}

// ---------------------------------------------------------------------------------------
// Each frame: run, test for floor, jump
// ---------------------------------------------------------------------------------------
void PlayerLunder::Update() {
  if (IsDead || Ready) return;
  const float dt = engine::Time::deltaTime();
  if (_rigidbody) _rigidbody->MovePosition(_rigidbody->position() + MoveSpeed * dt);
  if (animator) animator->SetBool(Running, true);

  const Vector3 pos = transform().position();
  if (pos.y >= _lastPosition.y) {
    _lastPosition = pos;
  } else {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(pos, Vector3::down(), &hit, _remoteDuration)) {
      _hold += dt;
      if (_hold > _remoteHoldTime) _grounded = false;
    } else if (hit.gameObject() && hit.gameObject()->CompareTag("floor") && !_grounded) {
      if (Ostrel::ToolkitLibrary::Utilities::IsVibrationAvailable() && platform::PlayerPrefs::GetInt("Vibration", 1) == 1)
        Ostrel::ToolkitLibrary::Utilities::Vibrate(Ostrel::ToolkitLibrary::ImpactFeedback::Light);
      _hold = 0;
      AudioCues::Play("land", transform());
      _grounded = true;
      _lastPosition = pos;
    }
  }

  if (!_grounded) return;
  const bool armsOn = ArmsShown();
  if (armsOn && _animation) _animation->Play("CameraRunLong");
  if (engine::Input::GetKeyDown(engine::KeyCode::Space) || engine::Input::GetButtonDown("Fire1")) {
    if (armsOn && _animation) _animation->Stop("CameraRunLong");
    if (animator) animator->SetTrigger(Jump1);
    if (_rigidbody) {
      Vector3 v = _rigidbody->velocity();
      v.y = Jump;
      _rigidbody->SetVelocity(v);
    }
    _grounded = false;
    AudioCues::Play("Jump", transform());
    if (GameManager* gm = GameManager::Instance()) gm->jumps += 1;
    _lastPosition = pos;
  }
}

// ---------------------------------------------------------------------------------------
// Poses
// ---------------------------------------------------------------------------------------
void PlayerLunder::SnapCameraToRun() {
  if (!CameraObj) return;
  CameraObj->transform().SetLocalPosition(kCameraRunPosition);
  CameraObj->transform().SetLocalEulerAngles(kCameraRunRotation);
}

void PlayerLunder::PlayerIntro() {
  _intro = true;
  if (hitPart) hitPart->SetActive(false);
  if (_rigidbody) _rigidbody->SetIsKinematic(true);
  if (CameraObj) {
    CameraObj->transform().SetLocalPosition(kCameraIntroPosition);
    CameraObj->transform().SetLocalEulerAngles(kCameraIntroRotation);
    engine::Ref<PlayerLunder> self(this);
    Tweens::MoveLocal(*CameraObj, kCameraRunPosition, 3).SetEase(Ease::InOutQuad).SetDelay(3).SetOnComplete([self] {
      if (!self) return;
      self->PlayerInt();
      self->_intro = false;
    });
    Tweens::RotateLocal(*CameraObj, kCameraRunRotation, 3).SetEase(Ease::InOutQuad).SetDelay(3);
  }
  if (!Arms) return;
  if (ArmsShown()) {
    Arms->transform().SetLocalPosition(kArmsIntroStart);
    Tweens::MoveLocal(*Arms, kArmsIdle, 1.5f).SetEase(Ease::InOutQuad).SetDelay(4.5f);
  } else {
    Arms->SetActive(false);
    Arms->transform().SetLocalPosition(kArmsIdle);
  }
}

void PlayerLunder::PlayerInt() {
  if (hitPart) hitPart->SetActive(false);
  _lastPosition = transform().position();
  if (_rigidbody) _rigidbody->SetIsKinematic(false);
  if (!_intro) SnapCameraToRun();
  if (ArmsShown()) PlayerArmsIdle(0);
  if (animator) {
    animator->SetBool(Crashed, false);
    animator->SetBool(Running, false);
  }
}

bool PlayerLunder::FloorBelow() const {
  engine::RaycastHit hit;
  return engine::Physics::Raycast(transform().position(), Vector3::down(), &hit, _remoteDuration) &&
         hit.gameObject() && hit.gameObject()->CompareTag("floor");
}

void PlayerLunder::PlayerGo() {
  if (hitPart) hitPart->SetActive(false);
  _lastPosition = transform().position();
  // A runner that died in the air has come to rest on the floor by now without ever
  // descending as a running runner, so the landing test would never set it back on its
  // feet: stand it up here, or it could not jump for the rest of the run.
  if (FloorBelow()) {
    _grounded = true;
    _hold = 0;
  }
  // The menu opens a second before the intro's camera flight lands. A run started in that
  // second would run on a kinematic body (a tap then "jumps" without rising and the runner
  // never lands again), and the flight's end would pose the arms idle mid-run: end the
  // flight, and the arms' rise that belongs to it, here instead.
  if (_intro) {
    if (CameraObj) Tweens::Cancel(*CameraObj);
    if (Arms) Tweens::Cancel(*Arms);
    _intro = false;
    if (_rigidbody) _rigidbody->SetIsKinematic(false);
  }
  if (ArmsShown()) {
    if (animator) {
      animator->SetBool(Crashed, false);
      animator->SetBool(Running, false);
    }
    if (Arms) Tweens::MoveLocal(*Arms, kArmsRunning, 2).SetEase(Ease::OutQuad);
  }
  SnapCameraToRun();
}

void PlayerLunder::ArmsBack() {
  if (Arms) Tweens::MoveLocal(*Arms, kArmsRunning, 2).SetDelay(2);
  if (_animation) _animation->Play("CameraRun");
}

void PlayerLunder::ArmsOff() {
  if (Arms) Tweens::MoveLocal(*Arms, kArmsOffScreen, 2).SetDelay(2);
  if (_animation) _animation->Play("CameraRun");
}

void PlayerLunder::PlayerArmsIdle(float) {
  if (!Arms) return;
  Tweens::Cancel(*Arms);
  Tweens::MoveLocal(*Arms, kArmsIdle, 1.5f).SetEase(Ease::InOutQuad);
}

void PlayerLunder::PlayerArmsOffScreen() {
  if (!Arms) return;
  Tweens::Cancel(*Arms);
  engine::Ref<engine::GameObject> arms = Arms;
  Tweens::MoveLocal(*Arms, kArmsOffScreen, 2).SetOnComplete([arms] {
    GameManager* gm = GameManager::Instance();
    if (arms) arms->SetActive(gm ? gm->ArmsOn : true);
  });
}

void PlayerLunder::Dead() {
  if (ArmsShown() && _animation) _animation->Stop("CameraRunLong");
  AudioCues::Play("crash");
  AudioCues::StopMusic();
  if (hitParticle) hitParticle->main.startColor = hitPatCol;
  if (hitPart) hitPart->SetActive(true);
  if (Arms) Arms->transform().SetLocalPosition(kArmsIdle);
  if (animator) {
    animator->SetBool(Crashed, true);
    animator->SetBool(Running, false);
  }
  if (Arms) Tweens::MoveLocal(*Arms, kArmsFallen, 3);
  if (CameraObj) {
    Tweens::MoveLocalZ(*CameraObj, -5.43f, 0.5f).SetEase(Ease::OutQuad);
    Tweens::MoveLocalY(*CameraObj, 1.6f, 0.5f).SetEase(Ease::OutQuad);
  }
  if (platform::PlayerPrefs::GetInt("Shake", 1) == 1) platform::CameraShake::ShakeAll();
}

void PlayerLunder::StopRunning() {
  if (animator) animator->SetBool(Running, false);
  if (_animation) _animation->Stop("CameraRunLong");
}

void PlayerLunder::HoldStill() {
  // A body already kinematic (the intro flight) is held anyway and is not ours to free.
  if (_heldStill || !_rigidbody || _rigidbody->isKinematic()) return;
  _heldVelocity = _rigidbody->velocity();
  _rigidbody->SetIsKinematic(true);
  _heldStill = true;
}

void PlayerLunder::LetGo() {
  if (!_heldStill) return;
  _heldStill = false;
  if (!_rigidbody) return;
  _rigidbody->SetIsKinematic(false);
  _rigidbody->SetVelocity(_heldVelocity);
}

void PlayerLunder::InShop(int i, bool inThere) {
  if (animator) animator->SetBool(i == 0 ? ShopArms : Shop, inThere);
}

// ---------------------------------------------------------------------------------------
// Garments: copy the template, take its two meshes and their materials, drop the copy
// ---------------------------------------------------------------------------------------
void PlayerLunder::Dress(const std::string& folder, const std::string& name, engine::Ref<engine::GameObject>& copy,
                         std::array<engine::Ref<engine::SkinnedMeshRenderer>, 2>& target) {
  const engine::Template* tpl = engine::Resources::FindTemplate(folder + name);
  if (!tpl) {
    engine::Debug::LogWarning("No garment template " + folder + name);
    return;
  }
  engine::World& world = gameObject().world();
  copy = world.Instantiate(*tpl);
  engine::Transform& first = *copy->transform().GetChild(0);
  for (int i = 0; i < 2; ++i) {
    auto* source = first.GetChild(i)->gameObject().GetComponent<engine::SkinnedMeshRenderer>();
    if (!source || !target[static_cast<std::size_t>(i)]) continue;
    target[static_cast<std::size_t>(i)]->SetSharedMesh(source->sharedMesh());
    target[static_cast<std::size_t>(i)]->SetSharedMaterials(source->sharedMaterials());
  }
  // The copy only lends its meshes; nothing of it should be seen or simulated this frame.
  copy->SetActive(false);
  world.Destroy(copy.get());
}

void PlayerLunder::SetArms(const std::string& name) { Dress("Arms/", name, ChildrenArms, ArmsMeshRen); }
void PlayerLunder::SetHands(const std::string& name) { Dress("Hands/", name, ChildrenHands, HandsMeshRen); }

void PlayerLunder::FootFx() { AudioCues::Play("foot"); }

}  // namespace VantorGames
