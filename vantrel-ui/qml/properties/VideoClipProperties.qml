import QtQuick
import Vantrel

// What the video-clip inspector shows under its tab strip: a scrolling column
// of sections for the selected clip. Shape clips get their size rows first;
// clips that play media get the speed sections; transform, crop and the
// effects list are always there.
Item {
    id: inspector
    property var clip: ({})
    readonly property string clip_kind: clip && clip.kind !== undefined ? String(clip.kind) : ""
    readonly property bool is_shape_clip: clip_kind === "rect" || clip_kind === "ellipse"
    readonly property bool has_media: clip && clip.media_id !== undefined && String(clip.media_id) !== ""
    readonly property real content_width: Math.max(width - Theme.palette.scrollbar_width, 0)
    readonly property real content_x: (width - content_width) / 2
    readonly property real section_width: Math.max(0, content_width - 2 * Theme.palette.spacing_large)
    readonly property alias content_height: view.contentHeight
    readonly property alias flickable: view

    Flickable {
        id: view
        objectName: "video_inspector_view"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.palette.spacing_large
        boundsBehavior: Flickable.StopAtBounds

        // Clicks that no section takes hand the keyboard back to the window.
        MouseArea {
            objectName: "inspector_background"
            width: view.width
            height: Math.max(view.height, view.contentHeight)
            onClicked: AppState.request_focus()
        }

        Column {
            id: column
            x: inspector.content_x + Theme.palette.spacing_large
            y: Theme.palette.spacing_large
            width: inspector.section_width
            spacing: Theme.palette.spacing_large

            Loader {
                objectName: "ShapeSection"
                active: inspector.is_shape_clip
                visible: active
                width: column.width
                height: active && item ? item.implicitHeight : 0
                sourceComponent: ShapeSection { width: column.width; clip: inspector.clip }
            }
            Divider {
                objectName: "VideoInspectorDivider1"
                visible: inspector.is_shape_clip
                width: column.width
            }
            TransformSection {
                objectName: "TransformSection"
                width: column.width
                height: implicitHeight
                clip: inspector.clip
            }
            Divider { width: column.width }
            CropFlipSection {
                objectName: "CropFlipSection"
                width: column.width
                height: implicitHeight
                clip: inspector.clip
            }
            Divider {
                objectName: "VideoInspectorDivider2"
                visible: inspector.has_media
                width: column.width
            }
            Loader {
                objectName: "VideoSpeedSectionHost"
                active: inspector.has_media
                visible: active
                width: column.width
                height: active && item ? item.implicitHeight : 0
                sourceComponent: SpeedSection { width: column.width; clip: inspector.clip }
            }
            Loader {
                objectName: "VideoSpeedRampHost"
                active: inspector.has_media
                visible: active
                width: column.width
                height: active && item ? item.implicitHeight : 0
                sourceComponent: SpeedRampSection { width: column.width; clip: inspector.clip }
            }
            Divider { width: column.width }
            EffectsList {
                objectName: "EffectsList"
                width: column.width
                height: implicitHeight
                clip: inspector.clip
            }
        }
    }
    FadingScrollBar { flickable: view }
}
