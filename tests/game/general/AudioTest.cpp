// The audio service on the virtual mixer in a real world's time, the synthesised bank, and
// the SDL2_mixer backend on SDL's dummy driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "../../platform/TestSupport.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "game/general/SoundBank.h"
#include "platform/SdlBackends.h"

using VantorGames::SoundBank;
using platform::VirtualMixer;
using VantorGames::AudioCues;

namespace {

// Checks sound at three levels: AudioCues on a virtual mixer, the samples SoundBank renders, and
// the SDL mixer backend on the dummy driver. The fixture gives the mixer to the static AudioCues
// and keeps a raw pointer to inspect its voices. Sounds there advance only as Run steps the world,
// so long playing times cost no real waiting. AudioCues keeps its state between tests, hence the
// reset before and after each one. Only the backend test waits on a real clock.
class AudioCuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto mixer = std::make_unique<VirtualMixer>();
    // Has to be taken before the move below, which leaves `mixer` empty. The pointer does not own
    // the mixer and is meant for use only while AudioCues has it as its output.
    mixer_ = mixer.get();
    AudioCues::Reset();
    AudioCues::SetOutput(std::move(mixer));
  }
  void TearDown() override {
    AudioCues::Reset();
    AudioCues::SetOutput(nullptr);
  }
  // Advances the world's clock by whole 1/60 s frames.
  void Run(double seconds) {
    // Rounding matters because a product such as seconds * 60 can land just under a whole number,
    // and truncation would then lose a frame. Half a second gives 30 steps.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_.Step(1.f / 60.f);
  }
  // Returns a copy of the first match, so a caller must ask again after anything changes. A voice
  // that has ended gives nullopt.
  std::optional<VirtualMixer::Voice> VoiceNamed(const std::string& name) {
    for (auto& v : mixer_->Voices())
      if (v.name == name) return v;
    return std::nullopt;
  }
  // As a member it outlives TearDown, so AudioCues is reset while the world still exists.
  engine::World world_;
  VirtualMixer* mixer_ = nullptr;
};

// The name must be in the bank, as the result of Find is dereferenced unchecked.
double Length(const char* name) { return SoundBank::Standard().Find(name)->seconds; }

}  // namespace

TEST_F(AudioCuesTest, NewMusicReplacesTheOldAndStopEndsIt) {
  platform_test::TraceCapture trace;
  AudioCues::PlayMusic("FutureWorld_Loading_Loop", 1, 0, 0);
  Run(0.5);
  AudioCues::PlayMusic("FutureWorld_PressOn_Loop", 1, 0, 0);
  EXPECT_FALSE(AudioCues::IsPlaying("FutureWorld_Loading_Loop"));
  EXPECT_TRUE(AudioCues::IsPlaying("FutureWorld_PressOn_Loop"));
  int musicVoices = 0;
  // Music is told apart by its loop flag; each looping voice adds one.
  for (auto& v : mixer_->Voices()) musicVoices += v.loop;
  EXPECT_EQ(musicVoices, 1);
  Run(Length("FutureWorld_PressOn_Loop") + 1);  // loops past its own length
  EXPECT_TRUE(AudioCues::IsPlaying("FutureWorld_PressOn_Loop"));
  AudioCues::StopMusic();
  EXPECT_FALSE(AudioCues::IsPlaying("FutureWorld_PressOn_Loop"));
  EXPECT_TRUE(mixer_->Voices().empty());

  const auto music = trace.Events("music");
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[1]["name"], "FutureWorld_PressOn_Loop");
  // Only the explicit StopMusic leaves a stop event. The replaced first track is not reported as
  // stopped.
  const auto stops = trace.Events("music-stop");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["name"], "FutureWorld_PressOn_Loop");
}

