/*
 * Builds tracks, media and clips for tests without touching the disk. The free functions make
 * loose values, while Fixture owns one project and inserts through its calls, so a track must be
 * added before a clip names its id. Ticks passed to Fixture count in its own rate, except in
 * add_media, which takes the media's rate.
 */
#pragma once
// Small projects built in memory for the edit tests.

#include <vantrel_models/project.hpp>

#include <gtest/gtest.h>

#include <string>

namespace vantrel_models::testing {

inline Track make_track(TrackKind kind, std::string name = "track") {
  Track t;
  t.id = TrackId::next();
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

// The path is only text made from the drawn id; no such file is created.
inline MediaSource make_media(Rational rate, int64_t duration, bool image = false) {
  MediaSource m;
  m.id = MediaId::next();
  m.path = "/media/" + std::to_string(m.id.value) + ".mp4";
  m.width = 1920;
  m.height = 1080;
  m.frame_rate = rate;
  m.duration = RationalTime{duration, rate};
  m.has_audio = true;
  m.is_image = image;
  return m;
}

// The second number is a length, not an end: range(10, 5, r) covers ticks 10 to 14.
inline TimeRange range(int64_t start, int64_t length, Rational rate) {
  return TimeRange{{start, rate}, {length, rate}};
}

inline Generator text_generator(std::string content = "hello") {
  Generator::Text t;
  t.content = std::move(content);
  t.style.font = "Sans";
  t.style.size = 48.0f;
  return t;
}

// A project at `rate` with one track of each listed kind.
struct Fixture {
  Project project;
  Rational rate;

  explicit Fixture(Rational r = {30, 1}) : project(Project::new_("test", r.num, r.den)), rate(r) {}

  TrackId add_track(TrackKind kind) { return project.timeline.push_track(make_track(kind)); }
  MediaId add_media(Rational media_rate, int64_t duration, bool image = false) {
    return project.insert_media(make_media(media_rate, duration, image));
  }
  RationalTime at(int64_t v) const { return RationalTime{v, rate}; }
  TimeRange span(int64_t start, int64_t length) const { return range(start, length, rate); }

  // A media clip whose source has the timeline rate: [start, start + length).
  ClipId media_clip(TrackId track, int64_t start, int64_t length) {
    // Each clip gets its own long source, so source bounds do not limit ordinary test lengths.
    const MediaId m = add_media(rate, 1'000'000);
    auto r = project.add_media_clip(track, m, range(0, length, rate), at(start));
    // A refusal marks the test failed but lets it run on with a default id.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? *r : ClipId{};
  }
  ClipId text_clip(TrackId track, int64_t start, int64_t length) {
    auto r = project.add_generated_clip(track, text_generator(), span(start, length));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? *r : ClipId{};
  }
  // The id must name a clip still in the project, since the lookup is dereferenced directly.
  const Clip& clip(ClipId id) const { return *project.clip(id); }
  int64_t start_of(ClipId id) const { return clip(id).timeline.start.value; }
};

template <class T>
std::string error_text(const ProjectResult<T>& r) {
  // Success gives a fixed text, so error() is read only after a failure.
  return r.ok() ? std::string("<ok>") : r.error().to_string();
}

}  // namespace vantrel_models::testing
