// A transfer build or migration export while it runs, and its result after:
// the loader, the bar, the counter with its percentage, the status line, and
// "Show in Files" / "Done" once a bundle exists.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Bundles

Column {
    id: block
    objectName: "progressBlock"
    required property BundlesState bundles
    signal done()
    readonly property alias doneButton: doneButton
    spacing: 14

    readonly property real fraction: bundles.packageCompressing ? bundles.packageCompressFrac
                                     : (bundles.packageTotal !== 0 ? bundles.packageDone / bundles.packageTotal : 0)
    readonly property string percent: Math.trunc(fraction * 100) + "%"

    KorvaneLoader {
        objectName: "packageLoader"
        width: parent.width
        height: block.bundles.packaging ? 180 : 0
        visible: opacity > 0
        opacity: block.bundles.packaging ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        progress: block.bundles.packageCompressing ? undefined : block.fraction
        accent: Vesperin.aurora
        density: 13
        variation: "scan"
        buildSeconds: 6
    }

    ProgressTrack {
        objectName: "packageBar"
        width: parent.width
        height: 6
        value: block.fraction
        animated: true
        Accessible.name: block.bundles.packageRunTab === 1 ? "Exporting the migration bundle"
                         : block.bundles.packageCompressing ? "Compressing the transfer bundle"
                         : "Building the transfer bundle"
    }

    Item {
        width: parent.width
        height: counter.implicitHeight
        Text {
            id: counter
            objectName: "packageCounter"
            text: block.bundles.packageCompressing ? "Compressing .korvane"
                  : Format.groupedText(block.bundles.packageDone) + " / " + Format.groupedText(block.bundles.packageTotal) + " files"
            color: Vesperin.fg
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Text {
            objectName: "packagePercent"
            anchors.right: parent.right
            visible: block.bundles.packaging
            text: block.percent
            color: Vesperin.aurora
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }

    Text {
        objectName: "packageStatus"
        width: parent.width
        text: block.bundles.packageStatus
        color: Vesperin.fgMuted
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Item {
        visible: block.bundles.packageResultPath !== ""
        width: parent.width
        height: doneButton.height
        AbstractButton {
            id: reveal
            objectName: "revealBundle"
            Accessible.name: "Reveal bundle"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: revealRow.implicitWidth + 24
            implicitHeight: revealRow.implicitHeight + 12
            hoverEnabled: true
            onClicked: block.bundles.revealPackageResult()
            background: Rectangle {
                radius: 7
                color: reveal.hovered ? Vesperin.auroraSoft : "transparent"
                border.width: 1
                border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
            }
            contentItem: Item {
                Row {
                    id: revealRow
                    anchors.centerIn: parent
                    spacing: 6
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "folder"; size: 12; color: Vesperin.aurora }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reveal bundle"
                        color: Vesperin.aurora
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        SheetButton {
            id: doneButton
            objectName: "packageDone"
            anchors.right: parent.right
            label: "Done"
            onClicked: block.done()
        }
    }
}
