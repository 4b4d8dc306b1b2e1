// The full-window picture while the application starts: the looping grid
// loader over a soft glow, with the product line breathing beneath it. The
// root view lays it over everything and fades it out when the launch ends.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: splash
    objectName: "launchSplash"
    // Set when the splash comes on screen; starts the breathing.
    property bool pulse: false

    anchors.fill: parent
    color: Vesperin.pageBg

    // Takes the pointer, so nothing underneath reacts while the splash shows.
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    // The glow: clear in the light scheme, so it shows only in the dark one.
    Canvas {
        id: glow
        anchors.fill: parent
        readonly property color inner: Vesperin.heroGlow(0.07)
        onInnerChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const cx = width / 2, cy = height / 2;
            const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, 460);
            g.addColorStop(0, inner);
            g.addColorStop(1, "transparent");
            ctx.fillStyle = g;
            ctx.fillRect(0, 0, width, height);
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 30

        KorvaneLoader {
            objectName: "splashLoader"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
            height: 280
            accent: Vesperin.aurora
            density: 16
            variation: "mesh"
            buildSeconds: 2.4
        }

        Column {
            id: textBlock
            objectName: "splashText"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            opacity: splash.pulse ? 1 : 0.55

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Loading "
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Korvane"
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "indexing engine · semantic search · MCP bridge"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 0.5
            }

            // One breath every 2.2 seconds, for as long as the splash shows.
            SequentialAnimation on opacity {
                running: splash.pulse
                loops: Animation.Infinite
                NumberAnimation { from: 0.55; to: 1; duration: 1100; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 1; to: 0.55; duration: 1100; easing.type: Easing.InOutQuad }
            }
        }
    }

    Component.onCompleted: pulse = true
}
