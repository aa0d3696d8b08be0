#pragma once
// JSON forms of clips, their content and their effects.

#include "vantrel_models/clip.hpp"
#include "vantrel_models/persist_read.hpp"

namespace vantrel_models {

void write_json(persist::Writer& w, const EffectInstance& e);
void write_json(persist::Writer& w, const ClipSource& c);
// Keys left out when they hold the value a reader puts in for them.
void write_json(persist::Writer& w, const Clip& c);

void read_json(const persist::Value& v, EffectInstance& out);
void read_json(const persist::Value& v, ClipSource& out);
void read_json(const persist::Value& v, Clip& out);

}  // namespace vantrel_models
