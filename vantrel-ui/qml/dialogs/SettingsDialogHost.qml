import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "settings_dialog"
    // Each opening measures the cache once.
    Component.onCompleted: SettingsState.measure_cache()
    SettingsDialog {
        width: host.width
        height: host.height
    }
}
