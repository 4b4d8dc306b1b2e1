// The application's glyph, drawn: a notched triangle with a ringed dot, in a
// frame `size` wide and 0.9 × `size` high.
import QtQuick
import Korvane.Shell

Canvas {
    id: mono
    property real size: 40
    property color color: Vesperin.fg
    property color cut: Vesperin.vesperin

    width: size
    height: size * 0.9
    implicitWidth: size
    implicitHeight: size * 0.9
    antialiasing: true
    onColorChanged: requestPaint()
    onCutChanged: requestPaint()
    onSizeChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const u = width / 200;
        // The 200-unit design square is centred in the 0.9-high frame.
        ctx.translate(0, (height - 200 * u) / 2);
        ctx.fillStyle = color;
        ctx.beginPath();
        const pts = [[100, 8], [192, 168], [158, 168], [134, 168], [100, 110], [66, 168], [42, 168], [8, 168]];
        ctx.moveTo(pts[0][0] * u, pts[0][1] * u);
        for (let i = 1; i < pts.length; ++i)
            ctx.lineTo(pts[i][0] * u, pts[i][1] * u);
        ctx.closePath();
        ctx.fill();
        ctx.fillStyle = cut;
        ctx.beginPath();
        ctx.arc(100 * u, 116 * u, 38 * u, 0, 2 * Math.PI);
        ctx.fill();
        ctx.fillStyle = color;
        ctx.beginPath();
        ctx.arc(100 * u, 116 * u, 22 * u, 0, 2 * Math.PI);
        ctx.fill();
    }
}
