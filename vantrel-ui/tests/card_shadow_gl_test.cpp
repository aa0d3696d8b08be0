// The soft shadow under a dialog card and under a popup panel as OpenGL
// draws it. The effect behind it is a shader, which the software scene graph
// of the markup tests leaves out, so only a window with a graphics context
// shows whether the shadow is there at all: each scene is grabbed twice, with
// the shadow hidden and shown, over a white window, and what the shadow adds
// is the difference between the two at the same pixels.

#include "qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"
#include "virtual_display.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

// A white window holding an error dialog over its whole area, and the two
// popups that cast the popup shadow, each built on demand.
constexpr const char* kScene = R"(
import QtQuick
import QtQuick.Window
import Vantrel

Window {
    width: 900
    height: 700
    color: "#ffffff"
    visible: true
    property var popup: null
    Loader {
        objectName: "dialog_slot"
        anchors.fill: parent
        active: false
        sourceComponent: ErrorDialog {}
    }
    Component { id: colour_popup; ColorPopup { x: 120; y: 120 } }
    Component {
        id: easing_popup
        EasingPopup { x: 120; y: 120; names: ["Linear", "Ease in", "Ease out", "Ease in & out"] }
    }
    function open_popup(kind) {
        if (popup) popup.close()
        popup = (kind === "colour" ? colour_popup : easing_popup).createObject(contentItem)
        popup.open()
    }
}
)";

QQuickItem* find(QQuickItem* from, const QString& name) {
  if (from->objectName() == name && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = find(child, name)) return found;
  }
  return nullptr;
}

QRect scene_rect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

class ShadowScene : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    auto created = MainWindow::create();
    ASSERT_TRUE(created.ok()) << created.error();
    app_ = std::move(created.value());
    QQmlComponent component(&app_->engine());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/card_shadow_test/Scene.qml")));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window_) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_EQ(window_->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL)
        << "this test needs OpenGL: run it on a display (QT_QPA_PLATFORM=xcb under Xvfb)";
  }

  // How much darker the shadow makes each pixel: the same frame grabbed with
  // the shadow hidden, then shown (the sum over the three channels).
  struct Darkening {
    QImage without, with;
    int at(int x, int y) const {
      const QColor a = without.pixelColor(x, y), b = with.pixelColor(x, y);
      return (a.red() - b.red()) + (a.green() - b.green()) + (a.blue() - b.blue());
    }
  };
  Darkening darkening(QQuickItem* shadow) {
    Darkening d;
    shadow->setVisible(false);
    QTest::qWait(50);
    d.without = window_->grabWindow();
    shadow->setVisible(true);
    QTest::qWait(50);
    d.with = window_->grabWindow();
    return d;
  }

  // The shadow lies under `card` offset downwards by `offset` and spread by
  // `blur`: strongest just below the card's bottom edge, fading away from it,
  // weaker above the card than below it, nothing under the card itself and
  // nothing beyond its reach.
  void expect_shadow_around(const Darkening& d, const QRect& card, int offset, int blur, const char* what) {
    SCOPED_TRACE(what);
    const int x = card.center().x();
    const int below = card.bottom() + 1;
    EXPECT_GT(d.at(x, below + 2), 30) << "dark just below the card";
    EXPECT_GT(d.at(x, below + 2), d.at(x, below + offset + blur / 3)) << "fading downwards";
    EXPECT_GT(d.at(x, below + offset + blur / 3), d.at(x, below + offset + 2 * blur / 3));
    EXPECT_GT(d.at(x, below + 2), d.at(x, card.top() - 3)) << "cast downwards";
    EXPECT_GT(d.at(card.right() + 3, card.center().y()), 5) << "spread to the sides";
    EXPECT_LE(std::abs(d.at(x, card.center().y())), 2) << "covered by the card";
    EXPECT_LE(std::abs(d.at(x, below + offset + blur + 6)), 2) << "out of reach";
  }

  std::unique_ptr<MainWindow> app_;
  std::unique_ptr<QQuickWindow> window_;
};

TEST_F(ShadowScene, DialogCardCastsItsShadow) {
  QQuickItem* slot = find(window_->contentItem(), QStringLiteral("dialog_slot"));
  ASSERT_TRUE(slot);
  slot->setProperty("active", true);
  QTest::qWait(50);
  QQuickItem* card = find(window_->contentItem(), QStringLiteral("error_panel"));
  QQuickItem* shadow = find(window_->contentItem(), QStringLiteral("card_shadow"));
  ASSERT_TRUE(card && shadow);
  const Darkening d = darkening(shadow);
  d.with.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/dialog-shadow.png"));
  expect_shadow_around(d, scene_rect(card), 8, 32, "error dialog");
}

TEST_F(ShadowScene, PopupsCastThePopupShadow) {
  for (const char* kind : {"colour", "easing"}) {
    QMetaObject::invokeMethod(window_.get(), "open_popup", Q_ARG(QVariant, QString::fromLatin1(kind)));
    QObject* popup = window_->property("popup").value<QObject*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
    auto* background = popup->property("background").value<QQuickItem*>();
    ASSERT_TRUE(background);
    QQuickItem* shadow = find(background, QStringLiteral("card_shadow"));
    ASSERT_TRUE(shadow) << kind;
    const Darkening d = darkening(shadow);
    d.with.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/%1-popup-shadow.png").arg(QLatin1String(kind)));
    expect_shadow_around(d, scene_rect(background), 6, 24, kind);
  }
}

}  // namespace
}  // namespace vantrel_ui

int main(int argc, char** argv) {
  // The shadow is drawn only with a graphics context: a window on a display
  // of its own.
  return test_display::run_tests_on_own_display(argc, argv);
}
