// ReplaySystem: the recorder and the player of runs, both working through the world's frame
// tap, so a replay sees exactly the frame times and the input the recorded run saw.
#include "game/replay/ReplaySystem.h"

#include <algorithm>
#include <filesystem>

#include "engine/Animation.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Trace.h"
#include "engine/Tween.h"
#include "platform/Clock.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/RunStore.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/run/TutorialManager.h"
#include "game/screens/ContinueUIManager.h"
#include "game/screens/LeaderUIManager.h"
#include "game/screens/MenuUIManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/uiManager.h"

namespace VantorGames::replay {

namespace {

// Records a run as a start state, a list of frame times, latched inputs and named outside events,
// and plays such a tape back through the same frame callbacks. While idle, FrameStarts, Latched
// and Outside append to tape_. Play moves to Waiting, Begin swaps in memory stores, restores the
// start state and calls StartGame, and then FrameStarts and InputFor hand out the entries at
// next_, which Latched advances. An end met while a frame runs is noted in ending_ and carried out
// by Finish at the next FrameStarts. Finish puts back the live stores, random state and counters
// before it calls the ended callback.
constexpr const char* kBadge = "ReplayBadge";
// Over the arena's own overlays, under the screens a run may open.
constexpr int kBadgeOrder = 25;

// The controller's and the tutorial's counters that decide how a run plays: kept with the
// state a recorded run begins with, and with the one the player leaves for a replay.
template <class State>
void RememberCounters(const GameManager& gm, State& s) {
  s.armsOn = gm.ArmsOn;
  s.bestLoops = gm.bestLoops;
  s.hintDrops = gm.tutorialInt;
  s.bestCleanScore = gm._bestCleanScore;
  s.gameMode = static_cast<std::int32_t>(gm.GameMode);
  // Without a tutorial manager the three tutorial fields keep whatever s held before.
  if (auto* t = gm.TutorialManager.get()) {
    s.tutorialProgress = t->tutorialInt;
    s.tutorialLoops = t->loops;
    s.tutorialTempTime = t->tempTime;
  }
}

// Mirror of RememberCounters: a counter added to one must be added to the other and to both state
// types, or a replay starts with, or leaves behind, the wrong value.
template <class State>
void RestoreCounters(GameManager& gm, const State& s) {
  gm.ArmsOn = s.armsOn;
  gm.bestLoops = s.bestLoops;
  gm.tutorialInt = s.hintDrops;
  gm._bestCleanScore = s.bestCleanScore;
  gm.GameMode = static_cast<VantorGames::GameMode>(s.gameMode);
  if (auto* t = gm.TutorialManager.get()) {
    t->tutorialInt = s.tutorialProgress;
    t->loops = s.tutorialLoops;
    t->tempTime = s.tutorialTempTime;
  }
}

// A memory store that starts from given values without writing (or tracing) them.
class SeededPreferences final : public platform::PreferenceStore {
 public:
  explicit SeededPreferences(std::map<std::string, platform::PrefValue, std::less<>> values) {
    Seed(std::move(values));
  }
  // Finish compares the stored location with this exact text to tell a memory store from one it
  // can reopen by path, so the two must stay the same.
  std::string Location() const override { return "memory"; }

