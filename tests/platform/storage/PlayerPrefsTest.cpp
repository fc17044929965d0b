// The preference store on its SQLite backend: what survives a reopen, what a corrupt file
// does, and the trace of writes and saves.
#include <gtest/gtest.h>

#include <fstream>

#include "ForeignWriteLock.h"
#include "TestSupport.h"
#include "engine/Device.h"
#include "platform/PlayerPrefs.h"

using platform::PlayerPrefs;
using platform::SqlitePreferenceStore;
using platform_test::ForeignWriteLock;
using platform_test::LogCapture;
using platform_test::TempDir;
using platform_test::TraceCapture;

namespace {

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty string
// instead of an error.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A caller that passes no default gets 0 or empty text. Since empty text is also a legal value,
// HasKey is what tells an absent key from an empty one.
TEST(PreferenceStore, EmptyStoreGivesEachReadersDefault) {
  TempDir dir;
  auto store = SqlitePreferenceStore::Open(dir.file("p.sqlite"));
  EXPECT_EQ(store->GetInt("ShowHands", 1), 1);
  EXPECT_EQ(store->GetInt("Highscore"), 0);
  EXPECT_EQ(store->GetString("ArmsPref", "LeatherArms0"), "LeatherArms0");
  EXPECT_EQ(store->GetString("ConfigurationSettingsPref"), "");
  EXPECT_FALSE(store->HasKey("ConfigurationSettingsPref"));
}

TEST(PreferenceStore, WritesAreReadAtOnceAndKeepTheirKind) {
  TempDir dir;
  auto store = SqlitePreferenceStore::Open(dir.file("p.sqlite"));
  // A stored 0 is read below with a default of 1, so a store that took zero for "not set" would
  // return 1 and fail.
  store->SetInt("music", 0);
  store->SetString("ArmsPref", "ChromeArms2");
  EXPECT_EQ(store->GetInt("music", 1), 0);
  EXPECT_EQ(store->GetString("ArmsPref", "LeatherArms0"), "ChromeArms2");
  // A key holds one kind: reading the other kind gives the default, not a conversion.
  EXPECT_EQ(store->GetString("music", "x"), "x");
  EXPECT_EQ(store->GetInt("ArmsPref", 7), 7);
  // Writing the other kind replaces the entry rather than adding a second one: the integer 0 is
  // gone, and GetInt falls back to its default of 1.
  store->SetString("music", "loud");
  EXPECT_EQ(store->GetInt("music", 1), 1);
  store->DeleteKey("music");
  EXPECT_FALSE(store->HasKey("music"));
}

TEST(PreferenceStore, SavedValuesSurviveAReopenUnsavedOnesDoNot) {
  TempDir dir;
  const std::string path = dir.file("p.sqlite");
  {
    // The inner block destroys this store before the file is opened again, so the second store can
    // only know what was written to disk.
    auto store = SqlitePreferenceStore::Open(path);
    store->SetInt("Highscore", 12);
    store->SetInt("music", 2);  // any value but 1 is "off": kept as written, not coerced
    // The quotes, the apostrophe and the semicolon must come back unchanged; a value pasted
    // straight into an SQL statement would break on them.
    store->SetString("ConfigurationSettingsPref", "{\"ad_time\":30,\"name\":\"O'Brien; DROP\"}");
    store->SetString("LastVersionChecked", "");
    EXPECT_TRUE(store->Save());
    store->SetInt("Tutorial", 2);  // written after the save, then the process "dies"
    // A deletion waits for a save just like a write. The store goes away without one, so this key
    // is still there after the reopen, while Tutorial is not.
    store->DeleteKey("LastVersionChecked");
  }
  auto store = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(store->GetInt("Highscore"), 12);
  EXPECT_EQ(store->GetInt("music", 1), 2);
  EXPECT_NE(store->GetInt("music", 1), 1);
  EXPECT_EQ(store->GetString("ConfigurationSettingsPref"), "{\"ad_time\":30,\"name\":\"O'Brien; DROP\"}");
  EXPECT_TRUE(store->HasKey("LastVersionChecked"));  // the empty text is a value
  EXPECT_FALSE(store->HasKey("Tutorial"));
  EXPECT_EQ(store->GetInt("Tutorial"), 0);
}

TEST(PreferenceStore, DeletionsReachTheFileOnSave) {
  TempDir dir;
  const std::string path = dir.file("p.sqlite");
  {
    auto store = SqlitePreferenceStore::Open(path);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    // Puts a and b in the file first, so the deletions that follow have rows to remove instead of
    // merely cancelling unsaved writes.
    store->Save();
    store->DeleteKey("a");
    store->DeleteAll();
    // Written after DeleteAll, so it must outlive it: pending changes have to reach the file with
    // the effect of their order, leaving c alone.
    store->SetInt("c", 3);
    EXPECT_TRUE(store->HasUnsavedChanges());
    store->Flush();
    EXPECT_FALSE(store->HasUnsavedChanges());
  }
  auto store = SqlitePreferenceStore::Open(path);
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetInt("c"), 3);
}

