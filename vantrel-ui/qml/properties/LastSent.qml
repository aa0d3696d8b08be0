import QtQml
import Vantrel

// What a pane last sent for its clip, kept until a version of the project
// that holds it comes in: a command or a drag the pane starts meanwhile
// begins from it, not from the version shown, which does not hold it yet (a
// second click before the version would otherwise undo the first). A version
// taken before the worker got to it (an earlier command's) leaves it
// standing. The record is kept where every gesture that builds on it finds it
// (`AppState.keep_sent`, under the pane's `kind`): the canvas and the nudge
// keys start from the transform a pane sent, the timeline's fade handles from
// the sound, and the pane from what they sent.
QtObject {
    id: last_sent
    // The clip shown: its new record (a version, or another clip) drops what
    // the pane kept once the version shown holds it.
    property var clip
    // The kind of record: "transform", "audio", "crop", "speed", "shape",
    // "generator" or "effect".
    property string kind
    property string kept_id: ""
    // Moves on whenever what `of` answers may change: a record of this kind
    // kept or dropped, a version that holds it. What is sent or let go for
    // other kinds of record asks nothing of this pane.
    property int changes: 0
    readonly property Connections watch: Connections {
        target: AppState
        function onSent_changed(kind) { if (kind === "" || kind === last_sent.kind) last_sent.changes++ }
    }
    onClipChanged: if (kept_id !== "") AppState.drop_held(kind, kept_id)
    // `values` went to clip `id`.
    function record(id, values) {
        kept_id = String(id)
        AppState.keep_sent(kind, kept_id, values)
    }
    // What was last sent for clip `id`, or null.
    function of(id) {
        last_sent.changes
        const shared = AppState.sent(kind, String(id))
        return shared === undefined || shared === null ? null : shared
    }
    // Runs `build`, which makes and sends one of the pane's commands from
    // what the pane shows, once the values typed in the inspector have gone
    // out: a value typed in a box of the same record is then shown (as sent,
    // kept here), and the command carries it instead of sending the value it
    // replaced. Returns what `build` returns.
    function after_typed(build) {
        AppState.commit_typed_values()
        return build()
    }
}