 protected:
  std::string Persist(const std::vector<Change>&, std::chrono::milliseconds) override { return {}; }
};

std::string CataloguePath() {
  std::string assets = engine::Application::streamingAssetsPath();
  // With no streaming assets path the result is assets/products.json, relative to the working
  // directory.
  if (assets.empty()) assets = "assets";
  return (std::filesystem::path(assets) / "products.json").string();
}

std::map<std::string, platform::PrefValue, std::less<>> ReadPlayPreferences() {
  std::map<std::string, platform::PrefValue, std::less<>> out;
  platform::PreferenceStore& store = platform::PlayerPrefs::Store();
  for (const std::string& key : PlayPreferenceKeys()) {
    // A key that is not stored is left out rather than given a default, so whoever reads the copy
    // falls back on their own default, as with the live store.
    if (!store.HasKey(key)) continue;
    // A key holds one kind: a text read of an int key gives the default, and the reverse.
    constexpr int kProbe = -2147483647;
    // Two reads with different defaults tell the kinds apart. A text key hands back both defaults
    // and goes on to GetString. An int that happens to equal kProbe fails the first test, but the
    // second read still returns kProbe instead of kProbe + 1, so it is kept as an int.
    const int i = store.GetInt(key, kProbe);
    if (i != kProbe || store.GetInt(key, kProbe + 1) != kProbe + 1) out[key] = i;
    else out[key] = store.GetString(key);
  }
  return out;
}

// Frames the menu stays up before a replay started from it: the intro's last tweens and
// routines (the gate's counter coming back) are over by then, as they are for a player.
constexpr int kSettleFrames = 60;

// A missing controller, player, world or menu all read as not ready, so FrameStarts simply asks
// again next frame.
bool MenuReady() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->startupFinished() || !gm->player || gm->player->_intro) return false;
  engine::World* w = engine::World::Current();
  return w && w->FindObjectOfType<MenuUIManager>() != nullptr;
}

// Starts at 10 and grows by 1.4 a loop: 5 loops give (0.7 + 1) * 10 = 17.
float TopSpeed(std::int32_t loops) { return (static_cast<float>(loops) * 0.14f + 1.f) * 10.f; }

void EmitRunMark(const char* op, const GameManager* gm, bool replay) {
  if (!engine::Trace::Enabled()) return;
  nlohmann::ordered_json f;
  f["op"] = op;
  f["replay"] = replay;
  // Start marks pass no controller and so carry only op and replay; end marks add the counts.
  if (gm) {
    f["loops"] = gm->loops;
    // FinishRecording and WriteUnfinishedRun take off the same one; keep the three alike, or the
    // trace and the summaries disagree.
    f["continues"] = gm->continues - 1;
    f["jumps"] = gm->jumps;
  }
  engine::Trace::Emit("run", f);
}

}  // namespace

const std::vector<std::string>& PlayPreferenceKeys() {
  // ReadPlayPreferences walks this list both for a tape's start state and for the copy of the live
  // values. A key that is not listed is absent from the replay's memory store and reads there as
  // its default.
  static const std::vector<std::string> keys{"ShowHands", "Shake",    "Vibration", "music",    "sfx",
                                             "Tutorial",  "Highscore", "BestCleanScorePref", "ArmsPref",
                                             "HandsPref"};
  return keys;
}

ReplaySystem::ReplaySystem(engine::World& world) : world_(world) { world_.SetFrameTap(this); }

ReplaySystem::~ReplaySystem() {
  // Only a tap that is still this one is cleared, so one set later by other code stays in place.
  if (world_.frameTap() == this) world_.SetFrameTap(nullptr);
}

// ---------------------------------------------------------------------------------------
// The controller's hooks
// ---------------------------------------------------------------------------------------
void ReplaySystem::RunStarting(GameManager& gm) {
  ReplaySystem& self = Of(gm.gameObject().world());
  // The StartGame of a replay comes through here too; taking a start state then would record the
  // replay itself.
  if (self.replaying()) {
    EmitRunMark("start", nullptr, true);
    return;
  }
  self.TakeStartState(gm);
  EmitRunMark("start", nullptr, false);
}

bool ReplaySystem::RunEnding(GameManager& gm) {
  ReplaySystem& self = Of(gm.gameObject().world());
  EmitRunMark("end", &gm, self.replaying());
  if (self.replaying()) {
    // The first reason wins, so a replay already stopped by a press is not turned into a finished
    // one. The end is only noted here because the run's own code is still on the call stack.
    if (!self.ending_) self.ending_ = Ending::Finished;
    return false;
  }
  if (self.recording_) self.FinishRecording(gm);
  return true;
}

