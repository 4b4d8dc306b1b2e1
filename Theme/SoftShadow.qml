// A soft shadow drawn from stacked translucent rounded rectangles, so it
// renders the same with every scene-graph backend. Place it under the shape
// it shades, with the same geometry.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: shadow
    property real radius: 10        // corner radius of the shaded shape
    property real blur: 20          // how far the shadow spreads
    property real offsetY: 8
    property color color: Qt.rgba(0, 0, 0, 0.2)
    readonly property int layers: 6

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / shadow.layers
            x: -spread / 2
            y: shadow.offsetY - spread / 2
            width: shadow.width + spread
            height: shadow.height + spread
            radius: shadow.radius + spread / 2
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.color.a / shadow.layers * 1.6 * (1 - index / shadow.layers))
        }
    }
}
