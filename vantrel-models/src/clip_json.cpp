/*
 * Turns clips, their content sources and their effects into JSON and back. The writers leave out
 * optional fields that hold their usual value, and the readers fill a freshly built object, so a
 * missing key keeps whatever the struct starts with; the tests in the writers must agree with
 * those starting values. Each reader hands persist::read_record a key table and a callback, which
 * receives the position of the key in that table and picks the field by it. The public readers
 * build a local object and assign it to the caller's only once the whole record has been read.
 */
#include "vantrel_models/clip_json.hpp"

#include <algorithm>

#include "vantrel_models/generator_json.hpp"
#include "vantrel_models/param_json.hpp"
#include "vantrel_models/time_json.hpp"

namespace vantrel_models {

using persist::RecordDesc;
using persist::Value;
using persist::Writer;

void write_json(Writer& w, const EffectInstance& e) {
  w.begin_object();
  w.key("effect_id");
  w.string(e.effect_id);
  if (!e.params.empty()) {
    // Sorted by the bytes of the parameter ids, whatever the map's order.
    std::vector<const std::pair<const std::string, ScalarParam>*> entries;
    // Pointers are sorted instead of entries, which avoids copying ids and curves. They stay valid
    // because the map is not changed while they are in use.
    entries.reserve(e.params.size());
    for (const auto& entry : e.params) entries.push_back(&entry);
    // Ids are unique in the map, so there are no ties and equal contents give the same output on
    // each save.
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    w.key("params");
    w.begin_array();
    for (const auto* entry : entries) {
      // Each parameter becomes a two-element array of id and value, the shape read_pairs takes
      // apart again when reading.
      w.begin_array();
      w.string(entry->first);
      write_json(w, entry->second);
      w.end_array();
    }
    w.end_array();
  }
  w.end_object();
}

namespace {
constexpr std::string_view kEffectKeys[] = {"effect_id", "params"};
// Bit n of the mask stands for key n: 0b01 covers "effect_id", which is always written, and leaves
// out "params", which is skipped when empty.
const RecordDesc kEffect{"EffectInstance", kEffectKeys, 0b01};
constexpr std::string_view kMediaKeys[] = {"media", "source"};
const RecordDesc kMediaPayload{"Media", kMediaKeys, 0b11, {}, -1, false, "struct variant"};
// The reader tests these by position, 0 for "Media" and 1 for "Generated", so the order matters.
constexpr std::string_view kContentNames[] = {"Media", "Generated"};
// The position of a key here is its case number in the Clip reader. Putting a key in the middle
// shifts the cases, the mask bits and the array length of 18, so all of them have to move
// together.
constexpr std::string_view kClipKeys[] = {"id", "content", "timeline", "link", "transform", "speed",
                                          "reversed", "speed_curve", "preserve_pitch", "volume",
                                          "fade_in", "fade_out", "denoise", "crop", "flip_h",
                                          "flip_v", "effects", "beats", "origin", "left_retime"};
// The array form holds the keys before "origin".
const RecordDesc kClip{"Clip", kClipKeys, 0b111, {}, -1, true, {}, 18};
constexpr std::string_view kOriginKeys[] = {"source", "length", "offset", "speed_curve", "anchor", "ramp_map"};
// The array form holds the keys before "anchor".
const RecordDesc kOrigin{"RetimeOrigin", kOriginKeys, 0b111, {}, -1, true, {}, 4};
constexpr std::string_view kRampMapKeys[] = {"source", "length", "speed_curve"};
const RecordDesc kRampMap{"RampMap", kRampMapKeys, 0b111, {}, -1, false};
constexpr std::string_view kLeftKeys[] = {"origin", "speed", "reversed", "speed_curve", "length", "source"};
// The set bits are 4 and 5, "length" and "source", the two keys write_left emits without a
// condition.
const RecordDesc kLeft{"LeftRetime", kLeftKeys, 0b110000, {}, -1, false};

void write_origin(Writer& w, const RetimeOrigin& o) {
  w.begin_object();
  w.key("source");
  write_json(w, o.source);
  w.key("length");
  w.sint(o.length);
  w.key("offset");
  w.sint(o.offset);
  const float* c = o.speed_curve.constant_value();
  // constant_value gives null for a keyframed curve, so only a plain constant of exactly 1 is left
  // out. A curve with keyframes is written even if each of them is 1.
  if (!(c && *c == 1.0f)) {
    w.key("speed_curve");
    write_json(w, o.speed_curve);
  }
  if (o.anchor != 0) {
    w.key("anchor");
    w.sint(o.anchor);
  }
  // Inside the ramp map all three keys are written, even a constant curve of 1, because the mask
  // of kRampMap covers all three.
  if (o.ramp_map) {
    w.key("ramp_map");
    w.begin_object();
    w.key("source");
    write_json(w, o.ramp_map->source);
    w.key("length");
    w.sint(o.ramp_map->length);
    w.key("speed_curve");
    write_json(w, o.ramp_map->speed_curve);
    w.end_object();
  }
  w.end_object();
}

void write_origin(Writer& w, const RetimeOrigin& o);

void write_left(Writer& w, const LeftRetime& l) {
  w.begin_object();
  if (l.origin) {
    w.key("origin");
    write_origin(w, *l.origin);
  }
  // Comparing the two halves treats any equal ratio as normal speed: 2/2 is dropped just like 1/1,
  // and the exact numbers are not kept.
  if (l.speed.num != l.speed.den) {
    w.key("speed");
    write_json(w, l.speed);
  }
  if (l.reversed) {
    w.key("reversed");
    w.boolean(true);
  }
  const float* c = l.speed_curve.constant_value();
  if (!(c && *c == 1.0f)) {
    w.key("speed_curve");
    write_json(w, l.speed_curve);
  }
  w.key("length");
  w.sint(l.length);
  w.key("source");
  write_json(w, l.source);
  w.end_object();
}

// Declared early because read_left calls it ahead of its definition.
RetimeOrigin read_origin(const Value& v);

LeftRetime read_left(const Value& v) {
  LeftRetime l;
  persist::read_record(v, kLeft, [&](int i, const Value& f) {
    switch (i) {
      case 0:
        // An explicit null means the same as a missing key: no origin.
        if (f.is_null()) l.origin.reset();
        else l.origin = read_origin(f);
        break;
      case 1: read_json(f, l.speed); break;
      case 2: l.reversed = persist::read_bool(f); break;
      case 3: read_json(f, l.speed_curve); break;
      case 4: l.length = persist::read_i64(f); break;
      default: read_json(f, l.source); break;
    }
  });
  return l;
}

RetimeOrigin read_origin(const Value& v) {
  RetimeOrigin o;
  persist::read_record(v, kOrigin, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, o.source); break;
      case 1: o.length = persist::read_i64(f); break;
      case 2: o.offset = persist::read_i64(f); break;
      case 3: read_json(f, o.speed_curve); break;
      case 4: o.anchor = persist::read_i64(f); break;
      // Position 5, "ramp_map". The nested record is read into a local first, so the optional is
      // set only when the whole map has been read.
      default: {
        RampMap m;
        persist::read_record(f, kRampMap, [&](int k, const Value& g) {
          switch (k) {
            case 0: read_json(g, m.source); break;
            case 1: m.length = persist::read_i64(g); break;
            default: read_json(g, m.speed_curve); break;
          }
        });
        o.ramp_map = std::move(m);
        break;
      }
    }
  });
  return o;
}
}  // namespace

