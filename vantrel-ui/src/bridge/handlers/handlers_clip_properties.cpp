// The clip inspectors' edits. Each turns its values into at most one editor
// command; the outcome comes back as the next project snapshot.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>

#include "convert.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/properties/audio.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/handler_rules/editing.hpp"

namespace vantrel_ui::handlers {

namespace vm = vantrel_models;
using convert::utf8;

namespace {

// The two speed-curve refusals log as warnings under kWorkerTarget; the other refusals below log
// as errors under kTarget.
constexpr const char* kTarget = "vantrel_ui";
constexpr const char* kWorkerTarget = "vantrel_ui::preview_worker";

// Used for both setting and previewing a text, so the preview is built from the same content and
// style as the edit that follows it. Style fields the inspector leaves out keep the defaults of
// convert::style_of.
vm::Generator text_content(const QString& text, const QVariant& style) {
  vm::Generator::Text t;
  t.content = utf8(text);
  t.style = handler_rules::text_style_from(convert::style_of(style));
  return vm::Generator{std::move(t)};
}

// The keyframe rows of one parameter of a clip in the session's record.
std::vector<projection::KeyframeRow> keyframes_of(UiGlobals& g, const QString& clip_id, const QString& param) {
  std::vector<projection::KeyframeRow> rows;
  // The record names the list after the parameter: "anchor" is read from "anchor_keyframes". A
  // name without such a field gives an empty list, not an error.
  const QString field = (param == "anchor" ? QStringLiteral("anchor") : param) + QStringLiteral("_keyframes");
  const QVariantMap timeline = g.session()->project().value("timeline").toMap();
  // Tracks, clips and keyframes are each read through list_of, so the walk works whether the
  // record holds them as row models or as plain lists.
  for (const QVariant& t : convert::list_of(timeline.value("tracks"))) {
    for (const QVariant& cv : convert::list_of(t.toMap().value("clips"))) {
      const QVariantMap clip = cv.toMap();
      if (clip.value("id").toString() != clip_id) continue;
      for (const QVariant& kv : convert::list_of(clip.value(field))) {
        const QVariantMap k = kv.toMap();
        projection::KeyframeRow row;
        row.x1 = k.value("x1").toFloat();
        row.x2 = k.value("x2").toFloat();
        row.y1 = k.value("y1").toFloat();
        row.y2 = k.value("y2").toFloat();
        row.easing = k.value("easing").toInt();
        row.tick = k.value("tick").toLongLong();
        rows.push_back(row);
      }
      // The first clip with this id ends the search, even when it has no keyframes for the
      // parameter.
      return rows;
    }
  }
  // An id that is no longer in the project ends here with no rows, which the caller treats like a
  // clip without keyframes.
  return rows;
}

// Volume and fades. A gain beyond the audio section's control (0 to 200 %) is
// brought into it; a value that is not a finite number is refused, so a bad
// field never silences a clip or removes its fades.
void install_clip_audio_handlers(ClipInspector& ci, const std::shared_ptr<EditorCommands>& c) {
  // Both audio handlers go through this one check, so a fade edit is refused on the same terms as
  // a volume edit. The lambda is copied into each handler and brings its own share of the commands
  // object with it.
  auto send = [c](const QString& id, std::optional<double> gain, double fade_in, double fade_out) {
    // The three values stand or fall together: if one of them is refused, nothing is sent, and the
    // clip keeps its present volume and fades.
    const auto edit = properties::checked_audio_edit(gain, fade_in, fade_out);
    if (!edit) {
      VLOG_ERROR(kTarget, "set-clip-audio ignored: a value is not a finite number", {"clip_id", utf8(id)});
      return;
    }
    c->set_clip_audio(utf8(id), edit->gain, edit->fade_in_s, edit->fade_out_s);
  };
  ci.set_clip_audio_handler.set([send](const QString& id, double volume, double fade_in, double fade_out) {
    send(id, volume, fade_in, fade_out);
  });
  // A fades-only edit has no volume to give, so the gain is left empty instead of being filled
  // with a number that would be taken for a new volume.
  ci.set_clip_fades_handler.set(
      [send](const QString& id, double fade_in, double fade_out) { send(id, std::nullopt, fade_in, fade_out); });
}

}  // namespace

void install_clip_properties_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands) {
  ClipInspector* ci = globals.clip_inspector();
  // Each handler below captures its own copy of this shared pointer, so the commands object lives
  // at least as long as any handler that may call it. The globals are held weakly instead, and the
  // handler that uses them checks that they still exist.
  const auto c = std::move(commands);
  QPointer<UiGlobals> weak(&globals);

  ci->set_speed_handler.set([c](const QString& id, int num, int den, bool reversed) {
    c->set_clip_speed(utf8(id), num, den, reversed);
  });
  ci->set_pitch_handler.set([c](const QString& id, bool keep) { c->set_clip_pitch(utf8(id), keep); });
  ci->set_denoise_handler.set([c](const QString& id, bool on) { c->set_denoise(utf8(id), on); });
  ci->apply_speed_preset_handler.set([c](const QString& id, const QString& preset) {
    // An unknown preset sends no command at all, so the clip's present speed curve stays as it is.
    auto curve = handler_rules::speed_preset_curve(utf8(preset));
    if (!curve) {
      VLOG_WARN(kWorkerTarget, "set-speed-curve ignored: unknown preset", {"preset", handler_rules::trimmed(utf8(preset))});
      return;
    }
    c->set_speed_curve(utf8(id), std::move(*curve));
  });
  ci->set_speed_point_handler.set([c](const QString& id, int index, double value) {
    // The check has to come before the cast: -1 as an unsigned 32-bit number would become
    // 4294967295 and name a point far beyond any curve.
    if (index < 0) {
      VLOG_WARN(kWorkerTarget, "set-speed-curve-point ignored: negative index", {"index", index});
      return;
    }
    c->set_speed_curve_point(utf8(id), static_cast<std::uint32_t>(index), static_cast<float>(value));
  });
  install_clip_audio_handlers(*ci, c);
  ci->duck_under_voice_handler.set([c](const QString& id) { c->duck_under_voice(utf8(id)); });
  ci->detect_beats_handler.set([c](const QString& id) { c->detect_beats(utf8(id)); });
  ci->clear_beats_handler.set([c](const QString& id) { c->clear_beats(utf8(id)); });
  ci->set_crop_handler.set(
      [c](const QString& id, double left, double top, double right, double bottom, bool flip_h, bool flip_v) {
        // The crop and both flips travel in one command, so a change to any of them sends the
        // whole set and the caller must pass the current value of the others.
        c->set_clip_crop(utf8(id), handler_rules::crop_from_edges(left, top, right, bottom), flip_h, flip_v);
      });
  ci->fit_fill_handler.set([c](const QString& id, bool fill, qint64 tick) { c->fit_fill(utf8(id), fill, tick); });
  ci->set_param_keyframe_handler.set(
      [c, weak](const QString& id, const QString& param, qint64 tick, double value, double second,
                kinds::KeyframeEasing easing_kind) {
        const int easing = static_cast<int>(easing_kind);
        // The result is a pair: its first part tells the command which parameter is meant, its
        // second carries the value to set. It is empty for an unknown name, and then nothing is
        // sent.
        auto code = handler_rules::param_code(utf8(param), static_cast<float>(value), static_cast<float>(second));
        if (!code) {
          VLOG_ERROR(kTarget, "ignoring keyframe on unknown param", {"param", utf8(param)});
          return;
        }
        // A bezier keyframe set again keeps the curve the user shaped: the
        // inspector has no control points of its own to send.
        std::optional<std::array<float, 4>> kept;
        // 4 is the bezier easing. Just this case needs the old curve, so the walk through the
        // project record is skipped for the others. If the globals are gone, kept stays empty and
        // the keyframe is still set.
        if (easing == 4) {
          if (UiGlobals* g = weak.data()) kept = handler_rules::bezier_at(keyframes_of(*g, id, param), tick);
        }
        c->set_param_keyframe(utf8(id), code->first, tick, code->second, handler_rules::keyframe_easing(easing, kept));
      });
  ci->remove_param_keyframe_handler.set([c](const QString& id, const QString& param, qint64 tick) {
    // The zeros are placeholders: a removal uses just the first part of the pair, which identifies
    // the parameter, and never reads the value.
    auto code = handler_rules::param_code(utf8(param), 0.0f, 0.0f);
    if (!code) {
      VLOG_ERROR(kTarget, "ignoring keyframe removal on unknown param", {"param", utf8(param)});
      return;
    }
    c->remove_param_keyframe(utf8(id), code->first, tick);
  });
  ci->set_generator_handler.set([c](const QString& id, const QString& text, const QVariant& style) {
    c->set_generator(utf8(id), text_content(text, style));
  });
  // Takes the same text and style as the set handler plus a tick, which goes along with the
  // preview.
  ci->preview_generator_handler.set([c](const QString& id, const QString& text, const QVariant& style, qint64 tick) {
    c->preview_generator(utf8(id), text_content(text, style), tick);
  });
  // Text and shape inspectors clear through the same command, which names no clip, so neither
  // needs to say whose preview was showing.
  ci->clear_text_preview_handler.set([c](qint64 tick) { c->clear_generator_preview(tick); });
  ci->clear_shape_preview_handler.set([c](qint64 tick) { c->clear_generator_preview(tick); });
  // Numbers from QML arrive as doubles and are narrowed to float here, in the set and the preview
  // handler alike, so both send the same size.
  ci->set_shape_size_handler.set([c](const QString& id, double w, double h) {
    c->set_shape_size(utf8(id), static_cast<float>(w), static_cast<float>(h));
  });
  ci->preview_shape_size_handler.set([c](const QString& id, double w, double h, qint64 tick) {
    c->preview_shape_size(utf8(id), static_cast<float>(w), static_cast<float>(h), tick);
  });
}

