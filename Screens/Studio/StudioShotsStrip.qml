// The screenshots staged for the next message, each removable before it
// goes.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: strip
    objectName: "studioShotsStrip"
    required property StudioState studio
    required property StudioSidebarModel side

    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        x: 12; y: 8
        width: parent.width - 24
        spacing: 5
        Row {
            spacing: 5
            Symbol { name: "eye"; size: 8.5; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
            StudioMiniHeader { title: "Screenshots for the model"; anchors.verticalCenter: parent.verticalCenter }
        }
        Flickable {
            id: shotsScroll
            FocusReveal { flickable: shotsScroll }
            width: parent.width
            height: chips.implicitHeight
            contentWidth: chips.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chips
                spacing: 6
                Repeater {
                    model: strip.studio.pendingShots
                    Rectangle {
                        id: shot
                        required property string modelData
                        readonly property string file: {
                            strip.studio.pendingShots;
                            return strip.side.shotFile(modelData);
                        }
                        objectName: "studioShotChip"
                        width: shotRow.implicitWidth + 14
                        height: shotRow.implicitHeight + 8
                        radius: height / 2
                        color: Vesperin.auroraSoft
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3)
                        HoverHandler { id: shotHover }
                        ToolTip.visible: shotHover.hovered
                        ToolTip.text: shot.modelData
                        ToolTip.delay: 600
                        Row {
                            id: shotRow
                            x: 7
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            Item {
                                width: shotImage.status === Image.Ready ? 28 : 12
                                height: 19
                                anchors.verticalCenter: parent.verticalCenter
                                Image {
                                    id: shotImage
                                    anchors.fill: parent
                                    visible: status === Image.Ready
                                    source: shot.file
                                    sourceSize: Qt.size(56, 38)
                                    fillMode: Image.PreserveAspectCrop
                                    cache: false
                                }
                                Rectangle {
                                    visible: shotImage.visible
                                    anchors.fill: parent
                                    radius: 4
                                    color: "transparent"
                                    border.width: 1
                                    border.color: Vesperin.char
                                }
                                Symbol {
                                    visible: shotImage.status !== Image.Ready
                                    anchors.centerIn: parent
                                    name: "camera.viewfinder"; size: 10; color: Vesperin.fgMuted
                                }
                            }
                            Text {
                                text: "screenshot"
                                color: Vesperin.fg
                                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AbstractButton {
                                objectName: "studioRemoveShot"
                                Accessible.name: "Remove shot"
                                width: 10; height: 10
                                anchors.verticalCenter: parent.verticalCenter
                                background: Item {}
                                contentItem: Symbol { name: "xmark"; size: 6; weight: 1.6; color: Vesperin.fgFaint }
                                onClicked: strip.studio.removePendingShot(shot.modelData)
                            }
                        }
                    }
                }
            }
        }
        Text {
            width: parent.width
            text: "Sent with your next message — the model reads them to make informed edits."
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
}
