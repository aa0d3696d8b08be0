#pragma once
// JSON forms of the schema header and the track kinds.

#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/schema.hpp"
#include "vantrel_models/track_kind.hpp"

namespace vantrel_models {

// An object with "version", "kind" and, when not empty, "extensions".
void write_json(persist::Writer& w, const ProjectSchema& s);
// Either the object (or array) form, or a bare version number meaning kind
// "vantrel.project". Anything else fails with the one untagged-enum message.
void read_json(const persist::Value& v, ProjectSchema& out);

void write_json(persist::Writer& w, TrackKind k);
void read_json(const persist::Value& v, TrackKind& out);

}  // namespace vantrel_models
