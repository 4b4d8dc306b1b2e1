// The image model's download while it runs: a pill in the bottom-left corner
// with its progress, pause or resume, and cancel. It is always in the window
// and shows only while a download is under way; the rest of the window takes
// the clicks.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment

Item {
    id: layer
    objectName: "vlmDownloadPill"
    readonly property EnrichmentState enr: AppState.enrichment
    readonly property VLMDownloader dl: enr ? enr.vlmDownload : null
    readonly property bool shown: !!dl && dl.pillShown

    // One of the pill's round icon buttons.
    component PillIcon: Rectangle {
        id: icon
        property string symbol
        property string help
        signal clicked()
        width: 22; height: 22; radius: 11
        color: mouse.containsMouse ? Vesperin.charBright : Vesperin.char
        Symbol {
            anchors.centerIn: parent
            name: icon.symbol
            size: 10
            weight: 1.6
            color: Vesperin.fgMuted
        }
        PressArea {
            Accessible.name: icon.help
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: icon.clicked()
        }
        ToolTip.visible: mouse.containsMouse
        ToolTip.text: help
        ToolTip.delay: 500
    }

    Item {
        id: pill
        objectName: "vlmPill"
        x: 18
        y: layer.height - height - 18
        width: row.implicitWidth + 26
        height: row.implicitHeight + 18
        opacity: layer.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }

        SoftShadow {
            anchors.fill: parent
            radius: height / 2
            blur: 18
            offsetY: 6
            color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.5) : Vesperin.hex("141E3C", 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Vesperin.onyx
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            KorvaneLoader {
                objectName: "vlmPillLoader"
                anchors.verticalCenter: parent.verticalCenter
                width: 24; height: 24
                // Always a number: 0 built until the total has arrived.
                progress: layer.dl ? layer.dl.fraction : 0
                heardAs: layer.dl && layer.dl.phase === "paused" ? "Image-description model download, paused"
                         : "Downloading the image-description model"
                accent: Vesperin.aurora
                density: 8
                variation: "mesh"
                buildSeconds: 6
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    text: "Image AI model"
                    color: Vesperin.fg
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                Text {
                    objectName: "vlmPillStatus"
                    text: layer.dl ? layer.dl.statusText : ""
                    color: layer.dl && layer.dl.pillStatusMuted ? Vesperin.fgMuted : Vesperin.aurora
                    font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                }
            }
            // Pause and resume share this place: pause while the download runs.
            PillIcon {
                objectName: "vlmPillPause"
                anchors.verticalCenter: parent.verticalCenter
                visible: !!layer.dl && layer.dl.pillPauses
                symbol: "pause.fill"
                help: "Pause"
                onClicked: layer.dl.pause()
            }
            PillIcon {
                objectName: "vlmPillResume"
                anchors.verticalCenter: parent.verticalCenter
                visible: !!layer.dl && !layer.dl.pillPauses
                symbol: "play.fill"
                help: "Resume"
                onClicked: layer.dl.resume()
            }
            PillIcon {
                objectName: "vlmPillCancel"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "xmark"
                help: "Cancel"
                onClicked: layer.enr.cancelVLMDownload()
            }
        }
    }
}
