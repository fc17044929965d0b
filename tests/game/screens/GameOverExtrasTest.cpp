// The game-over screen's audio window, sharing and rating, and the leaderboard window that
// the menu's and the game-over screen's ranks buttons open.
#include <functional>
#include "CompleteFixture.h"
#include "engine/Animation.h"
#include "platform/Localisation.h"
#include "game/run/Constants.h"
#include "platform/RunStore.h"
#include "game/replay/ReplaySystem.h"
#include "game/screens/LeaderUIManager.h"

namespace VantorGames::testing {
namespace {

// Presses `button` once, lets the closing run a while, presses again: the second press
// must start the clip backwards from its full length, not let the first closing carry on.
void ExpectSecondCloseRestartsFromFullLength(const std::function<void()>& frame, engine::Animation& anim,
                                             const char* clip, const char* button) {
  // The state is looked up once and read across frames, so its time and speed show what each press
  // did. The clip has to exist on the component, as the lookup is dereferenced at once.
  engine::AnimationState& s = *anim.State(clip);
  std::string error;
  ASSERT_TRUE(engine::UI::ClickByName(button, &error)) << error;
  // Six frames are 0.1 s, enough to pass the 0.05 s margin checked below while the clip is still
  // running backwards. A clip of 0.1 s or less would have ended by then.
  for (int i = 0; i < 6; ++i) frame();
  ASSERT_TRUE(s.playing);
  ASSERT_LT(s.speed, 0);
  ASSERT_LT(s.time, s.length() - 0.05f) << "the first closing has moved on";
  ASSERT_TRUE(engine::UI::ClickByName(button, &error)) << error;
  // No frame is stepped between the press and this check, so the time has to be exactly the full
  // length; a press that was ignored would leave the earlier, smaller value.
  EXPECT_FLOAT_EQ(s.time, s.length());
  EXPECT_LT(s.speed, 0);
}

// Opens the audio window from the game-over screen and reads the result from its texts, icons,
// volumes and saved preferences. Press adds no frames of its own, so a test decides how far an
// animation moves before it looks.
class AudioWindowTest : public CompleteFixture {
 protected:
  void OpenAudio() {
    ReachGameOver(2);
    Frames(60);  // past the reveal
    Click("AudioWindow");
    Frame();
  }
  // Which icons the audio button shows: "on", "off", or "both"/"none" when it is confused.
  std::string Icons() {
    const bool on = Shown(Over().AudioOn[0]), off = Shown(Over().AudioOff[0]);
    return on && off ? "both" : on ? "on" : off ? "off" : "none";
  }
  void Press(const char* button) {
    std::string error;
    ASSERT_TRUE(engine::UI::ClickByName(button, &error)) << error;
  }
};

TEST_F(AudioWindowTest, OpensTintedAndClosesWhenItsClipIsBackAtTheStart) {
  OpenAudio();
  GameOverUIManager& over = Over();
  // The congratulation plays the same cue; a run of 2 loops stays under its mark of 50, so the
  // count here comes from the audio window alone.
  EXPECT_EQ(Cues("wobble_alert"), 1);
  EXPECT_TRUE(Shown(over.audioWindowObj));
  EXPECT_TRUE(Shown(over.darken));
  const engine::Color c = over.audioWindowObj->gameObject().GetComponent<engine::Image>()->color;
  EXPECT_EQ(c, gm().glowCol);
  EXPECT_EQ(over.musicText->text(), "ON");

  Press("CloseAudio");
  EXPECT_EQ(Cues("wobble_alert"), 2);
  Frames(5);
  EXPECT_TRUE(Shown(over.audioWindowObj)) << "still closing";
  Frames(30);
  EXPECT_FALSE(Shown(over.audioWindowObj));
  EXPECT_FALSE(Shown(over.darken));
}

TEST_F(AudioWindowTest, ASecondClosePressSlidesOutFromTheFullLength) {
  OpenAudio();
  Frames(30);  // fully open
  auto& anim = *Over().gameObject().GetComponent<engine::Animation>();
  ExpectSecondCloseRestartsFromFullLength([this] { Frame(); }, anim, "audiocontrol", "CloseAudio");
  ASSERT_TRUE(RunUntil([&] { return !Shown(Over().audioWindowObj); }, 1));
  EXPECT_FALSE(Shown(Over().darken)) << "one hide, not two flips";
}

TEST_F(CompleteFixture, ASecondCongratsClosePressSlidesOutFromTheFullLength) {
  ReachGameOver(50);
  Frames(90);
  GameOverUIManager& over = Over();
  ASSERT_TRUE(over.CongratsMessage->activeSelf());
  ExpectSecondCloseRestartsFromFullLength([this] { Frame(); }, *over.gameObject().GetComponent<engine::Animation>(), "congrats",
                                          "CloseCongrats");
  ASSERT_TRUE(RunUntil([&] { return !over.CongratsMessage->activeSelf(); }, 2));
  EXPECT_FALSE(over.CongratsDarken->activeSelf());
}

TEST_F(AudioWindowTest, EachButtonFlipsItsSettingSavesAndRedrawsTheIcons) {
  OpenAudio();
  // What the screen wrote while opening is dropped, so the lists below hold the presses alone and
  // each comparison also proves there was just one write.
  ClearTrace();
  Press("MusicButton");
  EXPECT_EQ(Prefs("music"), std::vector<Json>{0});
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
  EXPECT_EQ(Over().musicText->text(), "OFF");
  // The on icons stay while either setting is on. Written as music/effects, the three presses give
  // 0/1, 0/0 and 1/0, hence on, off and on.
  EXPECT_EQ(Icons(), "on") << "effects are still on";
  EXPECT_EQ(Events("pref-save").size(), 1u);

  Press("FxButton");
  EXPECT_EQ(Prefs("sfx"), std::vector<Json>{0});
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 0.01f);
  // One preference drives two volume categories: the effects button has to turn down "3D" together
  // with "sfx". Off is 0.01 here too, not 0.
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("3D"), 0.01f);
  EXPECT_EQ(Over().fxText->text(), "OFF");
  EXPECT_EQ(Icons(), "off") << "both off: only the off icons";
  EXPECT_EQ(Events("pref-save").size(), 2u);

