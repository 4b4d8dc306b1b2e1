// A gentle snowfall through the area it fills: `flakes` snowflakes spread
// evenly across the width, each falling from just above the top to just below
// the bottom, again and again, at its own pace. It takes no pointer events.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: snow
    property int flakes: 9
    // Set the moment the snowfall comes into view; the flakes fall from then on.
    property bool fall: false

    enabled: false
    Component.onCompleted: fall = true

    Repeater {
        model: snow.flakes
        Symbol {
            id: flake
            required property int index
            name: "snowflake"
            size: 7 + 3 * (index % 3)
            color: Vesperin.sky
            opacity: 0.5
            x: (index + 0.5) * snow.width / snow.flakes - width / 2
            y: -16 - height / 2

            SequentialAnimation on y {
                running: snow.fall && snow.visible && snow.height > 0
                loops: Animation.Infinite
                PauseAnimation { duration: 260 * flake.index }
                NumberAnimation {
                    from: -16 - flake.height / 2
                    to: snow.height + 16 - flake.height / 2
                    duration: (2.4 + 0.5 * (flake.index % 4)) * 1000
                    easing.type: Easing.Linear
                }
            }
        }
    }
}
