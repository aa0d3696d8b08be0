#pragma once
// Whole-clip renderings of retimed and denoised clips, least recently used first
// out once their bytes exceed the budget. Owned by the mixer thread alone.

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vantrel_ui/audio/mix.hpp"

namespace vantrel_ui::audio {

using Buffer = std::shared_ptr<const std::vector<float>>;

class SpanCache {
 public:
  explicit SpanCache(std::size_t budget) : budget_(budget) {}

  Buffer get(const SpanKey& k) {
    auto it = map_.find(k);
    if (it == map_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second.pos);
    return it->second.buffer;
  }

  void put(const SpanKey& k, Buffer b) {
    erase(k);
    lru_.push_front(k);
    bytes_ += b->size() * sizeof(float);
    map_.emplace(k, Entry{std::move(b), lru_.begin()});
    // Keep the newest entry even when it alone exceeds the budget: it is playing.
    while (bytes_ > budget_ && lru_.size() > 1) erase(lru_.back());
  }

  template <class Keep>
  void retain_if(Keep keep) {
    for (auto it = lru_.begin(); it != lru_.end();) {
      const SpanKey& k = *it++;
      if (!keep(k)) erase(k);
    }
  }

  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    Buffer buffer;
    std::list<SpanKey>::iterator pos;
  };
  void erase(const SpanKey& k) {
    auto it = map_.find(k);
    if (it == map_.end()) return;
    bytes_ -= it->second.buffer->size() * sizeof(float);
    lru_.erase(it->second.pos);
    map_.erase(it);
  }
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<SpanKey> lru_;
  std::unordered_map<SpanKey, Entry, SpanKeyHash> map_;
};

}  // namespace vantrel_ui::audio
