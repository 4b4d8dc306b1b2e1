// A miniature document page, 24 × 28, labelled with a file extension.
import QtQuick
import Korvane.Shell

Item {
    id: chip
    property string ext
    property color color: Vesperin.fgMuted

    implicitWidth: 24
    implicitHeight: 28
    width: 24
    height: 28

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Vesperin.onyx
        border.width: 1
        border.color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, 0.4)
    }
    Canvas {
        id: fold
        x: 17; y: 0; width: 7; height: 7
        property color fill: Vesperin.char
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.fillStyle = fill;
            ctx.beginPath();
            ctx.moveTo(0, 0); ctx.lineTo(7, 0); ctx.lineTo(7, 7);
            ctx.closePath();
            ctx.fill();
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        text: chip.ext.toUpperCase()
        color: chip.color
        font.family: Vesperin.mono
        font.pixelSize: 8
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
    }
}
