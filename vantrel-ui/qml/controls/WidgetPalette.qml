pragma Singleton
import QtQuick

// The toolkit's standard-widget palette as the editor uses it: the foreground
// colour of the light or dark scheme.
QtObject {
    readonly property SystemPalette system: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: system.window.hslLightness < 0.5
    readonly property color foreground: dark ? "#FFFFFFFF" : "#E6000000"
}