TEST_F(AudioCuesTest, CueStopsPlayingWhenItsLengthHasPassed) {
  AudioCues::Play("crash");
  AudioCues::Play("crash");  // overlapping copies
  EXPECT_TRUE(AudioCues::IsPlaying("crash"));
  EXPECT_EQ(mixer_->Voices().size(), 2u);
  // Stops two frames before the end; the three frames further down then pass it by one, so both
  // sides of the boundary are tested.
  Run(Length("crash") - 2.0 / 60);
  EXPECT_TRUE(AudioCues::IsPlaying("crash"));
  Run(3.0 / 60);
  EXPECT_FALSE(AudioCues::IsPlaying("crash"));
  EXPECT_FALSE(AudioCues::IsPlaying("Jump"));  // never played
}

TEST_F(AudioCuesTest, CategoryVolumeReachesSoundsAlreadyPlaying) {
  platform_test::TraceCapture trace;
  AudioCues::PlayMusic("FutureWorld_Loading_Loop", 1, 0, 0);
  AudioCues::Play("crash");
  AudioCues::SetCategoryVolume("sfx", 0.01f);
  // No frame has run since Play, so the voice is certain to exist and the change must have reached
  // it at once.
  EXPECT_FLOAT_EQ(VoiceNamed("crash")->params.gain, 0.01f);
  EXPECT_FLOAT_EQ(VoiceNamed("FutureWorld_Loading_Loop")->params.gain, 1.f);
  AudioCues::SetCategoryVolume("music", 0.7f);
  EXPECT_FLOAT_EQ(VoiceNamed("FutureWorld_Loading_Loop")->params.gain, 0.7f);
  AudioCues::Play("1up");  // a new cue starts at the category's volume
  EXPECT_FLOAT_EQ(VoiceNamed("1up")->params.gain, 0.01f);
  AudioCues::SetCategoryVolume("sfx", 1.f);
  EXPECT_FLOAT_EQ(VoiceNamed("crash")->params.gain, 1.f);

  const auto volumes = trace.Events("volume");
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0]["category"], "sfx");
  // Compares the printed number: 0.01f simply widened to double would print as
  // 0.009999999776482582.
  EXPECT_EQ(volumes[0]["value"].dump(), "0.01");
}

TEST_F(AudioCuesTest, PauseFreezesEverySoundAndResumeGoesOnWhereItStopped) {
  platform_test::TraceCapture trace;
  AudioCues::PlayMusic("FutureWorld_PressOn_Loop", 1, 0, 0);
  AudioCues::Play("crash");
  Run(0.5);
  AudioCues::PauseAll(0);
  Run(5);
  EXPECT_TRUE(AudioCues::IsPlaying("crash"));  // paused, not over
  // Half a second was played before the pause, and the five seconds inside it must not count.
  EXPECT_NEAR(VoiceNamed("crash")->position, 0.5, 1e-6);
  EXPECT_TRUE(VoiceNamed("crash")->paused);
  AudioCues::Play("clock");  // started during the pause: it plays
  EXPECT_FALSE(VoiceNamed("clock")->paused);
  // Longer than the short clock cue, which must run to its end although the older sounds are still
  // paused.
  Run(0.2);
  EXPECT_FALSE(AudioCues::IsPlaying("clock"));

  AudioCues::UnpauseAll(0);
  Run(0.5);
  // 0.5 s before the pause and 0.5 s after it; the 5.2 s in between add nothing.
  EXPECT_NEAR(VoiceNamed("crash")->position, 1.0, 1e-6);
  // Brings the played time to 1.2 s. The crash cue must therefore last between 1.0 and 1.2 s for
  // this test to hold.
  Run(0.2);
  EXPECT_FALSE(AudioCues::IsPlaying("crash"));
  EXPECT_TRUE(AudioCues::IsPlaying("FutureWorld_PressOn_Loop"));
  const auto ops = trace.Events("audio");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0]["op"], "pause-all");
  EXPECT_EQ(ops[1]["op"], "unpause-all");
}

