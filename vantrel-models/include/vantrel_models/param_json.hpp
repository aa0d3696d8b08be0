#pragma once
// JSON forms of animated parameters, easings, transforms and crops.

#include "vantrel_models/param.hpp"
#include "vantrel_models/persist_read.hpp"

namespace vantrel_models {

// A constant as a number (or [x, y]); keyframes as {"kf": [...]}.
void write_json(persist::Writer& w, const ScalarParam& p);
void write_json(persist::Writer& w, const Vec2Param& p);
void write_json(persist::Writer& w, const Easing& e);
void write_json(persist::Writer& w, const AnimatedTransform& t);
void write_json(persist::Writer& w, const CropRect& c);

// Any failure inside a parameter is the one message
// "data did not match any variant of untagged enum Param".
void read_json(const persist::Value& v, ScalarParam& out);
void read_json(const persist::Value& v, Vec2Param& out);
void read_json(const persist::Value& v, AnimatedTransform& out);
void read_json(const persist::Value& v, CropRect& out);

}  // namespace vantrel_models
