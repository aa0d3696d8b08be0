#pragma once
// Whether each clip's own media sound is heard, as
// Timeline::clip_plays_own_audio answers it, for many clips of one timeline:
// the links of the Audio tracks' clips are gathered once, where the question
// about one clip walks them all. Holds while the timeline's links do not
// change.

#include <unordered_set>

#include <vantrel_models/timeline.hpp>

namespace vantrel_models {

class OwnAudio {
 public:
  explicit OwnAudio(const Timeline& timeline);
  // `clip` lies on `track`.
  bool plays(const Track& track, const Clip& clip) const;

 private:
  std::unordered_set<LinkId> heard_links_;
};

}  // namespace vantrel_models
