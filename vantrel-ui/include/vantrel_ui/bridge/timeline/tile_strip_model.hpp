#pragma once
// The tiles of one clip's filmstrip or waveform strip as a list model that is
// updated in place: the strip asks through `refresh` with plain numbers, the
// model asks the program's strip renderer and rewrites its rows where they
// are. So the tiles never pass through the script engine, and a zoom or
// scroll step that lays the same tiles again (or moves them) reuses the tile
// items instead of making new ones.
//
// UI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVector>

#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class TileStripModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // Filmstrip tiles (pictures) when true, else waveform tiles.
  Q_PROPERTY(bool filmstrip READ filmstrip WRITE set_filmstrip NOTIFY filmstrip_changed)
  Q_PROPERTY(QString media_id READ media_id WRITE set_media_id NOTIFY media_id_changed)
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  struct Row {
    double x = 0.0;
    double width = 0.0;
    QVariant image;
  };
  enum Role { XRole = Qt::UserRole + 1, WidthRole, ImageRole };

  explicit TileStripModel(QObject* parent = nullptr);

  bool filmstrip() const { return filmstrip_; }
  void set_filmstrip(bool v);
  QString media_id() const { return media_id_; }
  void set_media_id(const QString& v);
  int count() const { return static_cast<int>(rows_.size()); }

  // Asks the renderer for the tiles of the clip's chunks first_chunk ..
  // last_chunk and brings the rows to them; answers the number of tiles.
  // Numbers the same as last time ask nothing: the strip calls this at every
  // scroll step, and the renderer's answer changes only with its revision or
  // with the medium (`epoch`, raised by the strip when the medium changes).
  Q_INVOKABLE int refresh(double source_start_s, qint64 duration_ticks, int rate_num, int rate_den,
                          double speed, double px_per_tick, int first_chunk, int last_chunk,
                          int revision, int epoch = 0);
  // Brings the rows to `tiles` (records with x, width and image).
  void update(const QVariantList& tiles);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void filmstrip_changed();
  void media_id_changed();
  void count_changed();

 private:
  struct Query {
    double source_start_s = 0.0;
    qint64 duration_ticks = 0;
    int rate_num = 0, rate_den = 0;
    double speed = 1.0, px_per_tick = 0.0;
    int first_chunk = 0, last_chunk = 0, revision = 0, epoch = 0;
    bool operator==(const Query&) const = default;
  };
  void ask();

  bool filmstrip_ = true;
  QString media_id_;
  bool asked_ = false;  // whether `refresh` has given the numbers yet
  Query query_;
  QVector<Row> rows_;
};

}  // namespace vantrel_ui
