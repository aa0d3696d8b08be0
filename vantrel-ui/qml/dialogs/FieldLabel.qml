import QtQuick
import Vantrel

// The fixed-width caption at the left of a dialog row.
Label {
    width: 96
    verticalAlignment: Text.AlignVCenter
    text_style: Theme.palette.text_label
    color: Theme.palette.text_secondary
}
