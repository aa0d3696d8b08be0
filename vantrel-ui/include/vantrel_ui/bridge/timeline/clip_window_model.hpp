#pragma once
// bridge/timeline: the timeline's Qt items: the clip window of each lane (this
// header), the layers that paint its plain clips and its transitions with the
// pictures they share, the tile strips and the ruler's marks. UI thread; the
// painting layers build their scene-graph nodes while the UI thread waits.
//
// The clips of one track that lie near the visible part of the lanes, as a
// list model over the track's clip rows: a lane repeats its clip items over
// this instead of over every clip, so a long timeline costs items for what
// is on screen (and a margin), not for all of it.
//
// The window follows the scroll offset, the view's width and the zoom with
// some slack (timeline::clip_window), so most scroll and zoom steps leave it
// as it is. When it moves, the rows are brought to the new set in place:
// rows that stay keep their place (and their items), rows that leave are
// removed and rows that come in are inserted, in the source's order. Clips
// named in `pinned` (the one being dragged or trimmed, the selected one) stay
// whatever the window, so a gesture keeps its item while the view scrolls
// away from it.
//
// With `paint_plain`, a clip on a picture or sound lane that shows nothing
// but its body, tiles, sound fades, name band, badges and length at its
// width (no beat ticks or volume envelope) gets no item at all: it leaves
// the rows for the `painted` list, which the lane's PlainClipLayer draws in
// one item. A clip named in `whole`
// (selected, under the pointer) always gets its item, so everything a clip
// does on the pointer stays with the clip item.
//
// A row is placed by its "base_start" and "duration" fields and known by its
// "id"; every field of the source reads through unchanged. The roles are this
// model's own, by field name, so that a lane whose track gets a new clip list
// keeps reading the same fields.
//
// UI thread only.

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <QtQml/qqmlregistration.h>

#include "vantrel_ui/timeline/viewport.hpp"

