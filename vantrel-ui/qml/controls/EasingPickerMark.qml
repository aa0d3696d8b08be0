import QtQuick
import Vantrel

// The "~" inside the easing button, shown while a keyframe lies at the
// playhead: secondary for a linear keyframe, highlighted for any other easing.
Label {
    property int easing: 0
    width: 16
    text: "~"
    text_style: Theme.palette.text_label
    color: easing !== 0 ? Theme.palette.highlight : Theme.palette.text_secondary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
