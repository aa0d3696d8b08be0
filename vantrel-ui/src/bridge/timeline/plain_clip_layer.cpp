#include "vantrel_ui/bridge/timeline/plain_clip_layer.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGNode>

#include <algorithm>
#include <cmath>

#include "vantrel_ui/globals/kinds.hpp"
#include "vantrel_ui/bridge/library/library_items.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui {

namespace {

// Tiles are asked for the clips within this many pixels of the view, as a
// clip item asks for the 256-px chunks next to the visible ones; only those
// within a narrower margin are drawn (every node a zoom step moves costs the
// renderer, and most of a wide margin is never seen before the next step).
constexpr double kViewMargin = 256.0;
constexpr double kDrawMargin = 64.0;
// The sound band under a picture: its shade, and the tiles' opacity.
const QColor kBandShade(0, 0, 0, 0x38);
constexpr double kBandOpacity = 0.85;
constexpr double kDimmedOpacity = 0.35;
// The dark band along the top of a clip wider than 40 px, with the name
// (and from 90 px the length) in a 9-px font.
constexpr double kNameBandHeight = 14.0;
const QColor kNameBand(0, 0, 0, 0x59);
const QColor kNameBandDimmed(0, 0, 0, 0x20);
constexpr int kTextPixelSize = 9;
// The left end of a body with rounded corners, `radius` px wide and
// `height` high, in `color`; the right end is its mirror. With `outside`,
// the rest of the picture instead: what lies outside the rounded corners, in
// `color`, so that the two pictures laid at one place fill it exactly.
QImage body_end(const QColor& color, double radius, double height, double ratio, bool outside = false) {
  const int w = std::max(1, static_cast<int>(std::ceil(radius * ratio)));
  const int h = std::max(1, static_cast<int>(std::ceil(height * ratio)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(outside ? color : QColor(Qt::transparent));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(outside ? QColor(Qt::black) : color);
  if (outside) p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.drawRoundedRect(QRectF(0, 0, 2.0 * w + 2.0, height * ratio), radius * ratio, radius * ratio);
  p.end();
  return image;
}

}  // namespace

bool PlainClipLayer::cut_tile(const QRectF& tile, const QRectF& clip, const QImage& image, Fit fit, Tile* out) {
  if (image.isNull() || tile.isEmpty()) return false;
  const QRectF shown = tile.intersected(clip);
  if (shown.isEmpty()) return false;
  const QRectF whole = fit == Fit::Stretch ? QRectF(QPointF(0, 0), QSizeF(image.size()))
                                           : cover_source_rect(QSizeF(image.size()), tile.size());
  if (whole.isEmpty()) return false;
  const double sx = whole.width() / tile.width();
  const double sy = whole.height() / tile.height();
  out->target = shown;
  out->source = QRectF(whole.x() + (shown.x() - tile.x()) * sx, whole.y() + (shown.y() - tile.y()) * sy,
                       shown.width() * sx, shown.height() * sy);
  out->image = image;
  return true;
}

PlainClipLayer::PlainClipLayer(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  connect(this, &QQuickItem::heightChanged, this, [this] {
    look_dirty_ = true;
    polish();
  });
}

void PlainClipLayer::set_window(ClipWindowModel* w) {
  if (w == window_) return;
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  window_ = w;
  if (w) {
    connections_ << connect(w, &ClipWindowModel::painted_changed, this, [this] {
      look_dirty_ = true;
      polish();
    }) << connect(w, &ClipWindowModel::compact_changed, this, [this] {
      look_dirty_ = true;
      polish();
    }) << connect(w, &ClipWindowModel::view_changed, this, [this] { polish(); });
  }
  look_dirty_ = true;
  polish();
  emit window_changed();
}

#define VANTREL_LOOK_SETTER(name, type, member) \
  void PlainClipLayer::name(type v) {         \
    if (v == member) return;                    \
    member = v;                                 \
    look_dirty_ = true;                         \
    emit look_changed();                        \
    polish();                                   \
  }
VANTREL_LOOK_SETTER(set_color, const QColor&, color_)
VANTREL_LOOK_SETTER(set_dimmed, bool, dimmed_)
VANTREL_LOOK_SETTER(set_clip_height, double, clip_height_)
VANTREL_LOOK_SETTER(set_corner_radius, double, corner_radius_)
VANTREL_LOOK_SETTER(set_backdrop, const QColor&, backdrop_)
VANTREL_LOOK_SETTER(set_rate_num, int, rate_num_)
VANTREL_LOOK_SETTER(set_rate_den, int, rate_den_)
VANTREL_LOOK_SETTER(set_revision, int, revision_)
VANTREL_LOOK_SETTER(set_epoch, int, epoch_)
VANTREL_LOOK_SETTER(set_text_color, const QColor&, text_color_)
VANTREL_LOOK_SETTER(set_highlight, const QColor&, highlight_)
#undef VANTREL_LOOK_SETTER

QStringList PlainClipLayer::texts() const {
  QStringList out;
  for (const Text& t : texts_) out << t.text;
  for (const Text& t : badges_) out << t.text;
  return out;
}

PlainClipLayer::Text PlainClipLayer::picture_at(const QString& key, double width,
                                                const std::function<void(QPainter&)>& draw, double x, double y,
                                                const QString& label, double height) {
  const double ratio = QQuickItem::window() ? QQuickItem::window()->effectiveDevicePixelRatio() : 1.0;
  return book_.picture_at(key, width, height, draw, x, y, label, ratio);
}

PlainClipLayer::Text PlainClipLayer::text_at(const QString& text, double x, double y, bool quiet) {
  const QFont& font = name_font_;
  const double width = book_.width_of(text, font);
  const QColor color = quiet ? quiet_color_ : text_color_;
  return picture_at(
      (quiet ? quiet_key_ : text_key_) + text, width,
      [&](QPainter& p) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(0, 0, std::ceil(width) + 1.0, kNameBandHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
      },
      // On the nearest whole pixel: a picture made once then serves every
      // zoom step (and every clip showing the same text), where one made at
      // each fraction of a pixel would be drawn again at almost every step.
      std::round(x), y, text);
}

namespace {

// An icon's outline from its moves, lines and closes, in its 10 x 10 box.
QPainterPath badge_icon(const char* svg) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  const QStringList parts = QString::fromLatin1(svg).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size();) {
    const QString& word = parts[i];
    const QChar op = word.front();
    if (op == QLatin1Char('Z')) {
      path.closeSubpath();
      ++i;
      continue;
    }
    if (i + 1 >= parts.size()) break;
    const QPointF at(word.mid(1).toDouble(), parts[i + 1].toDouble());
    if (op == QLatin1Char('M')) path.moveTo(at);
    else path.lineTo(at);
    i += 2;
  }
  return path;
}
const char* const kMutedIcon = "M0.8 3.4 L3 3.4 L5.8 1 L5.8 9 L3 6.6 L0.8 6.6 Z M7 3.6 L9.4 6.4 M9.4 3.6 L7 6.4";
const char* const kFadeIcon = "M1 9 L9 1 L9 9 Z";
const char* const kKeysIcon = "M0.5 7.5 L3 3 L6 6 L9.5 2";

}  // namespace

