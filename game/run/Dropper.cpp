// Dropper: choosing a layout for a run, bringing its blocks down one per loop, and lifting
// them back for the next run.
#include "game/run/Dropper.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ostrel/utilities/Utilities.h"
#include "game/general/AudioCues.h"
#include "platform/CameraShake.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "game/run/GameManager.h"

namespace VantorGames {

using engine::GameObject;
using engine::Ref;
using engine::Tweens;

namespace {

// Keeps the run's blocks in two index-matched lists, the blocks themselves in _curBlock and their
// resting heights in positions. InitiateBlocks first uses those lists to undo the previous run,
// then draws a layout and fills them again, so it has to run before dropBlock can move anything.
// dropBlock lowers one block by index: a block tagged "kill" moves at once and hands over to the
// LightningStrike coroutine, while another falls by a tween whose end calls shake, which in turn
// ends in resetBlur.
GameObject* Child(GameObject& block, int i) {
  engine::Transform& t = block.transform();
  return i < t.childCount() ? &t.GetChild(i)->gameObject() : nullptr;
}

void Show(GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

engine::ColorTarget* ColourOf(GameObject* obj) {
  return obj ? obj->GetComponent<engine::ColorTarget>() : nullptr;
}

void VibrateLightly() {
  using Ostrel::ToolkitLibrary::Utilities;
  if (Utilities::IsVibrationAvailable() && platform::PlayerPrefs::GetInt("Vibration", 1) == 1)
    Utilities::Vibrate(Ostrel::ToolkitLibrary::ImpactFeedback::Light);
}

}  // namespace

void Dropper::InitiateBlocks() {
  const Blocks_t* candidates[] = {&Blocks, &Blocks1};

  if (!debugNoDrop) {
    for (auto& container : BlocksObjs) {
      if (!container) continue;
      // Containers move before the block heights are put back. The heights were read with the
      // containers in this place, so moving a parent afterwards would shift its restored blocks.
      container->transform().SetPosition(kContainerPosition);
      container->SetActive(false);
    }
    // Undo the previous run's drops.
    for (std::size_t i = 0; i < _curBlock.size() && i < positions.size(); ++i) {
      if (!_curBlock[i]) continue;
      engine::Transform& t = _curBlock[i]->transform();
      engine::Vector3 p = t.position();
      p.y = positions[i];
      t.SetPosition(p);
    }
  }

  // k indexes both candidates and BlocksObjs, so the two must list the layouts in the same order.
  const int k = platform::Random::Range(0, 2);
  if (static_cast<std::size_t>(k) < BlocksObjs.size() && BlocksObjs[static_cast<std::size_t>(k)])
    BlocksObjs[static_cast<std::size_t>(k)]->SetActive(true);
  _curBlock = *candidates[k];
  _layout = k;
  if (debugNoDrop) return;

  positions.clear();
  positions.reserve(_curBlock.size());
  for (std::size_t i = 0; i < _curBlock.size(); ++i) {
    GameObject* b = _curBlock[i].get();
    if (!b) {
      // A placeholder for an empty slot keeps positions[i] paired with _curBlock[i].
      positions.push_back(0);
      continue;
    }
    // Blocks from index 4 on stay hidden until dropBlock activates them; the first four keep the
    // active state they have.
    if (i >= 4) b->SetActive(false);
    positions.push_back(b->transform().position().y);
  }
}

void Dropper::dropBlock(int block) {
  // A run may outlast its layout: once the loop index reaches the number of blocks, nothing more
  // comes down.
  if (block < 0 || block >= static_cast<int>(_curBlock.size()) || debugNoDrop) return;
  Show(tutorial.get(), false);
  Ref<GameObject> b = _curBlock[static_cast<std::size_t>(block)];
  if (!b) return;
  b->SetActive(true);

  if (b->CompareTag("kill")) {
    GameObject* glow = Child(*b, 1);
    if (engine::ColorTarget* c = ColourOf(glow)) {
      // try_emplace stores the colour at the block's first strike, before any fade. On later
      // strikes the entry exists, and its colour replaces the transparent one the fade left
      // behind.
      auto [it, first] = _glowColours.try_emplace(b->InstanceId(), c->GetTweenColor());
      if (!first) c->SetTweenColor(it->second);
    }
    Show(glow, true);
    Show(Child(*b, 3), true);
    engine::Vector3 p = b->transform().position();
    p.y -= kDropDistance;
    b->transform().SetPosition(p);
    StartCoroutine(LightningStrike(b));
  } else {
    if (blockBlur) {
      blockBlur->transform().SetParent(&b->transform(), false);
      blockBlur->transform().SetLocalPosition({0, 0, 0});
      blockBlur->SetActive(true);
    }
    Ref<Dropper> self(this);
    // A block resting at height 9 lands at -2. The callback holds Refs and tests them, because the
    // component or the block may be gone when the tween ends.
    Tweens::MoveY(*b, b->transform().position().y - kDropDistance, 0.2f).SetOnComplete([self, b] {
      VibrateLightly();
      if (self) self->shake();
      if (b) Tweens::Cancel(*b);
    });
    AudioCues::Play("impact", b->transform());
  }

  GameManager* gm = GameManager::Instance();
  if (!tutorial || !gm) return;
  // The counter starts at 0 and rises with each marked drop, so five drops carry the marker and
  // the sixth finds 5 and hides it.
  if (gm->tutorialInt > 4) {
    tutorial->SetActive(false);
  } else {
    tutorial->SetActive(true);
    gm->tutorialInt += 1;
    tutorial->transform().SetParent(&b->transform(), false);
    tutorial->transform().SetLocalPosition({0, 0, 0});
  }
}

engine::Routine Dropper::LightningStrike(Ref<GameObject> b) {
  if (!b) co_return;
  AudioCues::Play("lightning", b->transform());
  Show(Child(*b, 4), true);
  co_await engine::WaitForSeconds{0.3f};
  // The block may have been destroyed during the wait, so it is tested again before its children
  // are touched.
  if (!b) co_return;
  Show(Child(*b, 3), false);
  Ref<GameObject> glow = Child(*b, 1);
  Ref<GameObject> strike = Child(*b, 4);
  if (!glow) co_return;
  Tweens::Color(*glow, engine::Color(1, 1, 1, 0), 2).SetEase(engine::Ease::OutCubic).SetOnComplete([glow, strike] {
    if (glow) {
      glow->SetActive(false);
      Tweens::Cancel(*glow);
    }
    if (strike) strike->SetActive(false);
  });
}

void Dropper::shake() {
  if (platform::PlayerPrefs::GetInt("Shake", 1) == 1) platform::CameraShake::ShakeAll();
  if (!blockBlur) return;
  Ref<Dropper> self(this);
  // The trail is squashed flat while still attached to the landed block; resetBlur then hides it
  // and restores its scale for the next fall.
  Tweens::ScaleY(*blockBlur, 0, 0.2f).SetEase(engine::Ease::InCubic).SetOnComplete([self] {
    if (self) self->resetBlur();
  });
}

void Dropper::resetBlur() {
  if (!blockBlur) return;
  blockBlur->SetActive(false);
  blockBlur->transform().SetParent(nullptr);
  // The scale is set after detaching, so it is not relative to the block that carried the trail.
  blockBlur->transform().SetLocalScale({kBlurScale, kBlurScale, kBlurScale});
}

}  // namespace VantorGames
