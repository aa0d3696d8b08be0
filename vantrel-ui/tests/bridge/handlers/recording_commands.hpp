/*
 * Turns calls on the editor command interface into text that a test can compare with what it
 * expects. The static helpers each turn one kind of argument into a short form, the overrides put
 * those forms into a line, and the line goes to the end of one shared list, so the list keeps the
 * order of the calls. Nothing is carried out and no state of an editor is kept, so a command has
 * no effect on the ones after it. The comparison is by exact text, so a change to a helper's
 * format changes the expected lines of all commands that use it.
 */
#pragma once
// A stand-in for the preview worker's command sink: every command becomes one
// line of text ("name(arg, arg, ...)"), so a table can state what a callback
// must send.

#include "vantrel_ui/bridge/handlers/editor_commands.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace vantrel_ui::testing {

// Each method is marked override, so a changed signature in EditorCommands stops the build here
// instead of leaving a command unrecorded.
class RecordingCommands final : public handlers::EditorCommands {
 public:
  // One entry per call, oldest first. Nothing here empties it, so a test that checks several steps
  // with one recorder clears it between them or counts on from the earlier entries.
  std::vector<std::string> sent;

  // The comma goes before each item but the first, so two ids give "[7,8]" and no ids give "[]".
  // Items go in as they are, without quotes.
  static std::string list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
    return s + "]";
  }
  // Returns std::string, not a literal, because callers such as set_magnet join it to a literal
  // with +, which does not compile for two character pointers.
  static std::string flag(bool b) { return b ? "true" : "false"; }
  // The seven numbers have no labels, so their order is the format: position, anchor, scale,
  // rotation, opacity. The g format drops trailing zeros and keeps six significant digits: 1.0
  // reads "1" and 1234567 reads "1.23457e+06", so smaller differences do not show.
  static std::string sample(const vantrel_models::TransformSample& t) {
    return fmt::format("{:g},{:g},{:g},{:g},{:g},{:g},{:g}", t.position_x, t.position_y, t.anchor_x, t.anchor_y,
                       t.scale, t.rotation, t.opacity);
  }
  // Tries each kind in turn and gives "other" for one it has no text for. Only part of a generator
  // is written, for example "text:Hi:size=48:bold"; a test that needs the remaining fields reads
  // last_generator.
  static std::string generator(const vantrel_models::Generator& g) {
    if (auto* t = g.get_if<vantrel_models::Generator::Text>()) {
      return fmt::format("text:{}:size={:g}{}{}{}", t->content, t->style.size, t->style.bold ? ":bold" : "",
                         t->style.italic ? ":italic" : "", t->style.underline ? ":underline" : "");
    }
    // Only the first three channels are written, so colours that differ in the fourth give the
    // same text.
    if (auto* s = g.get_if<vantrel_models::Generator::SolidColor>()) {
      return fmt::format("solid:{},{},{}", s->rgba[0], s->rgba[1], s->rgba[2]);
    }
    // Shapes other than Ellipse read "rect": an ellipse of 20 by 10 gives "ellipse:20x10".
    if (auto* s = g.get_if<vantrel_models::Generator::Shape>()) {
      return fmt::format("{}:{:g}x{:g}", s->shape == vantrel_models::Shape::Ellipse ? "ellipse" : "rect", s->width,
                         s->height);
    }
    return "other";
  }
  // The kind's number is the index into the names, so the table must keep the order of EasingKind,
  // and a new kind needs its name at the matching place. The control points are added only for
  // bezier.
  static std::string easing(const vantrel_models::Easing& e) {
    static const char* names[] = {"linear", "ease_in", "ease_out", "ease_in_out", "bezier"};
    std::string s = names[static_cast<int>(e.kind)];
    if (e.kind == vantrel_models::EasingKind::bezier) {
      s += fmt::format("({:g},{:g},{:g},{:g})", e.points[0], e.points[1], e.points[2], e.points[3]);
    }
    return s;
  }
  // A float is written bare, as "0.5", and a Vec2 in parentheses, as "(1,2)", so the two cannot be
  // confused. If the variant held some other type, std::get would throw.
  static std::string value(const vantrel_models::ParamValue& v) {
    if (auto* f = std::get_if<float>(&v)) return fmt::format("{:g}", *f);
    const auto& p = std::get<vantrel_models::Vec2>(v);
    return fmt::format("({:g},{:g})", p.x, p.y);
  }
  // The wording comes from the models' own debug_string, so expected lines follow any change made
  // there.
  static std::string param(const vantrel_models::ClipParam& p) { return vantrel_models::debug_string(p); }

  void request_frame(std::int64_t tick) override { sent.push_back(fmt::format("request_frame({})", tick)); }
  void drop_media(std::string m, std::string t, std::int64_t start, std::int64_t row, bool insert) override {
    sent.push_back(fmt::format("drop_media({},{},{},{},{})", m, t, start, row, flag(insert)));
  }
  void drop_generator(std::string t, vantrel_models::Generator g, std::int64_t start, std::int64_t duration,
                      std::int64_t row) override {
    sent.push_back(fmt::format("drop_generator({},{},{},{},{})", t, generator(g), start, duration, row));
  }
  // Row comes before start here, the reverse of drop_media, and both are plain integers; the
  // labels in the text make a swapped pair easy to see.
  void move_clip(std::string c, std::string t, std::int64_t row, std::int64_t start, bool insert) override {
    sent.push_back(fmt::format("move_clip({},{},row={},start={},{})", c, t, row, start, flag(insert)));
  }
  // Each move reads clip>track@start, so clip 7 going to track 12 at tick 300 gives
  // "move_clip_group([7>12@300])". The whole group is one entry, which tells it from several
  // move_clip calls.
  void move_clip_group(std::vector<handlers::MoveEntry> moves) override {
    std::vector<std::string> parts;
    for (auto& [c, t, s] : moves) parts.push_back(fmt::format("{}>{}@{}", c, t, s));
    sent.push_back("move_clip_group(" + list(parts) + ")");
  }
  void trim_clip(std::string c, std::int64_t start, std::int64_t d) override {
    sent.push_back(fmt::format("trim_clip({},{},{})", c, start, d));
  }
  void delete_clips(std::vector<std::string> ids) override { sent.push_back("delete_clips(" + list(ids) + ")"); }
  void split_clip(std::string c, std::int64_t tick) override { sent.push_back(fmt::format("split_clip({},{})", c, tick)); }
  void copy(std::vector<std::string> ids) override { sent.push_back("copy(" + list(ids) + ")"); }
  void paste(std::int64_t tick) override { sent.push_back(fmt::format("paste({})", tick)); }
  void duplicate(std::vector<std::string> ids) override { sent.push_back("duplicate(" + list(ids) + ")"); }
  void unlink(std::vector<std::string> ids) override { sent.push_back("unlink(" + list(ids) + ")"); }
  void undo() override { sent.push_back("undo()"); }
  void redo() override { sent.push_back("redo()"); }
  void set_magnet(bool on) override { sent.push_back("set_magnet(" + flag(on) + ")"); }
  void set_linkage(bool on) override { sent.push_back("set_linkage(" + flag(on) + ")"); }
  // fmt writes a std::uint8_t as a number, not a character, so code 2 reads "2". The colour parts
  // in set_canvas rely on the same.
  void set_track_flag(std::string t, bool v, std::uint8_t code) override {
    sent.push_back(fmt::format("set_track_flag({},{},{})", t, flag(v), code));
  }
  void add_marker(std::string label, std::string colour, std::int64_t tick) override {
    sent.push_back(fmt::format("add_marker({},{},{})", label, colour, tick));
  }
  void remove_marker(std::string id) override { sent.push_back(fmt::format("remove_marker({})", id)); }
  void set_canvas(std::uint32_t aspect, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    sent.push_back(fmt::format("set_canvas({},{},{},{})", aspect, r, g, b));
  }
  void preview_transform(std::string c, std::int64_t tick, vantrel_models::TransformSample t) override {
    sent.push_back(fmt::format("preview_transform({},{},{})", c, tick, sample(t)));
  }
  void set_transform(std::string c, std::int64_t tick, vantrel_models::TransformSample t) override {
    sent.push_back(fmt::format("set_transform({},{},{})", c, tick, sample(t)));
  }
  void clear_transform_preview(std::int64_t tick) override {
    sent.push_back(fmt::format("clear_transform_preview({})", tick));
  }
  // The generator is copied, not moved, into last_generator because the next line still reads it.
  void set_generator(std::string c, vantrel_models::Generator g) override {
    last_generator = g;
    sent.push_back(fmt::format("set_generator({},{})", c, generator(g)));
  }
  // Shares last_generator with set_generator, so the later of the two calls wins. The tick at the
  // end is present only in the preview form.
  void preview_generator(std::string c, vantrel_models::Generator g, std::int64_t tick) override {
    last_generator = g;
    sent.push_back(fmt::format("preview_generator({},{},{})", c, generator(g), tick));
  }
  void clear_generator_preview(std::int64_t tick) override {
    sent.push_back(fmt::format("clear_generator_preview({})", tick));
  }
  void set_shape_size(std::string c, float w, float h) override {
    sent.push_back(fmt::format("set_shape_size({},{:g},{:g})", c, w, h));
  }
  void preview_shape_size(std::string c, float w, float h, std::int64_t tick) override {
    sent.push_back(fmt::format("preview_shape_size({},{:g},{:g},{})", c, w, h, tick));
  }
  void set_clip_speed(std::string c, std::int32_t n, std::int32_t d, bool r) override {
    sent.push_back(fmt::format("set_clip_speed({},{},{},{})", c, n, d, flag(r)));
  }
  void set_clip_pitch(std::string c, bool p) override { sent.push_back(fmt::format("set_clip_pitch({},{})", c, flag(p))); }
  void set_denoise(std::string c, bool d) override { sent.push_back(fmt::format("set_denoise({},{})", c, flag(d))); }
  // Tells only whether a curve was given; its points are not in the text.
  void set_speed_curve(std::string c, std::optional<vantrel_models::ScalarParam> curve) override {
    sent.push_back(fmt::format("set_speed_curve({},{})", c, curve ? "curve" : "none"));
  }
  void set_speed_curve_point(std::string c, std::uint32_t i, float v) override {
    sent.push_back(fmt::format("set_speed_curve_point({},{},{:g})", c, i, v));
  }
  // A missing volume reads "keep", which sets it apart from a volume of 0: no volume with fades of
  // 0.5 and 0 gives "set_clip_audio(7,keep,0.5,0)".
  void set_clip_audio(std::string c, std::optional<float> vol, float in, float out) override {
    sent.push_back(fmt::format("set_clip_audio({},{},{:g},{:g})", c, vol ? fmt::format("{:g}", *vol) : "keep", in, out));
  }
  void duck_under_voice(std::string m) override { sent.push_back(fmt::format("duck_under_voice({})", m)); }
  void detect_beats(std::string c) override { sent.push_back(fmt::format("detect_beats({})", c)); }
  void clear_beats(std::string c) override { sent.push_back(fmt::format("clear_beats({})", c)); }
  void set_clip_crop(std::string c, vantrel_models::CropRect r, bool h, bool v) override {
    sent.push_back(fmt::format("set_clip_crop({},{:g},{:g},{:g},{:g},{},{})", c, r.x, r.y, r.w, r.h, flag(h), flag(v)));
  }
  void fit_fill(std::string c, bool fill, std::int64_t tick) override {
    sent.push_back(fmt::format("fit_fill({},{},{})", c, flag(fill), tick));
  }
  // Value and easing may hold commas of their own, but these stand inside parentheses, as in
  // "bezier(0.25,0,1,1)".
  void set_param_keyframe(std::string c, vantrel_models::ClipParam p, std::int64_t tick, vantrel_models::ParamValue v,
                          vantrel_models::Easing e) override {
    sent.push_back(fmt::format("set_param_keyframe({},{},{},{},{})", c, param(p), tick, value(v), easing(e)));
  }
  void remove_param_keyframe(std::string c, vantrel_models::ClipParam p, std::int64_t tick) override {
    sent.push_back(fmt::format("remove_param_keyframe({},{},{})", c, param(p), tick));
  }
  void retime_keyframes(std::string c, std::int64_t from, std::int64_t to) override {
    sent.push_back(fmt::format("retime_keyframes({},{},{})", c, from, to));
  }
  void remove_keyframes(std::string c, std::int64_t tick) override {
    sent.push_back(fmt::format("remove_keyframes({},{})", c, tick));
  }
  void add_effect(std::string c, std::string e) override { sent.push_back(fmt::format("add_effect({},{})", c, e)); }
  void remove_effect(std::string c, std::uint32_t i, std::string e) override {
    sent.push_back(fmt::format("remove_effect({},{},{})", c, i, e));
  }
  void set_effect_param(std::string c, std::uint32_t i, std::string e, std::string p, float v) override {
    sent.push_back(fmt::format("set_effect_param({},{},{},{},{:g})", c, i, e, p, v));
  }
  void add_transition(std::string c, std::string t) override { sent.push_back(fmt::format("add_transition({},{})", c, t)); }
  void remove_transition(std::string c) override { sent.push_back(fmt::format("remove_transition({})", c)); }
  void set_transition_duration(std::string c, std::int64_t d) override {
    sent.push_back(fmt::format("set_transition_duration({},{})", c, d));
  }
  // Only the file name of the slot is written, so the expected text does not depend on the
  // directory the test uses. From here on several commands separate arguments with a comma and a
  // space, which expected lines must match.
  void restore_autosave(const std::filesystem::path& slot, const std::optional<std::string>& source) override {
    sent.push_back(fmt::format("restore_autosave({}, {})", slot.filename().string(), source.value_or("none")));
  }
  void import_media(const std::filesystem::path& p) override { sent.push_back(fmt::format("import_media({})", p.string())); }
  void relink(const std::string& id, const std::filesystem::path& p) override {
    sent.push_back(fmt::format("relink({}, {})", id, p.string()));
  }
  void relink_folder(const std::filesystem::path& p) override { sent.push_back(fmt::format("relink_folder({})", p.string())); }
  void check_media() override { sent.push_back("check_media()"); }
  // fmt writes a bool as true or false, the same words flag gives.
  void new_session(bool if_saved) override { sent.push_back(fmt::format("new_session({})", if_saved)); }
  void autosave() override { sent.push_back("autosave()"); }
  void open(const std::filesystem::path& p, bool if_saved) override {
    sent.push_back(fmt::format("open({}, {})", p.string(), if_saved));
  }
  // Optional parts are left out when they do not apply. No path gives "save(current)"; path b,
  // replace_changed set and replacing c give "save(b, replace over c)".
  void save(const std::optional<std::filesystem::path>& p, bool replace_changed,
            const std::filesystem::path& replacing) override {
    sent.push_back(fmt::format("save({}{}{})", p ? p->string() : "current", replace_changed ? ", replace" : "",
                               replacing.empty() ? "" : " over " + replacing.string()));
  }
  void delete_media(std::string m, bool r) override { sent.push_back(fmt::format("delete_media({},{})", m, flag(r))); }
  // The recorded name is "export", not the method's name. An unset height reads "canvas" and an
  // unset frame rate "timeline", so a test can tell an unset choice from a number.
  void export_video(handler_rules::ExportSettings s) override {
    sent.push_back(fmt::format("export({},{},{},{})", s.path.string(),
                               s.target_height ? std::to_string(*s.target_height) : "canvas",
                               s.frame_rate ? std::to_string(*s.frame_rate) : "timeline", s.quality));
  }
  void cancel_export() override { sent.push_back("cancel_export()"); }

  // The full value from the latest set_generator or preview_generator, empty until one is called.
  // drop_generator does not touch it, and clear_generator_preview does not reset it.
  std::optional<vantrel_models::Generator> last_generator;
};

}  // namespace vantrel_ui::testing