void PlainClipLayer::draw_badge_icon(QPainter& p, BadgeIcon icon, const QColor& ink) {
  const char* svg = icon == BadgeIcon::Muted ? kMutedIcon : icon == BadgeIcon::Faded ? kFadeIcon : kKeysIcon;
  p.save();
  p.scale(0.8, 0.8);
  QPen pen(ink, 1.0 / 0.8);
  if (icon == BadgeIcon::Muted) {
    // The speaker is drawn sharp, as the item's: flat ends and mitred
    // corners, a mitre at most four stroke widths long (the limit counts
    // half a mitre).
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(2.0);
  }
  p.setPen(pen);
  p.setBrush(icon == BadgeIcon::Keyed ? QBrush() : QBrush(ink));
  p.drawPath(badge_icon(svg));
  p.restore();
}

QString PlainClipLayer::percent_text(double volume) {
  // The gain is stored in single precision; an exact half goes to the even
  // neighbour (0.125 is 12%, 1.125 is 112%).
  const double v = static_cast<double>(static_cast<float>(volume)) * 100.0;
  double r = std::round(v);
  if (std::abs(r - v) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, v);
  return QString::number(static_cast<long long>(r)) + QLatin1Char('%');
}

PlainClipLayer::Text PlainClipLayer::fade_at(bool out, double length, double x, double width, double y) {
  // Beyond the clip the curve is cut, as the clip item cuts it.
  const double span = std::min(length, width);
  const double h = clip_height_;
  const QString key = QStringLiteral("fade|%1|%2|%3").arg(out).arg(std::round(length * 16.0) / 16.0).arg(
      std::round(span * 16.0) / 16.0);
  return picture_at(
      key, span,
      [&](QPainter& p) {
        const double edge = out ? span : 0.0;
        const double top = out ? span - length : length;
        QPolygonF shade;
        shade << QPointF(edge, 0) << QPointF(top, 0) << QPointF(edge, h);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x59));
        p.drawPolygon(shade);
        p.setPen(QPen(Qt::white, 1.0));
        p.drawLine(QPointF(edge, h), QPointF(top, 0));
      },
      out ? x + width - span : x, y, out ? QStringLiteral("fade out") : QStringLiteral("fade in"), h);
}

