#pragma once
// Test stand-in for the program side of the timeline's clips and rows: the
// program's own handlers answer the selection and keyframe questions; the
// fade, keyframe, tile, track-flag and snap callbacks record their arguments
// and answer with what the test set (snap results, tile pictures).

#include "vantrel_ui/ui_globals.hpp"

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
  // Answers of the snap helpers (fields as their records).
  Q_PROPERTY(QVariantMap move_answer MEMBER move_answer_)
  Q_PROPERTY(QVariantMap trim_answer MEMBER trim_answer_)
  Q_PROPERTY(QVariantMap group_answer MEMBER group_answer_)
  Q_PROPERTY(QVariantMap drop_answer MEMBER drop_answer_)
  Q_PROPERTY(QVariantList candidates MEMBER candidates_)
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
  QVariantMap move_answer_;
  QVariantMap trim_answer_;
  QVariantMap group_answer_;
  QVariantMap drop_answer_;
  QVariantList candidates_;
};

}  // namespace vantrel_ui::testing
