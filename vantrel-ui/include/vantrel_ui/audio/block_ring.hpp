#pragma once
// Rendered sound travels from the mixer thread to the device callback through a
// ring of six preallocated 1024-frame blocks: one producer (the mixer), one
// consumer (the callback). Neither side allocates or waits, so the callback is
// safe on a real-time audio thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vantrel_ui::audio {

inline constexpr std::size_t kBlockFrames = 1024;
inline constexpr std::size_t kBlockSamples = 2 * kBlockFrames;  // interleaved stereo
inline constexpr std::size_t kQueuedBlocks = 6;

struct AudioBlock {
  std::array<float, kBlockSamples> samples{};  // every value within [-1, 1]
  std::uint64_t generation = 0;                // the play or scrub request it was rendered for
};

class BlockRing {
 public:
  // Producer side. The slot to fill, or nullptr when the ring is full.
  AudioBlock* slot_to_fill() {
    const auto head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kQueuedBlocks) return nullptr;
    return &slots_[head % kQueuedBlocks];
  }
  // Producer side. Hands the filled slot to the consumer.
  void publish() { head_.fetch_add(1, std::memory_order_release); }
  bool full() const {
    return head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire) >= kQueuedBlocks;
  }

  // Consumer side. The oldest published block, or nullptr when none is queued.
  const AudioBlock* front() const {
    const auto tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[tail % kQueuedBlocks];
  }
  // Consumer side. Gives the front block's slot back to the producer.
  void pop() { tail_.fetch_add(1, std::memory_order_release); }

  std::size_t queued() const {
    return static_cast<std::size_t>(head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire));
  }

  // Each side says when it is gone, so the other can stop.
  std::atomic<bool> producer_alive{true};
  std::atomic<bool> consumer_alive{true};

 private:
  std::array<AudioBlock, kQueuedBlocks> slots_{};
  alignas(64) std::atomic<std::uint64_t> head_{0};  // written by the producer
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // written by the consumer
};

}  // namespace vantrel_ui::audio
