// The spinning locks behind the state every logging thread reads: that they exclude as they
// claim to (readers together, a writer alone) under threads that contend for them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "engine/BriefLock.h"

namespace {

using namespace std::chrono_literals;

// Writers keep two fields equal; a reader that ever sees them differ saw a write half done.
TEST(BriefLock, WritersExcludeEachOtherAndReaders) {
  engine::BriefSharedMutex shared;
  engine::BriefMutex plain;
  long a = 0, b = 0, plainCount = 0;
  std::atomic<int> torn{0};
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if ((i + t) % 4 == 0) {
          std::unique_lock lock(shared);
          ++a;
          ++b;
        } else {
          std::shared_lock lock(shared);
          if (a != b) ++torn;
        }
        std::lock_guard lock(plain);
        ++plainCount;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, static_cast<long>(kThreads) * kRounds / 4);
  EXPECT_EQ(plainCount, static_cast<long>(kThreads) * kRounds);
}

TEST(BriefLock, ReadersShareAndAWriterWaitsForThemAll) {
  engine::BriefSharedMutex m;
  std::shared_lock first(m);
  // A second reader gets in while the first holds it.
  auto second = std::async(std::launch::async, [&] { std::shared_lock lock(m); });
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);

  std::atomic<bool> written{false};
  auto writer = std::async(std::launch::async, [&] {
    std::unique_lock lock(m);
    written = true;
  });
  EXPECT_EQ(writer.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(written.load());
  first.unlock();
  ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(written.load());

  engine::BriefMutex plain;
  EXPECT_TRUE(plain.try_lock());
  EXPECT_FALSE(plain.try_lock());
  plain.unlock();
  EXPECT_TRUE(plain.try_lock());
  plain.unlock();
}

}  // namespace