// ---------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------
void ReplaySystem::TakeStartState(GameManager& gm) {
  // An empty tape each time, so a run that never reached its end leaves no frames in the next one.
  tape_ = Replay{};
  tape_.build = BuildStamp();
  tape_.catalogue = CatalogueStamp();
  StartState& s = tape_.start;
  s.random = platform::Random::State();
  s.timeScale = engine::Time::timeScale();
  s.fixedRemainder = world_.fixedStepRemainder();
  // A run started inside a frame shares that frame with whatever came before it. Its length is
  // kept as well, so FrameStarts can give the same one to the frame in which the replay starts.
  s.startedInFrame = world_.InFrame();
  s.startFrameTime = engine::Time::unscaledDeltaTime();
  s.screenWidth = engine::Screen::width();
  s.screenHeight = engine::Screen::height();
  if (PlayerLunder* p = gm.player.get()) {
    s.position = p->transform().position();
    s.rotation = p->transform().rotation();
    if (auto* rb = p->_rigidbody.get()) {
      s.kinematic = rb->isKinematic();
      s.velocity = rb->velocity();
      s.angularVelocity = rb->angularVelocity();
    }
    s.grounded = p->_grounded;
    s.intro = p->_intro;
    s.hold = p->_hold;
    s.lastPosition = p->_lastPosition;
    if (auto* a = p->animator.get()) {
      s.hasAnimator = true;
      s.animator = a->Remember();
    }
  }
  s.arms = platform::PlayerPrefs::GetString("ArmsPref", "LeatherArms0");
  s.hands = platform::PlayerPrefs::GetString("HandsPref", "HandsGloveFingerless0");
  RememberCounters(gm, s);
  s.particles50 = gm.particles50 && gm.particles50->activeSelf();
  for (const auto& [key, value] : ReadPlayPreferences()) s.prefs.emplace_back(key, value);
  s.credits = CreditWallet::GetCurrency(CreditWallet::kCredits);
  // From here on FrameStarts, Latched and Outside append to the tape.
  recording_ = true;
}

void ReplaySystem::FinishRecording(GameManager& gm) {
  recording_ = false;
  Summary& sum = tape_.summary;
  sum.finished = true;
  sum.loops = gm.loops;
  sum.continues = gm.continues - 1;
  sum.jumps = gm.jumps;
  sum.loopStreak = gm.bestrun;
  sum.topSpeed = TopSpeed(gm.loops);
  sum.finishedAtMs = platform::Clock::UnixMilliseconds();
  sum.seed = platform::Random::SeedValue();
  // Encoded only now because the summary filled in above is part of the tape.
  const std::vector<std::uint8_t> bytes = Encode(tape_);
  if (storeRuns_) {
    platform::RunRecord run;
    run.finishedAtMs = sum.finishedAtMs;
    run.loops = sum.loops;
    run.continues = sum.continues;
    run.jumps = sum.jumps;
    run.loopStreak = sum.loopStreak;
    run.topSpeed = sum.topSpeed;
    run.arms = tape_.start.arms;
    run.hands = tape_.start.hands;
    run.seed = std::to_string(sum.seed);
    platform::RunStore& store = platform::Runs::Current();
    lastRunId_ = store.Add(run, bytes);
    // An id of 0 from Add gives rank 0, for which RankLine returns an empty line.
    lastRank_ = lastRunId_ ? store.RankOf(lastRunId_) : 0;
  }
  if (!recordPath_.empty()) {
    std::string error;
    if (!WriteFile(recordPath_, tape_, &error)) engine::Debug::LogError("The replay was not written: " + error);
  }
  tape_ = Replay{};
}

void ReplaySystem::WriteUnfinishedRun() {
  if (!recording_ || recordPath_.empty()) return;
  recording_ = false;
  // With the controller already gone the counts stay as the empty tape had them, but the time, the
  // seed and the recorded frames are still written.
  if (GameManager* gm = GameManager::Instance()) {
    Summary& sum = tape_.summary;
    sum.finished = false;
    sum.loops = gm->loops;
    sum.continues = gm->continues - 1;
    sum.jumps = gm->jumps;
    // The streak still going on may be longer than the best one noted so far: bestrun 4 and
    // _currentrun 6 give 6.
    sum.loopStreak = std::max(gm->bestrun, gm->_currentrun);
    sum.topSpeed = TopSpeed(gm->loops);
  }
  tape_.summary.finishedAtMs = platform::Clock::UnixMilliseconds();
  tape_.summary.seed = platform::Random::SeedValue();
  std::string error;
  if (!WriteFile(recordPath_, tape_, &error)) engine::Debug::LogError("The replay was not written: " + error);
  tape_ = Replay{};
}

