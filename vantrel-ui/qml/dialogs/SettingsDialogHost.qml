import QtQuick
import Vantrel

DialogHost {
    objectName: "settings_dialog"
    // Each opening measures the cache once.
    Component.onCompleted: SettingsState.measure_cache()
}
