/*
 * Brings what QML passes as a variant into the types the editor commands take. List arguments go
 * through list_of first, which levels row models, JavaScript arrays and plain variant lists, and
 * texts_of and moves_of then read the elements one by one. Nothing here reports an error: a value
 * that does not convert comes out empty or zero.
 */
#pragma once
// Reading the UI's callback arguments into plain values: texts, id lists from
// a JavaScript array or a row model, move rows and the text inspector's style
// record. Internal to the shell's handlers.

#include <QColor>
#include <QJSValue>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "vantrel_ui/projection/session_rows.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"

namespace vantrel_ui::handlers::convert {

inline std::string utf8(const QString& s) { return s.toStdString(); }

// A list argument as records or values, in order.
inline QVariantList list_of(const QVariant& value) {
  if (auto* model = qobject_cast<RowModel*>(value.value<QObject*>())) return model->to_list();
  // The exact type is checked because other types may convert to a QJSValue too; just a real one
  // needs unwrapping before toList can see its elements.
  if (value.canConvert<QJSValue>() && value.userType() == qMetaTypeId<QJSValue>()) {
    return value.value<QJSValue>().toVariant().toList();
  }
  return value.toList();
}

inline std::vector<std::string> texts_of(const QVariant& value) {
  std::vector<std::string> out;
  for (const QVariant& v : list_of(value)) out.push_back(utf8(v.toString()));
  return out;
}

inline std::vector<MoveEntry> moves_of(const QVariant& value) {
  std::vector<MoveEntry> out;
  for (const QVariant& v : list_of(value)) {
    // No row is dropped: one without "start" gives 0 and one without ids gives empty texts, so
    // entries match the input one to one.
    const QVariantMap row = v.toMap();
    out.emplace_back(utf8(row.value("clip_id").toString()), utf8(row.value("track_id").toString()),
                     static_cast<std::int64_t>(row.value("start").toLongLong()));
  }
  return out;
}

inline projection::Colour colour_of(const QVariant& v) {
  // Text converts as well: "#80ff0000" gives red 255 and alpha 128. Channels run from 0 to 255, so
  // the casts below lose nothing.
  const QColor c = v.value<QColor>();
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

// The text inspector's style record; a missing field keeps its default.
inline projection::TextStyleRow style_of(const QVariant& value) {
  QVariantMap m = value.toMap();
  // A style still wrapped as a JavaScript object can come out of toMap empty, so it is unwrapped
  // and read again.
  if (m.isEmpty() && value.userType() == qMetaTypeId<QJSValue>()) m = value.value<QJSValue>().toVariant().toMap();
  projection::TextStyleRow r;
  // Presence decides, not validity: a field that is there but does not convert replaces the
  // default with zero or false.
  auto f = [&](const char* k, float& out) { if (m.contains(k)) out = m.value(k).toFloat(); };
  auto b = [&](const char* k, bool& out) { if (m.contains(k)) out = m.value(k).toBool(); };
  auto i = [&](const char* k, std::int32_t& out) { if (m.contains(k)) out = m.value(k).toInt(); };
  auto c = [&](const char* k, projection::Colour& out) { if (m.contains(k)) out = colour_of(m.value(k)); };
  if (m.contains("font")) r.font = utf8(m.value("font").toString());
  f("size", r.size);
  f("letter_spacing", r.letter_spacing);
  f("line_spacing", r.line_spacing);
  b("bold", r.bold);
  b("italic", r.italic);
  b("underline", r.underline);
  b("wrap", r.wrap);
  // The key is "case", but the member has another name because case is a reserved word in C++.
  i("case", r.text_case);
  i("align_h", r.align_h);
  i("align_v", r.align_v);
  c("fill", r.fill);
  b("stroke_on", r.stroke_on);
  c("stroke_color", r.stroke_color);
  f("stroke_width", r.stroke_width);
  b("background_on", r.background_on);
  c("background_color", r.background_color);
  f("background_opacity", r.background_opacity);
  f("background_radius", r.background_radius);
  b("shadow_on", r.shadow_on);
  c("shadow_color", r.shadow_color);
  f("shadow_opacity", r.shadow_opacity);
  f("shadow_blur", r.shadow_blur);
  f("shadow_distance", r.shadow_distance);
  return r;
}

}  // namespace vantrel_ui::handlers::convert
