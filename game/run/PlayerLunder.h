// PlayerLunder: the first-person runner. It runs forward, jumps on a tap, finds the floor
// again after a jump, and poses its camera and arms for the state of the run.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include "engine/Animation.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Rendering.h"

namespace VantorGames {

class PlayerLunder : public engine::Component {
 public:
  // --- Fields, in the order the scene sets them --------------------------------------
  float Jump = 6;                                  // vertical speed of a jump
  engine::Vector3 MoveSpeed{0, 0, 7.5f};           // forward motion per second of game time
  engine::Ref<engine::ParticleSystem> hitParticle; // crash particles
  engine::Color hitPatCol = engine::Color::white();
  engine::Ref<engine::GameObject> hitPart;         // crash effect object
  bool IsDead = false;
  bool Ready = false;
  engine::Ref<engine::GameObject> CameraObj;       // first-person camera rig
  float HoldTime = 0.1f;                           // grace before a descent counts as airborne
  engine::Ref<engine::Animator> animator;          // drives the arms and hands
  std::array<engine::Ref<engine::SkinnedMeshRenderer>, 2> ArmsMeshRen;
  std::array<engine::Ref<engine::SkinnedMeshRenderer>, 2> HandsMeshRen;
  engine::Ref<engine::GameObject> Arms;            // arms rig, moved between poses
  engine::Ref<engine::GameObject> ChildrenArms, ChildrenHands;
  bool _intro = false;
  float _hold = 0;
  engine::Ref<engine::Rigidbody> _rigidbody;
  engine::Ref<engine::Animation> _animation;
  bool _grounded = true;
  float Duration = 1;                              // reach of the downward floor test
  engine::Vector3 _lastPosition{};
  float _remoteHoldTime = 0.1f;
  float _remoteDuration = 1;
  bool _heldStill = false;                         // the body is frozen by HoldStill
  engine::Vector3 _heldVelocity{};                 // its velocity when it was frozen

  static const std::int32_t Jump1, Crashed, Running, ShopArms, Shop;

  // Arms rig poses (local positions) and camera rig poses.
  static constexpr engine::Vector3 kArmsIdle{0, -0.446f, 0.341f};
  static constexpr engine::Vector3 kArmsRunning{0, -0.57f, 0.15f};
  static constexpr engine::Vector3 kArmsOffScreen{0, -0.8f, -0.2f};
  static constexpr engine::Vector3 kArmsIntroStart{0, -1, -1};
  static constexpr engine::Vector3 kArmsFallen{0, -1.8f, -0.2f};
  static constexpr engine::Vector3 kCameraRunPosition{0.21f, 0.12f, -0.335f};
  static constexpr engine::Vector3 kCameraRunRotation{16.1f, 0, 0};
  static constexpr engine::Vector3 kCameraIntroPosition{0.21f, -0.55f, 39};
  static constexpr engine::Vector3 kCameraIntroRotation{0, 0, 0};

  // --- Operations -----------------------------------------------------------------------
  void PlayerIntro();
  void PlayerInt();
  void PlayerGo();
  void ArmsBack();
  void ArmsOff();
  void Dead();
  void StopRunning();
  // Freezes the body where it is (no gravity, no motion) until LetGo, which gives it back
  // the velocity it had, so a jump interrupted by a countdown goes on where it stopped.
  void HoldStill();
  void LetGo();
  void PlayerArmsIdle(float time);
  void PlayerArmsOffScreen();
  void InShop(int i, bool inThere);
  void SetArms(const std::string& name);
  void SetHands(const std::string& name);
  void FootFx();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void SnapCameraToRun();
  void Dress(const std::string& folder, const std::string& name, engine::Ref<engine::GameObject>& copy,
             std::array<engine::Ref<engine::SkinnedMeshRenderer>, 2>& target);
  bool ArmsShown() const;
  bool FloorBelow() const;
};

}  // namespace VantorGames
