// A folder archive in progress: a card over the window with the loader, the
// folder's name and the seconds since the run began, or — once hidden — a
// pill in the bottom-right corner that keeps counting; a click on the pill
// brings the card back. The run can be stopped from either, and both go when
// the run ends.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Scanning

Item {
    id: layer
    objectName: "archiveProgress"
    readonly property CompressState compression: AppState.compression
    readonly property var look: OptimizeTexts.archiveLook(compression.archiving, compression.archiveMinimized)
    readonly property DeviceWatcher watcher: AppState.sources.deviceWatcher
    // A device import's pill sits in the same corner: this one goes above it.
    readonly property bool importPill: !!watcher && watcher.importPillShown

    // Whole seconds since the run began, read once a second.
    property int seconds: 0
    function tick() { layer.seconds = layer.compression.archiveElapsed(); }
    Component.onCompleted: tick()
    Timer {
        interval: 1000
        repeat: true
        running: layer.compression.archiving
        onTriggered: layer.tick()
    }

    // ---- The card ----
    Item {
        objectName: "archiveCardLayer"
        anchors.fill: parent
        visible: layer.look.cardShown

        Rectangle {
            objectName: "archiveBackdrop"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.6)
            MouseArea { anchors.fill: parent } // the card stays until it is hidden or the run ends
        }
        SoftShadow {
            anchors.fill: card
            radius: 18
            blur: 40
            offsetY: 20
            color: Qt.rgba(0, 0, 0, 0.34)
        }
        Rectangle {
            id: card
            objectName: "archiveCard"
            anchors.centerIn: parent
            width: body.width + 80
            height: body.height + 80
            radius: 18
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.charBright
            MouseArea { anchors.fill: parent } // clicks on the card stay on it

            Column {
                id: body
                anchors.centerIn: parent
                width: Math.min(Math.max(340, title.implicitWidth, buttons.implicitWidth), layer.width - 120)
                spacing: 16
                KorvaneLoader {
                    objectName: "archiveLoader"
                    heardAs: "Archiving " + layer.compression.archiveName
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 150
                    height: 150
                    accent: Vesperin.sky
                    density: 12
                    variation: "crystal"
                    buildSeconds: 6
                }
                Text {
                    id: title
                    objectName: "archiveTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: OptimizeTexts.archiveTitle(layer.compression.archiveName)
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                }
                Text {
                    objectName: "archiveRunning"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: OptimizeTexts.archiveRunningLine(layer.seconds, layer.compression.archiveCancelling)
                    color: Vesperin.sky
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Large folders take a while — you can keep working."
                    color: Vesperin.fgFaint
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
                Row {
                    id: buttons
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    CTA {
                        objectName: "archiveCancel"
                        title: "Cancel archive"
                        icon: "xmark"
                        ghost: true
                        small: true
                        disabled: layer.compression.archiveCancelling
                        onClicked: layer.compression.cancelArchive()
                    }
                    CTA {
                        objectName: "archiveHide"
                        title: "Hide — keep archiving"
                        icon: "arrow.down.right.and.arrow.up.left"
                        ghost: true
                        small: true
                        onClicked: layer.compression.archiveMinimized = true
                    }
                }
            }
        }
    }

    // ---- The pill ----
    Item {
        id: pill
        objectName: "archivePill"
        visible: layer.look.pillShown
        x: layer.width - width - 18
        y: layer.height - height - 18 - ShellKit.archivePillLift(layer.importPill)
        width: pillRow.implicitWidth + 26
        height: pillRow.implicitHeight + 18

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
            border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.4)
        }
        PressArea {
            Accessible.name: OptimizeTexts.archivePillName(layer.compression.archiveName)
            objectName: "archivePillButton"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onActivated: layer.compression.archiveMinimized = false
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 10
            KorvaneLoader {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                accent: Vesperin.sky
                density: 8
                variation: "crystal"
                buildSeconds: 6
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    objectName: "archivePillName"
                    width: Math.min(implicitWidth, 220)
                    text: OptimizeTexts.archivePillName(layer.compression.archiveName)
                    elide: Text.ElideMiddle
                    color: Vesperin.fg
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "archivePillLine"
                    text: OptimizeTexts.archivePillLine(layer.seconds, layer.compression.archiveCancelling)
                    color: Vesperin.sky
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.up.left.and.arrow.down.right"
                size: 10
                color: Vesperin.fgMuted
            }
            // Stops the run from the pill too.
            Rectangle {
                objectName: "archivePillCancel"
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                radius: 10
                color: cancelMouse.containsMouse ? Vesperin.vesperin : "transparent"
                visible: !layer.compression.archiveCancelling
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 10
                    color: Vesperin.fgMuted
                }
                PressArea {
                    Accessible.name: "Cancel"
                    id: cancelMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: layer.compression.cancelArchive()
                }
            }
        }
    }
}