TEST(PreferenceStore, CorruptFileIsMovedAsideAndTheStoreStartsOnDefaults) {
  TempDir dir;
  const std::string path = dir.file("p.sqlite");
  const std::string garbage = "this is not a database, just forty-odd bytes of text";
  { std::ofstream(path, std::ios::binary) << garbage; }
  // Created before Open, because the warning is logged while the file is being opened.
  LogCapture warnings;
  auto store = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(store->GetInt("ShowHands", 1), 1);
  EXPECT_EQ(store->Location(), path);

  ASSERT_EQ(warnings.Messages(engine::LogType::Warning).size(), 1u);
  EXPECT_NE(warnings.Messages(engine::LogType::Warning)[0].find("moved it to"), std::string::npos) << warnings.Messages(engine::LogType::Warning)[0];
  // The old bytes are kept beside the new store, under a timestamped name.
  int moved = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    // rfind with position 0 can match only at the start of the name, which makes this a prefix
    // test; the rest of the name varies.
    if (e.path().filename().string().rfind("p.sqlite.corrupt-", 0) == 0) {
      ++moved;
      EXPECT_EQ(ReadAll(e.path()), garbage);
    }
  }
  EXPECT_EQ(moved, 1);

  // The replacement must be a working database at the original path, so a value is saved and then
  // read through a second store opened on the same file.
  store->SetInt("Highscore", 3);
  store->Save();
  EXPECT_EQ(SqlitePreferenceStore::Open(path)->GetInt("Highscore"), 3);
}

TEST(PreferenceStore, UnwritableFolderRunsFromMemoryWithAWarning) {
  TempDir dir;
  // A regular file where the folder should be: nothing can be created below it.
  const std::string blocker = dir.file("blocker");
  { std::ofstream(blocker) << "x"; }
  LogCapture warnings;
  // The parent of this path is a regular file, so neither the folder nor the database can be made.
  // Open still returns a usable store, whose location reads "memory".
  auto store = SqlitePreferenceStore::Open(blocker + "/p.sqlite");
  EXPECT_EQ(store->Location(), "memory");
  EXPECT_EQ(warnings.Messages(engine::LogType::Warning).size(), 1u);
  store->SetInt("a", 1);
  // In memory a save has no file to reach, yet it counts as success, so callers need no special
  // case for this mode.
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->GetInt("a"), 1);
  EXPECT_EQ(ReadAll(blocker), "x");
}

TEST(PreferenceStore, TraceShowsWritesAndExplicitSavesOnly) {
  TempDir dir;
  TraceCapture trace;
  auto store = SqlitePreferenceStore::Open(dir.file("p.sqlite"));
  store->SetInt("Shake", 0);
  store->SetString("ArmsPref", "ChromeArms2");
  store->Save();
  store->Flush();  // the host's save on pause: not a game event
  // Two writes, one Save and one Flush give two "pref" events and a single "pref-save"; a Flush
  // that traced itself would make the last count 2.
  const auto writes = trace.Events("pref");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0]["key"], "Shake");
  EXPECT_EQ(writes[0]["value"], 0);
  EXPECT_EQ(writes[1]["value"], "ChromeArms2");
  EXPECT_EQ(trace.Events("pref-save").size(), 1u);
}

TEST(PreferenceStore, SaveOnAFileLockedElsewhereFailsAtOnceSaysSoAndKeepsTheChanges) {
  TempDir dir;
  const std::string path = dir.file("p.sqlite");
  auto store = SqlitePreferenceStore::Open(path);
  store->SetInt("Highscore", 5);
  ASSERT_TRUE(store->Save());
  // Both captures start after the first successful save, so the counts below cover only what
  // happens from the lock onwards.
  TraceCapture trace;
  LogCapture errors;
  {
    // Holds the file's write lock until the end of this block. Meanwhile the file was last saved
    // with 5 and memory holds 9, which is what reads must return.
    ForeignWriteLock lock(path);
    store->SetInt("Highscore", 9);
    EXPECT_FALSE(store->Save());
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->HasUnsavedChanges());
    EXPECT_EQ(store->GetInt("Highscore"), 9);
  }
  const auto failed = trace.Events("pref-save-failed");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0]["error"], "database is locked");
  // Counts changed keys waiting to be written, not attempts: one key was changed, so it is 1.
  EXPECT_EQ(failed[0]["pending"], 1);
  EXPECT_TRUE(trace.Events("pref-save").empty()) << "nothing was saved";
  // A busy file fails every save until it clears: it is reported once, with its reason.
  ASSERT_EQ(errors.Messages(engine::LogType::Error).size(), 1u);
  EXPECT_NE(errors.Messages(engine::LogType::Error)[0].find("database is locked"), std::string::npos) << errors.Messages(engine::LogType::Error)[0];

  // The lock is gone and nothing was set again, so this save succeeds only if the failed ones kept
  // the change pending.
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(trace.Events("pref-save").size(), 1u);
  EXPECT_EQ(SqlitePreferenceStore::Open(path)->GetInt("Highscore"), 9);
}

// The facade is static and forwards to one current store, so the test swaps stores through it and
// leaves none of its own behind at the end.
TEST(PlayerPrefsFacade, OpensInTheDataFolderAndFlushesOnHandOver) {
  TempDir dir;
  PlayerPrefs::OpenIn(dir.path().string());
  PlayerPrefs::SetInt("Highscore", 9);
  PlayerPrefs::SetString("HandsPref", "HandsGloveFingerless0");
  PlayerPrefs::Flush();
  // Set after the explicit flush, so it can reach the file only through the flush done when the
  // store is replaced. Reading 1 after the reopen proves that step.
  PlayerPrefs::SetInt("Tutorial", 1);
  // Handing over to another store flushes the old one (the quit path).
  PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
  // The new memory store starts empty; finding the key here would mean reads still went to the old
  // store.
  EXPECT_FALSE(PlayerPrefs::HasKey("Highscore"));

  PlayerPrefs::OpenIn(dir.path().string());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / platform::kPreferenceFileName));
  EXPECT_EQ(PlayerPrefs::GetInt("Highscore", 0), 9);
  EXPECT_EQ(PlayerPrefs::GetInt("Tutorial", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetString("HandsPref", ""), "HandsGloveFingerless0");
  PlayerPrefs::SetStore(nullptr);
}
