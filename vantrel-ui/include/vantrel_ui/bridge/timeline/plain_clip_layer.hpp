#pragma once
// The plain clips of one lane, drawn by one item: a timeline shows thousands
// of clips, and an item per clip (with its bindings, all following the zoom)
// costs the UI thread more than a frame at every zoom step. The clips come
// from the lane's ClipWindowModel (`painted`), which gives an item to any
// clip that shows more than its body, tiles, name and length, or that is
// selected or under the pointer; so what is drawn here is what such a clip
// item would draw: the rounded body in the track's colour, and over it, cut
// to the body, the filmstrip, the sound band with its waveform (a picture
// with sound) or the waveform and from 24 px the fade curves (a sound lane),
// and from 40 px the dark band
// along the top with the name (cut short with an ellipsis), from 50 px the
// sound and speed badges and from 90 px the length at its right.
//
// Tiles are asked from the strip renderer for the clips in view only, and for
// the 256-px chunks of each that the view reaches (with one chunk of margin),
// as a clip item asks; a scroll step that changes none of that asks nothing.
//
// UI thread (the scene-graph node is built while the UI thread waits).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

#include "vantrel_ui/bridge/timeline/clip_window_model.hpp"
#include "vantrel_ui/bridge/timeline/painted_pictures.hpp"

