import QtQuick
import Vantrel

// The on-disk frame cache: where it is, what it takes now and its limit.
Column {
    id: page
    objectName: "CachePage"
    spacing: Theme.palette.spacing_medium

    // Halves away from zero.
    function whole(value) {
        const n = Number(value)
        if (!isFinite(n)) return 0
        return Math.sign(n) * Math.floor(Math.abs(n) + 0.5)
    }
    // The limit as the page writes it: in gigabytes when it is a whole number
    // of them, otherwise in megabytes, as the settings file's budget_mb holds
    // it (500 MB is not "0 GB", 1536 MB is not "2 GB").
    function limit_text(gb) {
        const n = Number(gb)
        if (!isFinite(n) || n <= 0) return "0 GB"
        const mb = whole(n * 1024)
        if (mb % 1024 === 0) return (mb / 1024) + " GB"
        return mb + " MB"
    }

    SettingsPageHeading {
        width: page.width
        title: "Cache"
        description: "Decoded frames are cached on disk to keep scrubbing fast. Safe to delete \u2014 it rebuilds on demand. Location and limit apply on the next launch."
    }
    SettingsFieldRow {
        width: page.width
        label: "Location"
        row_height: 26
        Label {
            objectName: "cache_location"
            width: parent.width - reveal.width - Theme.palette.spacing_medium
            height: 26
            text: SettingsState.cache_location
            mono: true
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        DialogButton {
            id: reveal
            objectName: "reveal_cache"
            x: parent.width - width
            text: "Reveal"
            onClicked: SettingsState.reveal_cache()
        }
    }
    // Why this run keeps no frames on disk (the folder being another copy's),
    // under the location it names.
    Label {
        objectName: "cache_note"
        visible: text !== ""
        x: 112 + Theme.palette.spacing_medium
        width: page.width - x
        text: SettingsState.cache_note
        wrapMode: Text.Wrap
        text_style: Theme.palette.text_small
        color: Theme.palette.text_secondary
    }
    SettingsFieldRow {
        width: page.width
        label: "On disk"
        row_height: 20
        Label {
            objectName: "cache_size"
            width: parent.width
            height: 20
            text: SettingsState.cache_size
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            verticalAlignment: Text.AlignVCenter
        }
    }
    SettingsFieldRow {
        width: page.width
        label: "Limit"
        row_height: 20
        SettingsSlider {
            objectName: "limit_slider"
            width: parent.width - 56 - Theme.palette.spacing_medium
            minimum: 1
            maximum: 256
            step: 1
            // The limit is stored in whole gigabytes: the handle and the keys'
            // steps stand on them, where the text says.
            whole_steps: true
            value: SettingsState.cache_limit_gb
            onChanged: (v) => SettingsState.cache_limit_gb = page.whole(v)
        }
        Label {
            objectName: "limit_text"
            x: parent.width - 56
            width: 56
            height: 20
            text: page.limit_text(SettingsState.cache_limit_gb)
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
