import QtQuick
import QtQuick.Controls
import Vantrel

// The editor theme. A pick applies at once; the file is written when the
// dialog saves.
Column {
    id: page
    objectName: "AppearancePage"
    property var theme_labels: ["Graphite (default)", "Ember", "Dark blue"]
    spacing: Theme.palette.spacing_medium

    // The label's index, by exact text; anything else is the third theme.
    function theme_of(label) {
        if (label === page.theme_labels[0]) return 0
        if (label === page.theme_labels[1]) return 1
        return 2
    }

    SettingsPageHeading {
        width: page.width
        title: "Appearance"
        description: "Pick the editor theme. Applies instantly."
    }
    SettingsFieldRow {
        width: page.width
        label: "Theme"
        ComboBox {
            objectName: "theme_select"
            width: parent.width
            height: 28
            model: page.theme_labels
            // A theme outside the list shows the placeholder.
            currentIndex: Theme.theme >= 0 && Theme.theme < page.theme_labels.length ? Theme.theme : -1
            displayText: currentIndex >= 0 ? currentText : "Select"
            onActivated: (index) => Theme.theme = page.theme_of(page.theme_labels[index])
        }
    }
}
