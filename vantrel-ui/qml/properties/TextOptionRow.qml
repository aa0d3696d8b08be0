import QtQuick
import Vantrel

// A style row of the text inspector: its caption chip, then its option boxes.
Row {
    id: row
    property alias caption: chip.text
    default property alias boxes: holder.data
    spacing: Theme.palette.spacing_medium
    ChipButton { id: chip }
    Row {
        id: holder
        spacing: Theme.palette.spacing_medium
    }
}