  Press("MusicButton");
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 1);
  EXPECT_EQ(Icons(), "on") << "either back on: only the on icons";

  // Any other source changes nothing, but still redraws and saves.
  ClearTrace();
  Over().ToggleAudio(2);
  EXPECT_TRUE(Events("pref").empty());
  EXPECT_EQ(Events("pref-save").size(), 1u);
}

class OddStoredAudioTest : public AudioWindowTest {
 protected:
  void BeforeScene() override {
    AudioWindowTest::BeforeScene();
    platform::PlayerPrefs::SetInt("music", 2);
  }
};

TEST_F(OddStoredAudioTest, AStoredValueOtherThanOneReadsOffAndAPressMakesItOne) {
  OpenAudio();
  EXPECT_EQ(Over().musicText->text(), "OFF");
  Press("MusicButton");
  // The switch tests for 1 and does not subtract: 2 counts as off, so a press gives 1, where 1 - 2
  // would have stored -1.
  EXPECT_EQ(platform::PlayerPrefs::GetInt("music"), 1);
  EXPECT_EQ(Over().musicText->text(), "ON");
}

TEST_F(AudioWindowTest, MusicSwitchedOffHereStaysOffAfterARestart) {
  OpenAudio();
  Press("MusicButton");
  // The restart drops the world and resets the audio, so the low volume afterwards can only come
  // from the stored preference. Objects taken from Over() before it are gone.
  Restart();
  ReachMenu();
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
}

// --- Sharing and rating --------------------------------------------------------------------
struct ShareCase {
  int loops;
  const char* term;
};

class ShareTest : public CompleteFixture, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareTest, ShareTextFollowsTheFiftyLoopMark) {
  ReachGameOver(GetParam().loops);
  Frames(90);
  // At 50 loops the congratulation lies over the screen and is closed first; the 60 frames let its
  // closing clip run out before the share button is pressed.
  if (GetParam().loops >= 50) {
    Click("CloseCongrats");
    Frames(60);
  }
  Click("Share_OnClick");
  const std::vector<Json> shares = Events("share");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["text"],
            platform::Localisation::Format(GetParam().term, GetParam().loops, Constants::DownloadUrl()));
}

// 49 and 50 stand on either side of the mark, and 0 checks that a run without a loop still gets
// the ordinary text.
INSTANTIATE_TEST_SUITE_P(GameOver, ShareTest,
                         ::testing::Values(ShareCase{49, "ShareText"}, ShareCase{50, "ShareText_Finished"},
                                           ShareCase{0, "ShareText"}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) {
                           return "Loops" + std::to_string(info.param.loops);
                         });

TEST_F(CompleteFixture, RateOpensTheStorePage) {
  ReachGameOver(1);
  Frames(60);
  Click("Rate_OnClick");
  EXPECT_EQ(Links(), std::vector<std::string>{Constants::DownloadUrl()});
}

// --- The leaderboard window ------------------------------------------------------------------
class LeaderboardTest : public CompleteFixture {
 protected:
  // Looked up afresh at each call: the result is null once the window is gone, which is how a test
  // sees that closing removed it.
  LeaderUIManager* board() { return Screen<LeaderUIManager>(); }
};

