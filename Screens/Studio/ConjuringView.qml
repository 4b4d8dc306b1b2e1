// What the studio's preview shows while a generation runs and no page exists
// yet: the turn's progress line (or "Contacting the engine…") over a waiting
// line that changes every 3.2 seconds, cycling through one shuffled order.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: view
    objectName: "conjuringView"
    property string caption

    StudioWaitingLines {
        id: lines
        caption: view.caption
    }
    Timer {
        interval: lines.tickMs
        running: view.visible
        repeat: true
        onTriggered: fade.restart()
    }
    // The line fades out, changes and fades back in.
    SequentialAnimation {
        id: fade
        NumberAnimation { target: waiting; property: "opacity"; to: 0; duration: 225; easing.type: Easing.InOutQuad }
        ScriptAction { script: lines.tick() }
        NumberAnimation { target: waiting; property: "opacity"; to: 1; duration: 225; easing.type: Easing.InOutQuad }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 14

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44; height: 44
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Vesperin.auroraSoft
            }
            Symbol {
                id: wand
                anchors.centerIn: parent
                name: "wand.and.stars"
                size: 20
                color: Vesperin.aurora
                SequentialAnimation on opacity {
                    running: view.visible
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.45; duration: 900; easing.type: Easing.InOutSine }
                    NumberAnimation { to: 1; duration: 900; easing.type: Easing.InOutSine }
                }
            }
        }
        Text {
            objectName: "conjuringCaption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: lines.shownCaption
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            id: waiting
            objectName: "conjuringLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: lines.line
            color: Vesperin.fgMuted
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
}
