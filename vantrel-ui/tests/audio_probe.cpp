/*
 * Routes the clip inspector's edit callbacks into the call log inherited from CallLog, each under
 * its handler's name without the "_handler" ending and with its arguments in order. Construction
 * runs the same reset() that a test calls again later, so both leave the same wiring and an empty
 * log.
 */
#include "audio_probe.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"

namespace vantrel_ui::testing {

AudioProbe::AudioProbe(UiGlobals* g) : globals_(g) { reset(); }

void AudioProbe::reset() {
  clear();
  UiGlobals* g = globals_.data();
  // The QPointer turns null once the globals are destroyed; the log is then still emptied, but
  // nothing is installed.
  if (!g) return;
  handlers::install_properties_query_handlers(*g);
  handlers::install_geometry_handlers(*g);
  ClipInspector* ci = g->clip_inspector();
  // Each lambda captures this, so the probe has to outlive any call made through these handlers.
  ci->set_clip_audio_handler.set([this](const QString& id, double gain, double fade_in, double fade_out) {
    record("set_clip_audio", {id, gain, fade_in, fade_out});
  });
  ci->set_clip_fades_handler.set(
      [this](const QString& id, double fade_in, double fade_out) { record("set_clip_fades", {id, fade_in, fade_out}); });
  ci->set_denoise_handler.set([this](const QString& id, bool on) { record("set_denoise", {id, on}); });
  ci->set_param_keyframe_handler.set([this](const QString& id, const QString& param, qint64 tick, double value,
                                            double second, kinds::KeyframeEasing easing) {
    // The easing is logged as its integer value, so it is compared as a number.
    record("set_param_keyframe", {id, param, tick, value, second, static_cast<int>(easing)});
  });
  ci->remove_param_keyframe_handler.set([this](const QString& id, const QString& param, qint64 tick) {
    record("remove_param_keyframe", {id, param, tick});
  });
  ci->detect_beats_handler.set([this](const QString& id) { record("detect_beats", {id}); });
  ci->clear_beats_handler.set([this](const QString& id) { record("clear_beats", {id}); });
  ci->duck_under_voice_handler.set([this](const QString& id) { record("duck_under_voice", {id}); });
}

}  // namespace vantrel_ui::testing
