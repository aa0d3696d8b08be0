import QtQuick
import Vantrel

// A short word for the user at the foot of the window: why the program
// refused what they just asked for (`Session.passing_notice`). It takes no
// click, no key and no turn of the wheel, so the work goes on under it, and
// it goes by itself a few seconds after it was last said. It is drawn from
// plain shapes, as the other notices are.
Rectangle {
    id: notice
    objectName: "PassingNotice"
    // How long one notice shows, from the moment it is said.
    property int shown_ms: 4000

    width: Math.min(text.implicitWidth, 560) + 2 * Theme.palette.spacing_large
    height: text.height + 2 * Theme.palette.spacing_medium
    radius: Theme.palette.radius_large
    color: Theme.palette.surface_alt
    border.width: 1
    border.color: Theme.palette.border_strong

    Label {
        id: text
        objectName: "passing_notice_text"
        x: Theme.palette.spacing_large
        y: Theme.palette.spacing_medium
        width: Math.min(implicitWidth, 560)
        text: Session.passing_notice
        wrapMode: Text.Wrap
        text_style: Theme.palette.text_small
    }

    Timer {
        id: timer
        objectName: "passing_notice_timer"
        interval: notice.shown_ms
        running: true
        onTriggered: Session.passing_notice = ""
    }
    // The same words said again show for their full time again.
    Connections {
        target: Session
        function onPassing_notice_countChanged() { timer.restart() }
    }
}
