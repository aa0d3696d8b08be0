#pragma once
// JSON forms of the timeline, its tracks, transitions, markers and canvas, and
// of media sources. Id-keyed maps are written as [id, value] pairs in
// ascending id order, whatever the order of the map in memory.

#include "vantrel_models/media.hpp"
#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/timeline.hpp"

namespace vantrel_models {

void write_json(persist::Writer& w, const Transition& t);
void write_json(persist::Writer& w, const Track& t);
void write_json(persist::Writer& w, const Marker& m);
void write_json(persist::Writer& w, MarkerColor c);
void write_json(persist::Writer& w, CanvasAspect a);
void write_json(persist::Writer& w, const CanvasSettings& c);
void write_json(persist::Writer& w, const Timeline& t);
// Throws persist::WriteError for a path that is not valid UTF-8.
void write_json(persist::Writer& w, const MediaSource& m);

// True for aspect auto and a black background: the canvas a timeline omits.
bool canvas_is_default(const CanvasSettings& c);

void read_json(const persist::Value& v, Transition& out);
void read_json(const persist::Value& v, Track& out);
void read_json(const persist::Value& v, Marker& out);
void read_json(const persist::Value& v, MarkerColor& out);
void read_json(const persist::Value& v, CanvasAspect& out);
void read_json(const persist::Value& v, CanvasSettings& out);
void read_json(const persist::Value& v, Timeline& out);
void read_json(const persist::Value& v, MediaSource& out);

}  // namespace vantrel_models
