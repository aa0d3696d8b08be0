#include "vantrel_models/param_json.hpp"

namespace vantrel_models {

using persist::ReadError;
using persist::RecordDesc;
using persist::Value;
using persist::Writer;

namespace {

void write_value(Writer& w, float v) { w.f32(v); }
void write_value(Writer& w, Vec2 v) {
  w.begin_array();
  w.f32(v.x);
  w.f32(v.y);
  w.end_array();
}

template <class T>
void write_param(Writer& w, const Param<T>& p) {
  if (const T* c = p.constant_value()) {
    write_value(w, *c);
    return;
  }
  w.begin_object();
  w.key("kf");
  w.begin_array();
  for (const auto& k : *p.keyframes()) {
    w.begin_object();
    w.key("t");
    w.sint(k.t);
    w.key("v");
    write_value(w, k.v);
    if (k.e.kind != EasingKind::linear) {
      w.key("e");
      write_json(w, k.e);
    }
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// The constant forms: a number, or an array of exactly two numbers.
bool try_value(const Value& v, float& out) {
  if (!v.is_number()) return false;
  out = persist::read_f32(v);
  return true;
}
bool try_value(const Value& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {persist::read_f32(v[0]), persist::read_f32(v[1])};
  return true;
}

constexpr std::string_view kEasingNames[] = {"linear", "ease_in", "ease_out", "ease_in_out", "bezier"};

bool try_points(const Value& v, Easing& out) {
  if (!v.is_array() || v.size() != 4) return false;
  std::array<float, 4> p{};
  for (size_t i = 0; i < 4; ++i) {
    if (!v[i].is_number()) return false;
    p[i] = persist::read_f32(v[i]);
  }
  out = Easing{EasingKind::bezier, p};
  return true;
}

bool try_easing(const Value& v, Easing& out) {
  if (v.is_string()) {
    for (size_t i = 0; i < 4; ++i) {
      if (v.as_string() == kEasingNames[i]) {
        out = Easing{static_cast<EasingKind>(i), {}};
        return true;
      }
    }
    return false;
  }
  if (!v.is_object() || v.size() != 1) return false;
  const persist::Member& m = *v.members_begin();
  for (size_t i = 0; i < 4; ++i) {
    if (m.key == kEasingNames[i]) {
      if (!m.value.is_null()) return false;
      out = Easing{static_cast<EasingKind>(i), {}};
      return true;
    }
  }
  if (m.key != "bezier") return false;
  if (m.value.is_object()) {
    const Value* points = m.value.find("points");
    return points && try_points(*points, out);
  }
  if (m.value.is_array() && m.value.size() == 1) return try_points(m.value[0], out);
  return false;
}

template <class T>
bool try_keyframe(const Value& v, Keyframe<T>& out) {
  const Value* t = nullptr;
  const Value* val = nullptr;
  const Value* e = nullptr;
  if (v.is_object()) {
    t = v.find("t");
    val = v.find("v");
    e = v.find("e");
  } else if (v.is_array() && (v.size() == 2 || v.size() == 3)) {
    t = &v[0];
    val = &v[1];
    if (v.size() == 3) e = &v[2];
  }
  if (!t || !val) return false;
  if (!t->is_int()) return false;
  try {
    out.t = persist::read_i64(*t);
  } catch (const ReadError&) {
    return false;
  }
  if (!try_value(*val, out.v)) return false;
  out.e = Easing::linear();
  if (e && !try_easing(*e, out.e)) return false;
  return true;
}

template <class T>
void read_param(const Value& v, Param<T>& out) {
  // The keyed form first, then the constant; one message for every failure.
  if (v.is_object()) {
    const Value* kf = v.find("kf");
    if (kf && kf->is_array()) {
      typename Param<T>::Keyframes frames;
      frames.reserve(kf->size());
      bool ok = true;
      for (const Value& k : *kf) {
        Keyframe<T> frame;
        if (!try_keyframe(k, frame)) {
          ok = false;
          break;
        }
        frames.push_back(frame);
      }
      if (ok) {
        out = Param<T>::keyframed(std::move(frames));
        return;
      }
    }
  }
  T c{};
  if (try_value(v, c)) {
    out = Param<T>::constant(c);
    return;
  }
  persist::fail_untagged("Param");
}

}  // namespace

void write_json(Writer& w, const ScalarParam& p) { write_param(w, p); }
void write_json(Writer& w, const Vec2Param& p) { write_param(w, p); }

void write_json(Writer& w, const Easing& e) {
  if (e.kind != EasingKind::bezier) {
    w.string(kEasingNames[static_cast<size_t>(e.kind)]);
    return;
  }
  w.begin_object();
  w.key("bezier");
  w.begin_object();
  w.key("points");
  w.begin_array();
  for (float p : e.points) w.f32(p);
  w.end_array();
  w.end_object();
  w.end_object();
}

void read_json(const Value& v, ScalarParam& out) { read_param(v, out); }
void read_json(const Value& v, Vec2Param& out) { read_param(v, out); }

void write_json(Writer& w, const AnimatedTransform& t) {
  w.begin_object();
  w.key("position");
  write_json(w, t.position);
  const Vec2* anchor = t.anchor_point.constant_value();
  if (!anchor || anchor->x != 0.5f || anchor->y != 0.5f) {
    w.key("anchor_point");
    write_json(w, t.anchor_point);
  }
  w.key("scale");
  write_json(w, t.scale);
  w.key("rotation");
  write_json(w, t.rotation);
  w.key("opacity");
  write_json(w, t.opacity);
  w.end_object();
}

namespace {
constexpr std::string_view kTransformKeys[] = {"position", "anchor_point", "scale", "rotation", "opacity"};
const RecordDesc kTransform{"AnimatedTransform", kTransformKeys, 0};
constexpr std::string_view kCropKeys[] = {"x", "y", "w", "h"};
const RecordDesc kCrop{"CropRect", kCropKeys, 0b1111};
}  // namespace

void read_json(const Value& v, AnimatedTransform& out) {
  AnimatedTransform t;
  persist::read_record(v, kTransform, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, t.position); break;
      case 1: read_json(f, t.anchor_point); break;
      case 2: read_json(f, t.scale); break;
      case 3: read_json(f, t.rotation); break;
      default: read_json(f, t.opacity); break;
    }
  });
  out = std::move(t);
}

void write_json(Writer& w, const CropRect& c) {
  w.begin_object();
  w.key("x");
  w.f32(c.x);
  w.key("y");
  w.f32(c.y);
  w.key("w");
  w.f32(c.w);
  w.key("h");
  w.f32(c.h);
  w.end_object();
}

void read_json(const Value& v, CropRect& out) {
  float* fields[] = {&out.x, &out.y, &out.w, &out.h};
  persist::read_record(v, kCrop, [&](int i, const Value& f) { *fields[i] = persist::read_f32(f); });
}

}  // namespace vantrel_models