TEST_F(AudioCuesTest, PlacedCuesFollowTheirObjectRelativeToTheCamera) {
  platform_test::TraceCapture trace;
  engine::GameObject* camera = world_.CreateGameObject("Main Camera");
  camera->tag = "MainCamera";
  camera->transform().SetPosition({0, 1, 0});
  engine::GameObject* block = world_.CreateGameObject("Block3");
  block->transform().SetPosition({30, 1, 0});  // 30 units to the right

  AudioCues::Play("impact", block->transform());
  auto v = VoiceNamed("impact");
  ASSERT_TRUE(v);
  // The gains expected here fit 3 / distance: 3 / 30 is 0.1 now, and 3 / 3 is 1 after the block
  // moves closer.
  EXPECT_NEAR(v->params.gain, 0.1f, 1e-4);
  EXPECT_GT(v->params.pan, 0.9f);

  // Turning the camera around puts the block on the left.
  camera->transform().SetEulerAngles({0, 180, 0});
  block->transform().SetPosition({3, 1, 0});
  // Nothing is called on the sound itself; one world step has to carry the new positions into the
  // voice.
  Run(1.0 / 60);
  // `v` is a copy made before the move, so it must be fetched again.
  v = VoiceNamed("impact");
  EXPECT_NEAR(v->params.gain, 1.f, 1e-4);
  EXPECT_LT(v->params.pan, -0.9f);

  // The "3D" category scales placed cues only; a destroyed object leaves its sound in place.
  AudioCues::SetCategoryVolume("3D", 0.5f);
  world_.Destroy(block);
  // The sound must outlast its object: it keeps the last gain of 1, now halved by the category,
  // instead of being cut off.
  Run(2.0 / 60);
  v = VoiceNamed("impact");
  ASSERT_TRUE(v);
  EXPECT_NEAR(v->params.gain, 0.5f, 1e-4);

  // Far beyond hearing: silent but still playing out its length.
  AudioCues::Play("lightning", camera->transform());
  // Played at the camera's own position, the sound lies to neither side.
  EXPECT_NEAR(VoiceNamed("lightning")->params.pan, 0.f, 1e-4);
  const auto cues = trace.Events("cue");
  // One event for each Play; the moves, the volume change and the destruction add none.
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0]["name"], "impact");
  EXPECT_EQ(cues[0]["at"], "Block3");
}

TEST_F(AudioCuesTest, UnknownNamePlaysNothingAndWarnsOnce) {
  platform_test::LogCapture warnings;
  AudioCues::Play("jump");  // the cue is "Jump": names are exact
  AudioCues::Play("jump");
  AudioCues::PlayMusic("NoSuchTrack", 1, 0, 0);
  EXPECT_TRUE(mixer_->Voices().empty());
  EXPECT_FALSE(AudioCues::IsPlaying("jump"));
  // Three calls but two unknown names: the repeated "jump" is reported only once.
  EXPECT_EQ(warnings.Messages(engine::LogType::Warning).size(), 2u);
}

