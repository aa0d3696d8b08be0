/*
 * Shows the newest frame of a PreviewState, fitted whole and centred in the item. A frame_changed
 * signal makes take_frame keep the image and mark the texture stale; the next updatePaintNode
 * uploads it, and the window's swap then reports how long the frame took from being taken to being
 * shown. In the other direction, the view tells its source how many pixels it covers.
 */
#include "vantrel_ui/bridge/preview/frame_view.hpp"

#include "vantrel_ui/audio/clock.hpp"
#include "vantrel_ui/globals/preview.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>
#include <utility>

namespace vantrel_ui {

FrameView::FrameView(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
}

QObject* FrameView::source() const { return source_.data(); }

void FrameView::set_source(QObject* source) {
  // An object of another type casts to null and so clears the source.
  auto* state = qobject_cast<PreviewState*>(source);
  if (state == source_.data()) return;
  disconnect(connection_);
  source_ = state;
  if (state != nullptr) {
    connection_ = connect(state, &PreviewState::frame_changed, this, &FrameView::take_frame);
  }
  emit source_changed();
  tell_shown_box();
  // Run for a null source too, so that the old source's frame is dropped.
  take_frame();
}

void FrameView::take_frame() {
  // Only the shared handle is copied here; the pixels stay where the worker put them.
  frame_ = source_ ? source_->frame() : QImage();
  ++frames_taken_;
  taken_us_ = frame_.isNull() ? 0 : audio::process_time_us();
  texture_stale_ = true;
  update();
  emit frame_shown();
}

void FrameView::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemVisibleHasChanged) tell_shown_box();
  if (change != ItemSceneChange) return;
  // The item may be moving to another window, whose swaps are the ones to time from now on.
  disconnect(swap_connection_);
  if (value.window != nullptr) {
    // Where the window swaps: the render thread when it has one.
    swap_connection_ = connect(
        value.window, &QQuickWindow::frameSwapped, this,
        [swap = swap_] {
          // Taking the time also clears it, so each upload is reported at most once; later swaps
          // without a new frame find 0.
          const std::int64_t from = swap->uploaded_us.exchange(0);
          if (from > 0 && swap->drawn) swap->drawn(audio::process_time_us() - from);
        },
        Qt::DirectConnection);
  }
}

void FrameView::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) {
    geometry_stale_ = true;
    tell_shown_box();
    update();
  }
}

void FrameView::tell_shown_box() {
  // A hidden view reports nothing; itemChange calls this again once it becomes visible.
  if (!source_ || !isVisible()) return;
  // The pixels the picture covers on screen: the worker draws a playing
  // picture no larger, a still one at up to twice that.
  const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const double w = std::ceil(width() * dpr), h = std::ceil(height() * dpr);
  // Written as negated comparisons so that NaN is turned away too.
  if (!(w >= 1.0) || !(h >= 1.0)) return;
  source_->set_shown_box(static_cast<std::uint32_t>(std::min(w, 65536.0)),
                         static_cast<std::uint32_t>(std::min(h, 65536.0)));
}

QRectF FrameView::contain_rect(const QSizeF& frame, const QSizeF& box) {
  if (!(frame.width() > 0) || !(frame.height() > 0) || !(box.width() > 0) || !(box.height() > 0)) {
    return {};
  }
  // The smaller ratio keeps the whole frame visible: 1920x1080 in 800x800 gives 800x450, placed
  // 175 down.
  const double s = std::min(box.width() / frame.width(), box.height() / frame.height());
  const double w = frame.width() * s;
  const double h = frame.height() * s;
  return {(box.width() - w) * 0.5, (box.height() - h) * 0.5, w, h};
}

QSGNode* FrameView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const QRectF target = contain_rect(frame_.size(), size());
  if (frame_.isNull() || target.isEmpty() || window() == nullptr) {
    delete node;
    return nullptr;
  }
  if (node == nullptr) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    // A new node has no texture, so the frame is uploaded even if it was shown before.
    texture_stale_ = true;
  }
  if (texture_stale_) {
    // Premultiplied 32-bit frames upload without a conversion pass.
    QSGTexture* texture = window()->createTextureFromImage(frame_);
    node->setTexture(texture);  // the node deletes the previous texture it owns
    texture_stale_ = false;
    if (source_ && !swap_->drawn) swap_->drawn = source_->drawn_listener();
    // The time is handed over once: uploading the same frame again stores 0, which the swap
    // handler ignores.
    swap_->uploaded_us.store(std::exchange(taken_us_, 0));
  }
  node->setRect(target);
  node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(frame_.size())));
  geometry_stale_ = false;
  return node;
}

}  // namespace vantrel_ui