std::optional<PlainClipLayer::Text> PlainClipLayer::badges_at(const ClipWindowModel::Painted& clip, double right,
                                                              double y) {
  // As the clip item decides: at most one volume badge, then the speed.
  const double v = clip.volume;
  const bool keyed = clip.volume_keyed;
  const bool muted = !keyed && std::abs(v) < 0.000001;
  const bool adjusted = !keyed && std::abs(v - 1.0) >= 0.000001 && std::abs(v) >= 0.000001;
  const bool faded = !keyed && std::abs(v - 1.0) < 0.000001 && clip.has_fades;
  struct Badge {
    std::optional<BadgeIcon> icon;
    QString label;  // the text shown, or the icon's name
  };
  QVector<Badge> badges;
  if (muted) badges.push_back({BadgeIcon::Muted, QStringLiteral("muted")});
  if (adjusted) badges.push_back({std::nullopt, percent_text(v)});
  if (faded) badges.push_back({BadgeIcon::Faded, QStringLiteral("faded")});
  if (keyed) badges.push_back({BadgeIcon::Keyed, QStringLiteral("keyed")});
  if (!clip.speed_text.isEmpty()) badges.push_back({std::nullopt, clip.speed_text});
  if (badges.isEmpty()) return std::nullopt;

  const QFont& font = badge_font_;
  double width = 0.0;
  QString key = badge_key_;
  QStringList labels;
  for (const Badge& b : badges) {
    width += (width > 0.0 ? 4.0 : 0.0) + (b.icon ? 14.0 : book_.width_of(b.label, font) + 6.0);
    labels << b.label;
  }
  key += labels.join(QLatin1Char('|'));
  const QColor fill = QColor::fromRgbF(highlight_.redF(), highlight_.greenF(), highlight_.blueF(),
                                       dimmed_ ? 0.2 : 0.33);
  const double content = dimmed_ ? kDimmedOpacity : 1.0;
  const QColor ink = text_color_;
  // The fills and icons sit on whole pixels, as rectangle and shape items
  // do; the labels keep their fraction, as text items do.
  const double start = right - width;
  const double origin = std::floor(start) + std::round((start - std::floor(start)) * 16.0) / 16.0;
  auto whole = [&](double v) { return std::round(v) - origin; };
  return picture_at(
      key, width,
      [&](QPainter& p) {
        double bx = 0.0;
        for (const Badge& b : badges) {
          const double bw = b.icon ? 14.0 : book_.width_of(b.label, font) + 6.0;
          p.setRenderHint(QPainter::Antialiasing, true);
          p.setPen(Qt::NoPen);
          p.setBrush(fill);
          p.drawRoundedRect(QRectF(whole(start + bx), 2.0, std::round(bw), 10.0), 2.0, 2.0);
          p.setOpacity(content);
          if (b.icon) {
            p.save();
            p.translate(whole(start + bx + 3.0), 3.0);
            draw_badge_icon(p, *b.icon, ink);
            p.restore();
          } else {
            p.setFont(font);
            p.setPen(ink);
            p.drawText(QRectF(bx + 3.0, 2.0, bw, 10.0), Qt::AlignLeft | Qt::AlignVCenter, b.label);
          }
          p.setOpacity(1.0);
          bx += bw + 4.0;
        }
      },
      start, y, QStringLiteral("[%1]").arg(labels.join(QLatin1Char(' '))));
}

