#pragma once
// A long timeline of plain clips, as the program builds its record from its
// projection rows, so every field the lanes read is present (places, rates,
// texts, media). Tracks alternate picture and sound, each with clips 90 ticks
// long and 10 apart, offset a little from the track above; some clips at half
// volume (a badge), some fading in, and a cross fade after every
// `fade_every`-th clip. Shared by the lanes' drawing test and the timeline
// benchmark.

#include "vantrel_ui/bridge/handlers/session_records.hpp"

#include <QImage>
#include <QVariantMap>

#include <string>

namespace vantrel_ui::testing {

struct LanesShape {
  int tracks = 4;
  int clips_per_track = 100;
  int fade_every = 5;
  int markers = 0;  // one every 500 ticks
};

constexpr int kLaneClipLength = 90;
constexpr int kLaneClipGap = 10;

// The project's rows, as the preview worker would post them.
inline projection::ProjectRows lanes_rows(const LanesShape& shape) {
  namespace pj = projection;
  pj::ProjectRows rows;
  for (int m = 0; m < 2; ++m) {
    pj::MediaRow media;
    media.id = std::to_string(m + 1);
    media.name = m == 0 ? "Picture" : "Sound";
    media.path = m == 0 ? "/nowhere/picture.mp4" : "/nowhere/sound.wav";
    media.duration_ticks = 3000;
    media.has_audio = true;
    media.audio_only = m == 1;
    rows.media.push_back(media);
  }
  rows.timeline.rate_num = 30;
  rows.timeline.rate_den = 1;
  for (int t = 0; t < shape.tracks; ++t) {
    pj::TrackRow track;
    track.id = std::to_string(10000 + t);
    track.name = "Track " + std::to_string(t + 1);
    track.kind = t % 2 ? vantrel_models::TrackKind::Audio : vantrel_models::TrackKind::Video;
    track.color = t % 2 ? pj::Colour{0xC9, 0x98, 0x46, 0xFF} : pj::Colour{0x4A, 0x6F, 0xA5, 0xFF};
    for (int c = 0; c < shape.clips_per_track; ++c) {
      const int id = t * shape.clips_per_track + c + 1;
      const int start = c * (kLaneClipLength + kLaneClipGap) + (t % 3) * 7;
      pj::ClipRow clip;
      clip.id = std::to_string(id);
      clip.name = "Clip " + std::to_string(id);
      clip.media_id = rows.media[static_cast<std::size_t>(t % 2)].id;
      clip.has_audio = true;
      clip.start = start;
      clip.start_rate_num = 30;
      clip.start_rate_den = 1;
      clip.duration = kLaneClipLength;
      clip.duration_rate_num = 30;
      clip.duration_rate_den = 1;
      clip.duration_text = "3.0s";
      if (c % 4 == 1) clip.volume = 0.5f;
      if (c % 4 == 2) clip.fade_in = 0.5f;
      track.clips.push_back(clip);
      if (c % shape.fade_every == shape.fade_every - 1) {
        pj::TransitionRow tr;
        tr.label = "Cross Fade";
        tr.clip_id = clip.id;
        tr.transition_id = "crossfade";
        tr.at_tick = start + kLaneClipLength;
        tr.duration = 20;
        track.transitions.push_back(tr);
      }
    }
    rows.timeline.tracks.push_back(track);
  }
  for (int m = 0; m < shape.markers; ++m) {
    rows.timeline.markers.push_back(
        pj::MarkerRow{std::to_string(m + 1), "M" + std::to_string(m + 1), {0x00, 0xE5, 0xC7, 0xFF}, m * 500});
  }
  return rows;
}

// The same as the record the session takes.
inline QVariantMap lanes_project(const LanesShape& shape) {
  return handlers::project_record(lanes_rows(shape), [](const std::string&) { return QImage(); });
}

}  // namespace vantrel_ui::testing
