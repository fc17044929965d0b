// The item store under a game's wallet, on its own: what it holds survives a reopen, and a
// file locked by another process holds nothing back from the caller, only from the disk.
#include <gtest/gtest.h>

#include "ForeignWriteLock.h"
#include "TestSupport.h"
#include "platform/ItemStore.h"

using platform::ItemStore;
using platform_test::ForeignWriteLock;
using platform_test::LogCapture;
using platform_test::TempDir;

TEST(ItemStoreTest, ChangesWaitInMemoryWhileTheFileIsBusyAndAllReachItTogether) {
  TempDir dir;
  const std::string path = dir.file("shelf/items.sqlite");  // the folder is made on open
  ItemStore store("shelf");
  store.Open(path);
  EXPECT_EQ(store.Location(), path);
  store.SetBalance("gold", 5);
  ASSERT_TRUE(store.Store("add"));
  {
    ForeignWriteLock lock(path);
    LogCapture errors;
    store.SetBalance("gold", 7);
    store.SetCounter("runs", 2);
    EXPECT_TRUE(store.Own("hat"));
    EXPECT_FALSE(store.Own("hat"));
    EXPECT_FALSE(store.Store("buy"));
    EXPECT_FALSE(store.Store("buy"));
    // Reads answer from memory at once; one error for the spell, named after the store.
    EXPECT_EQ(store.Balance("gold"), 7);
    EXPECT_TRUE(store.HasUnsavedChanges());
    ASSERT_EQ(errors.Messages(engine::LogType::Error).size(), 1u);
    EXPECT_EQ(errors.Messages(engine::LogType::Error)[0].rfind("Shelf buy failed: database is locked", 0), 0u) << errors.Messages(engine::LogType::Error)[0];
  }
  EXPECT_TRUE(store.Store("buy"));
  EXPECT_FALSE(store.HasUnsavedChanges());

  ItemStore again("shelf");
  again.Open(path);
  EXPECT_EQ(again.Balance("gold"), 7);
  EXPECT_EQ(again.Counter("runs"), 2);
  EXPECT_EQ(again.Counter("never"), std::nullopt);
  EXPECT_TRUE(again.Owns("hat"));
  EXPECT_FALSE(again.Owns("coat"));
}

TEST(ItemStoreTest, WithoutAFileItRunsFromMemoryAndCloseForgetsEverything) {
  ItemStore store("shelf");
  store.Open(":memory:");
  EXPECT_EQ(store.Location(), "memory");
  store.SetBalance("gold", 3);
  EXPECT_TRUE(store.Store("add"));
  EXPECT_EQ(store.Balance("gold"), 3);
  store.Close();
  EXPECT_EQ(store.Balance("gold"), 0);
  EXPECT_EQ(store.Location(), "");
}
