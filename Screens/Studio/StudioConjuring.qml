// The waiting view while a turn prepares the first draft of an empty
// document: the looping loader, a playful caption that changes every 3.2
// seconds (the 22 captions in an order shuffled for each new view), and the
// turn's status line under it.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: conjuring
    objectName: "studioConjuring"
    color: Vesperin.vesperin

    property string caption

    // The 22 captions in this view's own order, and the fallback status line.
    StudioWaitingLines {
        id: lines
        caption: conjuring.caption
    }

    Timer {
        interval: lines.tickMs
        repeat: true
        running: conjuring.visible
        onTriggered: lines.tick()
    }

    Column {
        id: content
        x: (parent.width - width) / 2
        y: Math.max(12, (parent.height - height) / 3)
        width: Math.min(440, parent.width - 40)

        KorvaneLoader {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 190; height: 190
            accent: Vesperin.aurora
            density: 12
            variation: "crystal"
            buildSeconds: 5
        }
        Item { width: 1; height: 18 }
        Item {
            width: parent.width
            height: 44
            clip: true
            Text {
                id: line
                objectName: "studioConjuringLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: lines.line
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.Medium
                onTextChanged: enter.restart()
                NumberAnimation on y { id: enter; from: 14; to: 0; duration: 450; easing.type: Easing.InOutQuad }
                NumberAnimation on opacity { running: enter.running; from: 0; to: 1; duration: 450; easing.type: Easing.InOutQuad }
            }
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "studioConjuringStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: lines.shownCaption
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
    }
}
