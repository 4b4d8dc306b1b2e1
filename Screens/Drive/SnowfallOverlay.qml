// A one-off snowfall over the area it covers: `flakes` snowflakes spread
// evenly across the width fall once, each from just above the top to just
// below the bottom, fading out on the way, starting a little after its left
// neighbour. It takes no clicks, and stays (invisible) once the fall is over.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: snow
    property int flakes: 16
    // Set once the overlay is on screen; the fall starts then.
    property bool fall: false

    enabled: false
    Component.onCompleted: Qt.callLater(() => { snow.fall = true; })

    Repeater {
        model: GlacierKit.flakes(snow.flakes)
        Symbol {
            id: flake
            required property var modelData
            objectName: "snowflake"
            name: "snowflake"
            size: modelData.size
            color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.9)
            x: modelData.centre * snow.width - width / 2
            y: -12 - height / 2

            SequentialAnimation {
                running: snow.fall
                PauseAnimation { duration: flake.modelData.delay }
                ParallelAnimation {
                    NumberAnimation {
                        target: flake
                        property: "y"
                        to: snow.height + 12 - flake.height / 2
                        duration: flake.modelData.duration
                        easing.type: Easing.InQuad
                    }
                    NumberAnimation {
                        target: flake
                        property: "opacity"
                        to: 0
                        duration: flake.modelData.duration
                        easing.type: Easing.InQuad
                    }
                }
            }
        }
    }
}
