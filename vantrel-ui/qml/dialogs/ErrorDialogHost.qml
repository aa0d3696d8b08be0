import QtQuick

DialogHost {
    objectName: "error_dialog"
}
