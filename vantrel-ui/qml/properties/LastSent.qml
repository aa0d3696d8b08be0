import QtQml
import Vantrel

// What a pane last sent for its clip, kept until the next version of the
// clip comes in: a command or a drag the pane starts meanwhile begins from
// it, not from the version shown, which does not hold it yet (a second click
// before the version would otherwise undo the first). A record that gestures
// outside the pane also build on (the canvas and the nudge keys on the
// transform, the timeline's fade handles on the sound) names its `kind`, and
// is kept where they find it (`AppState.keep_sent`): they start from what the
// pane sent, and the pane from what they sent.
QtObject {
    // The clip shown: a new record (its next version, or another clip) drops
    // what the pane kept.
    property var clip
    // "transform" or "audio" for a record shared with those gestures; empty
    // for one the pane alone builds on.
    property string kind
    property var kept: null
    onClipChanged: {
        if (kept !== null && kind !== "") AppState.drop_sent(kind, kept.id)
        kept = null
    }
    // `values` went to clip `id`.
    function record(id, values) {
        kept = { id: String(id), values: values }
        if (kind !== "") AppState.keep_sent(kind, String(id), values)
    }
    // What was last sent for clip `id`, or null.
    function of(id) {
        if (kind === "") return kept !== null && kept.id === String(id) ? kept.values : null
        AppState.sent_count
        Session.revision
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
