import QtQuick
import Vantrel

// Crash recovery: autosave on or off and its interval. The values reach the
// file and the timer when the dialog saves.
Column {
    id: page
    objectName: "GeneralPage"
    spacing: Theme.palette.spacing_medium

    // Halves away from zero, held to the 32-bit range; not a number gives 0.
    function whole_seconds(value) {
        if (isNaN(value)) return 0
        const r = Math.sign(value) * Math.floor(Math.abs(value) + 0.5)
        return Math.max(-2147483648, Math.min(2147483647, r))
    }

    SettingsPageHeading {
        width: page.width
        title: "General"
        description: "Vantrel autosaves continuously so a crash never loses work. These control the recovery sweep."
    }
    SettingsCheckbox {
        objectName: "autosave_checkbox"
        text: "Autosave (crash recovery)"
        checked: SettingsState.autosave_enabled
        onToggled: (on) => SettingsState.autosave_enabled = on
    }
    SettingsFieldRow {
        width: page.width
        label: "Interval"
        row_height: 20
        SettingsSlider {
            objectName: "interval_slider"
            width: parent.width - 56 - Theme.palette.spacing_medium
            minimum: 5
            maximum: 300
            step: 5
            enabled: SettingsState.autosave_enabled
            value: SettingsState.autosave_interval
            onChanged: (v) => SettingsState.autosave_interval = page.whole_seconds(v)
        }
        Label {
            objectName: "interval_text"
            x: parent.width - 56
            width: 56
            height: 20
            text: SettingsState.autosave_interval + "s"
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