// ---------------------------------------------------------------------------------------
// The frame tap
// ---------------------------------------------------------------------------------------
float ReplaySystem::FrameStarts(float unscaledDt) {
  // The value returned is the length the frame will have: the given one while the live game runs,
  // the recorded one in a replay. Cases that break go on to the checks below the switch.
  switch (phase_) {
    case Phase::Idle:
      if (recording_) tape_.frameTimes.push_back(unscaledDt);
      return unscaledDt;
    case Phase::Waiting:
      if (whenMenuOpens_) {
        if (!MenuReady()) return unscaledDt;
        // Counts only frames on which the menu is ready: from 60, sixty of them pass and the next
        // one starts the replay.
        if (settle_-- > 0) return unscaledDt;
      }
      if (playing_.start.startedInFrame) {
        // The recorded run began inside a frame; this frame ends as that one did.
        phase_ = Phase::StartingInFrame;
        // AfterUpdate calls Begin once this frame's updates are done, and the tape's entry 0 plays
        // in the frame after.
        return playing_.start.startFrameTime;
      }
      // Begin sets Playing itself, so this same frame goes on below and plays entry 0.
      Begin();
      break;
    case Phase::StartingInFrame:  // that frame never reached its after-update phase
      Begin();
      break;
    case Phase::Playing:
      break;
  }
  if (phase_ != Phase::Playing) return unscaledDt;  // it could not begin
  // An end noted during the last frame is carried out here, between frames, and this frame already
  // belongs to the live game.
  if (ending_) {
    Finish(*ending_);
    return unscaledDt;
  }
  // With 120 recorded frames next_ is 120 here, and a press made after the last of them was stored
  // with frame 120.
  if (next_ >= playing_.frameTimes.size()) {
    // A press between the last recorded frame and the next may still end the run.
    ApplyEvents(static_cast<std::uint32_t>(next_), false);
    Finish(ending_.value_or(Ending::OutOfFrames));
    return unscaledDt;
  }
  ApplyEvents(static_cast<std::uint32_t>(next_), false);
  // next_ still names this frame; it moves on in Latched, after InputFor has used it for the
  // input.
  return playing_.frameTimes[next_];
}

const engine::InputFrame* ReplaySystem::InputFor(const engine::InputFrame& fed) {
  switch (phase_) {
    case Phase::Idle:
      if (!held_) return nullptr;
      {
        // Keys still held from the press that ended the replay read as up until let go.
        masked_ = fed;
        bool any = false;
        // A key down both now and when the replay ended is hidden. The first frame it is up clears
        // it in held_, so pressing it again counts as a new press.
        for (std::size_t i = 0; i < fed.keys.size(); ++i) {
          if (held_->keys[i] && fed.keys[i]) masked_.keys[i] = false, any = true;
          else held_->keys[i] = false;
        }
        for (std::size_t i = 0; i < fed.mouse.size(); ++i) {
          if (held_->mouse[i] && fed.mouse[i]) masked_.mouse[i] = false, any = true;
          else held_->mouse[i] = false;
        }
        for (auto& [name, down] : masked_.buttons) {
          auto it = held_->buttons.find(name);
          if (it == held_->buttons.end() || !it->second) continue;
          if (down) down = false, any = true;
          else it->second = false;
        }
        // Touches are only a count, so they are hidden altogether until it falls to zero: one held
        // finger and a second new one still read as 0.
        if (held_->touches > 0 && fed.touches > 0) masked_.touches = 0, any = true;
        else held_->touches = 0;
        // Nothing was hidden this time, so masked_ equals fed and later calls return null at once.
        if (!any) held_.reset();
        return &masked_;
      }
    case Phase::Waiting:
      return nullptr;
    case Phase::StartingInFrame:
      lastFed_ = fed;
      // The player's keys must not reach the frame in which the run starts.
      return &neutral_;
    case Phase::Playing:
      // The player's own input is looked at only for a new press; the run still gets its recorded
      // input for this frame, and FrameStarts ends the replay.
      if (fed.PressedSince(lastFed_) && !ending_) ending_ = Ending::Stopped;
      lastFed_ = fed;
      // The index that gave this frame its time also picks its input, so a tape's times and inputs
      // must pair up one to one.
      return &playing_.inputs[next_];
  }
  return nullptr;
}

