// The small progress indicator beside a control that waits: a three-quarter
// ring turning while it shows.
import QtQuick
import Korvane.Shell

Item {
    id: spinner
    property color tint: Vesperin.fgMuted
    readonly property bool running: visible

    width: 16
    height: 16

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = 2;
            ctx.lineCap = "round";
            ctx.strokeStyle = spinner.tint;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.5);
            ctx.stroke();
        }
        Connections {
            target: spinner
            function onTintChanged() { ring.requestPaint(); }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
