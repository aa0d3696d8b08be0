import QtQuick
import Vantrel

// Holds the home page over the whole content area while the home screen is
// shown.
Item {
    id: host
    objectName: "home_screen"
    HomePage {
        x: 0
        y: 0
        width: host.width
        height: host.height
    }
}
