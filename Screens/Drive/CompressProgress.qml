// The compression progress card: over the main window while a run goes,
// it shows which file is being compressed, a bar that also moves within a
// file, what has been written and saved, and, once the run ends, the bytes
// saved and its summary until the card closes by itself. It has no controls.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: progress
    objectName: "compressProgress"
    readonly property CompressState compression: AppState.compression
    readonly property bool finished: compression.compressFinished
    // Bumped every second so the statistics line's seconds advance.
    property int tick: 0

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea { anchors.fill: parent } // the card cannot be put away
    }
    SoftShadow {
        anchors.fill: card
        radius: card.radius
        blur: 40
        offsetY: 20
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Rectangle {
        id: card
        objectName: "compressProgressCard"
        anchors.centerIn: parent
        width: 360 + 80
        height: (progress.finished ? done.implicitHeight : runningColumn.implicitHeight) + 80
        radius: 18
        color: Vesperin.onyx

        Column {
            id: runningColumn
            objectName: "compressRunning"
            visible: !progress.finished
            x: 40
            y: 40
            width: 360
            spacing: 18

            KorvaneLoader {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 150
                height: 150
                accent: Vesperin.sky
                density: 12
                variation: "crystal"
                buildSeconds: 6
            }
            Text {
                objectName: "compressCounter"
                anchors.horizontalCenter: parent.horizontalCenter
                text: progress.compression.counterText(progress.compression.compressDone, progress.compression.compressTotal)
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "compressFile"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: progress.compression.compressCurrent
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            ProgressTrack {
                objectName: "compressBar"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 320
                height: 5
                fillColor: Vesperin.sky
                fillName: "compressBarFill"
                value: progress.compression.barFraction(
                           progress.compression.compressDone, progress.compression.compressTotal,
                           progress.compression.compressOutBytes, progress.compression.compressCurrentSize)
                Accessible.name: "Compressing files"
            }
            Text {
                objectName: "compressStats"
                anchors.horizontalCenter: parent.horizontalCenter
                text: {
                    progress.tick;
                    progress.compression.compressOutBytes;
                    progress.compression.compressSaved;
                    progress.compression.compressFileStart;
                    return progress.compression.statsLine();
                }
                color: Vesperin.sky
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Large spreadsheets can take a few minutes. You can keep working."
                color: Vesperin.fgFaint
                font.family: Vesperin.sans
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            Timer {
                interval: 1000
                repeat: true
                running: runningColumn.visible
                onTriggered: progress.tick++
            }
        }

        Column {
            id: done
            objectName: "compressFinished"
            visible: progress.finished
            opacity: progress.finished ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            x: 40
            y: 40
            width: 360
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96
                radius: 48
                color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.12)
                border.width: 1
                border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.35)
                Symbol {
                    anchors.centerIn: parent
                    name: "snowflake"
                    size: 42
                    weight: 0.7
                    color: Vesperin.sky
                }
            }
            Text {
                objectName: "compressHeadline"
                anchors.horizontalCenter: parent.horizontalCenter
                text: progress.compression.headline(progress.compression.compressSaved)
                color: Vesperin.aurora
                font.family: Vesperin.sans
                font.pixelSize: 28
                font.weight: Font.Bold
            }
            Text {
                objectName: "compressResult"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 320)
                horizontalAlignment: Text.AlignHCenter
                text: progress.compression.resultLine(progress.compression.compressStatus, progress.compression.compressDone)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
            }
        }

        // The snowfall drifts over the content while the run goes.
        Item {
            anchors.fill: parent
            clip: true
            visible: !progress.finished
            BoxSnowfall {
                objectName: "compressSnowfall"
                anchors.fill: parent
                flakes: 9
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: "transparent"
            border.width: 1
            border.color: Vesperin.charBright
        }
    }
}
