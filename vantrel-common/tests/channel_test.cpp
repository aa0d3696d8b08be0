#include "vantrel_common/channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vantrel_common::RecvError;
using vantrel_common::SendError;

TEST(Channel, DeliversInOrderAcrossThreads) {
  auto [tx, rx] = vantrel_common::unbounded_channel<int>();
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 1000; ++i) tx.send(i);
  });
  std::vector<int> got;
  while (auto v = rx.recv()) got.push_back(*v);  // ends when the producer drops its sender
  producer.join();
  ASSERT_EQ(got.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[i], i);
}

TEST(Channel, ClosesOnlyWhenTheLastSenderIsDropped) {
  auto [tx, rx] = vantrel_common::unbounded_channel<int>();
  auto tx2 = tx;
  tx.send(1);
  { auto gone = std::move(tx); }
  EXPECT_EQ(std::get<int>(rx.try_recv()), 1);
  EXPECT_EQ(std::get<RecvError>(rx.try_recv()), RecvError::Empty);
  tx2.send(2);
  { auto gone = std::move(tx2); }
  // what was sent before the close is still delivered
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(std::get<RecvError>(rx.recv_timeout(10ms)), RecvError::Disconnected);
}

TEST(Channel, RecvTimeoutTimesOut) {
  auto [tx, rx] = vantrel_common::unbounded_channel<int>();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(std::get<RecvError>(rx.recv_timeout(30ms)), RecvError::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

TEST(Channel, BoundedTrySendReportsFullAndSendBlocks) {
  auto [tx, rx] = vantrel_common::bounded_channel<int>(2);
  EXPECT_EQ(tx.try_send(1), std::nullopt);
  EXPECT_EQ(tx.try_send(2), std::nullopt);
  EXPECT_EQ(tx.try_send(3), SendError::Full);
  std::atomic<bool> sent{false};
  std::thread t([&, tx = tx]() mutable {
    tx.send(4);
    sent = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(sent);  // still blocked on the full queue
  EXPECT_EQ(rx.recv(), 1);
  t.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), 4);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = vantrel_common::bounded_channel<int>(1);
  tx.send(1);
  std::thread t([tx = tx]() mutable { EXPECT_FALSE(tx.send(2)); });  // blocked until the drop
  std::this_thread::sleep_for(20ms);
  { auto gone = std::move(rx); }
  t.join();
  EXPECT_FALSE(tx.is_connected());
  EXPECT_EQ(tx.try_send(3), SendError::Disconnected);
}

// The owner of a thread ends its channel while other copies of the sender are
// still held elsewhere: a receiver blocked in recv wakes, what was queued is
// drained or dropped as asked, and every copy's sends fail from then on.
TEST(Channel, CloseEndsTheChannelForEveryCopyOfTheSender) {
  using Queued = vantrel_common::Sender<int>::Queued;
  struct Case {
    Queued queued;
    std::vector<int> taken_after_close;
  };
  for (const Case& c : {Case{Queued::Drain, {1, 2}}, Case{Queued::Discard, {}}}) {
    auto [tx, rx] = vantrel_common::unbounded_channel<int>();
    auto elsewhere = tx;
    tx.send(1);
    elsewhere.send(2);
    tx.close(c.queued);
    EXPECT_FALSE(elsewhere.send(3));
    EXPECT_EQ(elsewhere.try_send(4), SendError::Disconnected);
    EXPECT_FALSE(elsewhere.is_connected());
    std::vector<int> taken;
    while (auto v = rx.recv()) taken.push_back(*v);
    EXPECT_EQ(taken, c.taken_after_close);
    EXPECT_EQ(std::get<RecvError>(rx.try_recv()), RecvError::Disconnected);
  }

  // A receiver already waiting wakes at the close, not when the last copy goes.
  auto [tx, rx] = vantrel_common::unbounded_channel<int>();
  auto elsewhere = tx;
  std::thread waiting([rx = std::move(rx)]() mutable { EXPECT_EQ(rx.recv(), std::nullopt); });
  std::this_thread::sleep_for(20ms);
  tx.close();
  waiting.join();

  // A sender blocked on a full bounded channel is let go at the close.
  auto [btx, brx] = vantrel_common::bounded_channel<int>(1);
  btx.send(1);
  std::thread blocked([btx = btx]() mutable { EXPECT_FALSE(btx.send(2)); });
  std::this_thread::sleep_for(20ms);
  btx.close();
  blocked.join();
}