QVector<PlainClipLayer::InView> PlainClipLayer::in_view() const {
  QVector<InView> out;
  if (!window_) return out;
  const auto& painted = window_->painted();
  const double zoom = window_->zoom();
  const double width = window_->view_width();
  const double left = -window_->scroll_x();
  const double right = left + width;
  auto chunk = [](double v, double lo, double hi) {
    return static_cast<int>(std::clamp(std::floor(v / 256.0), lo, hi));
  };
  for (int i = 0; i < painted.size(); ++i) {
    const double x = painted[i].start * zoom;
    const double w = painted[i].duration * zoom;
    const double count = std::ceil(w / 256.0);
    if (!(width > 0.0)) {
      out.push_back({i, -1, static_cast<int>(std::min(count + 1, 2147483647.0)), true});
      continue;
    }
    // The chunks holding the view's edges, held within the clip's own with
    // one of margin each way (none of the clip in view: nothing asked).
    if (x + w < left - kViewMargin || x > right + kViewMargin) continue;
    out.push_back({i, chunk(left - x, -1.0, std::min(count + 1, 2147483647.0)),
                   chunk(right - x, -2.0, std::min(count + 1, 2147483647.0)),
                   x + w >= left - kDrawMargin && x <= right + kDrawMargin});
  }
  return out;
}

void PlainClipLayer::updatePolish() {
  const QVector<InView> view = in_view();
  const double zoom = window_ ? window_->zoom() : 0.0;
  // A scroll step that brings no clip into view or out of it changes nothing
  // here: the lane moves with the content.
  if (!look_dirty_ && view == laid_view_ && zoom == laid_zoom_) return;
  look_dirty_ = false;
  laid_view_ = view;
  laid_zoom_ = zoom;
  relayout();
  update();
  emit laid_out();
}

QVector<PlainClipLayer::StripTile> PlainClipLayer::strip_tiles(const QVariantList& rows) {
  QVector<StripTile> out;
  out.reserve(rows.size());
  for (const QVariant& v : rows) {
    const QVariantMap t = v.toMap();
    const QVariant image = t.value(QStringLiteral("image"));
    if (!image.canConvert<QImage>()) continue;
    out.push_back(
        {t.value(QStringLiteral("x")).toDouble(), t.value(QStringLiteral("width")).toDouble(), image.value<QImage>()});
  }
  return out;
}

void PlainClipLayer::lay_tiles(const QVector<StripTile>& strip, const QRectF& clip, double x, double y, double height,
                               Fit fit, QVector<Tile>& out) const {
  for (const StripTile& t : strip) {
    Tile cut;
    if (cut_tile(QRectF(x + t.x, y, t.width, height), clip, t.image, fit, &cut)) out.push_back(std::move(cut));
  }
}

