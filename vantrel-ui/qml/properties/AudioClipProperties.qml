import QtQuick
import Vantrel

// The pane the inspector shows for a clip on an audio track: the tab strip,
// then a scrolling column with the audio section, a divider and the speed and
// speed-ramp sections, present while the clip has media. It edits nothing itself; the sections do.
Item {
    id: pane
    property var clip: ({})
    // The track that holds the clip now (from the panel's lookup by clip id).
    property string track_id: ""

    readonly property bool has_media: !!(clip && clip.media_id !== undefined && String(clip.media_id) !== "")
    readonly property real column_width: Math.max(0, width - Theme.palette.scrollbar_width)
    readonly property real column_x: (width - column_width) / 2
    readonly property real section_width: column_width - 2 * Theme.palette.spacing_large
    readonly property real content_height: column.implicitHeight
    readonly property alias scroll_view: body

    ClipPropertiesFrame {
        id: frame
        objectName: "audio_inspector_frame"
        anchors.fill: parent
        tab_labels: ["Audio", "Speech to text"]
        current_tab: 0

        PanelScrollView {
            id: body
            objectName: "audio_inspector_body"
            anchors.fill: parent
            content_width: width
            content_height: pane.content_height

            // A click on the background gives the keyboard back to the window.
            MouseArea {
                objectName: "audio_inspector_background"
                width: body.width
                height: Math.max(body.height, pane.content_height)
                onClicked: AppState.request_focus()
            }
            Column {
                id: column
                objectName: "audio_section_column"
                x: pane.column_x
                width: pane.column_width
                topPadding: Theme.palette.spacing_large
                bottomPadding: Theme.palette.spacing_large
                spacing: Theme.palette.spacing_large

                Loader {
                    objectName: "AudioSectionHost"
                    x: Theme.palette.spacing_large
                    width: pane.section_width
                    active: pane.has_media
                    visible: active
                    sourceComponent: AudioSection {
                        width: pane.section_width
                        clip: pane.clip
                        track_id: pane.track_id
                    }
                }
                Loader {
                    objectName: "AudioInspectorDivider"
                    x: Theme.palette.spacing_large
                    width: pane.section_width
                    active: pane.has_media
                    visible: active
                    sourceComponent: Divider { width: pane.section_width }
                }
                Loader {
                    objectName: "AudioSpeedSectionHost"
                    active: pane.has_media
                    visible: active
                    x: Theme.palette.spacing_large
                    width: pane.section_width
                    height: active && item ? item.implicitHeight : 0
                    sourceComponent: SpeedSection { width: pane.section_width; clip: pane.clip }
                }
                Loader {
                    objectName: "AudioSpeedRampHost"
                    active: pane.has_media
                    visible: active
                    x: Theme.palette.spacing_large
                    width: pane.section_width
                    height: active && item ? item.implicitHeight : 0
                    sourceComponent: SpeedRampSection { width: pane.section_width; clip: pane.clip }
                }
            }
        }
    }
}
