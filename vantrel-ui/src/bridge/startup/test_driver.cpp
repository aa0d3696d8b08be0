#include "vantrel_ui/bridge/startup/test_driver.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <sys/un.h>

#include <cstddef>

namespace vantrel_ui::startup {

namespace {

QQuickWindow* main_window() {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->objectName() == QLatin1String("main_window")) return q;
  }
  return nullptr;
}

// Depth-first, in child order, visible items only; a name ending in "*"
// matches every objectName it begins.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
  const bool prefix = name.endsWith('*');
  const QString stem = prefix ? name.chopped(1) : name;
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (prefix ? child->objectName().startsWith(stem) : child->objectName() == name) out.append(child);
    collect(child, name, out);
  }
}

QQuickItem* find_item(QQuickWindow* window, const QString& path) {
  if (!window) return nullptr;
  QQuickItem* at = window->contentItem();
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    const qsizetype colon = part.lastIndexOf(':');
    const QString name = colon < 0 ? part : part.left(colon);
    const int index = colon < 0 ? 0 : part.mid(colon + 1).toInt();
    QList<QQuickItem*> found;
    collect(at, name, found);
    if (index < 0 || index >= found.size()) return nullptr;
    at = found[index];
  }
  return at;
}

Qt::KeyboardModifiers modifiers(const QJsonValue& list) {
  Qt::KeyboardModifiers m;
  for (const QJsonValue& v : list.toArray()) {
    const QString s = v.toString();
    if (s == QLatin1String("ctrl")) m |= Qt::ControlModifier;
    if (s == QLatin1String("shift")) m |= Qt::ShiftModifier;
    if (s == QLatin1String("alt")) m |= Qt::AltModifier;
  }
  return m;
}

Qt::MouseButton button(const QJsonValue& v) {
  const QString s = v.toString();
  if (s == QLatin1String("right")) return Qt::RightButton;
  if (s == QLatin1String("middle")) return Qt::MiddleButton;
  return Qt::LeftButton;
}

// The point inside `item` at the fractions `at` ([0.5, 0.5] when absent), in window coordinates.
QPoint point_in(QQuickItem* item, const QJsonValue& at) {
  const QJsonArray a = at.toArray();
  const double fx = a.size() == 2 ? a[0].toDouble() : 0.5;
  const double fy = a.size() == 2 ? a[1].toDouble() : 0.5;
  return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
}

// A value as JSON; a list model becomes the list of its rows, each a map of
// its role names, so the projection's tracks and clips read as data.
QJsonValue to_json(const QVariant& v) {
  if (auto* model = qobject_cast<QAbstractItemModel*>(v.value<QObject*>())) {
    QJsonArray rows;
    const auto roles = model->roleNames();
    for (int r = 0; r < model->rowCount(); ++r) {
      QJsonObject row;
      for (auto it = roles.begin(); it != roles.end(); ++it) {
        row.insert(QString::fromUtf8(it.value()), to_json(model->data(model->index(r, 0), it.key())));
      }
      rows.append(row);
    }
    return rows;
  }
  if (v.typeId() == QMetaType::QVariantMap) {
    QJsonObject object;
    const QVariantMap map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), to_json(it.value()));
    return object;
  }
  if (v.typeId() == QMetaType::QSize) {
    const QSize size = v.toSize();
    return QJsonObject{{"width", size.width()}, {"height", size.height()}};
  }
  if (v.typeId() == QMetaType::QVariantList) {
    QJsonArray list;
    for (const QVariant& item : v.toList()) list.append(to_json(item));
    return list;
  }
  return QJsonValue::fromVariant(v);
}

QJsonObject read_props(QObject* object, const QJsonValue& names) {
  QJsonObject props;
  for (const QJsonValue& n : names.toArray()) {
    props.insert(n.toString(), to_json(object->property(n.toString().toUtf8().constData())));
  }
  return props;
}

QObject* find_global(QQuickWindow* window, const QString& name) {
  QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
  if (!engine) return nullptr;
  UiGlobals* g = UiGlobals::for_engine(engine);
#define VANTREL_DRIVER_GLOBAL(Type, accessor) \
  if (name == QLatin1String(#Type)) return g->accessor();
  VANTREL_UI_GLOBALS(VANTREL_DRIVER_GLOBAL)
#undef VANTREL_DRIVER_GLOBAL
  return nullptr;
}

QList<QWidget*> shown_widgets() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) shown.append(w);
  }
  return shown;
}

QString plain(QString text) { return text.remove('&'); }

// A dialog's button may open another dialog and wait in it (the file
// dialog's question before it replaces a file): it is clicked once this
// reply has gone, so the test can answer that one too.
void click_later(QAbstractButton* b) {
  QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
}

QJsonObject error(const QString& text) { return {{"ok", false}, {"error", text}}; }