TEST_F(LeaderboardTest, TheRanksButtonOpensItTintedAndItGoesOnlyOnceSlidBackOut) {
  ReachMenu();
  Frames(120);
  Click("Leaderboard");
  EXPECT_EQ(Cues("affirm1"), 1) << "the menu's own handler of the button still runs";
  ASSERT_TRUE(WindowOpen("Leaderboard"));
  EXPECT_TRUE(WindowOpen("MainMenu")) << "it opens over the menu";
  // The opening clip marks the board as shown from an event on its first frame, so that frame has
  // to run before the flag is read.
  Frames(2);
  ASSERT_NE(board(), nullptr);
  EXPECT_TRUE(board()->showing) << "the opening clip's first frame marks it shown";
  EXPECT_EQ(board()->header->color, gm().glowCol);
  EXPECT_EQ(board()->background->color, gm().glowCol.WithAlpha(0.6f));
  Frames(60);

  Click("close");
  Frames(10);
  EXPECT_TRUE(WindowOpen("Leaderboard")) << "still sliding out";
  ASSERT_TRUE(WaitClosed("Leaderboard", 1));
  EXPECT_EQ(board(), nullptr);
  EXPECT_TRUE(WindowOpen("MainMenu"));
}

TEST_F(LeaderboardTest, ASecondClosePressSlidesOutFromTheFullLength) {
  ReachMenu();
  Frames(120);
  Click("Leaderboard");
  Frames(60);
  ASSERT_NE(board(), nullptr);
  ExpectSecondCloseRestartsFromFullLength([this] { Frame(); }, *board()->gameObject().GetComponent<engine::Animation>(),
                                          LeaderUIManager::kClip, "close");
  Frames(10);
  EXPECT_TRUE(WindowOpen("Leaderboard")) << "the second closing still has its full length to run";
  ASSERT_TRUE(WaitClosed("Leaderboard", 2));
}

// A press that comes before the opening clip has shown its first frame: the clip's event at
// that frame is then the closing's end, not the opening's start.
TEST_F(LeaderboardTest, ACloseBeforeTheOpeningsFirstFrameStillRemovesIt) {
  ReachMenu();
  Frames(120);
  Click("Leaderboard");
  ASSERT_NE(board(), nullptr);
  ASSERT_FALSE(board()->showing) << "the opening has not begun yet";
  std::string error;
  // No frame may run before this press: it would let the opening's first event set the flag, and
  // the case under test would be gone.
  ASSERT_TRUE(engine::UI::ClickByName("close", &error)) << error;
  ASSERT_TRUE(WaitClosed("Leaderboard", 2));
  EXPECT_TRUE(WindowOpen("MainMenu"));

  // And the next opening is an ordinary one.
  Click("Leaderboard");
  Frames(30);
  ASSERT_NE(board(), nullptr);
  EXPECT_TRUE(board()->showing);
  Click("close");
  ASSERT_TRUE(WaitClosed("Leaderboard", 2));
}

TEST_F(LeaderboardTest, ListsTheBestRunsInOrderTheNewestMarkedAndWatchOnlyWhereAReplayIsKept) {
  // Kept out of order; more loops first, then fewer continues, then the earlier end.
  struct Kept { int loops, continues; std::int64_t at; bool replay; };
  // By the rule above the order is 9, 7, 5 with no continue, then the two 5s with one continue, at
  // 200 before 300, and 1 last. The run at 900 ended latest, so the bottom row carries the mark.
  const Kept kept[] = {{5, 1, 300, true}, {9, 0, 100, true}, {5, 0, 400, false}, {5, 1, 200, true},
                       {1, 0, 900, true}, {7, 2, 50, true}};
  for (const Kept& k : kept) {
    platform::RunRecord r;
    r.loops = k.loops;
    r.continues = k.continues;
    r.finishedAtMs = k.at * 60000;  // minutes apart, so the dates shown differ
    // An empty vector keeps the run without a replay. The three bytes count as a replay for the
    // watch button, although they cannot be played.
    platform::Runs::Current().Add(r, k.replay ? std::vector<std::uint8_t>{1, 2, 3} : std::vector<std::uint8_t>{});
  }
  ReachMenu();
  Frames(120);
  Click("Leaderboard");
  Frames(30);
  ASSERT_NE(board(), nullptr);
  const struct { const char* loops; const char* details; bool fresh, watchable; } rows[] = {
      {"9 LOOPS", "CLEAN", false, true}, {"7 LOOPS", "2 CONT.", false, true}, {"5 LOOPS", "CLEAN", false, false},
      {"5 LOOPS", "1 CONT.", false, true}, {"5 LOOPS", "1 CONT.", false, true}, {"1 LOOP", "CLEAN", true, true},
  };
  engine::Transform& list = board()->Runs->transform();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    engine::Transform* row = list.Find("Run" + std::to_string(i + 1));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->gameObject().activeInHierarchy());
    EXPECT_EQ(row->Find("Rank")->gameObject().GetComponent<engine::Text>()->text(), std::to_string(i + 1));
    EXPECT_EQ(row->Find("Loops")->gameObject().GetComponent<engine::Text>()->text(), rows[i].loops);
    // A prefix test: rfind from position 0 finds the text only at the start, so what follows in
    // the line is not compared.
    EXPECT_EQ(row->Find("Details")->gameObject().GetComponent<engine::Text>()->text().rfind(rows[i].details, 0), 0u);
    EXPECT_EQ(row->Find("New")->gameObject().activeSelf(), rows[i].fresh);
    auto* watch = row->Find("Watch" + std::to_string(i + 1))->gameObject().GetComponent<engine::Button>();
    EXPECT_EQ(watch->interactable(), rows[i].watchable);
  }
  // Six runs are kept, so the seventh row exists but is switched off.
  EXPECT_FALSE(list.Find("Run7")->gameObject().activeSelf());
  EXPECT_FALSE(board()->Empty->gameObject().activeSelf());

  // A kept replay this build cannot play is refused with its reason, and nothing starts.
  Click("Watch1");
  Frames(2);
  // Row 1 is the run of 9 loops, whose replay is just the bytes 1, 2, 3; its button is enabled,
  // and the refusal comes when it is pressed.
  EXPECT_NE(board()->Message->text().find("NOT A LUNDER REPLAY"), std::string::npos) << board()->Message->text();
  EXPECT_TRUE(WindowOpen("Leaderboard"));
}

