#include <vantrel_models/ids.hpp>

#include <atomic>

namespace vantrel_models {
namespace {

// Clip, track, media, marker, link, project.
std::atomic<uint64_t> g_counters[6] = {1, 1, 1, 1, 1, 1};

}  // namespace

namespace detail {

uint64_t counter_next(int which) noexcept {
  return g_counters[which].fetch_add(1, std::memory_order_seq_cst);
}

void counter_advance_past(int which, uint64_t id) noexcept {
  // Fetch-max: the counter becomes at least id + 1. The largest id cannot be
  // passed; the counter then stays at its maximum.
  const uint64_t wanted = id == UINT64_MAX ? UINT64_MAX : id + 1;
  auto& counter = g_counters[which];
  uint64_t current = counter.load(std::memory_order_seq_cst);
  while (current < wanted &&
         !counter.compare_exchange_weak(current, wanted, std::memory_order_seq_cst)) {
  }
}

}  // namespace detail

uint64_t next_project_id() noexcept { return detail::counter_next(5); }
void advance_project_id_past(uint64_t id) noexcept { detail::counter_advance_past(5, id); }

}  // namespace vantrel_models
