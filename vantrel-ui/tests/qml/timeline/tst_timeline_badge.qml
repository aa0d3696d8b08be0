import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The read-out over the lanes during a drag: as large as its text plus 6 px
// each side and 3 px above and below, the text centred, black at alpha 0xD0
// with 4-px corners, the same in every theme.
TestCase {
    id: test
    name: "TimelineBadge"
    when: windowShown
    visible: true
    width: 300
    height: 100

    Component {
        id: host_component
        Rectangle {
            property alias badge: badge
            width: 300
            height: 100
            color: "#FFFFFFFF"
            TimelineBadge { id: badge; x: 20; y: 10 }
        }
    }

    function init() { Probe.fresh_globals() }

    function test_badge_takes_its_text_size_data() {
        return [
            { tag: "empty", text: "", theme: 2 },
            { tag: "timecode", text: "00:00:01:05", theme: 0 },
            { tag: "long", text: "+1,234 frames (00:00:41:04)", theme: 1 },
        ]
    }
    function test_badge_takes_its_text_size(data) {
        Theme.theme = data.theme
        const host = createTemporaryObject(host_component, test)
        const badge = host.badge
        badge.text = data.text
        const caption = findChild(badge, "badge_caption")
        compare(caption.text, data.text)
        compare(badge.width, caption.implicitWidth + 12)
        compare(badge.height, caption.implicitHeight + 6)
        compare([caption.x, caption.y, caption.width, caption.height],
                [6, 3, caption.implicitWidth, caption.implicitHeight])
        compare(caption.wrapMode, Text.NoWrap)
        compare(caption.elide, Text.ElideNone)
        verify(Qt.colorEqual(caption.color, "#FFFFFFFF"))
        verify(Qt.colorEqual(badge.color, "#D0000000"), "fill " + badge.color)
        compare(badge.radius, 4)

        // Drawn: the fill over white out to its edge (no border), white
        // outside the rounded corner.
        waitForRendering(host)
        const shot = grabImage(host)
        const grey = 1 - 0xD0 / 255
        for (const x of [20, 22]) {
            const inside = shot.pixel(x, 10 + Math.floor(badge.height / 2))
            verify(Math.abs(inside.r - grey) < 0.02 && Math.abs(inside.g - grey) < 0.02 && Math.abs(inside.b - grey) < 0.02,
                   "fill over white at " + x + ": " + inside)
        }
        const corner = shot.pixel(20, 10)
        verify(corner.r > 0.8, "the corner is rounded: " + corner)
        const right = shot.pixel(Math.ceil(20 + badge.width) + 1, 10 + Math.floor(badge.height / 2))
        verify(right.r > 0.99, "nothing past the right edge: " + right)
    }
}
