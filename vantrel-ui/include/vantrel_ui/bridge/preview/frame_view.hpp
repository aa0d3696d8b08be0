#pragma once
// bridge/preview: the preview's Qt items. UI thread; the texture is made while
// the UI thread waits for the scene graph.
//
// Draws the preview worker's latest frame as one textured quad, fitted into the
// item with its aspect ratio kept and centred. The item reads the frame straight
// from PreviewState (an implicitly shared QImage), so a new frame costs one
// texture upload at the next sync and no image-provider round trip.

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel_ui {

class PreviewState;

class FrameView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The PreviewState global whose frame is shown (QObject so QML can pass the
  // singleton as it is).
  Q_PROPERTY(QObject* source READ source WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(bool has_frame READ has_frame NOTIFY frame_shown)
  Q_PROPERTY(QSize frame_size READ frame_size NOTIFY frame_shown)
  // Frames taken from the source since the item was created (for tests and the
  // benchmark: every published frame must reach the item exactly once).
  Q_PROPERTY(int frames_taken READ frames_taken NOTIFY frame_shown)

 public:
  explicit FrameView(QQuickItem* parent = nullptr);

  QObject* source() const;
  void set_source(QObject* source);
  bool has_frame() const { return !frame_.isNull(); }
  QSize frame_size() const { return frame_.size(); }
  int frames_taken() const { return frames_taken_; }

  // Where the picture lands inside the item: the frame's size scaled to fit
  // the item with its aspect kept, centred. Empty for no frame or no room.
  static QRectF contain_rect(const QSizeF& frame, const QSizeF& box);

 signals:
  void source_changed();
  void frame_shown();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void take_frame();
  void tell_shown_box();

  QPointer<PreviewState> source_;
  QMetaObject::Connection connection_;
  QImage frame_;
  bool texture_stale_ = false;
  bool geometry_stale_ = false;
  int frames_taken_ = 0;
  // When the frame now on its way was taken, and, once its texture is made,
  // the same time handed to the swap (process time, us); 0 for none.
  std::int64_t taken_us_ = 0;
  // What the window's swap reads, on the thread that swaps; shared with the
  // connection, so a swap that races the item's end touches only this.
  struct Swap {
    std::atomic<std::int64_t> uploaded_us{0};
    // Told how long a frame took from being taken to the screen; set while
    // the UI thread waits for the scene graph.
    std::function<void(std::int64_t)> drawn;
  };
  std::shared_ptr<Swap> swap_ = std::make_shared<Swap>();
  QMetaObject::Connection swap_connection_;
};

}  // namespace vantrel_ui
