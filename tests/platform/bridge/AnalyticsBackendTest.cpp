// The desktop analytics backend: nothing stored before consent, batches, Flush.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "platform/Analytics.h"

namespace {

// Each test works in its own temp directory, named from the process id and the test name, so runs
// side by side cannot share a file. The directory is removed before and after the test. Events go
// in through JsonLinesAnalytics and come back through Lines(), so a line count shows what has
// reached the disk, as against what is still held in memory.
class JsonLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("analytics-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    path = (dir / "analytics.jsonl").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // A file that does not exist gives an empty list, because the stream fails to open. A line that
  // is not complete JSON makes parse throw.
  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::filesystem::path dir;
  std::string path;
};

TEST_F(JsonLinesTest, EventsBeforeConsentAreDropped) {
  // With a batch size of 1 an accepted event is written at once, so "late" can be read below
  // without a Flush.
  platform::JsonLinesAnalytics a(path, 1);
  a.RecordEvent("early", {{"x", 1}});
  a.Flush();
  EXPECT_FALSE(a.CollectionEnabled());
  EXPECT_FALSE(std::filesystem::exists(path));
  a.StartDataCollection();
  a.RecordEvent("late", {{"x", 2}});
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "late");
  EXPECT_EQ(lines[0]["parameters"]["x"], 2);
}

TEST_F(JsonLinesTest, WritesInBatchesOnFlushAndAtTheEnd) {
  {
    // With a batch size of 3, e1 and e2 are held and e3 writes all three. Flush writes e4 alone,
    // and e5 is still pending when the destructor runs at the closing brace and writes it.
    platform::JsonLinesAnalytics a(path, 3);
    a.SetExternalUserId("player-1");
    ASSERT_TRUE(a.InitializeAsync().IsReady());
    a.StartDataCollection();
    a.RecordEvent("e1", nlohmann::ordered_json::object());
    a.RecordEvent("e2", nlohmann::ordered_json::object());
    EXPECT_EQ(Lines().size(), 0u);
    a.RecordEvent("e3", nlohmann::ordered_json::object());
    EXPECT_EQ(Lines().size(), 3u);
    a.RecordEvent("e4", nlohmann::ordered_json::object());
    a.Flush();
    EXPECT_EQ(Lines().size(), 4u);
    a.RecordEvent("e5", nlohmann::ordered_json::object());
    EXPECT_EQ(a.PendingEvents(), 1u);
  }
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4]["event"], "e5");
  EXPECT_EQ(lines[0]["userId"], "player-1");
  EXPECT_TRUE(lines[0]["time"].is_string());
}

}  // namespace
