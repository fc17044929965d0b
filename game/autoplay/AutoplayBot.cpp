// AutoplayBot: jump decisions from the deadly volumes ahead of the runner, and the screen
// steps of a whole run (start, tutorial, continue when affordable, rerun) for autoplay.
#include "game/autoplay/AutoplayBot.h"
#include <cmath>
#include <string>
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "game/general/CreditWallet.h"
#include "platform/Random.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/run/TutorialManager.h"
#include "game/run/kill.h"

namespace VantorGames {

namespace {
float Gaussian() {
  // Box-Muller on the shared source, so --seed repeats the bot's mistakes too.
  const float u1 = std::max(platform::Random::Value(), 1e-6f);
  const float u2 = platform::Random::Value();
  return std::sqrt(-2.f * std::log(u1)) * std::cos(2.f * engine::Mathf::PI * u2);
}
}  // namespace

float AutoplayBot::TakeOffDistance(float forwardSpeed, float jumpSpeed, float gravity) {
  return forwardSpeed * jumpSpeed / gravity;
}

void AutoplayBot::Update() {
  if (_tapHeld) {
    engine::InputFeed::SetButton("Fire1", false);
    _tapHeld = false;
  }
  if (jumping) Jump();
  if (autoplaying()) Drive();
}

// ---------------------------------------------------------------------------------------
// Jumping
// ---------------------------------------------------------------------------------------
void AutoplayBot::Jump() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->player) return;
  PlayerLunder& p = *gm->player;
  if (p.IsDead || p.Ready || !p._grounded) return;

  const engine::Vector3 pos = p.transform().position();
  // Back at the lap start (a loop, a continue, a new run): every block is ahead again.
  if (pos.z < _lastZ - 1) _aim.clear();
  _lastZ = pos.z;
  const float speed = p.MoveSpeed.z;
  const float ideal = TakeOffDistance(speed, p.Jump, -engine::Physics::gravity().y);
  // The tap is read in the next frame, after one more step forward.
  const float step = speed * engine::Time::deltaTime();
  float nearest = 1e9f;
  std::uint64_t target = 0;
  for (kill* volume : All(_volumes)) {
    if (volume->gameObject().IsDestroying() || !volume->gameObject().activeInHierarchy()) continue;
    const engine::Vector3 at = volume->transform().position();
    // Blocks still hanging above the track are no danger yet.
    if (std::fabs(at.y - pos.y) > 2.5f) continue;
    const float d = at.z - pos.z;
    if (d < -0.5f || d > nearest) continue;
    nearest = d;
    target = volume->InstanceId();
  }
  if (!target) return;
  auto [it, fresh] = _aim.try_emplace(target, Aim{});
  Aim& aim = it->second;
  if (fresh) {
    // The first approach to this block on this lap: choose, once, how well timed the tap will be.
    const float spread = timingSpread * speed * engine::Time::timeScale();
    aim = Aim{ideal + Gaussian() * spread, false};
  }
  if (!aim.tapped && nearest - step <= aim.distance) {
    engine::InputFeed::SetButton("Fire1", true);
    _tapHeld = true;
    aim.tapped = true;
  }
}

// ---------------------------------------------------------------------------------------
// Autoplay
// ---------------------------------------------------------------------------------------
void AutoplayBot::Autoplay(int runs, std::function<void(const std::string&)> print, std::function<void()> finished) {
  _runsWanted = runs;
  _print = std::move(print);
  _finished = std::move(finished);
  _phase = Phase::Menu;
  _waited = 0;
  jumping = true;
  if (runs <= 0) {
    _done = true;
    if (_finished) _finished();
  }
}

template <class T>
const std::vector<T*>& AutoplayBot::All(Cached<T>& cache) const {
  engine::World& world = gameObject().world();
  if (cache.version != world.structureVersion()) {
    cache.all = world.FindObjectsOfType<T>(true);
    cache.version = world.structureVersion();
  }
  return cache.all;
}

bool AutoplayBot::WindowOpen(const char* name) const {
  for (engine::Canvas* c : All(_canvases))
    if (!c->gameObject().IsDestroying() && c->gameObject().activeInHierarchy() && c->traceAsWindow() && c->isOpen() && c->gameObject().name == name) return true;
  return false;
}

bool AutoplayBot::Click(const char* handler) {
  std::string error;
  return engine::UI::ClickByName(handler, &error);
}

void AutoplayBot::RecordRun() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  ++_runsDone;
  const int used = gm->continues - 1;
  _totalLoops += gm->loops;
  _totalJumps += gm->jumps;
  _totalContinues += used;
  if (gm->bestLoops > _best) _best = gm->bestLoops;
  if (_print)
    _print("run " + std::to_string(_runsDone) + ": loops " + std::to_string(gm->loops) + ", jumps " +
           std::to_string(gm->jumps) + ", continues " + std::to_string(used) + ", best " +
           std::to_string(gm->bestLoops));
}

void AutoplayBot::Drive() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  _waited += engine::Time::unscaledDeltaTime();
  // A first launch asks for advertising consent before the game starts.
  if (WindowOpen("Consent")) {
    if (_waited >= reaction && Click("Consent_OnClick")) _waited = 0;
    return;
  }
  switch (_phase) {
    case Phase::Menu:
      if (WindowOpen("MainMenu") && _waited >= reaction && Click("Start_OnClick")) {
        ++_runsStarted;
        _phase = Phase::Run;
        _waited = 0;
      }
      break;
    case Phase::Run:
      if (gm->TutorialManager && gm->TutorialManager->showing()) {
        if (_waited >= reaction) Click("tutGo");
        break;
      }
      if (WindowOpen("Continue")) {
        _phase = Phase::Continue;
        _continueDecided = false;
      } else if (WindowOpen("GameOver")) {
        _phase = Phase::GameOver;
        RecordRun();
      }
      _waited = 0;
      break;
    case Phase::Continue:
      if (WindowOpen("GameOver")) {
        _phase = Phase::GameOver;
        _waited = 0;
        RecordRun();
        break;
      }
      if (!WindowOpen("Continue")) {
        _phase = Phase::Run;
        _waited = 0;
        break;
      }
      if (!_continueDecided && _waited >= reaction) {
        _continueDecided = true;
        // The price the continue screen shows: five credits a continue, less the one the
        // advertisement would have paid for.
        const int price = 5 * (gm->continues - 1 + (gm->ShowAds ? 1 : 0));
        if (CreditWallet::GetCurrency("credits") >= price) Click("BuyRetry_OnClick");
      }
      break;
    case Phase::GameOver:
      if (_runsDone >= _runsWanted) {
        _phase = Phase::Done;
        _done = true;
        _print("total: " + std::to_string(_runsDone) + " runs, loops " + std::to_string(_totalLoops) + ", jumps " +
               std::to_string(_totalJumps) + ", continues " + std::to_string(_totalContinues) + ", best " +
               std::to_string(_best));
        jumping = false;
        if (_finished) _finished();
        break;
      }
      if (_waited >= reaction * 2 && Click("Rerun")) {
        ++_runsStarted;
        _phase = Phase::Run;
        _waited = 0;
      }
      break;
    case Phase::Done:
      break;
  }
}

}  // namespace VantorGames