// Wires the effect, transition and whole-tick keyframe callbacks to one shared commands object.
// Effects are addressed by clip, index and effect name together, while a transition is removed or
// resized by the id alone.
void install_effect_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands) {
  EffectsState* e = globals.effects_state();
  const auto c = std::move(commands);
  e->add_effect_handler.set([c](const QString& id, const QString& effect) { c->add_effect(utf8(id), utf8(effect)); });
  e->remove_effect_handler.set([c](const QString& id, int index, const QString& effect) {
    // A negative index names no effect; reading it as the first would remove
    // an effect the user did not point at.
    const auto at = handler_rules::effect_index(index);
    if (!at) {
      VLOG_ERROR(kTarget, "remove-effect ignored: negative effect index", {"index", index});
      return;
    }
    c->remove_effect(utf8(id), *at, utf8(effect));
  });
  e->set_effect_param_handler.set(
      [c](const QString& id, int index, const QString& effect, const QString& param, double value) {
        // The same rule as for removal: an index of -1 is logged and dropped, so no parameter
        // changes on an effect the user did not point at.
        const auto at = handler_rules::effect_index(index);
        if (!at) {
          VLOG_ERROR(kTarget, "set-effect-param ignored: negative effect index", {"index", index});
          return;
        }
        c->set_effect_param(utf8(id), *at, utf8(effect), utf8(param), static_cast<float>(value));
      });
  e->add_transition_handler.set(
      [c](const QString& id, const QString& transition) { c->add_transition(utf8(id), utf8(transition)); });
  e->remove_transition_handler.set([c](const QString& id) { c->remove_transition(utf8(id)); });
  e->set_transition_duration_handler.set(
      [c](const QString& id, qint64 duration) { c->set_transition_duration(utf8(id), duration); });

  KeyframeActions* k = globals.keyframe_actions();
  // These two name a clip and a tick but no parameter, unlike remove_param_keyframe, which also
  // says which parameter's keyframe is meant.
  k->remove_keyframes_handler.set([c](const QString& id, qint64 tick) { c->remove_keyframes(utf8(id), tick); });
  k->retime_keyframes_handler.set(
      [c](const QString& id, qint64 from, qint64 to) { c->retime_keyframes(utf8(id), from, to); });
}

}  // namespace vantrel_ui::handlers
