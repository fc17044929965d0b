// The static facades over the current world and the process: time and its trace, input
// latching, the trace line format, and the device facts a run reads.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/Engine.h"
#include "support/TraceCapture.h"

using namespace engine;

namespace {

// The tests feed the static facades, step a world where one is needed, and read the results back.
// Input becomes visible only in a step, and the clocks are clamped and scaled there, so the order
// of feeding, stepping and reading matters. The language, screen size, link opener, trace sink and
// quiet mode belong to the process rather than to a world, so a test that changes one puts it back
// before it ends.
TEST(TimeTest, ClockScaleClampAndFixedSteps) {
  World w;
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = w.CreateGameObject("c")->AddComponent<Counter>();
  w.Step(0.1f);  // 0.1 s at the default 0.02 s step: five physics steps
  EXPECT_EQ(c->fixed, 5);
  Time::SetTimeScale(2);
  w.Step(0.1f);  // a faster game takes more physics steps
  EXPECT_EQ(c->fixed, 5 + 8);  // ten owed, capped at eight a frame
  // The cap limits physics steps alone: the frame's own delta is still the full 0.2 s, and the
  // clock reads 0.1 plus 0.2.
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.2f);
  EXPECT_NEAR(Time::time(), 0.3, 1e-6);
  Time::SetTimeScale(0);
  w.Step(0.1f);
  EXPECT_EQ(c->fixed, 13);  // frozen
  EXPECT_EQ(Time::frameCount(), 3);
  Time::SetTimeScale(1);
  w.Step(5.f);  // a window dragged for five seconds
  // Five seconds are cut to a third of a second, so the unscaled clock holds three steps of 0.1
  // plus 0.333, though the scaled one stood still for one of them.
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.f / 3.f);
  EXPECT_NEAR(Time::unscaledTime(), 0.3 + 1.0 / 3.0, 1e-5);
}

TEST(TimeTest, TimeScaleChangeIsTracedWithTheFrameClock) {
  World w;
  // Half a second is over the one-third ceiling for a frame, which is why both clocks in the
  // expected lines read 0.333.
  w.Step(0.5f);
  lunder_test::TraceCapture tc;
  Time::SetTimeScale(1.018f);
  Time::SetTimeScale(1.018f);  // unchanged: no second line
  // Stored and traced as zero, so it counts as a change from 1.018 and gives the second line.
  Time::SetTimeScale(-3);      // never negative
  EXPECT_EQ(Time::timeScale(), 0.f);
  ASSERT_EQ(tc.Lines().size(), 2u);
  EXPECT_EQ(tc.Lines()[0], R"({"f":1,"t":0.333,"gt":0.333,"ev":"timescale","value":1.018})");
  EXPECT_EQ(tc.Lines()[1], R"({"f":1,"t":0.333,"gt":0.333,"ev":"timescale","value":0.0})");
}

// Each source drives the same named button through four steps: down and held, held alone, up
// alone, then nothing. The last step clears the up edge, so the next source starts from rest.
TEST(InputTest, DownHeldAndUpEachInTheirFrame) {
  World w;
  struct Probe { bool down, held, up; };
  auto probe = [] { return Probe{Input::GetButtonDown("Fire1"), Input::GetButton("Fire1"), Input::GetButtonUp("Fire1")}; };
  struct Case { const char* source; std::function<void(bool)> feed; };
  const Case cases[] = {
      {"direct", [](bool d) { InputFeed::SetButton("Fire1", d); }},
      {"space", [](bool d) { InputFeed::SetKey(KeyCode::Space, d); }},
      {"mouse", [](bool d) { InputFeed::SetMouseButton(0, d); }},
      {"gamepad", [](bool d) { InputFeed::SetKey(KeyCode::JoystickButton0, d); }},
      {"touch", [](bool d) { InputFeed::SetTouchCount(d ? 1 : 0); }},
  };
  for (const Case& c : cases) {
    c.feed(true);
    EXPECT_FALSE(Input::GetButton("Fire1")) << c.source << ": not before the input phase";
    w.Step(0.016f);
    Probe p = probe();
    EXPECT_TRUE(p.down && p.held && !p.up) << c.source;
    w.Step(0.016f);
    p = probe();
    EXPECT_TRUE(!p.down && p.held && !p.up) << c.source;
    c.feed(false);
    w.Step(0.016f);
    p = probe();
    EXPECT_TRUE(!p.down && !p.held && p.up) << c.source;
    w.Step(0.016f);
    EXPECT_FALSE(Input::GetButtonUp("Fire1")) << c.source;
  }
  InputFeed::SetKey(KeyCode::Escape, true);
  w.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  // Escape shows its own edge without moving a button it does not feed.
  EXPECT_FALSE(Input::GetButton("Fire1"));
  // Input is still read while the game stands still.
  Time::SetTimeScale(0);
  InputFeed::SetKey(KeyCode::Escape, false);
  w.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  // Names are accepted capitalized or in lower case, Enter is a second name for Return, and an
  // unknown name gives None instead of failing.
  EXPECT_EQ(KeyCodeFromName("Enter"), KeyCode::Return);
  EXPECT_EQ(KeyCodeFromName("space"), KeyCode::Space);
  EXPECT_EQ(KeyCodeFromName("nope"), KeyCode::None);
  EXPECT_EQ(KeyCodeName(KeyCode::F11), "f11");
}

