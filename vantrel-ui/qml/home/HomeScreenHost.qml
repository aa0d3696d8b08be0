import QtQuick

// Holds the home page over the whole content area while the home screen is
// shown. The page itself is built separately; until it is, the host is empty.
Item {
    objectName: "home_screen"
}