void PlainClipLayer::relayout() {
  bodies_.clear();
  cut_bodies_.clear();
  film_.clear();
  bands_.clear();
  band_tiles_.clear();
  wave_.clear();
  name_bands_.clear();
  texts_.clear();
  fades_.clear();
  badges_.clear();
  if (!window_) {
    asked_.clear();
    return;
  }
  const auto& painted = window_->painted();
  const double zoom = window_->zoom();
  const double y = (height() - clip_height_) / 2.0;
  // The lane's kind, as its window paints by it.
  const int track_kind = window_->track_kind();
  const bool video = track_kind == static_cast<int>(kinds::TrackKind::Video);
  const bool audio = track_kind == static_cast<int>(kinds::TrackKind::Audio);
  const double band_height = std::min(clip_height_ * 0.34, 26.0);
  // The name band's top on a whole pixel, as the bodies' (see the nodes).
  const double top = std::round(y);
  QQmlEngine* engine = qmlEngine(this);
  UiGlobals* globals = engine ? UiGlobals::for_engine(engine) : nullptr;
  StripRenderer* renderer = globals ? globals->strip_renderer() : nullptr;
  // The fonts and the keys of the texts' pictures, kept as they are while
  // the look is: the widths and pictures are remembered by them.
  QFont font = QGuiApplication::font();
  font.setPixelSize(kTextPixelSize);
  if (font != name_font_) name_font_ = font;
  font.setPixelSize(8);
  if (font != badge_font_) badge_font_ = font;
  font = name_font_;
  text_key_ = QStringLiteral("text|%1|").arg(text_color_.name(QColor::HexArgb));
  quiet_color_ = text_color_;
  quiet_color_.setAlpha(191);
  quiet_key_ = QStringLiteral("text|%1|").arg(quiet_color_.name(QColor::HexArgb));
  badge_key_ = QStringLiteral("badges|%1|%2|%3|")
                   .arg(text_color_.name(QColor::HexArgb), highlight_.name(QColor::HexArgb))
                   .arg(dimmed_);

  QHash<QString, Asked> kept;
  for (const InView& v : laid_view_) {
    const ClipWindowModel::Painted& p = painted[v.index];
    const double x = p.start * zoom;
    const double width = p.duration * zoom;
    const QRectF body(x, y, width, clip_height_);
    if (v.drawn) bodies_.push_back(body);
    // What is laid over the bodies so far: whatever this clip adds reaches
    // its corners (tiles and bands span its length, fades start at its
    // edges, the name band spans its top).
    const qsizetype content_before =
        film_.size() + bands_.size() + wave_.size() + fades_.size() + name_bands_.size();

    if (renderer && !p.media_id.isEmpty()) {
      Asked a = asked_.value(p.key);
      if (!(a.clip == p) || a.zoom != zoom || a.first_chunk != v.first_chunk || a.last_chunk != v.last_chunk ||
          a.revision != revision_ || a.epoch != epoch_ || a.rate_num != rate_num_ || a.rate_den != rate_den_ ||
          a.track_kind != track_kind) {
        const auto duration = static_cast<qint64>(p.duration);
        a = Asked{p, zoom, v.first_chunk, v.last_chunk, revision_, epoch_, rate_num_, rate_den_, track_kind, {}, {}};
        if (video) {
          a.film = strip_tiles(renderer->filmstrip_tile(p.media_id, p.source_start_s, duration, rate_num_, rate_den_,
                                                        p.speed, zoom, v.first_chunk, v.last_chunk, revision_));
        }
        if (audio || (video && p.has_audio)) {
          a.wave = strip_tiles(renderer->waveform_tile(p.media_id, p.source_start_s, duration, rate_num_, rate_den_,
                                                       p.speed, zoom, v.first_chunk, v.last_chunk, revision_));
        }
      }
      if (!v.drawn) {
        // Asked ahead of the view; drawn once it comes near.
      } else if (video) {
        lay_tiles(a.film, body, x, y, clip_height_, Fit::Cover, film_);
        if (p.has_audio) {
          const QRectF band(x, y + clip_height_ - band_height, width, band_height);
          bands_.push_back(band);
          lay_tiles(a.wave, band, x, band.y(), band_height, Fit::Stretch, band_tiles_);
        }
      } else if (audio) {
        lay_tiles(a.wave, body, x, y, clip_height_, Fit::Stretch, wave_);
      }
      kept.insert(p.key, std::move(a));
    }
    if (!v.drawn) continue;

    // Sound fades from silence at the clip's edge to full level.
    if (audio && width > 24.0 && p.duration_seconds > 0.0) {
      for (const bool out : {false, true}) {
        const double seconds = out ? p.fade_out : p.fade_in;
        const double length = seconds > 0.0 ? width * seconds / p.duration_seconds : 0.0;
        if (length > 0.5) fades_.push_back(fade_at(out, length, x, width, y));
      }
    }

    // The name band: the name from 4 px in, cut short to leave room for the
    // length (from 90 px) or 8 px, and the length 4 px from the right.
    if (width > 40.0) {
      name_bands_.push_back(QRectF(x, top, width, kNameBandHeight));
      const double room = width - (width > 90.0 ? 44.0 : 8.0);
      const QString shown = book_.elided(p.name, font, room);
      if (!shown.isEmpty()) texts_.push_back(text_at(shown, x + 4.0, top));
      // The badges and the length in a row ending 4 px from the right, 4 px
      // apart.
      double right = x + width - 4.0;
      if (width > 90.0) {
        const double w = book_.width_of(p.duration_text, font);
        if (!p.duration_text.isEmpty()) texts_.push_back(text_at(p.duration_text, right - w, top, true));
        right -= w + 4.0;
      }
      if (width > 50.0) {
        if (auto badges = badges_at(p, right, top)) badges_.push_back(std::move(*badges));
      }
    }
    if (film_.size() + bands_.size() + wave_.size() + fades_.size() + name_bands_.size() != content_before) {
      cut_bodies_.push_back(body);
    }
  }
  asked_ = std::move(kept);
}

std::pair<double, double> PlainClipLayer::body_seams(const QRectF& body, double end) {
  // A body narrower than a pixel keeps its own fractional edges: rounding
  // would put a seam outside it and give an end a negative width.
  const double left = std::clamp(std::round(body.x() + end), body.x(), body.right());
  const double right = std::clamp(std::round(body.right() - end), left, body.right());
  return {left, right};
}

