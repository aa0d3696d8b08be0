import QtQuick
import Vantrel

// A row of tiles over a media clip, laid by the program in the media's own
// time: the filmstrip over the whole body (video tracks), the waveform band
// along the bottom (video tracks whose media has sound) or the waveform over
// the whole body (audio tracks). Only the visible chunks of the clip are
// asked for; the strip asks again whenever the row, the timeline's rate, the
// medium (a relink), the zoom, the visible chunks or the renderer's revision
// change, so new and replaced pictures show up.
Item {
    id: strip
    enum Mode { Filmstrip, Band, Waveform }

    property var host
    property int mode: ClipTileStrip.Filmstrip

    readonly property bool band: mode === ClipTileStrip.Band
    readonly property real band_height: Math.min(host.clip_height * 0.34, 26)
    readonly property real tile_height: band ? band_height : host.clip_height
    readonly property real tile_opacity: host.dimmed ? 0.35 : (band ? 0.85 : 1.0)

    // The medium's row in the pool: a relink changes its path or its missing
    // flag while the clip's own row stays the same. The pool is a model kept
    // across snapshots; its in-place changes count as a new medium.
    property int media_revision: 0
    Connections {
        target: strip.host.media_rows && strip.host.media_rows.index_of ? strip.host.media_rows : null
        ignoreUnknownSignals: true
        function onDataChanged() { strip.media_revision++ }
        function onRowsInserted() { strip.media_revision++ }
        function onRowsRemoved() { strip.media_revision++ }
        function onModelReset() { strip.media_revision++ }
    }
    readonly property string media_state: {
        media_revision
        const media = host.media_rows
        if (!media || !media.index_of) return ""
        const i = media.index_of(String(host.row.media_id))
        if (i < 0) return ""
        const m = media.get(i)
        return String(m.path) + "|" + (m.missing ? "missing" : "present")
    }
    // The tiles live in a model of their own that asks the renderer with the
    // numbers below, so a zoom or scroll step moves the tile items it has
    // instead of passing a new list through the script engine. A relink
    // reaches it as a new epoch (a number, like everything it is asked with).
    property int media_epoch: 0
    onMedia_stateChanged: media_epoch++
    TileStripModel {
        id: tile_rows
        objectName: "tile_rows"
        filmstrip: strip.mode === ClipTileStrip.Filmstrip
        media_id: String(strip.host.row.media_id)
    }
    // Read from the row once, not at every zoom and scroll step.
    readonly property real source_start: Number(host.row.source_start_seconds) || 0
    readonly property real speed: host.row.speed === undefined ? 1 : Number(host.row.speed)
    // The 256-px chunks of the clip that hold the edges of the visible lanes,
    // held inside the clip's own chunks (one chunk of margin each way): the
    // tiles asked for are the same, but scrolling far from a clip no longer
    // makes it ask again. Kept apart from the request below, so that a scroll
    // step costs a strip two sums, not a call to its model.
    readonly property int first_visible_chunk:
        host.saturate(Math.floor((-TimelineInteraction.scroll_x - host.x) / 256))
    readonly property int last_visible_chunk:
        host.saturate(Math.floor((TimelineInteraction.lanes_width - TimelineInteraction.scroll_x - host.x) / 256))
    readonly property int chunk_count: Math.ceil(host.clip_width / 256)
    readonly property int first_chunk: Math.max(-1, Math.min(first_visible_chunk, chunk_count + 1))
    readonly property int last_chunk: Math.max(-2, Math.min(last_visible_chunk, chunk_count + 1))
    readonly property int tile_count: tile_rows.refresh(strip.source_start, host.duration, host.rate_num,
                                                        host.rate_den, strip.speed, host.px_per_tick,
                                                        strip.first_chunk, strip.last_chunk,
                                                        StripRenderer.strip_revision, strip.media_epoch)

    x: 0
    y: band ? host.clip_height - band_height : 0
    width: host.clip_width
    height: band ? band_height : host.clip_height

    // The band's shade and the tiles' holder in one item (a transparent
    // rectangle draws nothing).
    Rectangle {
        anchors.fill: parent
        color: strip.band ? "#38000000" : "transparent"
        clip: strip.band
        Repeater {
            model: tile_rows
            // Tiles carry their picture as an image; an empty one (not
            // rendered yet) draws nothing. Drawn as textures: thousands of
            // tiles change width at every zoom step.
            delegate: TileImage {
                objectName: "clip_tile"
                required property real tile_x
                required property real tile_width
                required image
                x: tile_x
                y: 0
                width: tile_width
                height: strip.tile_height
                opacity: strip.tile_opacity
                stretch: strip.mode !== ClipTileStrip.Filmstrip
                Accessible.role: Accessible.Graphic
            }
        }
    }
}
