/*
 * Puts recording callbacks on a UiGlobals so a test can see which clip, keyframe, tile and track
 * commands were issued and with what arguments. Construction and reset() share one path: empty the
 * log, drop the pictures, then install the callbacks. The tile callbacks also answer, with a strip
 * layout built around whichever picture is set when they are called.
 */
#include "clip_probe.hpp"

#include "vantrel_ui/bridge/base/records.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QUrl>

#include <algorithm>

namespace vantrel_ui::testing {

ClipProbe::ClipProbe(UiGlobals* g) : globals_(g) { reset(); }

// The globals must still exist here, because install() dereferences them. A picture a test needs
// has to be set after this call.
void ClipProbe::reset() {
  clear();
  tile_image_ = QVariant();
  waveform_image_ = QVariant();
  install();
}

QVariant ClipProbe::picture(const QString&, const QString& colour, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(colour));
  return QVariant::fromValue(image);
}

void ClipProbe::deliver_tiles() { globals_->strip_renderer()->advance_strip_revision(); }

// Tiles of `w` px laid from the clip's start over the visible chunks with one
// tile of margin, as the program lays them (no source offset here).
QVariantList ClipProbe::tiles(const QString& kind, const QString& media_id, qint64 duration,
                              double px_per_tick, int first, int last, const QVariant& image) {
  // The list stays empty when the id is not a whole number, when the duration or scale is not
  // positive, or when the clip ends before the range begins.
  QVariantList out;
  bool numeric = false;
  media_id.toLongLong(&numeric);
  if (!numeric || duration <= 0 || px_per_tick <= 0) return out;
  const double w = kind == QLatin1String("filmstrip") ? 64.0 : 128.0;
  // Chunks are 256 px wide. For filmstrip chunk 1 alone on a long clip, left is 192 and right is
  // 576, so tiles 3 to 8 are laid at x 192 to 512.
  const double left = std::max(first * 256.0 - w, 0.0);
  const double right = std::min((last + 1) * 256.0 + w, duration * px_per_tick);
  if (right <= left) return out;
  // Starting from a whole tile index keeps x on one grid whatever the range; the list stops at 256
  // tiles.
  for (int i = static_cast<int>(left / w); i * w < right && out.size() < 256; ++i) {
    out << QVariantMap{{"image", image}, {"x", i * w}, {"width", w}};
  }
  return out;
}

void ClipProbe::install() {
  UiGlobals* g = globals_;
  // The program's own answers to the pure questions (selection by link
  // group, keyframe ticks); what follows records the commands.
  handlers::install_properties_query_handlers(*g);
  handlers::install_geometry_handlers(*g);
  // The callbacks capture a bare this, so the probe must outlive every call made through them.
  g->clip_inspector()->set_clip_fades_handler.set(
      [this](const QString& clip, double in, double out) { record("set_clip_fades", {clip, in, out}); });
  KeyframeActions* keys = g->keyframe_actions();
  keys->remove_keyframes_handler.set(
      [this](const QString& clip, qint64 tick) { record("remove_keyframes", {clip, tick}); });
  keys->retime_keyframes_handler.set([this](const QString& clip, qint64 from, qint64 to) {
    record("retime_keyframes", {clip, from, to});
  });
  StripRenderer* strips = g->strip_renderer();
  strips->filmstrip_tile_handler.set([this](const QString& media, double, qint64 duration, int, int,
                                            double, double px, int first, int last, int revision) {
    record("filmstrip_tile", {media, duration, px, first, last, revision});
    return tiles("filmstrip", media, duration, px, first, last, tile_image_);
  });
  strips->waveform_tile_handler.set([this](const QString& media, double, qint64 duration, int, int,
                                           double, double px, int first, int last, int revision) {
    record("waveform_tile", {media, duration, px, first, last, revision});
    return tiles("waveform", media, duration, px, first, last, waveform_image_);
  });
  Session* s = g->session();
  s->set_track_flag_handler.set([this](const QString& track, const QString& flag, bool value) {
    record("set_track_flag", {track, flag, value});
  });
}

}  // namespace vantrel_ui::testing
