#include "vantrel_common/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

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