TEST(SoundBankTest, EveryCueAndTrackIsARealSoundOfItsLength) {
  const char* names[] = {"Jump", "land", "foot", "crash", "impact", "lightning", "buzz", "colour", "1up", "clock",
                         "highscore", "lazer", "beep_1", "continue", "affirm1", "load", "wobble_alert", "Vwoom",
                         "FutureWorld_Loading_Loop", "FutureWorld_PressOn_Loop"};
  const int rate = 22050;
  // With the lookups below this makes the list exact, so a sound added to the bank must be added
  // here too.
  EXPECT_EQ(SoundBank::Standard().sounds().size(), std::size(names));
  std::vector<std::vector<float>> rendered;
  for (const char* name : names) {
    const auto* info = SoundBank::Standard().Find(name);
    ASSERT_TRUE(info) << name;
    const auto s = SoundBank::Standard().Render(name, rate);
    // The sample count follows from the stated length, rounded to the nearest sample: 1.1 s at
    // 22050 Hz needs 24255.
    ASSERT_EQ(s.size(), static_cast<std::size_t>(std::llround(info->seconds * rate))) << name;
    double energy = 0;
    float peak = 0;
    for (float v : s) {
      energy += v * v;
      peak = std::max(peak, std::fabs(v));
    }
    // Root mean square measures loudness over the whole sound, so a single loud sample in near
    // silence is not enough.
    EXPECT_GT(std::sqrt(energy / s.size()), 0.02) << name << " is nearly silent";
    EXPECT_LE(peak, 1.f) << name;
    if (info->music) {
      EXPECT_GE(info->seconds, 4.0) << name;
      // A loop jumps from its last sample to its first, so these two must nearly match. One-shot
      // sounds must instead start and end near zero.
      EXPECT_LT(std::fabs(s.back() - s.front()), 0.1f) << name << " clicks at its loop point";
    } else {
      EXPECT_LT(std::fabs(s.front()), 0.01f) << name;
      EXPECT_LT(std::fabs(s.back()), 0.01f) << name;
    }
    for (const auto& other : rendered) EXPECT_NE(other, s) << name << " duplicates another sound";
    rendered.push_back(s);
  }
  // Rendering must be repeatable, with no random state carried from one call to the next.
  EXPECT_EQ(SoundBank::Standard().Render("Jump", rate), SoundBank::Standard().Render("Jump", rate));
}

TEST(SoundBankTest, SweepsGoTheWayTheirCuesSuggest) {
  // Zero crossings per second track pitch: a jump rises, a laser falls.
  auto crossings = [](const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    // Counts sign changes between neighbouring samples, with zero taken as positive.
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
  };
  for (auto [name, rising] : {std::pair{"Jump", true}, std::pair{"lazer", false}}) {
    const auto s = SoundBank::Standard().Render(name, 44100);
    const std::size_t q = s.size() / 4;
    // Both windows are one quarter long, so raw counts compare like frequencies. For a rising
    // sound the first quarter must have fewer crossings than the third.
    EXPECT_EQ(crossings(s, 0, q) < crossings(s, 2 * q, 3 * q), rising) << name;
  }
}

TEST(SdlMixerBackend, PlaysOnTheDummyDriverAndKeepsTime) {
  // Has to be set before the backend opens the audio device, so that no real sound hardware is
  // needed.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto out = platform::CreateSdlMixerOutput(SoundBank::Standard());
  ASSERT_TRUE(out);
  EXPECT_NE(out->Name().find("sdl-mixer"), std::string::npos) << out->Name();
  const auto& bank = SoundBank::Standard();
  const auto clock = out->Play(*bank.Find("clock"), false, {1, 0});
  const auto music = out->Play(*bank.Find("FutureWorld_Loading_Loop"), true, {0.5f, -0.5f});
  // Zero is not a valid voice handle; it would mean that nothing was started.
  ASSERT_NE(clock, 0u);
  ASSERT_NE(music, 0u);
  EXPECT_TRUE(out->IsPlaying(clock));
  // The backend plays in real time, so the wait has a deadline and a cue that never ends fails the
  // test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (out->IsPlaying(clock) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(out->IsPlaying(clock)) << "a 0.09 s cue still plays after 3 s";
  out->PauseAll();
  // A paused voice still counts as playing, the same rule the virtual mixer tests rely on.
  EXPECT_TRUE(out->IsPlaying(music));
  out->ResumeAll();
  out->Stop(music);
  EXPECT_FALSE(out->IsPlaying(music));
  // A second music voice replaces the first on the music channel.
  const auto a = out->Play(*bank.Find("FutureWorld_Loading_Loop"), true, {});
  const auto b = out->Play(*bank.Find("FutureWorld_PressOn_Loop"), true, {});
  EXPECT_FALSE(out->IsPlaying(a));
  EXPECT_TRUE(out->IsPlaying(b));
}