void read_json(const Value& v, EffectInstance& out) {
  EffectInstance e;
  persist::read_record(v, kEffect, [&](int i, const Value& f) {
    if (i == 0) {
      e.effect_id = persist::read_string(f);
      return;
    }
    // Reached only for position 1, "params".
    persist::read_pairs(f, [&](const Value& key, const Value& value) {
      std::string id = persist::read_string(key);
      ScalarParam p;
      read_json(value, p);
      // If an id appears twice, the later pair replaces the earlier one.
      e.params.insert_or_assign(std::move(id), std::move(p));
    });
  });
  out = std::move(e);
}

// The content is an object with a single key naming the variant, such as {"Media": {"media": ...,
// "source": ...}}. Whatever is not media is written as generated, so a third kind of source would
// need its own branch here and in the reader.
void write_json(Writer& w, const ClipSource& c) {
  w.begin_object();
  if (const auto* m = c.media()) {
    w.key("Media");
    w.begin_object();
    w.key("media");
    write_json(w, m->media);
    w.key("source");
    write_json(w, m->source);
    w.end_object();
  } else {
    w.key("Generated");
    write_json(w, c.generated()->generator);
  }
  w.end_object();
}

void read_json(const Value& v, ClipSource& out) {
  // Maps a variant name to its position in kContentNames. Nothing is returned after the failure
  // call, so this relies on that call not coming back.
  auto index = [](std::string_view name) -> size_t {
    if (name == kContentNames[0]) return 0;
    if (name == kContentNames[1]) return 1;
    persist::fail_unknown_variant(name, kContentNames);
  };
  // A bare string can never be valid, since both variants carry data. The name is still looked up
  // first, so an unknown name is reported as such, while "Media" fails as a wrong type with
  // "struct variant".
  if (v.is_string()) {
    size_t i = index(v.as_string());
    persist::fail_invalid_type_text("unit variant", i == 0 ? "struct variant" : "newtype variant");
  }
  if (!v.is_object()) persist::fail_invalid_type(v, "string or map");
  // This has to come before members_begin is dereferenced, because an empty object has no first
  // member.
  if (v.size() != 1) persist::fail_invalid_value("map", "map with a single key");
  const persist::Member& m = *v.members_begin();
  if (index(m.key) == 0) {
    ClipSource::Media media;
    persist::read_record(m.value, kMediaPayload, [&](int i, const Value& f) {
      if (i == 0) read_json(f, media.media);
      else read_json(f, media.source);
    });
    out = media;
    return;
  }
  ClipSource::Generated g;
  read_json(m.value, g.generator);
  out = std::move(g);
}

