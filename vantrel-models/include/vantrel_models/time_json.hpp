#pragma once
// JSON forms of the time values and ids: rationals, times and ranges as objects
// with their rates written out in full, ids as bare unsigned integers.

#include "vantrel_models/ids.hpp"
#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/time.hpp"

namespace vantrel_models {

void write_json(persist::Writer& w, const Rational& r);
void write_json(persist::Writer& w, const RationalTime& t);
void write_json(persist::Writer& w, const TimeRange& r);
template <class Tag>
void write_json(persist::Writer& w, TypedId<Tag> id) { w.uint(id.value); }

// Readers throw persist::ReadError with the message a user sees.
void read_json(const persist::Value& v, Rational& out);
void read_json(const persist::Value& v, RationalTime& out);
void read_json(const persist::Value& v, TimeRange& out);
template <class Tag>
void read_json(const persist::Value& v, TypedId<Tag>& out) { out.value = persist::read_u64(v); }

}  // namespace vantrel_models
