// The bar floating over the bottom of the live page while a turn runs: the
// turn's progress (or "Writing…") and a Stop button that stops the turn
// (the turn keeps a partial draft that is long enough).
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: pill
    objectName: "studioStreamingPill"
    property StudioState studio: null
    readonly property string progressText: studio && studio.progress !== "" ? studio.progress : "Writing…"

    implicitWidth: capsule.width
    implicitHeight: capsule.height + 14
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: capsule
        width: row.implicitWidth + 24
        height: row.implicitHeight + 14
        radius: height / 2
        color: Qt.rgba(Vesperin.vesperin.r, Vesperin.vesperin.g, Vesperin.vesperin.b, 0.92)
        border.width: 1
        border.color: Vesperin.charBright

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            GlowDot { color: Vesperin.aurora; diameter: 5; pulsing: true; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "studioPillText"
                anchors.verticalCenter: parent.verticalCenter
                text: pill.progressText
                color: Vesperin.fg
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
            Rectangle { width: 1; height: 12; color: Vesperin.charBright; anchors.verticalCenter: parent.verticalCenter }
            AbstractButton {
                id: stopButton
                objectName: "studioStopButton"
                Accessible.name: "Stop"
                Accessible.description: ToolTip.text
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                contentItem: Row {
                    spacing: 4
                    Symbol { name: "stop.fill"; size: 8; color: Vesperin.signal; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Stop"
                        color: Vesperin.signal
                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Item {}
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Stop generating — keeps the partial draft if enough arrived"
                onClicked: if (pill.studio && pill.studio.thinking) pill.studio.stop()
            }
        }
    }
}
