#include "vantrel_models/generator_json.hpp"

namespace vantrel_models {

using persist::RecordDesc;
using persist::Value;
using persist::Writer;

namespace {

constexpr std::string_view kShapeNames[] = {"Rectangle", "Ellipse"};
constexpr std::string_view kCaseNames[] = {"Normal", "Upper", "Lower", "Title"};
constexpr std::string_view kAlignHNames[] = {"Left", "Center", "Right"};
constexpr std::string_view kAlignVNames[] = {"Top", "Middle", "Bottom"};
constexpr std::string_view kGeneratorNames[] = {"Text", "SolidColor", "Shape", "Sticker",
                                                "Effect", "Filter", "Adjustment"};

void write_rgba(Writer& w, const Rgba& c) {
  w.begin_array();
  for (uint8_t x : c) w.uint(x);
  w.end_array();
}

}  // namespace

TextStyle file_default_text_style() {
  TextStyle s;
  s.font = "";
  s.size = 90.0f;
  s.case_ = TextCase::Normal;
  s.fill = {255, 255, 255, 255};
  s.letter_spacing = 0.0f;
  s.line_spacing = 1.2f;
  s.align_h = TextAlignH::Center;
  s.align_v = TextAlignV::Middle;
  s.wrap = true;
  return s;
}

void write_json(Writer& w, Shape s) { w.string(kShapeNames[static_cast<size_t>(s)]); }
void write_json(Writer& w, TextCase c) { w.string(kCaseNames[static_cast<size_t>(c)]); }
void write_json(Writer& w, TextAlignH a) { w.string(kAlignHNames[static_cast<size_t>(a)]); }
void write_json(Writer& w, TextAlignV a) { w.string(kAlignVNames[static_cast<size_t>(a)]); }
void read_json(const Value& v, Shape& out) { out = static_cast<Shape>(persist::read_unit_enum(v, kShapeNames)); }
void read_json(const Value& v, TextCase& out) { out = static_cast<TextCase>(persist::read_unit_enum(v, kCaseNames)); }
void read_json(const Value& v, TextAlignH& out) {
  out = static_cast<TextAlignH>(persist::read_unit_enum(v, kAlignHNames));
}
void read_json(const Value& v, TextAlignV& out) {
  out = static_cast<TextAlignV>(persist::read_unit_enum(v, kAlignVNames));
}

void write_json(Writer& w, const TextStyle& s) {
  w.begin_object();
  w.key("font");
  w.string(s.font);
  w.key("size");
  w.f32(s.size);
  w.key("bold");
  w.boolean(s.bold);
  w.key("italic");
  w.boolean(s.italic);
  w.key("underline");
  w.boolean(s.underline);
  w.key("case");
  write_json(w, s.case_);
  w.key("fill");
  write_rgba(w, s.fill);
  w.key("letter_spacing");
  w.f32(s.letter_spacing);
  w.key("line_spacing");
  w.f32(s.line_spacing);
  w.key("align_h");
  write_json(w, s.align_h);
  w.key("align_v");
  write_json(w, s.align_v);
  w.key("wrap");
  w.boolean(s.wrap);
  w.key("stroke");
  if (s.stroke) {
    w.begin_object();
    w.key("rgba");
    write_rgba(w, s.stroke->rgba);
    w.key("width");
    w.f32(s.stroke->width);
    w.end_object();
  } else {
    w.null();
  }
  w.key("background");
  if (s.background) {
    w.begin_object();
    w.key("rgba");
    write_rgba(w, s.background->rgba);
    w.key("radius");
    w.f32(s.background->radius);
    w.end_object();
  } else {
    w.null();
  }
  w.key("shadow");
  if (s.shadow) {
    w.begin_object();
    w.key("rgba");
    write_rgba(w, s.shadow->rgba);
    w.key("blur");
    w.f32(s.shadow->blur);
    w.key("distance");
    w.f32(s.shadow->distance);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

namespace {

constexpr std::string_view kStyleKeys[] = {"font", "size", "bold", "italic", "underline",
                                           "case", "fill", "letter_spacing", "line_spacing", "align_h",
                                           "align_v", "wrap", "stroke", "background", "shadow"};
const RecordDesc kStyle{"TextStyle", kStyleKeys, 0};
constexpr std::string_view kStrokeKeys[] = {"rgba", "width"};
const RecordDesc kStroke{"TextStroke", kStrokeKeys, 0b11};
constexpr std::string_view kBackgroundKeys[] = {"rgba", "radius"};
const RecordDesc kBackground{"TextBackground", kBackgroundKeys, 0b11};
constexpr std::string_view kShadowKeys[] = {"rgba", "blur", "distance"};
const RecordDesc kShadow{"TextShadow", kShadowKeys, 0b111};

// The payloads of the generators with data: objects only.
constexpr std::string_view kTextKeys[] = {"content", "style"};
const RecordDesc kTextPayload{"Text", kTextKeys, 0b01, {}, -1, false, "struct variant"};
constexpr std::string_view kSolidKeys[] = {"rgba"};
const RecordDesc kSolidPayload{"SolidColor", kSolidKeys, 0b1, {}, -1, false, "struct variant"};
constexpr std::string_view kShapeKeys[] = {"shape", "rgba", "width", "height"};
const RecordDesc kShapePayload{"Shape", kShapeKeys, 0b0001, {}, -1, false, "struct variant"};

template <class T, class F>
void read_optional_record(const Value& v, std::optional<T>& out, const RecordDesc& d, F&& field) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  T rec;
  persist::read_record(v, d, [&](int i, const Value& f) { field(rec, i, f); });
  out = rec;
}

}  // namespace

void read_json(const Value& v, TextStyle& out) {
  TextStyle s = file_default_text_style();
  persist::read_record(v, kStyle, [&](int i, const Value& f) {
    switch (i) {
      case 0: s.font = persist::read_string(f); break;
      case 1: s.size = persist::read_f32(f); break;
      case 2: s.bold = persist::read_bool(f); break;
      case 3: s.italic = persist::read_bool(f); break;
      case 4: s.underline = persist::read_bool(f); break;
      case 5: read_json(f, s.case_); break;
      case 6: s.fill = persist::read_rgba(f); break;
      case 7: s.letter_spacing = persist::read_f32(f); break;
      case 8: s.line_spacing = persist::read_f32(f); break;
      case 9: read_json(f, s.align_h); break;
      case 10: read_json(f, s.align_v); break;
      case 11: s.wrap = persist::read_bool(f); break;
      case 12:
        read_optional_record(f, s.stroke, kStroke, [](TextStroke& r, int j, const Value& x) {
          if (j == 0) r.rgba = persist::read_rgba(x);
          else r.width = persist::read_f32(x);
        });
        break;
      case 13:
        read_optional_record(f, s.background, kBackground, [](TextBackground& r, int j, const Value& x) {
          if (j == 0) r.rgba = persist::read_rgba(x);
          else r.radius = persist::read_f32(x);
        });
        break;
      default:
        read_optional_record(f, s.shadow, kShadow, [](TextShadow& r, int j, const Value& x) {
          if (j == 0) r.rgba = persist::read_rgba(x);
          else if (j == 1) r.blur = persist::read_f32(x);
          else r.distance = persist::read_f32(x);
        });
        break;
    }
  });
  out = std::move(s);
}

void write_json(Writer& w, const Generator& g) {
  size_t index = g.value.index();
  if (index >= 3) {
    w.string(kGeneratorNames[index]);
    return;
  }
  w.begin_object();
  w.key(kGeneratorNames[index]);
  w.begin_object();
  if (const auto* t = g.get_if<Generator::Text>()) {
    w.key("content");
    w.string(t->content);
    w.key("style");
    write_json(w, t->style);
  } else if (const auto* c = g.get_if<Generator::SolidColor>()) {
    w.key("rgba");
    write_rgba(w, c->rgba);
  } else if (const auto* s = g.get_if<Generator::Shape>()) {
    w.key("shape");
    write_json(w, s->shape);
    w.key("rgba");
    write_rgba(w, s->rgba);
    w.key("width");
    w.f32(s->width);
    w.key("height");
    w.f32(s->height);
  }
  w.end_object();
  w.end_object();
}

namespace {

size_t generator_index(std::string_view name) {
  for (size_t i = 0; i < std::size(kGeneratorNames); ++i) {
    if (kGeneratorNames[i] == name) return i;
  }
  persist::fail_unknown_variant(name, kGeneratorNames);
}

Generator read_payload(size_t index, const Value& p) {
  switch (index) {
    case 0: {
      Generator::Text t{"", file_default_text_style()};
      persist::read_record(p, kTextPayload, [&](int i, const Value& f) {
        if (i == 0) t.content = persist::read_string(f);
        else read_json(f, t.style);
      });
      return t;
    }
    case 1: {
      Generator::SolidColor c;
      persist::read_record(p, kSolidPayload, [&](int, const Value& f) { c.rgba = persist::read_rgba(f); });
      return c;
    }
    case 2: {
      Generator::Shape s{Shape::Rectangle, {255, 255, 255, 255}, 960.0f, 540.0f};
      persist::read_record(p, kShapePayload, [&](int i, const Value& f) {
        switch (i) {
          case 0: read_json(f, s.shape); break;
          case 1: s.rgba = persist::read_rgba(f); break;
          case 2: s.width = persist::read_f32(f); break;
          default: s.height = persist::read_f32(f); break;
        }
      });
      return s;
    }
    default:
      if (!p.is_null()) persist::fail_invalid_type(p, "unit");
      switch (index) {
        case 3: return Generator::Sticker{};
        case 4: return Generator::Effect{};
        case 5: return Generator::Filter{};
        default: return Generator::Adjustment{};
      }
  }
}

}  // namespace

void read_json(const Value& v, Generator& out) {
  if (v.is_string()) {
    size_t i = generator_index(v.as_string());
    if (i < 3) persist::fail_invalid_type_text("unit variant", "struct variant");
    out = read_payload(i, Value::null());
    return;
  }
  if (v.is_object()) {
    if (v.size() != 1) persist::fail_invalid_value("map", "map with a single key");
    const persist::Member& m = *v.members_begin();
    out = read_payload(generator_index(m.key), m.value);
    return;
  }
  persist::fail_invalid_type(v, "string or map");
}

}  // namespace vantrel_models
