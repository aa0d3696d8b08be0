import QtQuick

// A one-pixel faint line between the sections of a panel.
Rectangle {
    height: 1
    implicitHeight: 1
    color: "#12ffffff"
    border.width: 0
    radius: 0
}
