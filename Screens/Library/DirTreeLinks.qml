// The curves that join each open folder of the folder tree to its children:
// one cubic Bézier per link, leaving and arriving horizontally.
import QtQuick
import QtQuick.Shapes
import Korvane.Shell

Shape {
    id: links
    // The layout's `links`: {x1, y1, x2, y2} in the drawing's coordinates.
    property var model: []

    function svgPath(list) {
        let d = "";
        for (let i = 0; i < list.length; ++i) {
            const k = list[i];
            const m = (k.x1 + k.x2) / 2;
            d += "M " + k.x1 + " " + k.y1 + " C " + m + " " + k.y1 + " " + m + " " + k.y2 + " " + k.x2 + " " + k.y2 + " ";
        }
        return d;
    }

    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeColor: Vesperin.charBright
        strokeWidth: 1.5
        fillColor: "transparent"
        PathSvg { path: links.svgPath(links.model) }
    }
}