namespace vantrel_ui {

class PlainClipLayer : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vantrel_ui::ClipWindowModel* window READ window WRITE set_window NOTIFY window_changed)
  Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY look_changed)
  // Every clip here is dimmed alike (a switched-off track): a dragged or
  // selected clip has its own item.
  Q_PROPERTY(bool dimmed READ dimmed WRITE set_dimmed NOTIFY look_changed)
  Q_PROPERTY(double clip_height READ clip_height WRITE set_clip_height NOTIFY look_changed)
  Q_PROPERTY(double corner_radius READ corner_radius WRITE set_corner_radius NOTIFY look_changed)
  // The colour behind the clips (the lane's): a body's corners outside its
  // rounded outline are painted in it over what the body holds, so the
  // tiles, bands and name band keep to the body's shape. Transparent: none.
  Q_PROPERTY(QColor backdrop READ backdrop WRITE set_backdrop NOTIFY look_changed)
  Q_PROPERTY(int rate_num READ rate_num WRITE set_rate_num NOTIFY look_changed)
  Q_PROPERTY(int rate_den READ rate_den WRITE set_rate_den NOTIFY look_changed)
  // Raised when the renderer has new tiles, or a medium changed (a relink).
  Q_PROPERTY(int revision READ revision WRITE set_revision NOTIFY look_changed)
  Q_PROPERTY(int epoch READ epoch WRITE set_epoch NOTIFY look_changed)
  // The colour of the name, the length and the badges' content, and the
  // theme colour the badges are filled with.
  Q_PROPERTY(QColor text_color READ text_color WRITE set_text_color NOTIFY look_changed)
  Q_PROPERTY(QColor highlight READ highlight WRITE set_highlight NOTIFY look_changed)
  // The texts the last layout drew, in order, then the badges (for tests).
  Q_PROPERTY(QStringList texts READ texts NOTIFY laid_out)
  // How many clip bodies the last layout drew (for tests).
  Q_PROPERTY(int body_count READ body_count NOTIFY laid_out)

 public:
  // One tile of a strip, in lane pixels, and the part of its picture shown.
  using Tile = painted::Tile;
  enum class Fit { Cover, Stretch };
  // The part of a tile laid at `tile` that falls inside `clip`, and the part
  // of its picture that fills it: a stretched picture fills the tile, a
  // covering one fills it at its own aspect, centred and cut. No tile when
  // nothing of it is inside or the picture is empty.
  static bool cut_tile(const QRectF& tile, const QRectF& clip, const QImage& image, Fit fit, Tile* out);
  // Where a body's middle meets its rounded ends, `end` wide each, as the
  // middle's left and right edges: on whole pixels (a seam on a fraction of a
  // pixel is covered in part by each side, and the software painter blends
  // both parts over the lane, leaving a dark line down the body), never
  // outside the body, the right never left of the left.
  static std::pair<double, double> body_seams(const QRectF& body, double end);
  // A volume gain as the badge writes it: a whole percentage, "150%".
  static QString percent_text(double volume);
  // The badges' icons: a speaker with a cross (muted), a filled ramp (faded)
  // and an envelope polyline (volume keyframes), each from its 10 x 10 box
  // scaled into the 8 x 8 square at the painter's origin, in `ink`.
  enum class BadgeIcon { Muted, Faded, Keyed };
  static void draw_badge_icon(QPainter& p, BadgeIcon icon, const QColor& ink);

  explicit PlainClipLayer(QQuickItem* parent = nullptr);

  ClipWindowModel* window() const { return window_; }
  void set_window(ClipWindowModel* w);
  QColor color() const { return color_; }
  void set_color(const QColor& c);
  bool dimmed() const { return dimmed_; }
  void set_dimmed(bool d);
  double clip_height() const { return clip_height_; }
  void set_clip_height(double h);
  double corner_radius() const { return corner_radius_; }
  void set_corner_radius(double r);
  QColor backdrop() const { return backdrop_; }
  void set_backdrop(const QColor& c);
  int rate_num() const { return rate_num_; }
  void set_rate_num(int v);
  int rate_den() const { return rate_den_; }
  void set_rate_den(int v);
  int revision() const { return revision_; }
  void set_revision(int v);
  int epoch() const { return epoch_; }
  void set_epoch(int v);
  QColor text_color() const { return text_color_; }
  void set_text_color(const QColor& c);
  QColor highlight() const { return highlight_; }
  void set_highlight(const QColor& c);
  QStringList texts() const;
  int body_count() const { return static_cast<int>(bodies_.size()); }

 signals:
  void window_changed();
  void look_changed();
  void laid_out();

 protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  // A tile of a strip as the renderer gives it: its place from the clip's
  // left edge, its width and its picture.
  struct StripTile {
    double x = 0.0, width = 0.0;
    QImage image;
  };
  static QVector<StripTile> strip_tiles(const QVariantList& rows);
  // The strips of one clip as last asked, kept while the numbers they were
  // asked with hold.
  struct Asked {
    ClipWindowModel::Painted clip;
    double zoom = 0.0;
    int first_chunk = 0, last_chunk = 0;
    int revision = -1, epoch = -1, rate_num = 0, rate_den = 0, track_kind = -1;
    QVector<StripTile> film, wave;
  };
  // A painted clip near the view (its place in `painted`), the chunks of it
  // the view reaches, and whether it is near enough to be drawn.
  struct InView {
    int index = 0, first_chunk = 0, last_chunk = 0;
    bool drawn = true;
    bool operator==(const InView&) const = default;
  };
  // A text or icon drawn at its natural size.
  using Text = painted::Picture;
  void relayout();
  // The painted clips in view; all of them when the view's width is not known.
  QVector<InView> in_view() const;
  // `text` in the name's font and colour, starting at x, y; a quiet text
  // (the length) has the colour at alpha 191.
  Text text_at(const QString& text, double x, double y, bool quiet = false);
  // A clip's sound and speed badges ending at `right`, or nothing when it
  // has none.
  std::optional<Text> badges_at(const ClipWindowModel::Painted& clip, double right, double y);
  // A band-high picture `width` px wide drawn by `draw`, starting at x, y;
  // made once per `key` and fraction of a pixel, which the picture carries so
  // that what it shows falls where an item would put it.
  Text picture_at(const QString& key, double width, const std::function<void(QPainter&)>& draw, double x, double y,
                  const QString& label, double height = 14.0);
  // A sound fade `length` px long over a clip at x .. x + width: the shaded
  // triangle above the ramp and the ramp, at the clip's start or end.
  Text fade_at(bool out, double length, double x, double width, double y);
  void lay_tiles(const QVector<StripTile>& strip, const QRectF& clip, double x, double y, double height, Fit fit,
                 QVector<Tile>& out) const;

  QPointer<ClipWindowModel> window_;
  QList<QMetaObject::Connection> connections_;
  QColor color_ = QColor(0x4A, 0x6F, 0xA5);
  bool dimmed_ = false;
  double clip_height_ = 55.0;
  double corner_radius_ = 4.0;
  QColor backdrop_ = Qt::transparent;
  int rate_num_ = 30, rate_den_ = 1;
  int revision_ = 0, epoch_ = 0;

  // The last layout, in lane pixels.
  QVector<InView> laid_view_;
  double laid_zoom_ = -1.0;
  QVector<QRectF> bodies_;
  // The bodies whose content reaches their corners, which are cut to shape.
  QVector<QRectF> cut_bodies_;
  QVector<Tile> film_;
  QVector<QRectF> bands_;
  QVector<Tile> band_tiles_;
  QVector<Tile> wave_;
  QVector<QRectF> name_bands_;
  QVector<Text> texts_;
  QVector<Text> fades_;
  QVector<Text> badges_;
  QColor text_color_ = QColor(0xE6, 0xE6, 0xE6);
  QColor highlight_ = QColor(0x3D, 0x8B, 0xFD);
  painted::PictureBook book_;
  QFont name_font_, badge_font_;
  QString text_key_, quiet_key_, badge_key_;
  QColor quiet_color_;
  QHash<QString, Asked> asked_;
  bool look_dirty_ = true;
  // The pictures of a body's rounded ends, of what lies outside them in the
  // backdrop's colour, and the look they were drawn for.
  QImage left_end_, right_end_, left_cut_, right_cut_;
  QString ends_key_;
};

}  // namespace vantrel_ui
