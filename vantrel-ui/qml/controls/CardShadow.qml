import QtQuick
import Qt5Compat.GraphicalEffects
import Vantrel

// The soft shadow under a dialog card or a popup panel, drawn by the
// toolkit's drop-shadow effect from a plain rounded shape of the owner's size.
// The host places it where the card is, just before the card, so the card
// covers the shape and only the shadow around it shows. Its blurred picture
// is kept until the shape changes, so it is drawn once per card, not at every
// frame. Cards use the defaults (8 down, blur 32); popups 6 down, blur 24.
DropShadow {
    id: shadow
    objectName: "card_shadow"
    property real corner_radius: 0

    horizontalOffset: 0
    verticalOffset: 8
    radius: 32
    samples: 2 * Math.ceil(radius) + 1
    color: "#80000000"
    transparentBorder: true
    cached: true
    source: shape

    Rectangle {
        id: shape
        width: shadow.width
        height: shadow.height
        radius: shadow.corner_radius
        color: "#ff000000"
        visible: false
    }
}