void ReplaySystem::Latched(const engine::InputFrame& input) {
  // The input of entry next_ has now been used, so next_ points at the coming frame; this is why
  // AfterUpdate steps back one to find the current one.
  if (phase_ == Phase::Playing) {
    ++next_;
    return;
  }
  if (phase_ == Phase::Idle && recording_) tape_.inputs.push_back(input);
}

bool ReplaySystem::Outside(const engine::OutsideEvent& e) {
  if (phase_ == Phase::Playing || phase_ == Phase::StartingInFrame) {
    // ApplyEvents sets this flag around its own presses, which would otherwise stop the replay
    // they belong to.
    if (applying_) return true;
    // Anything from outside would change the run: it ends the replay instead.
    if (!ending_) ending_ = Ending::Stopped;
    return false;
  }
  if (recording_ && phase_ == Phase::Idle) {
    Event ev;
    const auto frames = static_cast<std::uint32_t>(tape_.frameTimes.size());
    // The current frame's time is already stored when a press comes inside it. With 10 times
    // stored, a press inside the frame gets index 9, and one between frames gets 10, the frame
    // about to start.
    ev.frame = e.duringFrame && frames > 0 ? frames - 1 : frames;
    ev.kind = e.kind;
    ev.name = e.name;
    ev.on = e.on;
    ev.duringFrame = e.duringFrame;
    tape_.events.push_back(std::move(ev));
  }
  return true;
}

void ReplaySystem::AfterUpdate(float) {
  if (phase_ == Phase::StartingInFrame) {
    Begin();
    return;
  }
  if (phase_ != Phase::Playing) return;
  // Presses made inside the recorded frame (the bot's, from its update) come after this
  // frame's updates, as they did then.
  if (next_ > 0) ApplyEvents(static_cast<std::uint32_t>(next_ - 1), true);
  UpdateBadge();
}

void ReplaySystem::ApplyEvents(std::uint32_t frame, bool duringFrame) {
  // Events are kept in the order they happened, and nextEvent_ only moves forward during a replay,
  // so none is applied twice.
  while (nextEvent_ < playing_.events.size()) {
    // For frame 9, the call before the frame stops at a press made inside frame 9, and the call
    // after its updates takes it. An event of frame 10 stops both.
    const Event& next = playing_.events[nextEvent_];
    // Between frames: the frame's own presses made before it; inside: the rest up to it.
    if (next.frame > frame || (!duringFrame && next.frame == frame && next.duringFrame)) break;
    // This refers into playing_, which Finish empties, so a press that ends the run must leave
    // Finish to a later FrameStarts.
    const Event& e = playing_.events[nextEvent_++];
    applying_ = true;
    std::string error;
    switch (e.kind) {
      case engine::OutsideEvent::Kind::Click:
        // A control that is not found only gives a warning; the replay goes on with the next
        // event.
        if (!engine::UI::ClickByName(e.name, &error))
          engine::Debug::LogWarning("Replay: the recorded press of " + e.name + " found no control: " + error);
        break;
      case engine::OutsideEvent::Kind::Toggle:
        if (!engine::UI::SetToggleByName(e.name, e.on, &error))
          engine::Debug::LogWarning("Replay: the recorded switch " + e.name + " found no toggle: " + error);
        break;
      case engine::OutsideEvent::Kind::Pause:
        world_.SetApplicationPaused(e.on);
        break;
    }
    applying_ = false;
  }
}