// The display the tests run on has no window manager to give the window
// focus when it is shown or clicked, as a desktop would: without it the
// window has no focused item and keys go nowhere. A box that takes all input
// keeps it; a file dialog, which blocks nothing, goes behind.
void activate(QQuickWindow* window) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (window->isActive() || (modal && modal->windowModality() == Qt::ApplicationModal)) return;
  window->requestActivate();
  (void)QTest::qWaitForWindowActive(window, 2000);
}

QJsonObject mouse(QQuickWindow* window, const QJsonObject& request, QPoint at) {
  activate(window);
  const QString kind = request.value("kind").toString();
  const Qt::MouseButton b = button(request.value("button"));
  const Qt::KeyboardModifiers mods = modifiers(request.value("mods"));
  if (kind == QLatin1String("press")) QTest::mousePress(window, b, mods, at);
  else if (kind == QLatin1String("move")) QTest::mouseMove(window, at);
  else if (kind == QLatin1String("release")) QTest::mouseRelease(window, b, mods, at);
  else if (kind == QLatin1String("double")) QTest::mouseDClick(window, b, mods, at);
  else QTest::mouseClick(window, b, mods, at);
  return {{"ok", true}};
}

QJsonObject handle(const QJsonObject& request) {
  const QString op = request.value("op").toString();
  QQuickWindow* window = main_window();
  QJsonObject reply{{"ok", true}};

  if (op == QLatin1String("global")) {
    QObject* global = find_global(window, request.value("name").toString());
    if (!global) return error("no such global");
    reply.insert("props", read_props(global, request.value("props")));
    return reply;
  }
  if (op == QLatin1String("widgets")) {
    QJsonArray list;
    for (QWidget* w : shown_widgets()) {
      QJsonArray buttons;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && !b->text().isEmpty()) buttons.append(plain(b->text()));
      }
      auto* box = qobject_cast<QMessageBox*>(w);
      list.append(QJsonObject{{"class", w->metaObject()->className()},
                              {"title", w->windowTitle()},
                              {"active", w->isActiveWindow()},
                              {"text", box ? box->text() : QString()},
                              {"buttons", buttons}});
    }
    reply.insert("widgets", list);
    return reply;
  }
  if (op == QLatin1String("button")) {
    const QString text = request.value("text").toString();
    for (QWidget* w : shown_widgets()) {
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && plain(b->text()) == text) {
          click_later(b);
          return reply;
        }
      }
    }
    return error("no such button");
  }
  if (op == QLatin1String("window_size")) {
    // The desktop resizing the window: asked for `w` x `h`, it gets no less
    // than the window's minimum. Answers the size and that minimum, and where
    // the window stands on the screen.
    if (!window) return error("no window");
    if (request.contains("w")) {
      window->resize(QSize(request.value("w").toInt(), request.value("h").toInt()).expandedTo(window->minimumSize()));
    }
    reply.insert("w", window->width());
    reply.insert("h", window->height());
    reply.insert("min_w", window->minimumWidth());
    reply.insert("min_h", window->minimumHeight());
    reply.insert("x", window->x());
    reply.insert("y", window->y());
    return reply;
  }
  if (op == QLatin1String("window_close")) {
    // The platform's close request (the desktop's close button, Alt+F4).
    if (!window) return error("no window");
    QTimer::singleShot(0, window, [window] { window->close(); });
    return reply;
  }
  if (op == QLatin1String("dialog_key") || op == QLatin1String("dialog_close")) {
    // The key goes where the desktop would send it: the open box's focused
    // button, from which what the button leaves reaches the box. A close is
    // the window's own close request (its title bar's button).
    for (QWidget* w : shown_widgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (!dialog) continue;
      if (op == QLatin1String("dialog_close")) {
        QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
        return reply;
      }
      QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
      const QKeyCombination key = QKeySequence::fromString(request.value("key").toString())[0];
      QTimer::singleShot(0, target, [target, key] { QTest::keyClick(target, key.key(), key.keyboardModifiers()); });
      return reply;
    }
    return error("no dialog");
  }
  if (op == QLatin1String("file")) {
    // With a title, the file dialog of that title (one of several open).
    const QString title = request.value("title").toString();
    for (QWidget* w : shown_widgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog && !title.isEmpty() && dialog->windowTitle() != title) continue;
      auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
      if (!edit || !buttons) continue;
      // The name box's completer lists the folder's files as they load; its
      // list, when it opens under the typed name, takes the click meant for
      // the accept button, and the dialog stays open.
      edit->setCompleter(nullptr);
      // The user clicks into the dialog first, which a desktop brings to the
      // front with the keys.
      if (!dialog->isActiveWindow()) {
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog, 2000);
      }
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, request.value("path").toString());
      for (QAbstractButton* b : buttons->buttons()) {
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) {
          click_later(b);
          return reply;
        }
      }
    }
    return error("no file dialog");
  }
  if (op == QLatin1String("focus")) {
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    reply.insert("active", window && window->isActive());
    reply.insert("name", focused ? focused->objectName() : QString());
    reply.insert("class", focused ? QString::fromUtf8(focused->metaObject()->className()) : QString());
    return reply;
  }
  if (op == QLatin1String("type")) {
    if (!window) return error("no window");
    activate(window);
    for (const QChar c : request.value("text").toString()) QTest::keyClick(window, c.toLatin1());
    return reply;
  }
  if (op == QLatin1String("key")) {
    if (!window) return error("no window");
    activate(window);
    const QKeyCombination key = QKeySequence::fromString(request.value("key").toString())[0];
    QTest::keyClick(window, key.key(), key.keyboardModifiers());
    return reply;
  }

  if (op == QLatin1String("mouse") && request.contains("pos")) {
    // A drag's steps are points in the window, not items.
    if (!window) return error("no window");
    const QJsonArray p = request.value("pos").toArray();
    return mouse(window, request, QPointF(p[0].toDouble(), p[1].toDouble()).toPoint());
  }
  QQuickItem* item = find_item(window, request.value("path").toString());
  if (op == QLatin1String("item")) {
    reply.insert("found", item != nullptr);
    if (!item) return reply;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    reply.insert("x", r.x());
    reply.insert("y", r.y());
    reply.insert("w", r.width());
    reply.insert("h", r.height());
    reply.insert("text", item->property("text").toString());
    reply.insert("props", read_props(item, request.value("props")));
    return reply;
  }
  if (!item) return error("no such item: " + request.value("path").toString());
  const QPoint at = point_in(item, request.value("at"));
  const Qt::KeyboardModifiers mods = modifiers(request.value("mods"));

  if (op == QLatin1String("mouse")) return mouse(window, request, at);
  if (op == QLatin1String("wheel")) {
    const QPoint delta(0, request.value("dy").toInt());
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    // Stamped on the pointer's clock, a notch later than the event before:
    // a view takes no notch that bears the time of the last one it took.
    QTest::lastMouseTimestamp += 100;
    wheel.setTimestamp(QTest::lastMouseTimestamp);
    QGuiApplication::sendEvent(window, &wheel);
    return reply;
  }
  if (op == QLatin1String("colour")) {
    QImage image = window->grabWindow();
    const QJsonArray f = request.value("rect").toArray();
    const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QRectF r = whole;
    if (f.size() == 4) {
      r = QRectF(whole.x() + whole.width() * f[0].toDouble(), whole.y() + whole.height() * f[1].toDouble(),
                 whole.width() * (f[2].toDouble() - f[0].toDouble()), whole.height() * (f[3].toDouble() - f[1].toDouble()));
    }
    const double dpr = image.devicePixelRatio();
    const QRect px = QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect() & image.rect();
    if (px.isEmpty()) return error("empty area");
    image = image.copy(px).convertToFormat(QImage::Format_RGB32);
    if (request.contains("save")) image.save(request.value("save").toString());
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        sum[0] += qRed(c);
        sum[1] += qGreen(c);
        sum[2] += qBlue(c);
      }
    }
    const double n = static_cast<double>(image.width()) * image.height();
    reply.insert("r", sum[0] / n);
    reply.insert("g", sum[1] / n);
    reply.insert("b", sum[2] / n);
    return reply;
  }
  return error("unknown op: " + op);
}

}  // namespace

