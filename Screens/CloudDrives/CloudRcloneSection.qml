// Shown while rclone cannot be found: what to install, "Get rclone" (which
// looks for it again and reports in the log), "Re-check", and the log of the last
// set-up, its warning lines in the signal colour.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cloud

Item {
    id: section
    objectName: "rcloneSection"
    required property CloudState cloud

    width: parent ? parent.width : 600
    implicitHeight: card.height + 4
    height: implicitHeight

    Rectangle {
        id: card
        width: parent.width
        height: content.implicitHeight + 36
        radius: 14
        color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.06)
        border.width: 1
        border.color: Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.3)

        Column {
            id: content
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 12

            Row {
                spacing: 8
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.down.circle.fill"
                    size: 15
                    color: Vesperin.solar
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Preparing Cloud Drives"
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            Text {
                objectName: "rcloneExplanation"
                width: parent.width
                text: "Korvane uses your system's rclone to talk to the cloud providers and FUSE to mount them as folders. "
                      + "rclone isn't installed yet: run “sudo apt install rclone fuse3” in a terminal, "
                      + "then click Get rclone to check again."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
                lineHeight: 1.15
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 10
                CTA {
                    objectName: "getRclone"
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    icon: "arrow.down.circle.fill"
                    title: section.cloud.depInstalling ? "Checking…" : "Get rclone"
                    disabled: section.cloud.depInstalling
                    onClicked: section.cloud.prepareRclone()
                }
                CloudSpinner {
                    objectName: "rcloneSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: section.cloud.depInstalling
                }
                CTA {
                    objectName: "recheckRclone"
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    ghost: true
                    icon: "arrow.clockwise"
                    title: "Re-check"
                    onClicked: section.cloud.refreshCloud()
                }
            }
            Rectangle {
                objectName: "depLog"
                visible: section.cloud.depLog.length > 0
                width: parent.width
                height: visible ? lines.implicitHeight + 20 : 0
                radius: 8
                color: Vesperin.vesperin
                Column {
                    id: lines
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 3
                    Repeater {
                        model: section.cloud.depLog
                        Text {
                            id: line
                            required property string modelData
                            required property int index
                            objectName: "depLogLine:" + index
                            readonly property bool warning: modelData.startsWith("\u26a0")
                            width: lines.width
                            text: modelData
                            color: warning ? Vesperin.signal : Vesperin.fgMuted
                            font.family: Vesperin.mono
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