QSGNode* PlainClipLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* win = QQuickItem::window();
  if (!win) {
    delete old;
    return nullptr;
  }

  // The bodies: a middle and two rounded ends each, the ends drawn from
  // pictures made once per look. A body narrower than its two corners gets
  // ends squeezed into its width. Every body of a lane has the same height
  // and top, which is put on a whole pixel as a rectangle item's is.
  const QColor fill = dimmed_ ? QColor::fromRgbF(color_.redF(), color_.greenF(), color_.blueF(), kDimmedOpacity)
                              : color_;
  const double radius = std::max(0.0, std::min(corner_radius_, clip_height_ / 2.0));
  const double ratio = win->effectiveDevicePixelRatio();
  const double top = bodies_.isEmpty() ? 0.0 : std::round(bodies_.front().y());
  const QString ends_key = QStringLiteral("%1|%2|%3|%4|%5")
                               .arg(fill.name(QColor::HexArgb), backdrop_.name(QColor::HexArgb))
                               .arg(radius)
                               .arg(clip_height_)
                               .arg(ratio);
  if (radius > 0.0 && ends_key != ends_key_) {
    left_end_ = body_end(fill, radius, clip_height_, ratio);
    right_end_ = left_end_.mirrored(true, false);
    left_cut_ = body_end(backdrop_, radius, clip_height_, ratio, true);
    right_cut_ = left_cut_.mirrored(true, false);
    ends_key_ = ends_key;
  }
  // Every body keeps its rounded ends, however long it is.
  auto end_width = [&](const QRectF& b) { return radius > 0.0 ? std::min(radius, b.width() / 2.0) : 0.0; };
  // The left ends and the right ends each a run of one picture: a node each
  // on the graphics card's path, not one per end.
  QVector<QRectF> middles;
  QVector<Tile> left_ends, right_ends;
  middles.reserve(bodies_.size());
  for (const QRectF& b : bodies_) {
    const double e = end_width(b);
    if (e <= 0.0) {
      middles.push_back(QRectF(b.x(), top, b.width(), clip_height_));
      continue;
    }
    const auto [left, right] = body_seams(b, e);
    middles.push_back(QRectF(left, top, right - left, clip_height_));
    const QRectF source(QPointF(0, 0), QSizeF(left_end_.size()));
    left_ends.push_back(Tile{QRectF(b.x(), top, left - b.x(), clip_height_), source, left_end_});
    right_ends.push_back(Tile{QRectF(right, top, b.right() - right, clip_height_), source, right_end_});
  }
  // The same ends over the content of the bodies that hold some, in what is
  // outside the rounded corners: Qt Quick clips to rectangles only, and the
  // lane behind is one colour, so this cuts the content to the body's shape.
  // They lie where the content does (the body's own top, which the tiles
  // keep), as a clip item's corners do.
  QVector<Tile> left_cuts, right_cuts;
  if (radius > 0.0 && backdrop_.alpha() > 0) {
    left_cuts.reserve(cut_bodies_.size());
    right_cuts.reserve(cut_bodies_.size());
    const QRectF source(QPointF(0, 0), QSizeF(left_cut_.size()));
    for (const QRectF& b : cut_bodies_) {
      const auto [left, right] = body_seams(b, end_width(b));
      left_cuts.push_back(Tile{QRectF(b.x(), b.y(), left - b.x(), clip_height_), source, left_cut_});
      right_cuts.push_back(Tile{QRectF(right, b.y(), b.right() - right, clip_height_), source, right_cut_});
    }
  }

  // Then the filmstrip tiles, the band shades, the band's waveform tiles,
  // the sound lane's waveform tiles and fade curves, the name bands, the
  // corners that cut all of these to shape, the texts and the badges (which
  // carry their own dimming: only their content is faded), each run at its
  // opacity.
  painted::DrawList list;
  list.fill(middles, fill);
  list.tiles(left_ends, true);
  list.tiles(right_ends, true);
  list.tiles(film_, true, dimmed_ ? kDimmedOpacity : 1.0);
  list.fill(bands_, kBandShade);
  list.tiles(band_tiles_, true, dimmed_ ? kDimmedOpacity : kBandOpacity);
  list.tiles(wave_, true, dimmed_ ? kDimmedOpacity : 1.0);
  // A switched-off track's fade curves are at 0.4, everything else at 0.35.
  list.pictures(fades_, dimmed_ ? 0.4 : 1.0);
  list.fill(name_bands_, dimmed_ ? kNameBandDimmed : kNameBand);
  // Unfiltered: the software painter scales a filtered picture several
  // times slower, and these are the size of the ends they complete.
  list.tiles(left_cuts, false);
  list.tiles(right_cuts, false);
  list.pictures(texts_, dimmed_ ? kDimmedOpacity : 1.0);
  list.pictures(badges_);
  return painted::update_node(old, win, list);
}

}  // namespace vantrel_ui
