import QtQuick
import Vantrel

// The text box of the text inspector: 96 high, scrolling when the text is
// longer. Every edit is reported through `edited`; leaving the box reports
// the whole text through `finished`. `show_text` puts a clip's text in the
// box without reporting an edit. Escape while the box holds typing not sent
// (`holds_typing`, the host's) reports `cancelled`, and goes no further.
Rectangle {
    id: box
    property bool showing: false
    property bool holds_typing: false
    readonly property alias text: input.text
    readonly property alias input: input
    signal edited(string text)
    signal finished(string text)
    signal cancelled()

    function show_text(t) {
        showing = true
        input.text = t
        showing = false
    }

    height: 96
    radius: Theme.palette.radius_medium
    // A little lighter, and outlined, while the text has the keyboard; both
    // ease over 120 ms, from wherever a change in flight has got to.
    color: input.activeFocus ? "#ff202020" : "#ff1a1a1a"
    border.width: input.activeFocus ? 1 : 0
    border.color: Theme.palette.highlight
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    Behavior on border.width { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: input.forceActiveFocus()
    }
    PanelScrollView {
        id: view
        objectName: "content_scroll"
        anchors.fill: parent
        anchors.margins: Theme.palette.spacing_medium
        content_width: width
        content_height: Math.max(input.implicitHeight, height)

        TextEdit {
            id: input
            objectName: "content_input"
            width: view.width
            height: Math.max(implicitHeight, view.height)
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            color: Theme.palette.text_primary
            selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g,
                                    Theme.palette.highlight.b, 0.33)
            selectedTextColor: Theme.palette.text_primary
            font.family: Theme.palette.font_family !== "" ? Theme.palette.font_family : Qt.application.font.family
            font.pixelSize: Theme.palette.text_body.size
            Accessible.role: Accessible.EditableText
            Accessible.name: "Text"
            onTextChanged: { if (!box.showing) box.edited(text) }
            onActiveFocusChanged: { if (!activeFocus) box.finished(text) }
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Escape || !box.holds_typing) return
                box.cancelled()
                event.accepted = true
            }
            // The caret stays 8 px below the top of the visible area and 24 px
            // above its bottom while there is text to scroll to.
            onCursorRectangleChanged: {
                const f = view.flickable
                const visible = view.height
                const y = cursorRectangle.y
                const most = Math.max(0, height - visible)
                if (y - f.contentY < 8) f.contentY = Math.max(0, Math.min(most, y - 8))
                else if (y - f.contentY > visible - 24) f.contentY = Math.max(0, Math.min(most, y + 24 - visible))
            }
        }
    }
    Label {
        objectName: "content_placeholder"
        x: Theme.palette.spacing_medium
        y: Theme.palette.spacing_medium
        text: input.text === "" && input.preeditText === "" ? "Default text" : ""
        color: Theme.palette.text_muted
    }
}