namespace vantrel_ui {

class ClipWindowModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // The track's clip rows (a list model); anything else counts as no rows.
  Q_PROPERTY(QVariant source READ source WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(double scroll_x READ scroll_x WRITE set_scroll_x NOTIFY view_changed)
  Q_PROPERTY(double view_width READ view_width WRITE set_view_width NOTIFY view_changed)
  Q_PROPERTY(double zoom READ zoom WRITE set_zoom NOTIFY view_changed)
  Q_PROPERTY(QStringList pinned READ pinned WRITE set_pinned NOTIFY pinned_changed)
  // Whether plain clips are painted rather than given an item (only on
  // picture and sound lanes: `track_kind`).
  Q_PROPERTY(bool paint_plain READ paint_plain WRITE set_paint_plain NOTIFY compact_changed)
  Q_PROPERTY(int track_kind READ track_kind WRITE set_track_kind NOTIFY compact_changed)
  // Clips that always get their item while they are in the window.
  Q_PROPERTY(QStringList whole READ whole WRITE set_whole NOTIFY compact_changed)
  Q_PROPERTY(int painted_count READ painted_count NOTIFY painted_changed)
  // The window in ticks (both ends included).
  Q_PROPERTY(double first_tick READ first_tick NOTIFY window_changed)
  Q_PROPERTY(double last_tick READ last_tick NOTIFY window_changed)
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  // The fields of a source row the window and the painting read.
  struct RowFacts {
    QString key;
    bool placed = false;  // start and duration are finite numbers
    double start = 0.0, duration = 0.0;  // ticks
    QString media_id, kind, name, duration_text, speed_text;
    double source_start_s = 0.0, speed = 1.0, volume = 1.0;
    // The sound fades (seconds) and the clip's length in seconds.
    double fade_in = 0.0, fade_out = 0.0, duration_seconds = 0.0;
    bool has_audio = false, has_beats = false, has_fades = false;
    bool volume_keyed = false;
    bool operator==(const RowFacts&) const = default;
  };
  // A painted clip is drawn from its row's facts.
  using Painted = RowFacts;
  // Whether a clip `width` px wide shows only its body, tiles, fade curves,
  // name band, badges and length, so that a painting can stand for its item.
  // The clip item shows beat ticks from 24 px and the volume envelope from
  // 40 px.
  static bool paints_plain(const RowFacts& row, int track_kind, double width);

  explicit ClipWindowModel(QObject* parent = nullptr);

  QVariant source() const;
  void set_source(const QVariant& source);
  double scroll_x() const { return scroll_x_; }
  void set_scroll_x(double v);
  double view_width() const { return view_width_; }
  void set_view_width(double v);
  double zoom() const { return zoom_; }
  void set_zoom(double v);
  QStringList pinned() const { return pinned_; }
  void set_pinned(const QStringList& ids);
  bool paint_plain() const { return paint_plain_; }
  void set_paint_plain(bool v);
  int track_kind() const { return track_kind_; }
  void set_track_kind(int v);
  QStringList whole() const { return whole_; }
  void set_whole(const QStringList& ids);
  int painted_count() const { return static_cast<int>(painted_.size()); }
  const QVector<Painted>& painted() const { return painted_; }
  // The painted clip under lane x (px), or "".
  Q_INVOKABLE QString painted_at(double x) const;
  double first_tick() const { return window_.first; }
  double last_tick() const { return window_.last; }

  int count() const { return static_cast<int>(keys_.size()); }
  // The ids of the rows, in order.
  const QStringList& keys() const { return keys_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void source_changed();
  void view_changed();
  void pinned_changed();
  void window_changed();
  void count_changed();
  void compact_changed();
  void painted_changed();

 private:
  void attach(QAbstractItemModel* model);
  void update_window();
  // Brings the rows to the source rows that meet the window or are pinned.
  void refilter();
  void source_data_changed(const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles);
  // The facts of the source rows follow its rows as they come, go and move,
  // so a new snapshot reads each new or changed row once.
  void source_rows_inserted(int first, int last);
  void source_rows_removed(int first, int last);
  void source_rows_moved(int first, int last, int to);
  // Takes in the source's fields not known yet and maps every role to the
  // source's.
  void sync_roles();
  QList<int> own_roles(const QList<int>& source_roles) const;
  QString key_at(int source_row) const;
  // Reads the source rows' facts again if the source changed since.
  void read_facts();
  RowFacts read_row(int source_row) const;
  // Where refilter puts a row: not here, an item, or painted.
  enum class Place { Out, Item, Painted };
  Place place_of(const RowFacts& row) const;
  // What refilter needs to look only near the window: whether the rows are
  // placed in order of start, the longest clip, and each key's row.
  void index_facts();
  // The same for the rows from `first` to the end, just added after rows
  // already indexed.
  void index_appended(int first);

  QPointer<QAbstractItemModel> source_;
  double scroll_x_ = 0.0;
  double view_width_ = 0.0;
  double zoom_ = 0.0;
  QStringList pinned_;
  bool paint_plain_ = false;
  int track_kind_ = -1;
  QStringList whole_;
  QVector<Painted> painted_;
  QVector<int> painted_rows_;  // the source row of each painted clip
  QVector<RowFacts> facts_;
  // The source's roles of the fields the facts read (-1: not there).
  struct FactRoles {
    int media = -1, kind = -1, source_start = -1, speed = -1, audio = -1, beats = -1, fade_in = -1,
        fade_out = -1, name = -1, duration_text = -1, volume = -1, keyed = -1, speed_text = -1,
        duration_num = -1, duration_den = -1;
    bool operator==(const FactRoles&) const = default;
  };
  FactRoles fact_roles_;
  bool index_stale_ = true;  // the facts changed since index_facts
  bool by_start_ = false;    // every row placed, starts never decreasing
  double longest_ = 0.0;     // the longest duration, in ticks
  QHash<QString, int> key_rows_;
  bool unique_keys_ = false;
  bool facts_stale_ = true;
  timeline::TickWindow window_;
  QHash<int, QByteArray> roles_;
  QHash<QByteArray, int> role_of_;
  QHash<int, int> to_source_;
  QHash<int, int> from_source_;
  int id_role_ = -1;
  int start_role_ = -1;
  int duration_role_ = -1;
  // Per row: its key and its row in the source.
  QStringList keys_;
  QVector<int> source_rows_;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace vantrel_ui
