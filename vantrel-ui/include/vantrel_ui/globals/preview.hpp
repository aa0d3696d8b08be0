/*
 * Holds what the preview shows and puts the on-canvas gizmo's geometry questions to handlers.
 * Pictures come in through set_frame and are announced by frame_changed, upon which the items that
 * draw read them back with frame(). In the other direction the size of the shown box goes out
 * through a shared atomic, which the preview worker polls without calling into the object.
 * TransformGizmo declares no property of its own: zoom and pan live in PreviewState, and the
 * gizmo's viewport questions get them as arguments on the call. Its drag questions take the press
 * point beside the current one, so an answer need not build on the answer before it.
 */
#pragma once
// The preview: the latest frame, the viewport, and the on-canvas gizmo.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

// Each property setter stores its value and emits its own signal before it returns, so a group
// such as the transform_override ones never changes as one. A binding that reads several of them
// can run between two writes, which makes the order of the writes matter. An equal value is
// dropped without a signal; a NaN pan or zoom equals nothing, itself included, and would notify on
// each write.
class PreviewState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(PreviewState)
  VANTREL_PROPERTY(bool, transform_override_active, false)
  VANTREL_PROPERTY(QString, transform_override_clip)
  VANTREL_PROPERTY(bool, transform_commit_pending, false)
  VANTREL_PROPERTY(QVariantMap, transform_override, records::gizmo_transform())
  VANTREL_PROPERTY(double, pan_x, 0.0)
  VANTREL_PROPERTY(double, pan_y, 0.0)
  VANTREL_PROPERTY(double, zoom, 1.0)
  // Playback falls far behind: most pictures cannot be drawn in time.
  VANTREL_PROPERTY(bool, playback_behind, false)
  // The latest frame; drawn by FrameView items, which take it at each change.
 public:
  // A null QImage until the first frame is set. The reference follows the member, so a caller that
  // keeps a picture past the next change takes a copy, which shares the pixels and costs little.
  // The frame is no Q_PROPERTY: markup cannot bind to it, and C++ items fetch it here.
  const QImage& frame() const { return frame_; }
  void set_frame(const QImage& frame);
  // Told, from the thread that draws, how long a frame took from set_frame to
  // the screen (us); the preview's items call it.
  void set_drawn_listener(std::function<void(std::int64_t)> listener);
  // Empty until a listener is set, and calling an empty std::function throws, so test it before
  // the call.
  const std::function<void(std::int64_t)>& drawn_listener() const { return drawn_; }
  // The box, in device pixels, the preview's picture is shown in (width in
  // the high half, height in the low), read by the preview worker as it draws.
  // A box wider or taller than the last says so (shown_box_grew): the picture
  // shown was drawn for a smaller one.
  void set_shown_box(std::uint32_t width, std::uint32_t height);
  // Shared ownership lets a reader on another thread keep the box beyond this object's life; the
  // const leaves the writing to this class.
  std::shared_ptr<const std::atomic<std::uint64_t>> shown_box() const { return shown_box_; }
  WeakHandle<PreviewState> as_weak();
 signals:
  // Carries no picture: a receiver reads frame() and gets the newest one, even if several changes
  // came before it looked.
  void frame_changed();
  // One larger side is enough: going from 800x600 to 700x650 counts, though the area shrinks.
  void shown_box_grew();

 private:
  QImage frame_;
  std::function<void(std::int64_t)> drawn_;
  // Both sides share one 64-bit value so that a reader never pairs a new width with an old height.
  // 1920x1080 is 1920 * 2^32 + 1080: shifting right by 32 gives the width, the low 32 bits the
  // height. Zero, the start value, reads as a box of 0x0.
  std::shared_ptr<std::atomic<std::uint64_t>> shown_box_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// "viewport" below is view_width, view_height, zoom, pan_x, pan_y.
class TransformGizmo : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TransformGizmo)
  VANTREL_QUERY_DEFAULT(QVariantMap, clamp_pan,
                        (double canvas_w, double canvas_h, double view_w, double view_h,
                         double zoom, double pan_x, double pan_y),
                        (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y),
                        records::viewport_state())
  VANTREL_QUERY_DEFAULT(QVariantMap, pan_by,
                        (double canvas_w, double canvas_h, double view_w, double view_h,
                         double zoom, double pan_x, double pan_y, double dx, double dy),
                        (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y, dx, dy),
                        records::viewport_state())
  VANTREL_QUERY_DEFAULT(QVariantMap, zoom_at_point,
                        (double canvas_w, double canvas_h, double view_w, double view_h,
                         double zoom, double pan_x, double pan_y, double point_x,
                         double point_y, double new_zoom),
                        (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y, point_x,
                         point_y, new_zoom),
                        records::viewport_state())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_handles,
                        (qint64 tick, double x, double y, double view_w,
                         double view_h, double zoom, double pan_x, double pan_y),
                        (tick, x, y, view_w, view_h, zoom, pan_x, pan_y),
                        records::clip_hit())
  VANTREL_QUERY_DEFAULT(QVariantMap, nudge_transform,
                        (const QString& clip_id, qint64 tick, double dx,
                         double dy),
                        (clip_id, tick, dx, dy), records::gizmo_transform())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_scale,
                        (const QString& clip_id, qint64 tick,
                         double press_x, double press_y, double x, double y, double view_w,
                         double view_h, double zoom, double pan_x, double pan_y),
                        (clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                         pan_x, pan_y),
                        records::gizmo_transform())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_move,
                        (const QString& clip_id, qint64 tick,
                         double press_x, double press_y, double x, double y, double view_w,
                         double view_h, double zoom, double pan_x, double pan_y,
                         double snap_distance),
                        (clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                         pan_x, pan_y, snap_distance),
                        records::gizmo_transform())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_rotate,
                        (const QString& clip_id, qint64 tick,
                         double press_x, double press_y, double x, double y, double view_w,
                         double view_h, double zoom, double pan_x, double pan_y,
                         double snap_angle),
                        (clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                         pan_x, pan_y, snap_angle),
                        records::gizmo_transform())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_anchor,
                        (const QString& clip_id, qint64 tick,
                         double press_x, double press_y, double x, double y, double view_w,
                         double view_h, double zoom, double pan_x, double pan_y),
                        (clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                         pan_x, pan_y),
                        records::gizmo_transform())
  VANTREL_QUERY_DEFAULT(QVariantMap, gizmo_bounds,
                        (const QString& clip_id, qint64 tick,
                         double view_w, double view_h, double zoom, double pan_x, double pan_y,
                         bool override_present, const QVariant& override_transform),
                        (clip_id, tick, view_w, view_h, zoom, pan_x, pan_y,
                         override_present, override_transform),
                        records::gizmo_bounds())
  VANTREL_QUERY(bool, gizmo_contains,
                (const QString& clip_id, qint64 tick, double x,
                 double y, double view_w, double view_h, double zoom, double pan_x,
                 double pan_y),
                (clip_id, tick, x, y, view_w, view_h, zoom, pan_x, pan_y))
};

}  // namespace vantrel_ui
