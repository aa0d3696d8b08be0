import QtQuick
import Vantrel

// An error the program reported to the user, or else a notice: the title, the
// message and "OK", which clears the message and so closes the dialog. A
// notice is not titled as a failure.
Rectangle {
    id: dialog
    objectName: "ErrorDialog"
    color: "#a0000000"
    readonly property bool notice: Session.error_message === ""
    MouseArea { anchors.fill: parent }

    // Clears what is shown: the error first, a notice under it next.
    function dismiss() {
        if (dialog.notice) Session.notice_message = ""
        else Session.error_message = ""
    }

    CardShadow {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        corner_radius: panel.radius
    }

    Rectangle {
        id: panel
        objectName: "error_panel"
        // Centred and never narrowed: a smaller window leaves it overflowing
        // both sides alike.
        width: 440
        height: column.implicitHeight + 2 * Theme.palette.padding_dialog
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.palette.surface_alt
        border.width: 1
        border.color: "#14ffffff"
        radius: Theme.palette.radius_large
        Column {
            id: column
            x: Theme.palette.padding_dialog
            y: Theme.palette.padding_dialog
            width: panel.width - 2 * Theme.palette.padding_dialog
            spacing: Theme.palette.spacing_large
            Label {
                objectName: "error_title"
                text: dialog.notice ? "Please note" : "Something went wrong"
                text_style: Theme.palette.text_title
            }
            Label {
                objectName: "error_message"
                width: parent.width
                text: dialog.notice ? Session.notice_message : Session.error_message
                wrapMode: Text.Wrap
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_small
            }
            DialogButton {
                objectName: "error_ok"
                anchors.right: parent.right
                text: "OK"
                filled: true
                onClicked: dialog.dismiss()
            }
        }
    }
}
