import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The assistant panel: the conversation by kind, the set-up card, the hint
// and the thinking line, the plan card, and the composer's keys and buttons.
TestCase {
    id: test
    name: "Assistant"
    when: windowShown
    visible: true
    width: 420
    height: 700

    Component {
        id: panel_component
        AssistantPanel { width: 400; height: 680 }
    }
    property var panel: null

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        if (item.contentItem && item.contentItem !== item) return find(item.contentItem, name)
        return null
    }
    function all(item, name, out, seen) {
        seen = seen || new Set()
        if (!item || seen.has(item)) return out
        seen.add(item)
        if (item.objectName === name) out.push(item)
        for (let i = 0; i < item.children.length; ++i) all(item.children[i], name, out, seen)
        if (item.contentItem && item.contentItem !== item) all(item.contentItem, name, out, seen)
        return out
    }
    function at(name) { const i = find(panel, name); verify(i, name); return i }
    function exists(name) { const l = find(panel, name); return l !== null && l.item !== null && l.item !== undefined }

    function init() {
        Probe.fresh_globals()
        panel = createTemporaryObject(panel_component, test)
        verify(panel)
        wait(0)
    }

    function test_message_kinds_data() {
        return [
            { tag: "user", kind: "user", part: "UserMessageBubble" },
            { tag: "assistant", kind: "assistant", part: "AssistantMessageBubble" },
            { tag: "action", kind: "action", part: "ActionMessageRow" },
            { tag: "status", kind: "status", part: "StatusMessageRow" },
            { tag: "applied", kind: "applied", part: "AppliedMessageRow" },
            { tag: "error", kind: "error", part: "ErrorMessageRow" },
            { tag: "unknown kind shows nothing", kind: "User", part: "" },
        ]
    }
    function test_message_kinds(data) {
        Probe.set_messages([{ kind: data.kind, text: "Split the clip" }])
        wait(0)
        const parts = ["UserMessageBubble", "AssistantMessageBubble", "ActionMessageRow",
                       "StatusMessageRow", "AppliedMessageRow", "ErrorMessageRow"]
        for (const p of parts)
            compare(find(panel, p) !== null, p === data.part, p)
        if (data.part === "") {
            const rows = all(panel, "message_part", [])
            compare(rows.length, 1)
            compare(rows[0].item, null)
        }
    }

    function test_error_text_is_the_danger_colour() {
        Theme.theme = 0
        Probe.set_messages([{ kind: "error", text: "The endpoint refused the request." }])
        wait(0)
        compare(at("ErrorMessageRow").color, Qt.color("#ffff6b6b"))
    }

    function test_user_bubble_hugs_short_text_at_the_right_edge() {
        Probe.set_messages([{ kind: "user", text: "Hi" }])
        wait(0)
        const bubble = at("bubble")
        const part = at("UserMessageBubble")
        verify(bubble.width < part.width)
        compare(bubble.x + bubble.width, part.width)
    }

    function test_streamed_answer_grows_its_row_in_place() {
        Probe.set_messages([{ kind: "user", text: "cut" }, { kind: "assistant", text: "Sure" }])
        wait(0)
        const before = at("AssistantMessageBubble")
        Probe.set_messages([{ kind: "user", text: "cut" }, { kind: "assistant", text: "Sure, cutting now" }])
        wait(0)
        const after = at("AssistantMessageBubble")
        verify(before === after, "the same part stays")
        compare(after.text, "Sure, cutting now")
    }

    function test_hint_setup_card_and_thinking() {
        verify(exists("AssistantEmptyHint"))
        verify(!exists("ProviderSetupCard"))
        verify(!exists("AssistantThinking"))
        AssistantState.provider_configured = false
        AssistantState.config_path = "/home/me/.vantrel/settings.toml"
        wait(0)
        verify(!exists("AssistantEmptyHint"))
        verify(exists("ProviderSetupCard"))
        compare(at("setup_title").text, "Connect an AI provider")
        compare(at("setup_intro").text, "Add an [ai] table to:")
        compare(at("setup_path").text, "/home/me/.vantrel/settings.toml")
        verify(at("setup_sample").text.startsWith("[ai]\nbase_url = "))
        AssistantState.provider_configured = true
        AssistantState.busy = true
        wait(0)
        verify(exists("AssistantThinking"))
        compare(find(panel, "AssistantThinking").item.text, "Thinking\u2026")
    }

    function test_plan_card_counts_data() {
        return [
            { tag: "none", plan: [], text: "0 planned edits" },
            { tag: "one", plan: ["Split clip 3 at 00:00:04:00"], text: "1 planned edit" },
            { tag: "three", plan: ["a", "b", "c"], text: "3 planned edits" },
        ]
    }
    function test_plan_card_counts(data) {
        AssistantState.plan_actions = data.plan
        AssistantState.plan_pending = true
        wait(0)
        compare(at("plan_count").text, data.text)
        const entries = all(panel, "plan_entry", [])
        compare(entries.length, data.plan.length)
        if (entries.length > 0) compare(entries[0].text, "\u2022 " + data.plan[0])
    }

    function test_plan_buttons_data() {
        return [
            { tag: "apply", button: "plan_apply", call: "apply_plan", other: "discard_plan" },
            { tag: "discard", button: "plan_discard", call: "discard_plan", other: "apply_plan" },
        ]
    }
    function test_plan_buttons(data) {
        AssistantState.plan_actions = ["a"]
        AssistantState.plan_pending = true
        wait(0)
        Probe.clear()
        mouseClick(at(data.button))
        compare(Probe.count(data.call), 1)
        compare(Probe.count(data.other), 0)
    }

    function test_return_sends_shift_return_breaks_the_line() {
        const input = at("assistant_composer_input")
        input.forceActiveFocus()
        keyClick("t"); keyClick("r"); keyClick("i"); keyClick("m")
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        keyClick("x")
        compare(input.text, "trim\nx")
        Probe.clear()
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 1)
        compare(Probe.last("send_prompt")[0], "trim\nx")
        compare(input.text, "")
        // An empty composer swallows Return and sends nothing.
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 1)
        compare(input.text, "")
    }

    function test_undo_keys_reach_the_editor_from_the_composer() {
        const input = at("assistant_composer_input")
        input.forceActiveFocus()
        Probe.clear()
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Probe.count("undo"), 1)
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        compare(Probe.count("redo"), 2)
    }

    function test_send_and_stop_button() {
        AssistantState.prompt_text = "add a title"
        wait(0)
        let button = at("ComposerSendButton")
        Probe.clear()
        mouseClick(button)
        compare(Probe.count("send_prompt"), 1)
        AssistantState.busy = true
        wait(0)
        button = at("ComposerStopButton")
        verify(!at("assistant_composer_input").enabled)
        mouseClick(button)
        compare(Probe.count("stop_prompt"), 1)
        compare(Probe.count("send_prompt"), 1)
    }

    function test_undo_shows_on_the_newest_applied_entry_only() {
        Probe.set_messages([{ kind: "user", text: "a" }, { kind: "applied", text: "Applied 3 edits as one undo step." }])
        AssistantState.plan_applied = true
        wait(0)
        verify(find(panel, "AppliedUndoButton"))
        Probe.clear()
        mouseClick(at("undo_touch"))
        // the plan's own step, never the editor's newest one
        compare(Probe.count("undo_plan"), 1)
        compare(Probe.count("undo"), 0)
        verify(!AssistantState.plan_applied)
        tryVerify(() => !find(panel, "AppliedUndoButton"))
        // A refusal comes back as an error entry under the applied one.
        const refusal = "Could not undo the plan: later edits were made after it. Nothing was changed."
        Probe.set_messages([{ kind: "user", text: "a" }, { kind: "applied", text: "Applied 3 edits as one undo step." },
                            { kind: "error", text: refusal }])
        tryCompare(at("ErrorMessageRow"), "text", refusal)
        verify(at("ErrorMessageRow").visible)
        verify(!find(panel, "AppliedUndoButton"))
        AssistantState.plan_applied = true
        Probe.set_messages([{ kind: "user", text: "a" }, { kind: "applied", text: "Applied 3 edits as one undo step." },
                            { kind: "user", text: "b" }])
        tryVerify(() => !find(panel, "AppliedUndoButton"))
    }

    function test_composer_grows_then_scrolls() {
        const box = at("assistant_composer")
        compare(box.height, 44)
        AssistantState.prompt_text = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine"
        wait(0)
        compare(box.height, 110)
    }

    function test_preview_toggle_flips_the_flag() {
        verify(AssistantState.preview_before_applying)
        mouseClick(at("assistant_preview_toggle"))
        verify(!AssistantState.preview_before_applying)
    }

    function test_screenshot_shows_the_conversation() {
        Theme.theme = 0
        Probe.set_messages([
            { kind: "user", text: "Trim the first clip to 4 seconds" },
            { kind: "assistant", text: "Trimming clip 1 to 4 seconds." },
            { kind: "action", text: "Trim clip 1 to 00:00:04:00" },
            { kind: "applied", text: "Applied 1 edit as one undo step." },
        ])
        AssistantState.plan_applied = true
        AssistantState.plan_actions = ["Split clip 2 at 00:00:02:00"]
        AssistantState.plan_pending = true
        wait(50)
        const image = grabImage(panel)
        image.save("assistant_panel.png")
        // The user's bubble is tinted; the apply button is the highlight colour.
        const bubble = at("bubble")
        const b = bubble.mapToItem(panel, 3, bubble.height / 2)
        verify(!Qt.colorEqual(image.pixel(b.x, b.y), Theme.palette.surface_alt))
        const apply = at("plan_apply")
        const a = apply.mapToItem(panel, 3, 3)
        compare(image.pixel(a.x, a.y), Qt.color("#ff00e5c7"))
    }
}
