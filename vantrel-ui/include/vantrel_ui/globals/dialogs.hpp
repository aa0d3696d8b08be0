#pragma once
// The dialogs' globals: canvas, export job and settings.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

class CanvasActions : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(CanvasActions)
  VANTREL_CALLBACK(void, apply_canvas, (vantrel_ui::kinds::CanvasAspect aspect, const QColor& background),
                   (aspect, background))
};

class ExportState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ExportState)
  VANTREL_PROPERTY(bool, finished, false)
  VANTREL_PROPERTY(bool, failed, false)
  VANTREL_PROPERTY(int, frames_done, 0)
  VANTREL_PROPERTY(int, frames_total, 0)
  VANTREL_PROPERTY(QString, destination)
  VANTREL_PROPERTY(double, progress, 0.0)
  VANTREL_PROPERTY(bool, running, false)
  VANTREL_PROPERTY(QString, status_message)
  VANTREL_CALLBACK(void, browse, (), ())
  VANTREL_CALLBACK(void, cancel, (), ())
  VANTREL_CALLBACK(void, reveal, (), ())
  VANTREL_CALLBACK(void, start,
                   (const QString& destination, int resolution, int frame_rate, int quality),
                   (destination, resolution, frame_rate, quality))
 public:
  // Back to idle: not running, no progress, no counts, no outcome, no text.
  Q_INVOKABLE void reset_job();
  // Frame counts as the job reports them: each clamped to the int range, the
  // progress done / total within 0..1 (0 while the total is 0).
  void set_frame_counts(qint64 done, qint64 total);
  // Whether something already exists at `path` (a dangling link counts), so
  // the dialog asks before an export replaces it. An empty path is false.
  Q_INVOKABLE bool destination_exists(const QString& path) const;
  // "W × H", the size an export at this resolution choice (0: the canvas)
  // writes from the canvas as the project record gives it.
  Q_INVOKABLE QString output_size(int aspect, double canvas_width, double canvas_height, int resolution) const;
  WeakHandle<ExportState> as_weak();
};

class SettingsState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(SettingsState)
  VANTREL_PROPERTY(QString, ai_api_key)
  VANTREL_PROPERTY(QString, ai_api_key_env)
  VANTREL_PROPERTY(QString, ai_base_url)
  VANTREL_PROPERTY(QString, ai_model)
  VANTREL_PROPERTY(bool, connection_ok, false)
  VANTREL_PROPERTY(QString, connection_message)
  VANTREL_PROPERTY(bool, testing_connection, false)
  VANTREL_PROPERTY(bool, autosave_enabled, true)
  VANTREL_PROPERTY(int, autosave_interval, 30)
  VANTREL_PROPERTY(double, cache_limit_gb, 50.0)
  VANTREL_PROPERTY(QString, cache_location)
  // What the Cache page says of this run's cache beside its location (no
  // disk cache, the folder being another copy's); empty when all is as set.
  VANTREL_PROPERTY(QString, cache_note)
  VANTREL_PROPERTY(QString, cache_size, QStringLiteral("\u2014"))
  VANTREL_PROPERTY(QString, config_path)
  VANTREL_CALLBACK(void, measure_cache, (), ())
  VANTREL_CALLBACK(void, reveal_cache, (), ())
  VANTREL_CALLBACK(void, reveal_config, (), ())
  VANTREL_CALLBACK(void, save, (), ())
  VANTREL_CALLBACK(void, test_connection, (), ())
};

}  // namespace vantrel_ui
