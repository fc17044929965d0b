// lunderGate: the logo during the intro, the loop counter during a run, and the hand-off of
// each passage to the controller.
#include "game/run/lunderGate.h"
#include <memory>
#include <string>
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "game/general/AudioCues.h"
#include "platform/Localisation.h"

using platform::Localisation;
#include "game/run/GameManager.h"

namespace VantorGames {

namespace {
std::string Upper(const std::string& term) { return Localisation::ToUpper(Localisation::Get(term)); }

// Takes a plain pointer and skips null, so a gate with one of its texts or its logo unset still
// runs.
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject().SetActive(on);
}
}  // namespace

void lunderGate::intro() {
  Show(loops.get(), false);
  Show(loopText.get(), false);
  Show(trivel.get(), true);
  if (!trivel) return;
  engine::GameObject& logo = trivel->gameObject();
  // The fade-in's first step plays the cue, once for this intro.
  auto played = std::make_shared<bool>(false);
  // Timeline in seconds: the logo fades in from 1.5 to 2.1 and out from 4 to 5, then RestartAfter
  // waits one more, so the counter returns at about 6.
  engine::Tweens::Alpha(logo, 1, 0.6f).SetDelay(1.5f).SetOnStart([played] {
    if (*played) return;
    *played = true;
    AudioCues::Play("lazer");
  });
  // The callback runs seconds later, so it holds a checked reference rather than a bare this, in
  // case the gate is gone by then.
  engine::Ref<lunderGate> self(this);
  engine::Tweens::Alpha(logo, 0, 1).SetDelay(4).SetOnComplete([self] {
    if (self) self->StartCoroutine(self->RestartAfter(1));
  });
}

engine::Routine lunderGate::RestartAfter(float seconds) {
  co_await engine::WaitForSeconds{seconds};
  restart();
}

void lunderGate::Tint() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (loops) loops->color = gm->glowCol;
  if (loopText) loopText->color = gm->glowCol;
}

void lunderGate::restart() {
  Show(loops.get(), true);
  Show(loopText.get(), true);
  Show(trivel.get(), false);
  // The counts are copied here and _bestLoops is not refreshed during the run, so passages are
  // compared with the best as it stood at this call.
  if (GameManager* gm = GameManager::Instance()) {
    _loops = gm->loops;
    _bestLoops = gm->bestLoops;
  }
  if (loopText) loopText->SetText(Upper("Loops"));
  Tint();
  if (loops) loops->SetText(std::to_string(_loops));
}

void lunderGate::OnTriggerEnter(engine::Collider&) {
  _loops += 1;
  // Looped comes before Tint, so a colour change made in that call already shows on this passage.
  if (GameManager* gm = GameManager::Instance()) gm->Looped();
  Tint();
  if (loops) loops->SetText(std::to_string(_loops));
  std::string word = Upper(_loops == 1 ? "Loop" : "Loops");
  if (_loops == _bestLoops) word += " - " + Upper("YourBest");
  if (loopText) loopText->SetText(word);
  // With a best of 3, passage 3 adds the "YourBest" words and passage 4 plays the cue, once. With
  // a best of 2 no cue plays.
  if (_bestLoops >= 3 && _loops == _bestLoops + 1) AudioCues::Play("highscore");
}

}  // namespace VantorGames
