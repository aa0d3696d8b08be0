import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The dialogs folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Dialogs"
    when: windowShown
    visible: true
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "DialogHost" },
            { tag: "ErrorDialogHost" },
            { tag: "RemoveMediaDialogHost" },
            { tag: "RelinkDialogHost" },
            { tag: "SettingsDialogHost" },
            { tag: "CanvasDialogHost" },
            { tag: "ExportDialogHost" },
        ]
    }
    function test_component_builds(data) {
        const item = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; " + data.tag + " { width: 400; height: 300 " + (data.extra || "") + " }",
            test)
        verify(item, data.tag)
        compare(item.width, 400)
        compare(item.height, 300)
    }

    function all(item, name, out) {
        if (!item) return out
        if (item.objectName === name) out.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) all(kids[i], name, out)
        return out
    }

    function index_of(item) {
        const kids = item.parent.children
        for (let i = 0; i < kids.length; ++i) if (kids[i] === item) return i
        return -1
    }

    // Every dialog card casts one soft shadow, 8 px down with a 32-px blur,
    // exactly under the card and with its corners, in every theme.
    function test_each_card_casts_one_shadow_data() {
        const rows = []
        const cards = [
            { dialog: "ExportDialog", card: "export_panel" },
            { dialog: "CanvasDialog", card: "canvas_card" },
            { dialog: "SettingsDialog", card: "settings_card" },
            { dialog: "RelinkMediaDialog", card: "relink_card" },
            { dialog: "RemoveMediaDialog", card: "remove_media_card" },
            { dialog: "ErrorDialog", card: "error_panel" },
        ]
        for (let t = 0; t < 3; ++t)
            for (const c of cards) rows.push({ tag: c.dialog + " theme " + t, dialog: c.dialog, card: c.card, theme: t })
        return rows
    }
    function test_each_card_casts_one_shadow(data) {
        Theme.theme = data.theme
        Session.error_message = "The file is damaged."
        const d = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; " + data.dialog + " { width: 800; height: 600 }", test)
        const shadows = all(d, "card_shadow", [])
        compare(shadows.length, 1)
        const shadow = shadows[0]
        const card = all(d, data.card, [])[0]
        verify(card)
        compare(Qt.rect(shadow.x, shadow.y, shadow.width, shadow.height), Qt.rect(card.x, card.y, card.width, card.height))
        compare(shadow.parent, card.parent)
        compare(shadow.horizontalOffset, 0)
        compare(shadow.verticalOffset, 8)
        compare(shadow.radius, 32)
        compare(shadow.color, Qt.color("#80000000"))
        compare(shadow.corner_radius, Theme.palette.radius_large)
        verify(shadow.cached)
        // Drawn under the card, not over it.
        verify(index_of(shadow) < index_of(card))
    }

    Component { id: button_component; DialogButton { x: 20; y: 20; text: "Delete anyway" } }

    // Each kind of dialog button at rest and under the pointer, drawn, in every
    // theme: the destructive one keeps its own reds everywhere.
    function test_button_fills_data() {
        const rows = []
        for (let t = 0; t < 3; ++t) {
            rows.push({ tag: "danger " + t, theme: t, props: { danger: true }, rest: "#ffc83a3a", hover: "#ffd6453f" })
            rows.push({ tag: "filled " + t, theme: t, props: { filled: true }, rest: "highlight", hover: "accent_alt" })
        }
        return rows
    }
    function test_button_fills(data) {
        Theme.theme = data.theme
        const b = createTemporaryObject(button_component, test, data.props)
        const colour = (name) => Qt.color(name.charAt(0) === "#" ? name : Theme.palette[name])
        mouseMove(test, 5, 5)
        wait(20)
        compare(grabImage(test).pixel(23, 23), colour(data.rest))
        mouseMove(b, 3, 3)
        tryVerify(() => b.hovered)
        wait(20)
        compare(grabImage(test).pixel(23, 23), colour(data.hover))
        if (data.props.danger) compare(all(b, "button_label", [])[0].color, Qt.color("#ffffffff"))
    }

    // An inactive button dims itself to 35 %, shows no hover fill and takes
    // no click; made active again it is whole.
    function test_inactive_buttons_dim_themselves_data() {
        return [ { tag: "outlined", props: {} }, { tag: "filled", props: { filled: true } } ]
    }
    function test_inactive_buttons_dim_themselves(data) {
        const b = createTemporaryObject(button_component, test, data.props)
        let clicks = 0
        b.clicked.connect(() => ++clicks)
        compare(b.opacity, 1)
        mouseMove(b, 3, 3)
        tryVerify(() => b.hovered)
        b.active = false
        compare(b.opacity, 0.35)
        verify(!b.hovered)
        if (!data.props.filled) compare(b.color, Qt.color("#00000000"))
        mouseClick(b, 3, 3)
        compare(clicks, 0)
        b.active = true
        compare(b.opacity, 1)
        mouseClick(b, 3, 3)
        compare(clicks, 1)
    }

    // Enumerations cross by name: the program's handler receives the value the
    // markup named.
    function test_canvas_aspect_crosses_by_name_data() {
        return [
            { tag: "auto", aspect: Kinds.AspectAuto, value: 0 },
            { tag: "9:16", aspect: Kinds.Aspect9x16, value: 2 },
            { tag: "21:9", aspect: Kinds.Aspect21x9, value: 5 },
        ]
    }
    function test_canvas_aspect_crosses_by_name(data) {
        CanvasActions.apply_canvas(data.aspect, "#ff102030")
        compare(Probe.last("apply_canvas"), [data.value, "#ff102030"])
    }
}
