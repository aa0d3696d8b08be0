import QtQuick
import Vantrel

// The angle under the rotation handle while the clip is turned: whole degrees
// on a small dark label centred 12 px below the handle.
Rectangle {
    id: readout
    property real rotation_degrees: 0
    property real handle_x: 0
    property real handle_y: 0
    // Halves round away from zero, so -0.5 reads -1 like 0.5 reads 1.
    readonly property int whole_degrees: rotation_degrees < 0 ? -Math.round(-rotation_degrees)
                                                              : Math.round(rotation_degrees)
    readonly property string text: whole_degrees + "\u00B0"

    x: handle_x - width * 0.5
    y: handle_y + 12
    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 4
    color: "#b3000000"

    Label {
        id: label
        objectName: "preview_rotation_text"
        x: 6
        y: 3
        text: readout.text
        text_style: null
        font.pixelSize: 11
        color: "#ffffff"
        verticalAlignment: Text.AlignVCenter
    }
}