// ---------------------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------------------
bool ReplaySystem::Play(Replay replay, std::function<void(Ending)> ended, bool whenMenuOpens) {
  // A refused call changes nothing, and its ended callback is dropped without being run.
  if (phase_ != Phase::Idle) return false;
  whenMenuOpens_ = whenMenuOpens;
  settle_ = kSettleFrames;
  playing_ = std::move(replay);
  ended_ = std::move(ended);
  next_ = nextEvent_ = 0;
  ending_.reset();
  held_.reset();
  // A run being recorded is given up: its player is watching something else now.
  recording_ = false;
  tape_ = Replay{};
  // The arena is left alone until FrameStarts, so this may be called from a button's handler in
  // mid-frame.
  phase_ = Phase::Waiting;
  return true;
}

void ReplaySystem::Begin() {
  GameManager* gm = GameManager::Instance();
  uiManager* ui = uiManager::Instance();
  const StartState& s = playing_.start;
  // Set before StartGame, so RunStarting sees a replay and does not begin a recording.
  phase_ = Phase::Playing;
  if (!gm) {
    Finish(Ending::Stopped);
    return;
  }

  // What the live game goes back to afterwards.
  live_.prefsLocation = platform::PlayerPrefs::Store().Location();
  live_.prefs.clear();
  for (auto& [key, value] : ReadPlayPreferences()) live_.prefs[key] = value;
  live_.walletLocation = CreditWallet::Location();
  live_.random = platform::Random::State();
  RememberCounters(*gm, live_);

  // Stores in memory, holding what the recorded run started with.
  std::map<std::string, platform::PrefValue, std::less<>> prefs;
  for (const auto& [key, value] : s.prefs) prefs[key] = value;
  platform::PlayerPrefs::SetStore(std::make_unique<SeededPreferences>(std::move(prefs)));
  CreditWallet::Open(":memory:", CataloguePath());
  if (s.credits > 0) CreditWallet::AddCurrency(CreditWallet::kCredits, s.credits);

  // Off the screens the replay was chosen from.
  for (auto* board : world_.FindObjectsOfType<LeaderUIManager>(true)) world_.Destroy(&board->gameObject());
  if (ui) ui->DestroyMenu();

  // The arena as the run found it.
  platform::Random::SetState(s.random);
  engine::Time::SetTimeScale(s.timeScale);
  // The remainder decides in which frame the next fixed step falls; with another one, physics
  // would step in other frames than it did in the recording.
  world_.SetFixedStepRemainder(s.fixedRemainder);
  RestoreCounters(*gm, s);
  // The two particle objects stand in for each other: one is on exactly when the other is off.
  if (gm->particles) gm->particles->SetActive(!s.particles50);
  if (gm->particles50) gm->particles50->SetActive(s.particles50);
  if (PlayerLunder* p = gm->player.get()) {
    p->SetArms(s.arms);
    p->SetHands(s.hands);
    p->transform().SetPosition(s.position);
    p->transform().SetRotation(s.rotation);
    if (auto* rb = p->_rigidbody.get()) {
      rb->SetIsKinematic(s.kinematic);
      rb->SetVelocity(s.velocity);
      rb->SetAngularVelocity(s.angularVelocity);
    }
    p->_grounded = s.grounded;
    p->_intro = s.intro;
    p->_hold = s.hold;
    p->_lastPosition = s.lastPosition;
    if (s.hasAnimator)
      if (auto* a = p->animator.get()) a->Restore(s.animator);
  }
  // The counter showed the balance the run began with.
  if (gm->creditText) gm->creditText->SetText(std::to_string(s.credits));
  lastFed_ = neutral_;
  ShowBadge();
  // Comes last because the run must find all of the state above in place.
  gm->StartGame();
}

