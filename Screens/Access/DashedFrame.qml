// A rounded rectangle drawn as a dashed line (dashes of 5, gaps of 4), for
// the empty state and the add tiles.
import QtQuick

Canvas {
    id: frame
    property color strokeColor: "grey"
    property color fillColor: "transparent"
    property real radius: 14
    property real lineWidth: 1.5

    onStrokeColorChanged: requestPaint()
    onFillColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const h = lineWidth / 2;
        const w = width - lineWidth, ht = height - lineWidth;
        const r = Math.min(radius, w / 2, ht / 2);
        ctx.beginPath();
        ctx.moveTo(h + r, h);
        ctx.lineTo(h + w - r, h);
        ctx.arcTo(h + w, h, h + w, h + r, r);
        ctx.lineTo(h + w, h + ht - r);
        ctx.arcTo(h + w, h + ht, h + w - r, h + ht, r);
        ctx.lineTo(h + r, h + ht);
        ctx.arcTo(h, h + ht, h, h + ht - r, r);
        ctx.lineTo(h, h + r);
        ctx.arcTo(h, h, h + r, h, r);
        ctx.closePath();
        ctx.fillStyle = fillColor;
        ctx.fill();
        ctx.setLineDash([5 / lineWidth, 4 / lineWidth]);
        ctx.lineWidth = lineWidth;
        ctx.strokeStyle = strokeColor;
        ctx.stroke();
    }
}