TEST_F(LeaderboardTest, APressEndsAWatchedReplayBackOnTheLeaderboardAndDoesNotActAgainThere) {
  ReachGameOver(0);  // the run is kept, with its replay
  Frames(30);
  const int credits = CreditWallet::GetCurrency("credits");
  Click("Leaderboard");
  Frames(30);
  Click("Watch1");
  Frames(120);
  auto* replays = world().FindSystem<replay::ReplaySystem>();
  ASSERT_NE(replays, nullptr);
  ASSERT_TRUE(replays->replaying());
  EXPECT_FALSE(WindowOpen("Leaderboard"));
  EXPECT_FALSE(WindowOpen("GameOver"));
  EXPECT_NE(world().Find("ReplayBadge"), nullptr);
  EXPECT_FALSE(gm().player->IsDead) << "the replayed run is running";

  // Escape ends it; held on, it does not also close the leaderboard that comes back.
  engine::InputFeed::SetKey(engine::KeyCode::Escape, true);
  // The key stays down for half a second, through the end of the replay and the return of the
  // leaderboard, so a window that reacted to a held key would close.
  Frames(30);
  EXPECT_FALSE(replays->replaying());
  EXPECT_TRUE(WindowOpen("Leaderboard"));
  // The leaderboard was opened from the game-over screen, yet it comes back over the main menu.
  EXPECT_TRUE(WindowOpen("MainMenu"));
  engine::InputFeed::SetKey(engine::KeyCode::Escape, false);
  Frames(60);
  // Slid in and staying: the press did not reach its close control.
  ASSERT_NE(board(), nullptr);
  engine::Transform* panel = board()->transform().Find("Page/Panel");
  ASSERT_NE(panel, nullptr);
  // At rest the panel sits at 0; a closing under way would have moved it off, or removed the board
  // already.
  EXPECT_NEAR(panel->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition().y, 0, 1)
      << "the press that ended the replay acted again";
  EXPECT_EQ(world().Find("ReplayBadge"), nullptr);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), credits);
  EXPECT_EQ(platform::Runs::Current().Count(), 1) << "a replayed run is not kept";
}

TEST_F(LeaderboardTest, WithoutRunsItSaysSo) {
  ReachMenu();
  Frames(120);
  Click("Leaderboard");
  Frames(30);
  ASSERT_NE(board(), nullptr);
  EXPECT_TRUE(board()->Empty->gameObject().activeInHierarchy());
  // The rows are part of the window even with no runs; the first is switched off and the empty
  // notice takes its place.
  EXPECT_FALSE(board()->Runs->transform().Find("Run1")->gameObject().activeSelf());
}

TEST_F(LeaderboardTest, TheGameOverScreensRanksButtonOpensItToo) {
  ReachGameOver(1);
  Frames(60);
  Click("Leaderboard");
  EXPECT_TRUE(WindowOpen("Leaderboard"));
  EXPECT_TRUE(WindowOpen("GameOver"));
}

}  // namespace
}  // namespace VantorGames::testing
