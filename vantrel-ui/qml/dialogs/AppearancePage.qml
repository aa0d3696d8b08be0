import QtQuick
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
        SelectDropdown {
            objectName: "theme_select"
            width: parent.width
            options: page.theme_labels
            // A theme outside the list shows the placeholder.
            value: Theme.theme >= 0 && Theme.theme < page.theme_labels.length ? page.theme_labels[Theme.theme] : ""
            onSelected: (option) => Theme.theme = page.theme_of(option)
        }
    }
}
