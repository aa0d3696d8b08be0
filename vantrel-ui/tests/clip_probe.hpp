#pragma once
// Test stand-in for the program side of the timeline's clips and rows: the
// program's own handlers answer the selection, keyframe and snap questions;
// the fade, keyframe, tile and track-flag callbacks record their arguments,
// and the strip tiles answer with the pictures the test set.

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class ClipProbe : public CallLog {
  Q_OBJECT
  // The picture of every tile (a QImage); empty for tiles not rendered yet.
  Q_PROPERTY(QVariant tile_image MEMBER tile_image_)
  Q_PROPERTY(QVariant waveform_image MEMBER waveform_image_)
 public:
  explicit ClipProbe(UiGlobals* globals);

  // (Re)installs every handler and forgets calls and answers; call after
  // Probe.fresh_globals() in a test's init().
  Q_INVOKABLE void reset();
  // A solid picture, as a tile carries it.
  Q_INVOKABLE QVariant picture(const QString& name, const QString& colour, int width, int height);
  // Sets `StripRenderer.strip_revision` forward, as a delivery would.
  Q_INVOKABLE void deliver_tiles();

 private:
  void install();
  QVariantList tiles(const QString& kind, const QString& media_id, qint64 duration,
                     double px_per_tick, int first, int last, const QVariant& image);

  QPointer<UiGlobals> globals_;
  QVariant tile_image_;
  QVariant waveform_image_;
};

}  // namespace vantrel_ui::testing
