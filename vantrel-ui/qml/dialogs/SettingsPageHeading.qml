import QtQuick
import Vantrel

// A settings page's title and the hint beneath it, which wraps at the page
// width; the title never wraps.
Column {
    id: heading
    property string title: ""
    property string description: ""
    spacing: Theme.palette.spacing_medium
    Label {
        objectName: "page_title"
        width: heading.width
        text: heading.title
        text_style: Theme.palette.text_strong
        elide: Text.ElideRight
    }
    Label {
        objectName: "page_description"
        width: heading.width
        text: heading.description
        text_style: Theme.palette.text_small
        color: Theme.palette.text_muted
        wrapMode: Text.WordWrap
    }
}
