// One running game per data folder: the lock file's holder, what a second taker learns, and
// that the lock goes with its holder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/DataFolderLock.h"

using platform::DataFolderLock;
using platform_test::TempDir;

TEST(DataFolderLock, OneHolderAtATimeNamedToTheOthersAndFreedWithIt) {
  TempDir dir;
  {
    DataFolderLock first = DataFolderLock::Take(dir.path().string());
    ASSERT_EQ(first.state(), DataFolderLock::State::Held) << first.reason();
    // Another open of the file, as a second process would make: flock refuses it too.
    DataFolderLock second = DataFolderLock::Take(dir.path().string());
    EXPECT_EQ(second.state(), DataFolderLock::State::InUse);
    EXPECT_EQ(second.holder(), "process " + std::to_string(::getpid()));
  }
  EXPECT_EQ(DataFolderLock::Take(dir.path().string()).state(), DataFolderLock::State::Held);

  const DataFolderLock nowhere = DataFolderLock::Take(dir.file("no/such/folder"));
  EXPECT_EQ(nowhere.state(), DataFolderLock::State::Unavailable);
  EXPECT_NE(nowhere.reason().find("no/such/folder"), std::string::npos) << nowhere.reason();
}