std::unique_ptr<TestDriver> TestDriver::start(const QString& socket_name, QString* why) {
  const auto fail = [&](const QString& text) {
    if (why) *why = text;
    return nullptr;
  };
  // A longer path would be cut short to another name, and the connection
  // fail with nothing said of why.
  const QByteArray path = QFile::encodeName(socket_name);
  if (static_cast<std::size_t>(path.size()) >= sizeof(sockaddr_un::sun_path)) {
    return fail(QStringLiteral("the socket path %1 is %2 bytes, longer than the %3 a local socket address holds")
                    .arg(socket_name)
                    .arg(path.size())
                    .arg(sizeof(sockaddr_un::sun_path) - 1));
  }
  std::unique_ptr<TestDriver> driver(new TestDriver());
  driver->socket_ = new QLocalSocket(driver.get());
  driver->socket_->connectToServer(socket_name);
  if (!driver->socket_->waitForConnected(10000)) {
    return fail(QStringLiteral("cannot connect to %1: %2").arg(socket_name, driver->socket_->errorString()));
  }
  // The toolkit's own dialogs, not the desktop's: only those have buttons a
  // test can press.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  connect(driver->socket_, &QLocalSocket::readyRead, driver.get(), &TestDriver::read_requests);
  return driver;
}

TestDriver::~TestDriver() = default;

void TestDriver::read_requests() {
  // A request that opens a nested event loop must not see the next one start
  // inside it: they are answered one after the other.
  if (busy_) return;
  busy_ = true;
  pending_ += socket_->readAll();
  qsizetype end;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    const QJsonObject reply = handle(QJsonDocument::fromJson(line).object());
    socket_->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    socket_->flush();
    pending_ += socket_->readAll();
  }
  busy_ = false;
}

}  // namespace vantrel_ui::startup
