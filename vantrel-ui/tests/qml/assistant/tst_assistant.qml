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

    // The conversation keeps 10 px above its first and below its last cell;
    // the hint and the thinking line are each exactly as high as their text,
    // the hint wrapped at the column's width less 20, the thinking line on
    // one line.
    function test_conversation_cells_and_padding() {
        AssistantState.busy = true
        const column = at("assistant_message_column")
        waitForItemPolished(column)
        const hint = at("AssistantEmptyHint")
        const thinking = at("AssistantThinking")
        verify(hint.item.lineCount > 1, "the hint wraps in a 400 px panel")
        compare([hint.x, hint.width], [10, column.width - 20])
        compare(hint.y, 10)
        compare(hint.height, Math.ceil(hint.item.contentHeight))
        compare(thinking.y, hint.y + hint.height)
        compare(thinking.item.lineCount, 1)
        compare(thinking.height, Math.ceil(thinking.item.contentHeight))
        compare(column.height, 10 + hint.height + thinking.height + 10)
        // A panel narrower than the thinking line cuts it, never wraps it.
        panel.width = 60
        wait(0)
        compare(thinking.item.lineCount, 1)
        compare(thinking.width, 40)
        verify(thinking.item.clip)
    }

    // The composer box stands 10 below the conversation (or the plan card),
    // the toggle 8 below it and 10 above the panel's foot; the check box and
    // its label are 4 apart, and the toggle is as high as its label (at least
    // the check box's 12). The plan card spans the panel edge to edge, its
    // own 10 px padding insetting the count, the rows and the buttons.
    function test_composer_area_spacing() {
        const scene = (name) => {
            const i = at(name)
            const p = i.mapToItem(panel, 0, 0)
            return { x: p.x, y: p.y, w: i.width, h: i.height }
        }
        const conversation = scene("assistant_conversation")
        let box = scene("assistant_composer")
        compare(box.y - (conversation.y + conversation.h), 10)
        compare(box.x, 10)
        const toggle = scene("assistant_preview_toggle")
        compare(toggle.y - (box.y + box.h), 8)
        compare(panel.height - (toggle.y + toggle.h), 10)
        const check = scene("assistant_preview_box")
        const label = scene("assistant_preview_label")
        compare(label.x - (check.x + check.w), 4)
        compare(toggle.w, 12 + 4 + at("assistant_preview_label").implicitWidth)
        compare(toggle.h, Math.max(12, at("assistant_preview_label").implicitHeight))
        compare(check.y - toggle.y, (toggle.h - 12) / 2)
        // A one-line prompt's 44 px box: 87 high with a 15 px label.
        compare(box.h, 44)
        compare(scene("assistant_composer_area").h, 10 + 44 + 8 + toggle.h + 10)
        AssistantState.plan_actions = ["a"]
        AssistantState.plan_pending = true
        wait(0)
        const plan = scene("PlanCard")
        compare([plan.x, plan.w], [0, panel.width])
        compare(scene("plan_count").x, 10)
        compare(scene("plan_entry").x, 10)
        compare(scene("plan_entry").w, panel.width - 20)
        compare(scene("plan_apply").x, 10)
        box = scene("assistant_composer")
        compare(box.y - (plan.y + plan.h), 10)
        compare(plan.y, scene("assistant_conversation").y + scene("assistant_conversation").h)
    }

    // The sections stack from the top: header, set-up card, conversation,
    // plan card, composer. The conversation takes what the others leave and
    // nothing when they leave nothing; a panel shorter than the sections
    // never lays one over another but cuts the lowest at its foot. A plan
    // card short of room gives up its list before the composer moves.
    function test_short_panel_cuts_the_sections_at_its_foot_data() {
        return [
            { tag: "room to spare", plan: false, spare: 120 },
            { tag: "exactly enough", plan: false, spare: 0 },
            { tag: "40 short", plan: false, spare: -40 },
            { tag: "shorter than the header and card", plan: false, spare: -400 },
            { tag: "plan card, room to spare", plan: true, spare: 60 },
            { tag: "plan card, 30 short", plan: true, spare: -30 },
        ]
    }
    function test_short_panel_cuts_the_sections_at_its_foot(data) {
        AssistantState.provider_configured = false
        AssistantState.plan_actions = ["Trim clip 1", "Add a title"]
        AssistantState.plan_pending = data.plan
        wait(0)
        const scene = (name) => {
            const i = at(name)
            const p = i.mapToItem(panel, 0, 0)
            return { y: p.y, h: i.height }
        }
        const card = scene("ProviderSetupCard")
        const plan_h = data.plan ? scene("PlanCard").h : 0
        const composer_h = scene("assistant_composer_area").h
        verify(card.h > 100 && composer_h > 80)
        panel.height = 50 + card.h + plan_h + composer_h + data.spare
        wait(0)
        compare(card.y, 50)
        const conversation = scene("assistant_conversation")
        compare(conversation.y, 50 + card.h)
        let next = conversation.y + conversation.h
        if (data.plan) {
            const plan = scene("PlanCard")
            compare(plan.y, next)
            compare(plan.h, data.spare >= 0 ? plan_h : find(panel, "PlanCard").item.bare_height)
            next += plan.h
        } else {
            compare(conversation.h, Math.max(0, data.spare))
        }
        const composer = scene("assistant_composer_area")
        compare(composer.y, next)
        compare(composer.h, composer_h)
        if (data.spare >= 0 || data.plan) compare(composer.y + composer.h, panel.height)
        verify(panel.clip, "what does not fit is cut at the panel's foot")
    }

    // The set-up card's path and sample wrap at word boundaries: a row of
    // three 12-letter words in a row 20 letters wide takes three lines (one
    // word each), where cutting anywhere would fill two. The sample keeps its
    // four lines and breaks each only between words, unless one word alone is
    // wider than the row.
    function test_setup_card_wraps_at_words() {
        AssistantState.provider_configured = false
        AssistantState.config_path = "aaaaaaaaaaaa bbbbbbbbbbbb cccccccccccc"
        wait(0)
        const path = at("setup_path")
        const sample = at("setup_sample")
        metrics.font = path.font
        metrics.text = "x".repeat(20)
        // The row is the panel less 16 each side.
        panel.width = Math.ceil(metrics.advanceWidth) + 2 + 32
        wait(0)
        compare(path.lineCount, 3)
        verify(path.contentWidth <= path.width)
        // In a row 28 letters wide the URL's line breaks before the quoted
        // URL (27 letters) or where the URL itself allows a break, the key
        // line (32) before its quoted name: no line is wider than 27 letters,
        // where cutting anywhere would fill the row.
        metrics.text = "x".repeat(28)
        panel.width = Math.ceil(metrics.advanceWidth) + 2 + 32
        wait(0)
        verify(sample.lineCount >= 6, "the sample's two long lines wrap")
        metrics.text = "x".repeat(27)
        verify(sample.contentWidth <= metrics.advanceWidth + 0.5,
               "widest line " + sample.contentWidth + " of " + sample.width)
    }
    TextMetrics { id: metrics }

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

    // Plans as long as the assistant makes them, in the panel of a 1280 x 800
    // window (347 high) and in the lowest panel that holds the header, the
    // card's count, buttons and one line of its list, and the composer: the
    // count and both buttons are drawn inside the panel, above the composer,
    // which keeps its place and size; a list longer than its room scrolls
    // with the panel's scroll bar to its last row, and a click on Apply's
    // centre applies.
    function test_long_plans_keep_their_buttons_in_reach_data() {
        const out = []
        for (const edits of [1, 5, 11, 40]) {
            out.push({ tag: edits + " edits, 1280 x 800 window", edits: edits, lowest: false })
            out.push({ tag: edits + " edits, lowest panel", edits: edits, lowest: true })
        }
        return out
    }
    function test_long_plans_keep_their_buttons_in_reach(data) {
        Theme.theme = 0
        const scene = (item) => {
            const p = item.mapToItem(panel, 0, 0)
            return { x: p.x, y: p.y, w: item.width, h: item.height }
        }
        const inside_panel = (item, what) => {
            const r = scene(item)
            verify(r.h > 0 && r.y >= 0 && r.y + r.h <= panel.height && r.x >= 0 && r.x + r.w <= panel.width,
                   what + " " + JSON.stringify(r) + " outside the panel " + panel.width + " x " + panel.height)
        }
        Probe.set_messages([{ kind: "user", text: "Key the scale up step by step" }])
        const plan = []
        for (let i = 0; i < data.edits; ++i) plan.push("keyframed clip 1 scale = " + (100 + 5 * i) + "% at " + (0.3 * i).toFixed(2) + "s")
        AssistantState.plan_actions = plan
        AssistantState.plan_pending = true
        wait(0)
        const card = at("PlanCard").item
        panel.height = data.lowest ? 50 + card.least_height + at("assistant_composer_area").height : 347
        AssistantState.plan_pending = false
        wait(0)
        const before = scene(at("assistant_composer"))
        AssistantState.plan_pending = true
        waitForItemPolished(panel)

        const shown = at("PlanCard").item
        compare(shown.count_text, data.edits === 1 ? "1 planned edit" : data.edits + " planned edits")
        for (const name of ["plan_count", "plan_apply", "plan_discard", "plan_rows"]) inside_panel(at(name), name)
        compare(JSON.stringify(scene(at("assistant_composer"))), JSON.stringify(before), "the composer moved")
        const box = scene(at("PlanCard"))
        verify(box.y + box.h <= scene(at("assistant_composer_area")).y, "the card lies over the composer")
        const rows_view = at("plan_rows_view")
        verify(rows_view.height >= Math.min(rows_view.contentHeight, at("plan_entry").height), "not even one row shows")
        compare(rows_view.interactive, rows_view.contentHeight > rows_view.height)
        compare(all(panel, "plan_entry", []).length, data.edits)

        // The buttons are drawn where they are, not cut off by the panel.
        const image = grabImage(panel)
        const a = at("plan_apply").mapToItem(panel, 3, 3)
        compare(image.pixel(a.x, a.y), Qt.color(Theme.palette.highlight))
        if (data.edits === 11 && !data.lowest) image.save("assistant_long_plan.png")

        if (rows_view.interactive) {
            const bar = at("plan_rows_scroll_bar")
            verify(bar.visible, "a list that scrolls shows its bar")
            mouseClick(bar, bar.width / 2, bar.height - 1)
            compare(rows_view.contentY, rows_view.contentHeight - rows_view.height)
            const entries = all(panel, "plan_entry", [])
            const last = scene(entries[entries.length - 1])
            const view = scene(rows_view)
            verify(last.y >= view.y && last.y + last.h <= view.y + view.h + 0.5, "the last row cannot be reached")
        }
        Probe.clear()
        mouseClick(at("plan_apply"))
        compare(Probe.count("apply_plan"), 1)
    }

    // A bullet wider than the card wraps inside it, a word longer than the
    // row included; the card keeps the panel's width.
    function test_long_plan_rows_wrap_inside_the_card_data() {
        return [
            { tag: "long sentence", text: "set the transform of clip 12 to position 640, 360, scale 150%, rotation 12 degrees and opacity 80% from 00:00:01:00 to 00:00:04:00" },
            { tag: "one long word", text: "x".repeat(300) },
            { tag: "long path", text: "/home/ana/projects/harbour/media/" + "very_long_folder_name/".repeat(8) + "clip.mp4" },
        ]
    }
    function test_long_plan_rows_wrap_inside_the_card(data) {
        AssistantState.plan_actions = ["Trim clip 1", data.text]
        AssistantState.plan_pending = true
        waitForItemPolished(panel)
        const card = at("PlanCard")
        compare(card.width, panel.width)
        const entry = all(panel, "plan_entry", [])[1]
        verify(entry.lineCount > 1, "the long bullet wraps")
        verify(entry.contentWidth <= entry.width + 0.5, entry.contentWidth + " wider than " + entry.width)
        const right = entry.mapToItem(card, entry.width, 0).x
        compare(right, card.width - 10)
    }

    // With a long plan pending the conversation keeps its share of the panel,
    // shows its newest entry and still scrolls back to the first: whether the
    // plan comes after its steps are shown or, as the program posts them,
    // with them.
    function test_conversation_scrolls_above_a_long_plan_data() {
        return [
            { tag: "plan after its steps", together: false },
            { tag: "plan with its steps", together: true },
        ]
    }
    function test_conversation_scrolls_above_a_long_plan(data) {
        panel.height = 347
        const messages = [{ kind: "user", text: "Key the scale up step by step" }]
        Probe.set_messages(messages)
        const column = at("assistant_message_column")
        waitForItemPolished(column)
        const plan = []
        for (let i = 0; i < 11; ++i) {
            messages.push({ kind: "action", text: "keyframed clip 1 scale at " + i })
            plan.push("keyframed clip 1 scale at " + i)
        }
        messages.push({ kind: "assistant", text: "Scaled." })
        Probe.set_messages(messages)
        if (!data.together) waitForItemPolished(column)
        AssistantState.plan_actions = plan
        AssistantState.plan_pending = true
        waitForItemPolished(panel)
        waitForItemPolished(column)
        const area = at("assistant_conversation")
        verify(area.height >= 60, "the conversation kept " + area.height)
        const view = column.parent.parent
        verify(view.contentHeight > view.height, view.contentHeight + " in " + view.height)
        const newest = at("AssistantMessageBubble")
        const bottom = newest.mapToItem(area, 0, newest.height).y
        verify(bottom > 0 && bottom <= area.height + 0.5, "the newest entry is out of view: " + bottom)
        mouseWheel(area, area.width / 2, area.height / 2, 0, 1200)
        tryCompare(view, "contentY", 0)
    }

    // The plan's buttons keep the default arrow over them.
    function test_plan_buttons_keep_the_arrow_cursor() {
        AssistantState.plan_actions = ["a"]
        AssistantState.plan_pending = true
        wait(0)
        compare(at("plan_apply_touch").cursorShape, Qt.ArrowCursor)
        compare(at("plan_discard_touch").cursorShape, Qt.ArrowCursor)
    }

    // A composer too narrow for the placeholder cuts it with an ellipsis on
    // its one line.
    function test_placeholder_elides_in_a_narrow_composer() {
        const hint = at("assistant_composer_placeholder")
        verify(hint.visible)
        verify(!hint.truncated)
        panel.width = 150
        wait(0)
        compare(hint.width, 150 - 20 - 56)
        verify(hint.truncated)
        compare(hint.lineCount, 1)
        verify(hint.contentWidth <= hint.width)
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
        mouseClick(button)
        compare(Probe.count("stop_prompt"), 1)
        compare(Probe.count("send_prompt"), 1)
    }

    SignalSpy { id: typed_due; target: AppState; signalName: "typed_values_due" }

    function test_undo_shows_on_the_newest_applied_entry_only() {
        Probe.set_messages([{ kind: "user", text: "a" }, { kind: "applied", text: "Applied 3 edits as one undo step." }])
        AssistantState.plan_applied = true
        AssistantState.plan_undoable = true
        wait(0)
        verify(find(panel, "AppliedUndoButton"))
        // Undone another way, or its project closed: the session says so.
        AssistantState.plan_undoable = false
        tryVerify(() => !find(panel, "AppliedUndoButton"))
        AssistantState.plan_undoable = true
        tryVerify(() => find(panel, "AppliedUndoButton"))
        Probe.clear()
        typed_due.clear()
        mouseClick(at("undo_touch"))
        // the plan's own step, never the editor's newest one
        compare(Probe.count("undo_plan"), 1)
        compare(Probe.count("undo"), 0)
        // A value being typed stays in its box: it is no later edit in the
        // plan's way.
        compare(typed_due.count, 0)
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

    function distance(a, b) {
        const x = Qt.color(a), y = Qt.color(b)
        return Math.round(255 * (Math.abs(x.r - y.r) + Math.abs(x.g - y.g) + Math.abs(x.b - y.b)))
    }
    // The pixel of `item` that differs most from `background` (a stroke).
    function ink(image, item, background) {
        let best = background, most = -1
        for (let y = 0; y < item.height; ++y)
            for (let x = 0; x < item.width; ++x) {
                const p = item.mapToItem(panel, x, y)
                const c = image.pixel(p.x, p.y)
                if (distance(c, background) > most) { most = distance(c, background); best = c }
            }
        return best
    }

    // A request longer than the composer scrolls under the shared bar, which
    // sits over the text's right edge and follows the scrolling; a short one
    // shows no bar.
    function test_composer_scroll_bar() {
        const bar = at("assistant_composer_scroll_bar")
        const area = at("assistant_composer_text_area")
        const view = at("assistant_composer_view")
        verify(!bar.visible)
        const lines = []
        for (let i = 1; i <= 20; ++i) lines.push("line " + i)
        AssistantState.prompt_text = lines.join("\n")
        wait(0)
        verify(view.contentHeight > view.height)
        verify(bar.visible)
        compare(bar.x, area.width - Theme.palette.scrollbar_width)
        compare(bar.height, area.height)
        tryCompare(bar, "opacity", 1)
        const thumb = find(bar, "scroll_thumb")
        const top = thumb.y
        view.contentY = view.contentHeight - view.height
        verify(thumb.y > top)
        compare(thumb.y + thumb.height, bar.height)
        AssistantState.prompt_text = "short"
        wait(0)
        verify(!bar.visible)
    }

    // The send disc is the theme's highlight while there is text, the unlit
    // control colour at 0.55 without; its arrow is tinted to stand out on it.
    // The stop disc is a faint fill that brightens under the pointer.
    function test_send_and_stop_discs_take_the_theme_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_send_and_stop_discs_take_the_theme(data) {
        Theme.theme = data.theme
        let button = at("ComposerSendButton")
        let disc = find(button, "composer_button_disc")
        const icon = () => find(at(AssistantState.busy ? "ComposerStopButton" : "ComposerSendButton"),
                                "composer_button_icon")
        // Empty: unlit and inert.
        compare(button.opacity, 0.55)
        compare(disc.color, Qt.color(Theme.palette.border_strong))
        verify(!find(button, "composer_button_touch").enabled)
        mouseClick(button, 14, 14)
        compare(Probe.count("send_prompt"), 0)
        // Text lights it.
        AssistantState.prompt_text = "add a title"
        wait(50)
        compare(button.opacity, 1)
        compare(disc.color, Qt.color(Theme.palette.highlight))
        compare(icon().color, Qt.color(Theme.palette.on_accent))
        let image = grabImage(panel)
        let p = button.mapToItem(panel, 3, 14)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.highlight))
        verify(distance(ink(image, icon(), Theme.palette.highlight), Theme.palette.on_accent) < 90, "arrow tinted")
        // Running: the stop disc.
        AssistantState.busy = true
        wait(0)
        button = at("ComposerStopButton")
        disc = find(button, "composer_button_disc")
        compare(disc.color, Qt.color(Theme.palette.overlay_faint))
        compare(icon().color, Qt.color(Theme.palette.text_primary))
        mouseMove(button, 14, 14)
        tryCompare(disc, "color", Qt.color(Theme.palette.overlay_light))
        mouseMove(panel, 5, 5)
        tryCompare(disc, "color", Qt.color(Theme.palette.overlay_faint))
    }

    // A running request dims the composer (box and button) to 0.55, and the
    // composer still takes typing; the box is the sunken colour whether or not
    // it has the focus.
    function test_composer_is_sunken_and_dims_while_running() {
        const box = at("assistant_composer")
        at("assistant_composer_input").forceActiveFocus()
        wait(150)
        const image = grabImage(panel)
        const p = box.mapToItem(panel, 3, box.height / 2)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.surface))
        compare(box.opacity, 1)
        AssistantState.busy = true
        compare(box.opacity, 0.55)
        verify(at("assistant_composer_input").enabled)
        AssistantState.busy = false
        compare(box.opacity, 1)
    }

    // Selected text in the composer stands out from the box in every theme:
    // over most of the selected line the picture changes clearly.
    function test_composer_selection_is_visible_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_composer_selection_is_visible(data) {
        Theme.theme = data.theme
        AssistantState.prompt_text = "make the title bigger"
        const input = at("assistant_composer_input")
        input.forceActiveFocus()
        input.deselect()
        wait(150)
        const before = grabImage(panel)
        input.selectAll()
        wait(150)
        const after = grabImage(panel)
        const line = input.positionToRectangle(0)
        const width = input.positionToRectangle(input.length).x
        verify(width > 20, "the text has a width")
        let changed = 0, all = 0
        for (let y = Math.ceil(line.y + 1); y < line.y + line.height - 1; ++y)
            for (let x = 1; x < width - 1; ++x) {
                const p = input.mapToItem(panel, x, y)
                ++all
                if (distance(before.pixel(p.x, p.y), after.pixel(p.x, p.y)) > 40) ++changed
            }
        verify(changed > all / 2, "selected: " + changed + " of " + all + " pixels changed")
        // The selection is the highlight colour, a third opaque, over the box.
        compare(input.selectionColor, Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g,
                                              Theme.palette.highlight.b, 0.33))
    }

    // The caret and the placeholder never show together: the emptied composer
    // keeps its caret and the keys while a request runs; typed meanwhile, the
    // next request waits in it (Return sends nothing yet) and lights the send
    // button when the request ends. The caret goes when the focus moves
    // elsewhere.
    function test_caret_shows_only_with_the_focus() {
        const input = at("assistant_composer_input")
        const hint = at("assistant_composer_placeholder")
        input.forceActiveFocus()
        keyClick("x")
        keyClick(Qt.Key_Return)
        const caret = find(input, "assistant_composer_caret")
        verify(caret, "the focused composer has a caret")
        verify(caret.visible && !hint.visible)
        AssistantState.busy = true
        wait(0)
        verify(input.activeFocus)
        verify(caret.visible && !hint.visible)
        Probe.clear()
        for (const c of "more") keyClick(c)
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 0)
        compare(AssistantState.prompt_text, "more")
        AssistantState.busy = false
        wait(0)
        verify(input.activeFocus)
        verify(caret.visible && !hint.visible)
        verify(at("ComposerSendButton").ready, "the send button is lit by what was typed")
        AssistantState.prompt_text = ""
        test.forceActiveFocus()
        wait(0)
        verify(hint.visible)
        verify(!caret.visible, "no caret once the focus went elsewhere")
    }

    // The label brightens while the pointer is over the toggle; the check
    // mark is the same dark mark in every theme, covering the 12-px box.
    function test_preview_toggle_look_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_preview_toggle_look(data) {
        Theme.theme = data.theme
        const label = at("assistant_preview_label")
        compare(label.color, Qt.color(Theme.palette.text_secondary))
        mouseMove(at("assistant_preview_toggle"), 4, 4)
        tryCompare(label, "color", Qt.color(Theme.palette.text_primary))
        mouseMove(panel, 5, 5)
        tryCompare(label, "color", Qt.color(Theme.palette.text_secondary))
        AssistantState.preview_before_applying = true
        const check = at("assistant_preview_check")
        compare(check.color, Qt.color("#ff0a0a0a"))
        compare(check.font.pixelSize, 11)
        compare(check.mapToItem(at("assistant_preview_box"), 0, 0), Qt.point(0, 0))
        compare([check.width, check.height], [12, 12])
        AssistantState.preview_before_applying = false
        tryVerify(() => find(panel, "assistant_preview_check") === null)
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
        AssistantState.plan_undoable = true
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
