/*
 * Stores rates, times and time ranges as nested JSON records: a range holds two times and a time
 * holds its rate, so the overloads call one another from the outside in.
 */
#include "vantrel_models/time_json.hpp"

namespace vantrel_models {

using persist::RecordDesc;
using persist::Value;
using persist::Writer;

void write_json(Writer& w, const Rational& r) {
  w.begin_object();
  w.key("num");
  w.sint(r.num);
  w.key("den");
  w.sint(r.den);
  w.end_object();
}

// 24 ticks at 30/1 become {"value":24,"rate":{"num":30,"den":1}}.
void write_json(Writer& w, const RationalTime& t) {
  w.begin_object();
  w.key("value");
  w.sint(t.value);
  w.key("rate");
  write_json(w, t.rate);
  w.end_object();
}

void write_json(Writer& w, const TimeRange& r) {
  w.begin_object();
  w.key("start");
  write_json(w, r.start);
  w.key("duration");
  write_json(w, r.duration);
  w.end_object();
}

namespace {
// The callbacks below receive a position in these arrays, so the order of the keys and the
// branches must change together.
constexpr std::string_view kRationalKeys[] = {"num", "den"};
constexpr std::string_view kTimeKeys[] = {"value", "rate"};
constexpr std::string_view kRangeKeys[] = {"start", "duration"};
const RecordDesc kRational{"Rational", kRationalKeys, 0b11};
const RecordDesc kTime{"RationalTime", kTimeKeys, 0b11};
const RecordDesc kRange{"TimeRange", kRangeKeys, 0b11};
}  // namespace

// Fields go straight into out, so an exception partway can leave it half filled. Signs are not
// looked at here; rescale_ticks answers a rate that is not positive with 0.
void read_json(const Value& v, Rational& out) {
  persist::read_record(v, kRational, [&](int i, const Value& f) {
    if (i == 0) out.num = persist::read_i32(f);
    else out.den = persist::read_i32(f);
  });
}

void read_json(const Value& v, RationalTime& out) {
  persist::read_record(v, kTime, [&](int i, const Value& f) {
    if (i == 0) out.value = persist::read_i64(f);
    else read_json(f, out.rate);
  });
}

void read_json(const Value& v, TimeRange& out) {
  persist::read_record(v, kRange, [&](int i, const Value& f) {
    if (i == 0) read_json(f, out.start);
    else read_json(f, out.duration);
  });
}

}  // namespace vantrel_models
