// The replay file: what goes in comes out, another build's or catalogue's replay and a
// damaged file are refused with a reason, an hour of windowed play stays well under a
// megabyte, inputs are kept only where they change, and ordinals read right.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/Device.h"
#include "game/general/CreditWallet.h"
#include "game/replay/Replay.h"
#include "game/replay/RunRanks.h"

namespace {

using namespace VantorGames::replay;

// Writes replays to bytes and reads them back, checking that nothing is lost, that foreign or
// damaged input gives an error instead of a replay, and that the size stays small. The fixture
// opens the credit wallet before each test. Most tests start from the generated replay of Sample,
// pass it through Encode and Decode, and look at either the decoded replay or the error text.
// Tests of refusal alter one thing in an otherwise valid replay, so the error can only come from
// that change. The ordinal test at the end needs no fixture.
class ReplayFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::SetStreamingAssetsPath(LUNDER_ASSET_DIR);
    VantorGames::CreditWallet::Open(":memory:", std::string(LUNDER_ASSET_DIR) + "/products.json");
  }
  void TearDown() override { VantorGames::CreditWallet::Close(); }

  // The random generator has a fixed seed, so the same arguments give the same replay on each run.
  // A windowed sample has uneven frame times and a moving pointer; a headless one has a constant
  // frame time and a pointer that stays put.
  static Replay Sample(std::size_t frames, bool windowed) {
    Replay r;
    r.build = BuildStamp();
    r.catalogue = CatalogueStamp();
    r.start.random = "1 2 3";
    r.start.timeScale = 1.018f;
    r.start.fixedRemainder = 0.0123456789;
    r.start.position = {1.3f, 0.9f, 12.5f};
    r.start.hasAnimator = true;
    r.start.animator.state = "Idle";
    r.start.animator.values = {{11, 1.f}, {-5, 0.f}};
    r.start.prefs = {{"Shake", 0}, {"ArmsPref", std::string("LeatherArms0")}};
    r.start.credits = 42;
    std::mt19937 random(5);
    std::normal_distribution<float> jitter(0.f, 0.0008f);
    // One input frame is carried through the loop, so whatever a pass does not set keeps its last
    // value. The pointer therefore changes on every 13th frame only, and Fire1 stays named in the
    // map while it is up.
    engine::InputFrame in;
    for (std::size_t i = 0; i < frames; ++i) {
      // The window hands the game its frame times in whole steps of 0.1 ms.
      r.frameTimes.push_back(windowed ? static_cast<float>(std::round((1.0 / 60 + jitter(random)) * 1e4) / 1e4)
                                      : 1.f / 60);
      // A tap about once a second, and a pointer that wanders now and then.
      in.buttons["Fire1"] = i % 61 == 0;
      // Both inputs are down on frame 0. After that Fire1 is down on frames 61, 122 and so on, and
      // Space on 97, 194 and so on, each for a single frame, so one press costs two changes.
      in.keys[static_cast<std::size_t>(engine::KeyCode::Space)] = i % 97 == 0;
      if (windowed && i % 13 == 0) in.mousePosition = {static_cast<float>(i % 432), static_cast<float>(i % 768)};
      r.inputs.push_back(in);
    }
    // The two events differ in kind, name and both flags, so a field that is dropped or swapped
    // shows up after the round trip.
    r.events.push_back({3, engine::OutsideEvent::Kind::Click, "BuyRetry_OnClick", false, false});
    r.events.push_back({9, engine::OutsideEvent::Kind::Pause, "", true, true});
    r.summary = {true, 12, 1, 30, 9, 26.8f, 1766600000000, 77};
    return r;
  }
};

TEST_F(ReplayFileTest, WhatIsWrittenIsReadBack) {
  const Replay r = Sample(500, true);
  const Decoded d = Decode(Encode(r));
  // Must come before the dereference below; a refused replay stops the test here and prints its
  // reason.
  ASSERT_TRUE(d.replay) << d.error;
  const Replay& b = *d.replay;
  EXPECT_EQ(b.start.random, r.start.random);
  EXPECT_EQ(b.start.timeScale, r.start.timeScale);
  EXPECT_EQ(b.start.fixedRemainder, r.start.fixedRemainder);
  EXPECT_EQ(b.start.position.z, r.start.position.z);
  EXPECT_EQ(b.start.animator.values, r.start.animator.values);
  EXPECT_EQ(b.start.prefs, r.start.prefs);
  EXPECT_EQ(b.start.credits, 42);
  // The sizes must agree before the loop indexes both lists with the same counter.
  ASSERT_EQ(b.frameTimes.size(), r.frameTimes.size());
  for (std::size_t i = 0; i < r.frameTimes.size(); ++i) {
    ASSERT_EQ(b.frameTimes[i], r.frameTimes[i]) << i;  // bit for bit: the replay steps the same times
    ASSERT_TRUE(b.inputs[i] == r.inputs[i]) << i;
  }
  ASSERT_EQ(b.events.size(), 2u);
  EXPECT_EQ(b.events[0].name, "BuyRetry_OnClick");
  EXPECT_TRUE(b.events[1].on && b.events[1].duringFrame);
  EXPECT_EQ(b.summary.loops, 12);
  // This time in milliseconds does not fit in 32 bits, so a narrower field in the file would be
  // caught here.
  EXPECT_EQ(b.summary.finishedAtMs, 1766600000000);
}

