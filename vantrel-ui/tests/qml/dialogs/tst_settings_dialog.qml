import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The settings dialog: its pages, how every close saves, the assistant
// page's fields and test button, the appearance, general and cache pages and
// the slider's rules.
TestCase {
    id: test
    name: "SettingsDialog"
    when: windowShown
    visible: true
    width: 900
    height: 640

    Component { id: settings_component; SettingsDialog { width: 900; height: 640 } }
    Component { id: slider_component; SettingsSlider { width: 214; minimum: 5; maximum: 300; step: 5 } }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = find(kids[i], name)
            if (found) return found
        }
        return null
    }
    function page(d) { return find(d, "page_loader").item }
    function open_page(d, index) {
        mouseClick(find(d, "nav_" + index))
        compare(d.active_tab, index)
        return page(d)
    }

    function init() { Probe.fresh_globals() }

    function test_texts_and_pages_data() {
        return [
            { tag: "AI provider", tab: 0, page: "AiProviderPage", title: "AI provider",
              description: "The endpoint the assistant talks to. Works with Ollama, LM Studio, or any OpenAI-compatible server. Changes apply on your next prompt \u2014 no restart." },
            { tag: "Appearance", tab: 1, page: "AppearancePage", title: "Appearance",
              description: "Pick the editor theme. Applies instantly." },
            { tag: "General", tab: 2, page: "GeneralPage", title: "General",
              description: "Vantrel autosaves continuously so a crash never loses work. These control the recovery sweep." },
            { tag: "Cache", tab: 3, page: "CachePage", title: "Cache",
              description: "Decoded frames are cached on disk to keep scrubbing fast. Safe to delete \u2014 it rebuilds on demand. Location and limit apply on the next launch." },
        ]
    }
    function test_texts_and_pages(data) {
        const d = createTemporaryObject(settings_component, test)
        compare(d.active_tab, 0)
        compare(find(d, "settings_title").text, "Settings")
        compare(find(d, "nav_" + data.tab).text, data.tag)
        const p = open_page(d, data.tab)
        compare(p.objectName, data.page)
        compare(find(p, "page_title").text, data.title)
        compare(find(p, "page_description").text, data.description)
        for (let i = 0; i < 4; ++i) compare(find(d, "nav_" + i).selected, i === data.tab)
    }

    function test_every_close_saves_once_data() {
        return [ { tag: "Done", button: "settings_done" }, { tag: "close button", button: "close_button" } ]
    }
    function test_every_close_saves_once(data) {
        AppState.show_settings_dialog = true
        const d = createTemporaryObject(settings_component, test)
        open_page(d, 1)
        mouseClick(d, 5, 5)  // the backdrop neither closes nor saves
        verify(AppState.show_settings_dialog)
        compare(Probe.count("save_settings"), 0)
        mouseClick(find(d, data.button))
        compare(Probe.count("save_settings"), 1)
        verify(!AppState.show_settings_dialog)
    }

    function test_reveal_config_keeps_the_dialog_open() {
        AppState.show_settings_dialog = true
        SettingsState.config_path = "/home/me/.config/Vantrel/settings.toml"
        const d = createTemporaryObject(settings_component, test)
        open_page(d, 2)
        compare(find(d, "config_path").text, "/home/me/.config/Vantrel/settings.toml")
        mouseClick(find(d, "reveal_config"))
        compare(Probe.count("reveal_config"), 1)
        verify(AppState.show_settings_dialog)
        compare(d.active_tab, 2)
    }

    function test_a_long_config_path_leaves_the_buttons_in_the_footer() {
        SettingsState.config_path = "/very/long/" + "folder/".repeat(60) + "settings.toml"
        const d = createTemporaryObject(settings_component, test)
        const label = find(d, "config_path")
        verify(label.truncated)
        const reveal = find(d, "reveal_config")
        verify(label.x + label.width <= reveal.x)
        const done = find(d, "settings_done")
        compare(done.x + done.width, find(d, "footer_row").width)
    }

    function test_provider_fields_write_settings_and_the_key_is_masked() {
        SettingsState.ai_api_key = "sk-secret-123"
        const d = createTemporaryObject(settings_component, test)
        const p = page(d)
        const key = find(find(p, "api_key_field"), "field_input")
        compare(key.echoMode, TextInput.Password)
        verify(key.displayText.indexOf("sk-secret") < 0)
        compare(key.displayText.length, "sk-secret-123".length)
        compare(find(find(p, "api_key_env_field"), "field_input").echoMode, TextInput.Normal)
        const endpoint = find(find(p, "endpoint_field"), "field_input")
        mouseClick(endpoint)
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_T)
        compare(SettingsState.ai_base_url, "ht")
        const model = find(find(p, "model_field"), "field_input")
        mouseClick(model)
        keyClick(Qt.Key_M)
        compare(SettingsState.ai_model, "m")
    }

    function test_placeholder_shows_only_while_empty_and_unfocused() {
        const d = createTemporaryObject(settings_component, test)
        const field = find(page(d), "api_key_field")
        const hint = find(field, "field_placeholder")
        verify(hint.visible)
        compare(hint.text, "Optional \u2014 local servers need none")
        mouseClick(find(field, "field_input"))
        verify(!hint.visible)
        compare(field.border.color, Theme.palette.highlight)
        SettingsState.ai_api_key = " "
        find(field, "field_input").focus = false
        verify(!hint.visible)
    }

    function test_test_button_data() {
        return [
            { tag: "empty endpoint", url: "", model: "m", testing: false, active: false, text: "Test connection" },
            { tag: "empty model", url: "http://x", model: "", testing: false, active: false, text: "Test connection" },
            { tag: "spaces count as filled", url: " ", model: " ", testing: false, active: true, text: "Test connection" },
            { tag: "running", url: "http://x", model: "m", testing: true, active: false, text: "Testing\u2026" },
        ]
    }
    function test_test_button(data) {
        SettingsState.ai_base_url = data.url
        SettingsState.ai_model = data.model
        SettingsState.testing_connection = data.testing
        const d = createTemporaryObject(settings_component, test)
        const button = find(page(d), "test_button")
        compare(button.text, data.text)
        compare(button.active, data.active)
        compare(button.opacity, data.active ? 1 : 0.35)
        mouseClick(button)
        compare(Probe.count("test_connection"), data.active ? 1 : 0)
    }

    function test_connection_result_colours() {
        const d = createTemporaryObject(settings_component, test)
        const line = find(page(d), "connection_result")
        compare(line.text, "")
        SettingsState.connection_ok = true
        SettingsState.connection_message = "Connected: 3 models"
        compare(line.color, Theme.palette.highlight)
        SettingsState.connection_ok = false
        SettingsState.connection_message = "Connection refused"
        compare(line.color, Qt.color("#ffff6b6b"))
    }

    function test_theme_select_data() {
        return [
            { tag: "dark blue", theme: 2, shown: "Dark blue" },
            { tag: "graphite", theme: 0, shown: "Graphite (default)" },
            { tag: "outside the list", theme: 7, shown: "Select" },
        ]
    }
    function test_theme_select(data) {
        Theme.theme = data.theme
        const d = createTemporaryObject(settings_component, test)
        const p = open_page(d, 1)
        const select = find(p, "theme_select")
        compare(find(select, "select_value").text, data.shown)
        select.selected("Ember")
        compare(Theme.theme, 1)
        compare(find(select, "select_value").text, "Ember")
        compare(p.theme_of("anything else"), 2)
        compare(Probe.count("save_settings"), 0)
    }

    function test_general_page() {
        SettingsState.autosave_enabled = true
        SettingsState.autosave_interval = 600
        const d = createTemporaryObject(settings_component, test)
        const p = open_page(d, 2)
        // A stored value above the range is shown unchanged until the slider moves.
        compare(find(p, "interval_text").text, "600s")
        const slider = find(p, "interval_slider")
        compare(slider.fraction, 1)
        slider.decrement()
        compare(SettingsState.autosave_interval, 300)
        slider.set_value(47.5)
        compare(SettingsState.autosave_interval, 48)
        compare(find(p, "interval_text").text, "48s")
        slider.increment()
        compare(SettingsState.autosave_interval, 53)
        // The checkbox switches autosave, and the slider with it.
        const box = find(p, "autosave_checkbox")
        compare(find(box, "check_caption").text, "Autosave (crash recovery)")
        compare(find(box, "check_touch").cursorShape, Qt.PointingHandCursor)
        mouseClick(box, 4, box.height / 2)
        verify(!SettingsState.autosave_enabled)
        verify(!slider.enabled)
        compare(slider.opacity, 0.4)
        mouseClick(box, 4, box.height / 2)
        verify(SettingsState.autosave_enabled)
        compare(slider.opacity, 1)
    }

    function test_cache_page() {
        SettingsState.cache_location = "/home/me/.cache/Vantrel/cache"
        SettingsState.cache_limit_gb = 0.5
        const d = createTemporaryObject(settings_component, test)
        const p = open_page(d, 3)
        compare(find(p, "cache_location").text, "/home/me/.cache/Vantrel/cache")
        verify(find(p, "cache_location").font.family !== "" )
        compare(find(p, "cache_size").text, "\u2014")
        SettingsState.cache_size = "\u2026"
        compare(find(p, "cache_size").text, "\u2026")
        SettingsState.cache_size = "1.2 GB"
        compare(find(p, "cache_size").text, "1.2 GB")
        // 0.5 GB reads in megabytes; a step from 0.5 stores the least, 1.
        compare(find(p, "limit_text").text, "512 MB")
        const slider = find(p, "limit_slider")
        slider.increment()
        compare(SettingsState.cache_limit_gb, 1)
        compare(find(p, "limit_text").text, "1 GB")
        mouseClick(find(p, "reveal_cache"))
        compare(Probe.count("reveal_cache"), 1)
    }

    // A limit reads in gigabytes when it is a whole number of them, and
    // otherwise in megabytes, as the settings file's budget_mb sets it.
    function test_cache_limit_text_data() {
        return [
            { tag: "500 MB", mb: 500, text: "500 MB" },
            { tag: "1 MB", mb: 1, text: "1 MB" },
            { tag: "1023 MB", mb: 1023, text: "1023 MB" },
            { tag: "1 GB", mb: 1024, text: "1 GB" },
            { tag: "1.5 GB", mb: 1536, text: "1536 MB" },
            { tag: "1 GB and 1 MB", mb: 1025, text: "1025 MB" },
            { tag: "50 GB", mb: 51200, text: "50 GB" },
            { tag: "none", mb: 0, text: "0 GB" },
        ]
    }
    function test_cache_limit_text(data) {
        SettingsState.cache_limit_gb = data.mb / 1024
        const p = open_page(createTemporaryObject(settings_component, test), 3)
        compare(find(p, "limit_text").text, data.text)
    }

    // Each key goes to the next whole gigabyte the text shows, from a limit
    // between two of them too, and the handle stands on the limit the text
    // writes after every key.
    function test_cache_limit_keys_step_to_whole_gigabytes_data() {
        const r = Qt.Key_Right, l = Qt.Key_Left
        return [
            { tag: "1536 MB, Right twice", mb: 1536, keys: [r, r], gb: [2, 3], text: ["2 GB", "3 GB"] },
            { tag: "1536 MB, Left", mb: 1536, keys: [l, l], gb: [1, 1], text: ["1 GB", "1 GB"] },
            { tag: "2 GB, Right then Left", mb: 2048, keys: [r, l, l], gb: [3, 2, 1], text: ["3 GB", "2 GB", "1 GB"] },
            { tag: "2.9 GB, Right", mb: 2970, keys: [r], gb: [3], text: ["3 GB"] },
            { tag: "2.9 GB, Left", mb: 2970, keys: [l], gb: [2], text: ["2 GB"] },
            { tag: "255.5 GB, Right", mb: 261632, keys: [r, r], gb: [256, 256], text: ["256 GB", "256 GB"] },
            { tag: "1536 MB, End then Home", mb: 1536, keys: [Qt.Key_End, Qt.Key_Home], gb: [256, 1],
              text: ["256 GB", "1 GB"] },
        ]
    }
    function test_cache_limit_keys_step_to_whole_gigabytes(data) {
        SettingsState.cache_limit_gb = data.mb / 1024
        const p = open_page(createTemporaryObject(settings_component, test), 3)
        const slider = find(p, "limit_slider")
        const thumb = find(slider, "slider_thumb")
        // Before any key the handle stands on the limit as it is.
        fuzzyCompare(thumb.x, (data.mb / 1024 - 1) / 255 * (slider.width - 14), 0.01)
        mouseClick(slider, slider.thumb_x + 7, slider.height / 2)
        compare(SettingsState.cache_limit_gb, data.mb / 1024, "a click on the handle changes nothing")
        for (let i = 0; i < data.keys.length; ++i) {
            keyClick(data.keys[i])
            compare(SettingsState.cache_limit_gb, data.gb[i], "key " + i)
            compare(find(p, "limit_text").text, data.text[i], "key " + i)
            compare(slider.value, data.gb[i], "the handle's value, key " + i)
            fuzzyCompare(thumb.x, (data.gb[i] - 1) / 255 * (slider.width - 14), 0.01)
        }
    }

    // A drag lands on whole gigabytes: the handle stands where the text says.
    function test_cache_limit_drag_stands_on_whole_gigabytes() {
        SettingsState.cache_limit_gb = 1536 / 1024
        const p = open_page(createTemporaryObject(settings_component, test), 3)
        const slider = find(p, "limit_slider")
        const travel = slider.width - 14
        mousePress(slider, slider.thumb_x + 7, slider.height / 2)
        mouseMove(slider, slider.thumb_x + 7 + travel * 10.3 / 255, slider.height / 2)
        mouseRelease(slider, slider.thumb_x + 7, slider.height / 2)
        verify(Number.isInteger(SettingsState.cache_limit_gb), String(SettingsState.cache_limit_gb))
        compare(slider.value, SettingsState.cache_limit_gb)
        compare(find(p, "limit_text").text, SettingsState.cache_limit_gb + " GB")
    }

    // A limit under the slider's least (500 MB from the settings file):
    // Left keeps it, Right raises it to the least; the page writes each.
    function test_cache_limit_keys_from_under_the_slider() {
        SettingsState.cache_limit_gb = 500 / 1024
        const p = open_page(createTemporaryObject(settings_component, test), 3)
        const slider = find(p, "limit_slider")
        mouseClick(slider, slider.thumb_x + 7, slider.height / 2)
        keyClick(Qt.Key_Left)
        compare(SettingsState.cache_limit_gb, 500 / 1024)
        compare(find(p, "limit_text").text, "500 MB")
        keyClick(Qt.Key_Right)
        compare(SettingsState.cache_limit_gb, 1)
        compare(find(p, "limit_text").text, "1 GB")
        // Above its greatest (300 GB): Right keeps it, Left lowers it.
        SettingsState.cache_limit_gb = 300
        const above = find(open_page(createTemporaryObject(settings_component, test), 3), "limit_slider")
        above.increment()
        compare(SettingsState.cache_limit_gb, 300)
        above.decrement()
        compare(SettingsState.cache_limit_gb, 256)
    }

    function test_slider_rules() {
        const s = createTemporaryObject(slider_component, test, { value: 5 })
        let fired = []
        s.changed.connect((v) => fired.push(v))
        s.forceActiveFocus()
        s.enabled = true
        // Left at the minimum stores it again; Home at the minimum does nothing.
        s.decrement()
        compare(fired, [5])
        s.set_value(5)
        compare(fired, [5])
        s.set_value(NaN)
        s.set_value(Infinity)
        compare(fired, [5])
        s.set_value(297.3)
        s.set_value(1000)
        compare(s.value, 300)
        compare(fired, [5, 297.3, 300])
        // A press off the thumb jumps to the pointer over the full width.
        mousePress(s, 0, s.height / 2)
        mouseRelease(s, 0, s.height / 2)
        compare(s.value, 5)
        // Disabled: pointer and keys do nothing.
        s.enabled = false
        mouseClick(s, s.width - 1, s.height / 2)
        compare(s.value, 5)
    }

    function test_slider_keys() {
        const s = createTemporaryObject(slider_component, test, { value: 30 })
        mouseClick(s, s.thumb_x + 7, s.height / 2)  // on the thumb: focus only
        compare(s.value, 30)
        keyClick(Qt.Key_Right)
        compare(s.value, 35)
        keyClick(Qt.Key_End)
        compare(s.value, 300)
        keyClick(Qt.Key_Home)
        compare(s.value, 5)
        keyClick(Qt.Key_Left)
        compare(s.value, 5)
    }

    // Assistive technology reads the value, its bounds and step (the smaller
    // of the step and a hundredth of the range), and sets values through the
    // slider's own rule: clamped, reported once, numbers only.
    function test_slider_accessibility_data() {
        return [
            { tag: "interval", min: 5, max: 300, step: 5, value: 30, reported_step: 2.95 },
            { tag: "cache limit", min: 1, max: 256, step: 1, value: 8, reported_step: 1 },
        ]
    }
    function test_slider_accessibility(data) {
        const s = createTemporaryObject(slider_component, test,
                                        { minimum: data.min, maximum: data.max, step: data.step, value: data.value })
        const fired = []
        s.changed.connect((v) => fired.push(v))
        let node = Probe.accessible_value(s)
        compare(Number(node.value), data.value)
        compare(Number(node.minimum), data.min)
        compare(Number(node.maximum), data.max)
        fuzzyCompare(Number(node.step), data.reported_step, 1e-9)
        Probe.accessible_set_value(s, "20")
        compare(s.value, 20)
        compare(fired, [20])
        compare(Number(Probe.accessible_value(s).value), 20)
        // Out of range clamps; text that is not a number changes nothing.
        Probe.accessible_set_value(s, 100000)
        compare(s.value, data.max)
        Probe.accessible_set_value(s, "twelve")
        Probe.accessible_set_value(s, "nan")
        Probe.accessible_set_value(s, "inf")
        compare(s.value, data.max)
        compare(fired, [20, data.max])
        // The node keeps showing the slider's value after a set.
        s.set_value(data.min)
        compare(Number(Probe.accessible_value(s).value), data.min)
    }

    // The halo grows over the thumb only: hovering elsewhere on the slider
    // leaves it at 0, the thumb gives 22, a press 26.
    function test_slider_halo_follows_the_thumb() {
        const s = createTemporaryObject(slider_component, test, { value: 5 })
        const halo = find(s, "slider_halo")
        const thumb = find(s, "slider_thumb")
        mouseMove(s, s.width - 20, s.height / 2)
        compare(s.halo_size, 0)
        mouseMove(s, thumb.x + 13, thumb.y + 13)
        compare(s.halo_size, 22)
        tryCompare(halo, "width", 22)
        // Centred on the thumb.
        compare(halo.x + halo.width / 2, thumb.x + 7)
        compare(halo.y + halo.height / 2, thumb.y + 7)
        mouseMove(s, thumb.x + 15, thumb.y + 7)
        compare(s.halo_size, 0)
        mousePress(s, thumb.x + 7, thumb.y + 7)
        compare(s.halo_size, 26)
        mouseRelease(s, thumb.x + 7, thumb.y + 7)
    }

    function test_the_page_area_scrolls_when_it_overflows() {
        const d = createTemporaryObject(settings_component, test)
        const flick = find(d, "content_flick")
        const bar = find(d, "content_scroll_bar")
        open_page(d, 0)
        // The provider page fits in the dialog's page area: no bar.
        verify(flick.contentHeight <= flick.height)
        verify(!bar.visible)
        // A page area smaller than the page: the bar shows and the wheel
        // scrolls the page, as far as its end and no further.
        find(d, "content_area").height = 120
        verify(flick.contentHeight > flick.height)
        verify(bar.visible)
        verify(flick.interactive)
        compare(flick.contentY, 0)
        mouseWheel(flick, flick.width / 2, 60, 0, -120)
        tryVerify(() => flick.contentY > 0)
        for (let i = 0; i < 30; ++i) mouseWheel(flick, flick.width / 2, 60, 0, -120)
        tryCompare(flick, "contentY", flick.contentHeight - flick.height)
        // The page has the area's whole width; the bar lies over its
        // rightmost 10 px.
        const area = find(d, "content_area")
        compare(find(d, "page_loader").width, area.width)
        compare([bar.x, bar.width], [area.width - 10, 10])
    }

    // Another page keeps the place scrolled to, as far as that page reaches.
    function test_a_page_change_keeps_the_scroll_position() {
        const d = createTemporaryObject(settings_component, test)
        const flick = find(d, "content_flick")
        find(d, "content_area").height = 120
        const heights = []
        for (let i = 0; i < 4; ++i) {
            open_page(d, i)
            heights.push(flick.contentHeight)
        }
        // From the tallest page to one that reaches past the offset, then to
        // the shortest.
        const tallest = heights.indexOf(Math.max(...heights))
        const shortest = heights.indexOf(Math.min(...heights))
        let other = -1
        for (let i = 0; i < 4; ++i)
            if (i !== tallest && heights[i] - flick.height >= 30) other = i
        verify(other >= 0, "two pages taller than the area by 30: " + heights)
        open_page(d, tallest)
        flick.contentY = 30
        open_page(d, other)
        compare(flick.contentY, 30)
        open_page(d, tallest)
        flick.contentY = heights[tallest] - flick.height
        open_page(d, shortest)
        compare(flick.contentY, Math.max(0, heights[shortest] - flick.height))
    }

    // The card has the colour of every other dialog card; text fields are the
    // same dark well in every theme; the cache size is secondary text.
    function test_card_field_and_size_colours_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_card_field_and_size_colours(data) {
        Theme.theme = data.theme
        SettingsState.cache_size = "1.2 GB"
        const d = createTemporaryObject(settings_component, test)
        wait(50)
        const image = grabImage(d)
        const card = find(d, "settings_card")
        compare(card.color, Theme.palette.surface_alt)
        const c = card.mapToItem(d, card.width / 2, card.height - 8)
        compare(image.pixel(c.x, c.y), Qt.color(Theme.palette.surface_alt))
        const field = find(page(d), "endpoint_field")
        verify(field)
        const f = field.mapToItem(d, field.width - 4, field.height / 2)
        compare(image.pixel(f.x, f.y), Qt.color("#ff111111"))
        const p = open_page(d, 3)
        compare(find(p, "cache_size").color, Theme.palette.text_secondary)
    }

    function test_screenshot() {
        Theme.theme = 0
        SettingsState.ai_base_url = "http://localhost:11434/v1"
        SettingsState.ai_model = "llama3.1:8b"
        SettingsState.ai_api_key = "sk-secret"
        SettingsState.config_path = "/home/me/.config/Vantrel/settings.toml"
        const d = createTemporaryObject(settings_component, test)
        wait(50)
        const image = grabImage(d)
        image.save("settings_dialog.png")
        const card = find(d, "settings_card")
        compare(card.width, 760)
        compare(card.height, 540)
        // The selected nav entry carries the tint, the Done button its fill.
        const nav = find(d, "nav_0")
        const n = nav.mapToItem(d, 2, 16)
        const tint = image.pixel(n.x, n.y)
        verify(tint.g > tint.r, "selected entry tinted")
        const done = find(d, "settings_done")
        const p = done.mapToItem(d, 3, 3)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.highlight))
        compare(find(page(d), "page_title").text, "AI provider")
    }
}
