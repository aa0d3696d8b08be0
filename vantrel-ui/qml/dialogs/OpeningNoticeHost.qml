import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "opening_notice"
    OpeningNotice {
        width: host.width
        height: host.height
    }
}
