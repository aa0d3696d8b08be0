#pragma once
// The strip worker's request message, sent by the preview worker (media
// registration) and by the timeline's tile queries on the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "vantrel_models/ids.hpp"

namespace vantrel_ui::strips {

struct StripRequest {
  struct Register {
    vantrel_models::MediaId media_id;
    std::filesystem::path path;
  };
  // Drops what the worker keeps for one media item (its path, its peaks and
  // its failure mark), or for every item when none is given: the item was
  // relinked to another file, or the open project was replaced. `epoch` is
  // the open project's media epoch from then on, which every delivery
  // carries: one made for an earlier project is told apart.
  struct Forget {
    std::optional<vantrel_models::MediaId> media_id;
    std::uint64_t epoch = 0;
  };
  // A tile request names the media epoch the UI asked under: one asked for a
  // project no longer open is not served.
  struct Filmstrip {
    vantrel_models::MediaId media_id;
    std::vector<std::int64_t> starts;  // microseconds of source time
    std::uint64_t epoch = 0;
  };
  struct Waveform {
    std::int32_t level = 0;
    vantrel_models::MediaId media_id;
    std::vector<std::int64_t> starts;
    std::uint64_t epoch = 0;
  };
  std::variant<Register, Forget, Filmstrip, Waveform> value;
};

}  // namespace vantrel_ui::strips
