import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The select drop-down: what the box shows, the popup it opens, picks.
TestCase {
    id: test
    name: "SelectDropdown"
    when: windowShown
    visible: true
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }
    function type_text(t) { for (const c of t) keyClick(c) }

    SignalSpy { id: selected_spy; signalName: "selected" }

    Component {
        id: dropdown_component
        SelectDropdown {
            x: 40; y: 40; width: 120
            options: ["0.25x", "0.5x", "1x", "2x"]
        }
    }
    function make(props) {
        const d = createTemporaryObject(dropdown_component, test, props || {})
        selected_spy.clear()
        selected_spy.target = d
        return d
    }
    function option_rows(d) {
        const out = []
        const walk = (node) => {
            if (node.objectName === "select_option") out.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(d.popup.contentItem)
        return out
    }

    function test_box_text_data() {
        return [
            { tag: "empty shows placeholder", value: "", placeholder: "Custom", text: "Custom", muted: true },
            { tag: "default placeholder", value: "", placeholder: undefined, text: "Select", muted: true },
            { tag: "value", value: "2x", placeholder: "Custom", text: "2x", muted: false },
            { tag: "value not among options", value: "7x", placeholder: "Custom", text: "7x", muted: false },
        ]
    }
    function test_box_text(data) {
        const props = { value: data.value }
        if (data.placeholder !== undefined) props.placeholder = data.placeholder
        const d = make(props)
        const label = findChild(d, "select_value")
        compare(label.text, data.text)
        compare(label.color, data.muted ? Theme.palette.text_muted : Theme.palette.text_primary)
        compare(label.x, 8)
        compare(label.width, 120 - 32)
        compare(findChild(d, "select_caret").x, 100)
    }

    function test_popup_opens_under_the_box_and_marks_the_value() {
        const d = make({ value: "1x" })
        mouseClick(d)
        verify(d.popup_open)
        compare(d.popup.width, 120)
        compare(d.popup.height, 260)
        compare(d.popup.y, 32)
        compare(d.popup.list_width, 104)
        const rows = option_rows(d)
        compare(rows.length, 4)
        compare(rows.map(r => r.current), [false, false, true, false])
    }

    function test_pick_reports_and_closes() {
        const d = make({ value: "1x" })
        mouseClick(d)
        const rows = option_rows(d)
        mouseClick(rows[3])
        compare(selected_spy.count, 1)
        compare(selected_spy.signalArguments[0][0], "2x")
        tryVerify(() => !d.popup_open)
        // The value is the host's: unchanged until it binds a new one.
        compare(findChild(d, "select_value").text, "1x")
    }

    function test_escape_closes_without_a_pick() {
        const d = make()
        mouseClick(d)
        verify(d.popup_open)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !d.popup_open)
        compare(selected_spy.count, 0)
    }

    function test_never_two_popups() {
        const d = make()
        d.open_popup()
        const first = d.popup
        d.open_popup()
        verify(d.popup !== first)
        tryVerify(() => first === null || !first.visible)
        verify(d.popup.visible)
    }

    function test_case_sensitive_current_and_empty_options() {
        const d = make({ options: ["Ember", "ember ", ""], value: "ember" })
        mouseClick(d)
        compare(option_rows(d).map(r => r.current), [false, false, false])
        d.popup.close()
        const e = make({ options: [] })
        mouseClick(e)
        compare(option_rows(e).length, 0)
        compare(e.popup.height, 260)
    }

    function test_list_scrolls_from_the_tenth_option_data() {
        return [
            { tag: "9 fit", count: 9, searchable: false, scrolls: false },
            { tag: "10 scroll", count: 10, searchable: false, scrolls: true },
            { tag: "8 fit with search", count: 8, searchable: true, scrolls: false },
            { tag: "9 scroll with search", count: 9, searchable: true, scrolls: true },
        ]
    }
    function test_list_scrolls_from_the_tenth_option(data) {
        const options = []
        for (let i = 0; i < data.count; ++i) options.push("Option " + i)
        const d = make({ options: options, searchable: data.searchable })
        mouseClick(d)
        const list = d.popup.list_view
        compare(list.contentHeight > list.height, data.scrolls, list.contentHeight + " " + list.height)
    }

    // The search field writes the dropdown's search text; each opening starts
    // with it empty. The host narrows its options from it.
    function test_search_narrows_through_the_host() {
        const d = make({ searchable: true })
        d.options = Qt.binding(() => ["Arial", "Noto Sans", "Serif"].filter(f => f.toLowerCase().includes(d.search_text.toLowerCase())))
        mouseClick(d)
        const input = findChild(d.popup.contentItem, "select_search_input")
        verify(input)
        compare(findChild(d.popup.contentItem, "select_search_placeholder").text, "Search")
        mouseClick(input)
        type_text("ar")
        compare(d.search_text, "ar")
        compare(option_rows(d).length, 1)
        compare(findChild(d.popup.contentItem, "select_search_placeholder").text, "")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !d.popup_open)
        mouseClick(d)
        compare(d.search_text, "")
    }
}