TEST(TraceTest, NoWorldMeansZeroClockAndFieldsKeepTheirOrder) {
  lunder_test::TraceCapture tc;
  Trace::Emit("cue", {{"name", "Jump"}, {"at", "runner"}});
  EXPECT_EQ(tc.Lines().at(0), R"({"f":0,"t":0.0,"gt":0.0,"ev":"cue","name":"Jump","at":"runner"})");
  // As a double, 11.4f is about 11.3999996, so the number must be brought back to its short
  // decimal or traces would carry stray digits.
  EXPECT_EQ(Trace::Number(11.4f), 11.4);
}

TEST(TraceTest, SinkThatLogsDoesNotWaitOnItself) {
  std::vector<std::string> lines;
  Debug::SetQuiet(true);
  Trace::SetSink([&](const std::string& l) {
    lines.push_back(l);
    Debug::Log("written from the sink");  // its own trace line is dropped, not deadlocked on
  });
  Trace::Emit("shake");
  // The sink holds a reference to the local list, so it has to be removed before the test returns.
  Trace::SetSink(nullptr);
  Debug::SetQuiet(false);
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"f":0,"t":0.0,"gt":0.0,"ev":"shake"})"}));
}

TEST(DeviceTest, LanguageWordsFromLocaleCodes) {
  struct Case { const char* code; const char* word; };
  // The encoding after the dot is ignored. For Chinese the region picks the script: CN and SG give
  // Simplified, TW and HK Traditional, and a bare zh neither.
  const Case cases[] = {
      {"en_US.UTF-8", "English"}, {"de", "German"}, {"pt_BR", "Portuguese"},
      {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_SG", "ChineseSimplified"}, {"zh_TW", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"}, {"zh", "Chinese"}, {"sr_RS", "SerboCroatian"}, {"hr", "SerboCroatian"},
      {"bs", "SerboCroatian"}, {"nb_NO", "Norwegian"}, {"he_IL", "Hebrew"}, {"C", "Unknown"},
      {"", "Unknown"}, {"xx_YY", "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemInfo::LanguageName(c.code), c.word) << c.code;
  SystemInfo::SetSystemLanguageCode("fr_FR");
  EXPECT_EQ(SystemInfo::systemLanguage(), "French");
  EXPECT_EQ(SystemInfo::systemLanguageCode(), "fr");
  SystemInfo::SetSystemLanguageCode("");
}

TEST(DeviceTest, MachineFactsAndScreenDefaults) {
  EXPECT_FALSE(SystemInfo::deviceName().empty());
  EXPECT_GT(SystemInfo::processorCount(), 0);
  EXPECT_GT(SystemInfo::systemMemorySize(), 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the name
  // begins with Linux.
  EXPECT_EQ(SystemInfo::operatingSystem().rfind("Linux", 0), 0u);
  EXPECT_EQ(Application::version(), "1.0.0");
  EXPECT_EQ(Application::identifier(), "com.vantorgames.lunder");
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 2400);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  EXPECT_EQ(Screen::currentResolution().refreshRateNumerator, 60u);
  int raised = 0;
  auto token = Screen::sizeChanged().Add([&](int, int) { ++raised; });
  // Wider than tall turns the orientation to landscape; setting the first size again below is the
  // second of the two changes counted.
  Screen::SetSize(2400, 1080);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 2400, 1080));
  Screen::SetSize(1080, 2400);
  Screen::sizeChanged().Remove(token);
  EXPECT_EQ(raised, 2);
}

TEST(DeviceTest, OpenUrlHandsOnWebLinksOnly) {
  std::vector<std::string> opened;
  // Records the address and reports success, so no browser is started.
  Application::SetUrlOpener([&](const std::string& u) { opened.push_back(u); return true; });
  lunder_test::TraceCapture tc;
  Debug::SetQuiet(true);
  EXPECT_TRUE(Application::OpenURL("https://example.com/dev?id=1"));
  EXPECT_TRUE(Application::OpenURL("HTTP://example.com"));
  // Refused are other schemes, a line break inside an otherwise good address, a scheme with no
  // host, and text shaped like a command-line option. The upper-case scheme above passes.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a.com/\n--x", "http://", "-h"})
    EXPECT_FALSE(Application::OpenURL(bad)) << bad;
  Debug::SetQuiet(false);
  Application::SetUrlOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/dev?id=1", "HTTP://example.com"}));
  int links = 0;
  // The comparison adds 0 or 1, so link events are counted whatever else was traced.
  for (auto& l : tc.Lines()) links += l.find(R"("ev":"link")") != std::string::npos;
  EXPECT_EQ(links, 2);
  EXPECT_NE(tc.Lines()[0].find(R"("url":"https://example.com/dev?id=1")"), std::string::npos);
}

}  // namespace
