// A rounded rectangle drawn as a stroke only, solid or dashed (the folder
// tree marks what comes from the disk rather than the index with a dashed
// outline). It fills its parent unless sized otherwise.
import QtQuick
import QtQuick.Shapes

Shape {
    id: outline
    property color strokeColor: "black"
    property real lineWidth: 1
    property real radius: 7
    property bool dashed: false
    // Drawn and gap lengths in points.
    property real dashOn: 4
    property real dashOff: 3

    readonly property real inset: lineWidth / 2
    readonly property real r: Math.max(0, Math.min(radius, width / 2 - inset, height / 2 - inset))

    // Multisampled so the corners and dashes stay smooth on the GPU.
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeColor: outline.strokeColor
        strokeWidth: outline.lineWidth
        fillColor: "transparent"
        strokeStyle: outline.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        // The pattern is counted in line widths.
        dashPattern: [outline.dashOn / outline.lineWidth, outline.dashOff / outline.lineWidth]
        startX: outline.inset + outline.r
        startY: outline.inset
        PathLine { x: outline.width - outline.inset - outline.r; y: outline.inset }
        PathArc {
            x: outline.width - outline.inset; y: outline.inset + outline.r
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.width - outline.inset; y: outline.height - outline.inset - outline.r }
        PathArc {
            x: outline.width - outline.inset - outline.r; y: outline.height - outline.inset
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.inset + outline.r; y: outline.height - outline.inset }
        PathArc {
            x: outline.inset; y: outline.height - outline.inset - outline.r
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.inset; y: outline.inset + outline.r }
        PathArc {
            x: outline.inset + outline.r; y: outline.inset
            radiusX: outline.r; radiusY: outline.r
        }
    }
}