void ReplaySystem::Finish(Ending ending) {
  // Idle before anything is torn down, so calls that come back into the tap from here on no longer
  // count as part of the replay.
  phase_ = Phase::Idle;
  if (badge_) world_.Destroy(badge_.get());
  badge_.reset();
  badgeLoops_.reset();
  GameManager* gm = GameManager::Instance();
  uiManager* ui = uiManager::Instance();

  // Whatever the run left on its way: screens about to open, the continue offer, the
  // countdown, the tutorial's message.
  if (ui) ui->StopAllCoroutines();
  for (auto* offer : world_.FindObjectsOfType<ContinueUIManager>(true)) world_.Destroy(&offer->gameObject());
  if (gm) {
    gm->_gamePlaying = false;
    if (gm->continueRing) engine::Tweens::Cancel(gm->continueRing->gameObject());
    if (gm->continueObj) gm->continueObj->SetActive(false);
    gm->_conCount = 3;
    if (auto* t = gm->TutorialManager.get()) t->tutClear();
  }
  // live_ keeps no time scale, so whatever the run left gives way to 1.
  engine::Time::SetTimeScale(1);

  // The live stores, the random source and the controller's counters, as they were.
  if (live_.prefsLocation != "memory") {
    platform::PlayerPrefs::SetStore(platform::SqlitePreferenceStore::Open(live_.prefsLocation));
  } else {
    std::map<std::string, platform::PrefValue, std::less<>> values;
    for (auto& [key, value] : live_.prefs) values[key] = value;
    platform::PlayerPrefs::SetStore(std::make_unique<SeededPreferences>(std::move(values)));
  }
  CreditWallet::Open(live_.walletLocation == "memory" || live_.walletLocation.empty() ? ":memory:"
                                                                                       : live_.walletLocation,
                     CataloguePath());
  platform::Random::SetState(live_.random);
  if (gm) {
    RestoreCounters(*gm, live_);
    if (PlayerLunder* p = gm->player.get()) {
      // Read through PlayerPrefs, so this has to follow the return of the live store; Begin had
      // put the recorded arms and hands on the player.
      p->SetArms(platform::PlayerPrefs::GetString("ArmsPref", "LeatherArms0"));
      p->SetHands(platform::PlayerPrefs::GetString("HandsPref", "HandsGloveFingerless0"));
    }
  }
  if (ui) ui->LaunchMainMenu(true);
  if (gm) gm->SetBest();

  // Compared with neutral_ this catches whatever is still down, not just what was newly pressed;
  // InputFor then hides it.
  if (lastFed_.PressedSince(neutral_)) held_ = lastFed_;
  playing_ = Replay{};
  // Moved out and cleared before the call, so the callback can start another replay through Play
  // without its new callback being wiped afterwards.
  auto ended = std::move(ended_);
  ended_ = nullptr;
  if (ended) ended(ending);
}

void ReplaySystem::ShowBadge() {
  using namespace screens;
  engine::GameObject* root = world_.CreateGameObject(kBadge);
  MakeWindow(*root, kBadgeOrder, false);
  engine::RectTransform* box = Box(*root, "Badge", {0.19f, 0.955f}, {330, 64});
  Fill(box->gameObject(), kShade);
  badgeLoops_ = Label(box->gameObject(), "REPLAY", 30, kInk);
  badgeLoops_->gameObject().name = "ReplayLoops";
  badge_ = root;
  // Differs from any real loop count, so the call below writes the text even at loop 0.
  badgeShown_ = -1;
  UpdateBadge();
}

void ReplaySystem::UpdateBadge() {
  GameManager* gm = GameManager::Instance();
  // The text is set again only when the loop count has changed, since this runs after each
  // replayed frame's updates.
  if (!badgeLoops_ || !gm || gm->loops == badgeShown_) return;
  badgeShown_ = gm->loops;
  // The two escaped bytes are a middle dot in UTF-8.
  badgeLoops_->SetText("REPLAY  \xC2\xB7  LOOP " + std::to_string(gm->loops));
}

}  // namespace VantorGames::replay
