#include "vantrel_common/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(ThreadName, OsNameKeepsAtMost15BytesWithoutSplittingACharacter) {
  EXPECT_EQ(vantrel_common::os_thread_name("frame-cache-writer"), "frame-cache-wri");
  EXPECT_EQ(vantrel_common::os_thread_name("short"), "short");
  // "é" is two bytes at offsets 14 and 15: cutting at 15 would split it
  EXPECT_EQ(vantrel_common::os_thread_name("abcdefghijklmn\xC3\xA9xyz"), "abcdefghijklmn");
}

TEST(ThreadName, SpawnedThreadKeepsItsFullName) {
  std::string full, os(32, '\0');
  auto t = vantrel_common::spawn_named("vantrel-audio-mixer", [&] {
    full = vantrel_common::current_thread_name();
    pthread_getname_np(pthread_self(), os.data(), os.size());
  });
  t.join();
  EXPECT_EQ(full, "vantrel-audio-mixer");
  EXPECT_STREQ(os.c_str(), "vantrel-audio-m");
}

// The owner's wait covers every job still running and what each job holds:
// once join_all returns, no job touches anything and none starts.
TEST(JobThreads, JoinAllWaitsForRunningJobsAndRefusesLaterOnes) {
  vantrel_common::JobThreads jobs;
  std::atomic<bool> release{false};
  std::atomic<int> finished{0};
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(jobs.start("job", [&, held] {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      finished.fetch_add(1);
    }));
  }
  held.reset();
  std::thread owner([&] { jobs.join_all(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(finished.load(), 0);
  release = true;
  owner.join();
  EXPECT_EQ(finished.load(), 3);
  EXPECT_TRUE(watch.expired());
  bool ran = false;
  EXPECT_FALSE(jobs.start("late", [&] { ran = true; }));
  jobs.join_all();
  EXPECT_FALSE(ran);
}