// The frames of a track are the frames pushed, while only the changes are kept: a pointer
// that goes from 0 to -0, or a button named but up, is a change, as the file tells them apart.
TEST_F(ReplayFileTest, InputsAreKeptOnlyWhereTheyChange) {
  // All forty frames start out equal, so each edit below makes one change where it begins and
  // another where the default frame returns: Space held on 10 to 13 gives changes at 10 and 14.
  std::vector<engine::InputFrame> frames(40);
  const auto space = static_cast<std::size_t>(engine::KeyCode::Space);
  for (std::size_t i = 10; i < 14; ++i) frames[i].keys[space] = true;
  frames[20].mousePosition.x = -0.f;
  frames[21].mousePosition.x = -0.f;
  // A missing Fire1 entry and one set to false both mean the button is up, yet frame 25 has to
  // count as a change. Frame 31 counts too, since the entry is gone again.
  for (std::size_t i = 25; i < 30; ++i) frames[i].buttons["Fire1"] = false;
  frames[30].buttons["Fire1"] = true;
  frames[35].touches = 2;
  InputTrack track;
  for (const auto& f : frames) track.push_back(f);
  ASSERT_EQ(track.size(), frames.size());
  // 0, 10, 14, 20, 22, 25, 30, 31, 35, 36.
  EXPECT_EQ(track.changes(), 10u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(track[i] == frames[i]) << i;
    // 0 and -0 compare equal, so the comparison above could pass with the sign lost; only the sign
    // bit tells them apart.
    EXPECT_EQ(std::signbit(track[i].mousePosition.x), std::signbit(frames[i].mousePosition.x)) << i;
  }

  // The sample is made with the same number of frames, so the track put into it still has one
  // frame time for each input.
  Replay r = Sample(frames.size(), false);
  r.inputs = track;
  const Decoded d = Decode(Encode(r));
  ASSERT_TRUE(d.replay) << d.error;
  ASSERT_EQ(d.replay->inputs.size(), frames.size());
  // The decoded track must hold the same ten changes, not one entry for each of the forty frames.
  EXPECT_EQ(d.replay->inputs.changes(), 10u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(d.replay->inputs[i] == frames[i]) << i;
    EXPECT_EQ(std::signbit(d.replay->inputs[i].mousePosition.x), std::signbit(frames[i].mousePosition.x)) << i;
  }
  track.clear();
  EXPECT_TRUE(track.empty());
}

TEST_F(ReplayFileTest, AnotherBuildAnotherCatalogueOrADamagedFileIsRefused) {
  Replay other = Sample(20, false);
  other.build = "lunder 0.9.0 0123abcd";
  EXPECT_NE(Decode(Encode(other)).error.find("another build"), std::string::npos);

  Replay shop = Sample(20, false);
  // Flipping one bit gives a different stamp whatever the real one is.
  shop.catalogue ^= 1;
  EXPECT_NE(Decode(Encode(shop)).error.find("another product catalogue"), std::string::npos);

  // The last three cases each work on their own copy of this valid file. The XOR with a nonzero
  // value is sure to change the byte, and the later format must be named as such even though its
  // file is also a valid one with a byte altered.
  std::vector<std::uint8_t> bytes = Encode(Sample(200, true));
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a Lunder replay"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'},
       "not a Lunder replay"},
      {"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)),
       "damaged"},
      {"a byte changed", [&] { auto b = bytes; b[b.size() / 2] ^= 0x5A; return b; }(), "damaged"},
      {"a later format", [&] { auto b = bytes; b[8] = 9; return b; }(), "format 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.bytes);
    EXPECT_FALSE(d.replay);
    EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
  }
}

TEST_F(ReplayFileTest, AnHourOfWindowedPlayStaysWellUnderAMegabyte) {
  // 216,000 frames. The windowed limit leaves about 2.4 bytes a frame, less than the 4 bytes of a
  // plain float frame time, so the times and inputs have to be packed; the headless limit leaves
  // about 0.3.
  const std::size_t hour = 60 * 60 * 60;
  const std::size_t windowed = Encode(Sample(hour, true)).size();
  const std::size_t headless = Encode(Sample(hour, false)).size();
  std::printf("[ figures ] an hour of frames: %zu bytes windowed, %zu bytes headless\n", windowed, headless);
  EXPECT_LT(windowed, 512u * 1024);
  EXPECT_LT(headless, 64u * 1024);
}

// English goes by the last two digits before the last one: 11, 12, 13 and 113 take "th", while 21
// and 102 follow their last digit. The Spanish text is spelled as UTF-8 bytes.
TEST(RunRanks, OrdinalsInEachLanguage) {
  const struct { int rank; const char* lang; const char* text; } cases[] = {
      {1, "en", "1st"}, {2, "en", "2nd"}, {3, "en", "3rd"}, {4, "en", "4th"}, {11, "en", "11th"}, {12, "en", "12th"},
      {13, "en", "13th"}, {21, "en", "21st"}, {102, "en", "102nd"}, {113, "en", "113th"},
      {3, "de", "3."}, {1, "fr", "1re"}, {3, "fr", "3e"}, {3, "es", "3.\xC2\xAA"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ordinal(c.rank, c.lang), c.text) << c.rank << " " << c.lang;
}

}  // namespace
