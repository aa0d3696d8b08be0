import QtQuick

DialogHost {
    objectName: "remove_media_dialog"
}
