/*
 * Builds the application's main window from its QML markup and runs the event loop around it.
 * Creation wires the globals, the loop and the engine together, loads the markup, then adds the
 * icon and the key filter to the window it produced. Running shows the window and blocks until the
 * event loop ends, after which the UI loop is closed.
 */
#include "vantrel_ui/bridge/base/main_window.hpp"

#include "vantrel_ui/bridge/base/held_keys.hpp"

#include <vantrel_common/log.hpp>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace vantrel_ui {

namespace {

// The window icon, drawn at start-up: a 512 x 512 rounded tile with a play mark.
QImage window_icon() {
  QImage icon(512, 512, QImage::Format_RGBA8888);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x14, 0x14, 0x14));
  // A margin of 16 on each side: 16 + 480 + 16 = 512.
  p.drawRoundedRect(QRectF(16, 16, 480, 480), 96, 96);
  QPainterPath mark;
  // The triangle spans 140 to 372 in height, so its tip at 256 sits on the tile's middle line.
  mark.moveTo(196, 140);
  mark.lineTo(380, 256);
  mark.lineTo(196, 372);
  mark.closeSubpath();
  p.setBrush(QColor(0x00, 0xE5, 0xC7));
  p.drawPath(mark);
  return icon;
}

}  // namespace

vantrel_common::Result<std::unique_ptr<MainWindow>, std::string> MainWindow::create() {
  // Checked first because the engine's window and the icon's QPixmap need a living
  // QGuiApplication.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    return vantrel_common::Err{std::string("no UI back end: a QGuiApplication must exist")};
  }
  std::unique_ptr<MainWindow> self(new MainWindow());
  self->engine_ = std::make_unique<QQmlApplicationEngine>();
  self->globals_ = new UiGlobals(self.get());
  self->loop_ = UiLoop::create(self.get());
  self->globals_->set_loop(self->loop_);
  // The globals get their loop and are attached before the load, since load creates the markup's
  // objects and evaluates their bindings.
  UiGlobals::attach(self->engine_.get(), self->globals_);
  self->engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  self->engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Main.qml")));
  const auto roots = self->engine_->rootObjects();
  // Null both when the markup failed to load and when its root is not a window; either way self is
  // destroyed on return, which closes the loop.
  self->window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
  if (!self->window_) {
    return vantrel_common::Err{std::string("failed to create the main window from its markup")};
  }
  self->window_->setIcon(QIcon(QPixmap::fromImage(window_icon())));
  // Owned by its QObject parent, the MainWindow, so the pointer is not kept.
  new HeldKeys(self->window_, self->globals_->app_state(), self.get());
  return self;
}

MainWindow::~MainWindow() {
  if (loop_) loop_->close();
}

vantrel_common::Result<void, std::string> MainWindow::run() {
  window_->show();
  const int code = QGuiApplication::exec();
  window_->hide();
  // The destructor calls close again later, on the same loop.
  loop_->close();
  if (code != 0) {
    return vantrel_common::Err{std::string("the event loop ended with code ") + std::to_string(code)};
  }
  return {};
}

WeakHandle<MainWindow> MainWindow::as_weak() { return WeakHandle<MainWindow>(this, loop_); }

void MainWindow::apply_window_chrome() {
  // The markup binds the window flags to this property.
  window_->setProperty("custom_chrome", true);
}

}  // namespace vantrel_ui
