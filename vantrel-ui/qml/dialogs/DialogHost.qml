import QtQuick

// What every dialog host shares: it covers the main window's content area from
// its top-left corner and draws nothing of its own; the dialog it carries
// draws its own backdrop and panel. The layer that loads it holds the keys
// while it is open (DialogStack).
Item {
    x: 0
    y: 0
}
