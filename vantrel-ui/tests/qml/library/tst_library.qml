import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The library panel and its tabs, driven through the UI globals the way the
// program drives them: media rows published in Session.project, the catalogue
// in EffectsState, callbacks recorded by the probe.
TestCase {
    id: test
    name: "Library"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: panel_component
        LibraryPanel { width: 463; height: 520 }
    }

    property var panel: null

    function init() {
        Probe.fresh_globals()
        Probe.apply_project({ media: [], audio_media: [] })
        Probe.set_catalogue([], [])
        Theme.theme = 0
        panel = createTemporaryObject(panel_component, test)
    }

    function row(id, extra) {
        const r = { id: String(id), name: "clip" + id + ".mp4", path: "/m/clip" + id + ".mp4",
                    duration_text: "00:10", duration_ticks: 240, width: 1920, height: 1080,
                    clip_count: 0, has_audio: true, audio_only: false, is_image: false, missing: false }
        for (const k in extra) r[k] = extra[k]
        return r
    }
    function publish(rows) {
        Probe.apply_project({ media: rows, audio_media: rows.filter(r => r.audio_only) })
    }
    function find(name) {
        const item = findChild(panel, name)
        verify(item, name)
        return item
    }
    function wait_for(name) {
        tryVerify(() => findChild(panel, name) !== null, 1000, name)
        return findChild(panel, name)
    }
    function scene_rect(item) {
        const p = item.mapToItem(panel, 0, 0)
        return { x: Math.round(p.x), y: Math.round(p.y), w: item.width, h: item.height }
    }

    function test_component_builds_data() {
        return [
            { tag: "LibraryPanel" },
            { tag: "LibraryTabButton", extra: "; label: \"Media\"; key: \"media\"" },
            { tag: "LibraryDragGhost" },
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

    // Tiles run along a line first; the column count follows the tab width
    // (the panel's width less the 112-px chip column and the 1-px rule).
    function test_media_grid_places_tiles_data() {
        return [
            { tag: "3 columns", panel_width: 463, places: [[10, 10], [120, 10], [230, 10], [10, 120]], content: [340, 230] },
            { tag: "2 columns", panel_width: 452, places: [[10, 10], [120, 10], [10, 120], [120, 120]], content: [230, 230] },
            { tag: "1 column", panel_width: 230, places: [[10, 10], [10, 120], [10, 230], [10, 340]], content: [120, 450] },
        ]
    }
    function test_media_grid_places_tiles(data) {
        panel.width = data.panel_width
        publish([row(1), row(2), row(3), row(4)])
        const card = wait_for("media_card_4")
        const grid = find("media_grid")
        for (let i = 0; i < 4; ++i) {
            const c = find("media_card_" + (i + 1))
            compare([c.x, c.y], data.places[i], "tile " + (i + 1))
            compare([c.width, c.height], [100, 100])
        }
        compare([grid.content_width, grid.content_height], data.content)
    }

    function test_empty_grid_has_no_height() {
        const grid = wait_for("media_grid")
        compare(grid.count, 0)
        compare(grid.content_height, 0)
        compare(grid.content_width, 340)
    }

    function test_row_changes_redraw_in_place() {
        publish([row(1), row(2)])
        const card = wait_for("media_card_2")
        verify(!findChild(card, "missing_badge"))
        publish([row(1), row(2, { missing: true, name: "renamed.mp4" })])
        compare(find("media_card_2"), card, "the tile keeps its identity")
        tryVerify(() => findChild(card, "missing_badge") !== null)
        compare(findChild(card, "media_caption").text, "renamed.mp4")
        // A new row in front moves the others along.
        publish([row(0), row(1), row(2, { missing: true })])
        tryCompare(card, "x", 230)
    }

    function test_tabs_switch_their_regions_data() {
        return [
            { tag: "media", column: "MediaSourceSwitch", body: "MediaTab" },
            { tag: "audio", column: "AudioSourceSwitch", body: "AudioTab" },
            { tag: "text", column: "TextCategoryHeader", body: "TextTab" },
            { tag: "stickers", column: "StickersCategoryHeader", body: "StickersTab" },
            { tag: "effects", column: "EffectsCategoryHeader", body: "EffectsTab" },
            { tag: "transitions", column: "TransitionsCategoryHeader", body: "TransitionsTab" },
        ]
    }
    function test_tabs_switch_their_regions(data) {
        mouseClick(find("tab_" + data.tag))
        compare(LibraryState.active_tab, data.tag)
        const loaders = ["MediaSourceSwitch", "AudioSourceSwitch", "TextCategoryHeader", "StickersCategoryHeader",
                         "EffectsCategoryHeader", "TransitionsCategoryHeader", "MediaTab", "AudioTab", "TextTab",
                         "StickersTab", "EffectsTab", "TransitionsTab", "StockLibraryCard", "AiMediaCard"]
        for (const name of loaders)
            compare(find(name).active, name === data.column || name === data.body, name)
    }

    function test_unknown_tab_shows_no_region() {
        LibraryState.active_tab = "Media"
        for (const name of ["MediaSourceSwitch", "MediaTab"]) compare(find(name).active, false, name)
        mouseClick(find("tab_text"))
        compare(LibraryState.active_tab, "text")
    }

    function test_source_chips_choose_the_content_data() {
        return [
            { tag: "media stock", tab: "media", chip: "chip_stock", state: "media_source", value: "stock", region: "StockLibraryCard", title: "Stock library" },
            { tag: "media ai", tab: "media", chip: "chip_ai", state: "media_source", value: "ai", region: "AiMediaCard", title: "AI media" },
            { tag: "audio sfx", tab: "audio", chip: "chip_sfx", state: "audio_source", value: "sfx", region: "SoundEffectsCard", title: "Sound effects" },
            { tag: "audio stock", tab: "audio", chip: "chip_stock", state: "audio_source", value: "stock", region: "StockMusicCard", title: "Stock music" },
            { tag: "audio ai", tab: "audio", chip: "chip_ai", state: "audio_source", value: "ai", region: "AiAudioCard", title: "AI generated" },
        ]
    }
    function test_source_chips_choose_the_content(data) {
        LibraryState.active_tab = data.tab
        mouseClick(wait_for(data.chip))
        compare(LibraryState[data.state], data.value)
        const region = find(data.region)
        tryCompare(region, "status", Loader.Ready)
        compare(findChild(region.item, "coming_soon_title").text, data.title)
        verify(findChild(region.item, "coming_soon_description").text.endsWith("Coming soon."))
        // The card is inert: a click on it changes nothing.
        mouseClick(region.item)
        compare(LibraryState[data.state], data.value)
        compare(LibraryState.active_tab, data.tab)
    }

    function test_source_survives_a_trip_to_another_tab() {
        mouseClick(wait_for("chip_stock"))
        mouseClick(find("tab_text"))
        mouseClick(find("tab_media"))
        tryCompare(find("StockLibraryCard"), "active", true)
        tryVerify(() => findChild(panel, "media_grid") === null)
    }

    // A press fills the drag members, a move follows the pointer in window
    // coordinates and the release ends the drag.
    function test_media_drag_data() {
        return [
            { tag: "video", extra: {}, ticks: 240, kind: Kinds.Video },
            { tag: "still image", extra: { is_image: true, duration_ticks: 0, duration_text: "" }, ticks: 120, kind: Kinds.Video },
            { tag: "sound", extra: { audio_only: true, width: 0, height: 0 }, ticks: 240, kind: Kinds.Audio },
        ]
    }
    function test_media_drag(data) {
        publish([row(7, data.extra)])
        const card = wait_for("media_card_7")
        mousePress(card, 30, 40)
        verify(AppState.library_drag_active)
        compare(AppState.library_drag_media_id, "7")
        compare(AppState.library_drag_generator_key, "")
        compare(AppState.library_drag_track_kind, data.kind)
        compare(AppState.library_drag_duration_ticks, data.ticks)
        compare([AppState.library_drag_grab_x, AppState.library_drag_grab_y], [30, 40])
        compare([AppState.library_drag_width, AppState.library_drag_height], [100, 100])
        const at = card.mapToItem(null, 30, 40)
        compare([AppState.library_drag_x, AppState.library_drag_y], [at.x, at.y])
        mouseMove(card, 200, 300, -1, Qt.LeftButton)
        const moved = card.mapToItem(null, 200, 300)
        compare([AppState.library_drag_x, AppState.library_drag_y], [moved.x, moved.y])
        mouseRelease(card, 200, 300)
        verify(!AppState.library_drag_active)
    }

    function test_drag_ends_when_the_item_goes() {
        publish([row(1), row(2)])
        const card = wait_for("media_card_2")
        mousePress(card, 10, 10)
        verify(AppState.library_drag_active)
        publish([row(1)])
        tryVerify(() => !AppState.library_drag_active)
        mouseRelease(panel, 10, 10)
    }

    function test_card_without_id_starts_no_drag() {
        const card = createTemporaryQmlObject(
            "import Vantrel; MediaItemCard { media: ({ id: '', name: 'gone' }) }", test)
        mousePress(card, 10, 10)
        verify(!AppState.library_drag_active)
        mouseRelease(card, 10, 10)
    }

    function test_right_press_starts_no_drag() {
        publish([row(1)])
        const card = wait_for("media_card_1")
        mousePress(card, 10, 10, Qt.RightButton)
        verify(!AppState.library_drag_active)
        mouseRelease(card, 10, 10, Qt.RightButton)
        verify(card.open_menu)
        card.open_menu.close()
    }

    function test_preset_drag_data() {
        return [
            { tag: "text", tab: "text", key: "text", ticks: 72, kind: Kinds.Text },
            { tag: "solid", tab: "stickers", key: "solid", ticks: 120, kind: Kinds.Sticker },
            { tag: "rect", tab: "stickers", key: "rect", ticks: 120, kind: Kinds.Sticker },
            { tag: "ellipse", tab: "stickers", key: "ellipse", ticks: 120, kind: Kinds.Sticker },
        ]
    }
    function test_preset_drag(data) {
        LibraryState.active_tab = data.tab
        const tile = wait_for("preset_" + data.key)
        mousePress(tile, 50, 50)
        verify(AppState.library_drag_active)
        compare(AppState.library_drag_generator_key, data.key)
        compare(AppState.library_drag_media_id, "")
        // A preset lands on a track of its own kind, never on a video lane.
        compare(AppState.library_drag_track_kind, data.kind)
        compare(AppState.library_drag_duration_ticks, data.ticks)
        mouseRelease(tile, 50, 50)
        verify(!AppState.library_drag_active)
    }

    function test_preset_places_data() {
        return [
            { tag: "1 column", panel_width: 300, places: [[10, 10], [10, 120], [10, 230]], height: 340 },
            { tag: "2 columns", panel_width: 343, places: [[10, 10], [120, 10], [10, 120]], height: 230 },
            { tag: "3 columns", panel_width: 453, places: [[10, 10], [120, 10], [230, 10]], height: 120 },
        ]
    }
    function test_preset_places(data) {
        panel.width = data.panel_width
        LibraryState.active_tab = "stickers"
        const keys = ["solid", "rect", "ellipse"]
        wait_for("preset_ellipse")
        for (let i = 0; i < 3; ++i) compare([find("preset_" + keys[i]).x, find("preset_" + keys[i]).y], data.places[i])
        compare(find("stickers_tab").content_height, data.height)
    }

    function open_menu(card) {
        mousePress(card, 20, 30, Qt.RightButton)
        mouseRelease(card, 20, 30, Qt.RightButton)
        const menu = card.open_menu
        verify(menu)
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_context_menu_removes_unused_media() {
        publish([row(3)])
        const card = wait_for("media_card_3")
        const menu = open_menu(card)
        compare([menu.x, menu.y], [20, 30])
        mouseClick(findChild(menu.contentItem, "remove_entry"))
        compare(Probe.calls("delete_media"), [["3", false]])
        verify(!AppState.show_remove_media_dialog)
        tryVerify(() => card.open_menu === null)
    }

    function test_context_menu_asks_before_removing_used_media() {
        publish([row(3, { clip_count: 3, name: "interview.mov" })])
        const menu = open_menu(wait_for("media_card_3"))
        mouseClick(findChild(menu.contentItem, "remove_entry"))
        compare(Probe.count("delete_media"), 0)
        compare(AppState.remove_media_id, "3")
        compare(AppState.remove_media_name, "interview.mov")
        compare(AppState.remove_media_clip_count, 3)
        verify(AppState.show_remove_media_dialog)
    }

    // The menu stayed open while the item gained clips: removing it now must
    // go through the confirmation, never straight to a removal without clips.
    function test_context_menu_reads_the_current_use() {
        publish([row(3)])
        const menu = open_menu(wait_for("media_card_3"))
        publish([row(3, { clip_count: 2 })])
        mouseClick(findChild(menu.contentItem, "remove_entry"))
        compare(Probe.count("delete_media"), 0)
        compare(AppState.remove_media_clip_count, 2)
        verify(AppState.show_remove_media_dialog)
    }

    // An item removed from the project while its menu was open is not sent
    // for removal again.
    function test_context_menu_ignores_a_vanished_item() {
        publish([row(3), row(4)])
        const card = wait_for("media_card_3")
        const menu = open_menu(card)
        menu.card = createTemporaryQmlObject("import Vantrel; MediaItemCard { media: ({ id: '' }) }", test)
        mouseClick(findChild(menu.contentItem, "remove_entry"))
        compare(Probe.count("delete_media"), 0)
        verify(!AppState.show_remove_media_dialog)
    }

    // Another project shown closes the menu: it never removes that
    // project's item of the same id.
    function test_context_menu_closes_when_another_project_shows() {
        publish([row(3)])
        const card = wait_for("media_card_3")
        open_menu(card)
        Session.advance_session_epoch()
        tryVerify(() => card.open_menu === null)
        compare(Probe.count("delete_media"), 0)
        verify(!AppState.show_remove_media_dialog)
    }

    // The open menu takes the pointer as a dialog does: a second right press
    // beside it only closes it, and the next one opens the menu there.
    function test_second_right_press_replaces_the_menu() {
        publish([row(1)])
        const card = wait_for("media_card_1")
        const first = open_menu(card)
        mousePress(card, 10, 80, Qt.RightButton)
        mouseRelease(card, 10, 80, Qt.RightButton)
        tryVerify(() => !first.visible)
        mousePress(card, 10, 80, Qt.RightButton)
        mouseRelease(card, 10, 80, Qt.RightButton)
        verify(card.open_menu && card.open_menu !== first)
        compare([card.open_menu.x, card.open_menu.y], [10, 80])
        card.open_menu.close()
    }

    function test_missing_badge_relinks() {
        publish([row(5, { missing: true })])
        const card = wait_for("media_card_5")
        const badge = findChild(card, "missing_badge")
        verify(badge)
        compare([badge.mapToItem(card, 0, 0).x, badge.mapToItem(card, 0, 0).y], [4, 4])
        mousePress(badge, 3, 3)
        verify(!AppState.library_drag_active, "a press on the badge starts no drag")
        mouseRelease(badge, 3, 3)
        compare(Probe.calls("relink_media"), [["5"]])
        mouseClick(badge, 3, 3, Qt.RightButton)
        compare(Probe.count("relink_media"), 1)
        verify(!card.open_menu)
        // The flag cleared: the badge goes.
        publish([row(5)])
        tryVerify(() => findChild(card, "missing_badge") === null)
    }

    // The menu's panel casts the popups' shadow: 6 px down, blur 24, over the
    // whole 184 x 36 panel, with its corners.
    function test_context_menu_casts_a_shadow() {
        publish([row(3)])
        const menu = open_menu(wait_for("media_card_3"))
        const shadow = findChild(menu.background, "card_shadow")
        verify(shadow)
        compare(Qt.rect(shadow.x, shadow.y, shadow.width, shadow.height), Qt.rect(0, 0, 184, 36))
        compare(shadow.verticalOffset, 6)
        compare(shadow.radius, 24)
        compare(shadow.color, Qt.color("#80000000"))
        compare(shadow.corner_radius, Theme.palette.radius_medium)
        menu.close()
    }

    // The pill is the same translucent red in every theme; its word takes the
    // theme's text colour.
    function test_missing_pill_colours_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_missing_pill_colours(data) {
        Theme.theme = data.theme
        publish([row(5, { missing: true })])
        const card = wait_for("media_card_5")
        const badge = findChild(card, "missing_badge")
        compare(badge.color, Qt.color("#e0c83a3a"))
        compare(findChild(badge, "missing_caption").color, Qt.color(Theme.palette.text_primary))
        wait(50)
        const image = grabImage(panel)
        const r = scene_rect(badge)
        // Over the tile's own background.
        const under = Qt.color(Theme.palette.background), a = 0xe0 / 255
        const expected = Qt.rgba(0xc8 / 255 * a + under.r * (1 - a), 0x3a / 255 * a + under.g * (1 - a),
                                 0x3a / 255 * a + under.b * (1 - a), 1)
        const got = image.pixel(r.x + 1, r.y + r.h / 2)
        verify(Math.abs(got.r - expected.r) < 0.01 && Math.abs(got.g - expected.g) < 0.01
               && Math.abs(got.b - expected.b) < 0.01, "pill fill " + got + " vs " + expected)
    }

    // The note of an empty Audio tab sits in the middle of the area under the
    // import button; a low area keeps it 24 px under the button.
    function test_audio_empty_state_is_centred_data() {
        return [ { tag: "tall", height: 520 }, { tag: "short", height: 120 } ]
    }
    function test_audio_empty_state_is_centred(data) {
        panel.height = data.height
        LibraryState.active_tab = "audio"
        const empty = wait_for("audio_empty_state")
        const tab = find("audio_tab")
        // The import row is 42 high (the 26-px button with 8 above and below).
        const top = 42
        const area = tab.height - top
        verify(empty.height > 20)
        const gap = empty.y - top
        if (area - empty.height >= 48) {
            fuzzyCompare(gap, (area - empty.height) / 2, 0.5)
            fuzzyCompare(area - gap - empty.height, gap, 1)
        } else {
            compare(gap, 24)
        }
        compare(empty.x, 24)
        compare(empty.width, tab.width - 48)
    }

    function test_import_buttons_ask_for_files_data() {
        return [{ tag: "media", tab: "media" }, { tag: "audio", tab: "audio" }]
    }
    function test_import_buttons_ask_for_files(data) {
        LibraryState.active_tab = data.tab
        mouseClick(wait_for("import_button"))
        compare(Probe.count("import_media"), 1)
    }

    function test_audio_tab_lists_sound_only() {
        LibraryState.active_tab = "audio"
        const empty = wait_for("audio_empty_state")
        verify(empty.visible)
        publish([row(1), row(2, { audio_only: true, width: 0, height: 0 })])
        tryVerify(() => findChild(panel, "audio_card_2") !== null)
        verify(!findChild(panel, "audio_card_1"))
        verify(!empty.visible)
        compare(find("audio_card_2").color, Qt.color("#2a46c8"))
    }

    function test_catalogue_hints_and_clicks_data() {
        return [
            { tag: "effects", tab: "effects", call: "add_effect",
              selected: "Click an effect to add it to the selected clip", none: "Select a clip to add an effect" },
            { tag: "transitions", tab: "transitions", call: "add_transition",
              selected: "Click to add a transition at the selected clip's end",
              none: "Select a clip to add a transition after it" },
        ]
    }
    function test_catalogue_hints_and_clicks(data) {
        Probe.set_catalogue([{ id: "blur", label: "Blur" }, { id: "glow", label: "Glow" }],
                            [{ id: "fade", label: "Fade" }, { id: "wipe", label: "Wipe" }])
        LibraryState.active_tab = data.tab
        const hint = wait_for("hint_label")
        compare(hint.text, data.none)
        const first_id = data.tab === "effects" ? "blur" : "fade"
        const tile = wait_for("catalogue_tile_" + first_id)
        compare(tile.opacity, 0.45)
        mouseClick(tile)
        compare(Probe.count(data.call), 0, "dimmed tiles are inert")
        TimelineState.selected_clip = "c9"
        compare(hint.text, data.selected)
        compare(tile.opacity, 1)
        mouseClick(tile)
        compare(Probe.calls(data.call), [["c9", first_id]])
        TimelineState.selected_clip = ""
        compare(hint.text, data.none)
    }

    // An effect added to the clip changes its effect rows in the inspector: a
    // value typed there goes out before the effect is added.
    function test_effect_click_sends_typed_values_first() {
        Probe.set_catalogue([{ id: "blur", label: "Blur" }], [])
        LibraryState.active_tab = "effects"
        TimelineState.selected_clip = "c9"
        const added_when_due = []
        const watch = createTemporaryQmlObject("import QtQuick; import Vantrel; Connections { target: AppState; signal due(); function onTyped_values_due() { due() } }", test)
        watch.due.connect(() => added_when_due.push(Probe.count("add_effect")))
        mouseClick(wait_for("catalogue_tile_blur"))
        compare(added_when_due, [0])
        compare(Probe.calls("add_effect"), [["c9", "blur"]])
    }

    function test_catalogue_grid_follows_rows() {
        const rows = []
        for (let i = 0; i < 10; ++i) rows.push({ id: "e" + i, label: "Effect " + i })
        Probe.set_catalogue(rows, [])
        LibraryState.active_tab = "effects"
        wait_for("catalogue_tile_e9")
        const grid = find("catalogue_grid")
        compare(grid.columns, 3)
        compare(grid.content_height, 450)
        compare([find("catalogue_tile_e9").x, find("catalogue_tile_e9").y], [10, 340])
    }

    function test_theme_change_recolours_the_frame() {
        Theme.theme = 1
        compare(panel.radius, 7)
        Theme.theme = 0
        compare(panel.radius, 6)
    }

    // Each tab as drawn: its texts and elements where they belong, sampled
    // from a grab (the PNGs are kept next to the test run for a look).
    function test_screenshot_of_each_tab_data() {
        return [
            { tag: "media", tab: "media" }, { tag: "audio", tab: "audio" }, { tag: "text", tab: "text" },
            { tag: "stickers", tab: "stickers" }, { tag: "effects", tab: "effects" },
            { tag: "transitions", tab: "transitions" },
        ]
    }
    function test_screenshot_of_each_tab(data) {
        publish([row(1), row(2, { is_image: true, duration_text: "", missing: true }),
                 row(3, { audio_only: true, width: 0, height: 0, name: "song.wav" })])
        Probe.set_catalogue([{ id: "blur", label: "Blur" }], [{ id: "fade", label: "Fade" }])
        mouseClick(find("tab_" + data.tab))
        wait(100)
        const image = grabImage(panel)
        image.save("library_" + data.tag + ".png")
        const ink = (r, background) => {
            let n = 0
            for (let x = r.x; x < r.x + r.w; ++x)
                for (let y = r.y; y < r.y + r.h; ++y)
                    if (!Qt.colorEqual(image.pixel(x, y), background)) ++n
            return n
        }
        // A tile's caption strip darkens its foot but keeps within its
        // rounded corners: the corner pixels show what lies around it.
        const round_foot = (name) => {
            const card = scene_rect(find(name))
            const outside = image.pixel(card.x - 2, card.y + card.h - 1)
            verify(!Qt.colorEqual(image.pixel(card.x + 50, card.y + card.h - 1), outside), name + ": strip drawn")
            compare(image.pixel(card.x, card.y + card.h - 1), outside, name + ": left corner")
            compare(image.pixel(card.x + card.w - 1, card.y + card.h - 1), outside, name + ": right corner")
        }
        // The tab strip's background and the selected tab's caption in the
        // highlight colour.
        compare(image.pixel(panel.width - 3, 26), Qt.color("#ff303030"))
        const button = scene_rect(find("tab_" + data.tab))
        let highlighted = 0
        for (let x = button.x; x < button.x + button.w; ++x)
            for (let y = button.y; y < button.y + button.h; ++y) {
                const c = image.pixel(x, y)
                if (c.g > 0.6 && c.r < 0.3) ++highlighted
            }
        verify(highlighted > 20, "highlighted pixels of the selected tab: " + highlighted)
        // The rule under the strip and the chip column's selected chip.
        compare(image.pixel(200, 52), Qt.color("#ff161616"))
        compare(image.pixel(112, 300), Qt.color("#ff161616"))
        const chip = scene_rect(findChild(find("library_category_column"), "chip_caption"))
        verify(ink(chip, image.pixel(chip.x + chip.w - 2, chip.y + 1)) > 10, "chip caption drawn")
        if (data.tab === "media") {
            const card = scene_rect(find("media_card_1"))
            compare(image.pixel(card.x + 50, card.y + 40), Qt.color("#ff000000"))
            const caption = scene_rect(findChild(find("media_card_1"), "media_caption"))
            verify(ink(caption, image.pixel(caption.x + caption.w - 1, caption.y)) > 10, "file name drawn")
        } else if (data.tab === "audio") {
            const card = scene_rect(find("audio_card_3"))
            compare(image.pixel(card.x + 50, card.y + 40), Qt.color("#ff2a46c8"))
            round_foot("audio_card_3")
        } else if (data.tab === "text" || data.tab === "stickers") {
            const tile = find(data.tab === "text" ? "preset_text" : "preset_rect")
            const r = scene_rect(findChild(tile, "swatch"))
            compare(image.pixel(r.x + 22, r.y + 22), Qt.color(data.tab === "text" ? "#ff3a6fc8" : "#ffe0e0e0"))
            round_foot(tile.objectName)
        } else {
            const hint = scene_rect(find("hint_bar"))
            compare(image.pixel(hint.x + hint.w - 2, hint.y + 2), Qt.color("#ff303030"))
            const label = scene_rect(find("hint_label"))
            verify(ink(label, Qt.color("#ff303030")) > 20, "hint drawn")
            round_foot(data.tab === "effects" ? "catalogue_tile_blur" : "catalogue_tile_fade")
        }
    }
}
