#pragma once
// JSON form of the whole project document and its metadata.

#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/project.hpp"

namespace vantrel_models {

void write_json(persist::Writer& w, const ProjectMetadata& m);
void read_json(const persist::Value& v, ProjectMetadata& out);

// The document as saved: the current schema version and kind with the
// project's own extensions, then id, name, metadata, media and timeline.
// Throws persist::WriteError when a value cannot be written.
void write_json(persist::Writer& w, const Project& p);
// The project record of a document whose schema was already checked.
void read_json(const persist::Value& v, Project& out);

}  // namespace vantrel_models