void write_json(Writer& w, const Clip& c) {
  w.begin_object();
  w.key("id");
  write_json(w, c.id);
  w.key("content");
  write_json(w, c.content);
  w.key("timeline");
  write_json(w, c.timeline);
  // Unlike the optional fields further down, the link is always present and is null when the clip
  // has none.
  w.key("link");
  if (c.link) write_json(w, *c.link);
  else w.null();
  w.key("transform");
  write_json(w, c.transform);
  if (c.speed.num != c.speed.den) {
    w.key("speed");
    write_json(w, c.speed);
  }
  if (c.reversed) {
    w.key("reversed");
    w.boolean(true);
  }
  // True only for a constant of exactly 1; a keyframed parameter has no constant value and is
  // therefore always written.
  auto is_one = [](const ScalarParam& p) { return p.constant_value() && *p.constant_value() == 1.0f; };
  if (!is_one(c.speed_curve)) {
    w.key("speed_curve");
    write_json(w, c.speed_curve);
  }
  // The usual value is true here, so this flag is written only when false, the opposite of the
  // other booleans.
  if (!c.preserve_pitch) {
    w.key("preserve_pitch");
    w.boolean(false);
  }
  if (!is_one(c.volume)) {
    w.key("volume");
    write_json(w, c.volume);
  }
  if (c.fade_in != 0) {
    w.key("fade_in");
    w.sint(c.fade_in);
  }
  if (c.fade_out != 0) {
    w.key("fade_out");
    w.sint(c.fade_out);
  }
  if (c.denoise) {
    w.key("denoise");
    w.boolean(true);
  }
  // The full frame, origin 0,0 and size 1 by 1, counts as no crop. The comparison is exact, so a
  // width of 0.9999 is still saved.
  if (!(c.crop.x == 0.0f && c.crop.y == 0.0f && c.crop.w == 1.0f && c.crop.h == 1.0f)) {
    w.key("crop");
    write_json(w, c.crop);
  }
  if (c.flip_h) {
    w.key("flip_h");
    w.boolean(true);
  }
  if (c.flip_v) {
    w.key("flip_v");
    w.boolean(true);
  }
  if (!c.effects.empty()) {
    w.key("effects");
    w.begin_array();
    for (const auto& e : c.effects) write_json(w, e);
    w.end_array();
  }
  if (!c.beats.empty()) {
    w.key("beats");
    w.begin_array();
    for (int64_t b : c.beats) w.sint(b);
    w.end_array();
  }
  if (c.origin) {
    w.key("origin");
    write_origin(w, *c.origin);
  }
  if (c.left_retime) {
    w.key("left_retime");
    write_left(w, *c.left_retime);
  }
  w.end_object();
}

void read_json(const Value& v, Clip& out) {
  Clip c;
  persist::read_record(v, kClip, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, c.id); break;
      case 1: read_json(f, c.content); break;
      case 2: read_json(f, c.timeline); break;
      case 3:
        if (f.is_null()) {
          c.link.reset();
        } else {
          // Read into a plain local because the field is an optional and has no value to read into
          // yet.
          LinkId link;
          read_json(f, link);
          c.link = link;
        }
        break;
      case 4: read_json(f, c.transform); break;
      case 5: read_json(f, c.speed); break;
      case 6: c.reversed = persist::read_bool(f); break;
      case 7: read_json(f, c.speed_curve); break;
      case 8: c.preserve_pitch = persist::read_bool(f); break;
      case 9: read_json(f, c.volume); break;
      case 10: c.fade_in = persist::read_i64(f); break;
      case 11: c.fade_out = persist::read_i64(f); break;
      case 12: c.denoise = persist::read_bool(f); break;
      case 13: read_json(f, c.crop); break;
      case 14: c.flip_h = persist::read_bool(f); break;
      case 15: c.flip_v = persist::read_bool(f); break;
      case 16: {
        auto items = persist::read_seq(f);
        // Sized up front so that each element can be read in place, keeping the order of the
        // array.
        c.effects.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) read_json(items[k], c.effects[k]);
        break;
      }
      case 17: {
        auto items = persist::read_seq(f);
        c.beats.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) c.beats[k] = persist::read_i64(items[k]);
        break;
      }
      case 18:
        if (f.is_null()) c.origin.reset();
        else c.origin = read_origin(f);
        break;
      // Position 19, "left_retime". A key added after it needs its own case, or it would be read
      // as a left retime.
      default:
        if (f.is_null()) c.left_retime.reset();
        else c.left_retime = read_left(f);
        break;
    }
  });
  out = std::move(c);
}

}  // namespace vantrel_models
