import QtQml
import Vantrel

// What a pane last sent for its clip, kept until the next version of the
// clip comes in: a command or a drag the pane starts meanwhile begins from
// it, not from the version shown, which does not hold it yet (a second click
// before the version would otherwise undo the first).
QtObject {
    // The clip shown: a new record (its next version, or another clip) drops
    // what was kept.
    property var clip
    property var kept: null
    onClipChanged: kept = null
    // `values` went to clip `id`.
    function record(id, values) { kept = { id: String(id), values: values } }
    // What was last sent for clip `id`, or null.
    function of(id) { return kept !== null && kept.id === String(id) ? kept.values : null }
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
