// A near-duplicate set in the clean-up screen's compact form: how alike its
// files are, the space keeping only the newest frees, and its first five
// files, the newest (kept) first.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: card
    objectName: "cleanupSimilarSet:" + (files.length > 0 ? files[0].name : "")
    required property CleanupState cleanup
    required property string groupId
    required property var files
    required property real similarity
    required property string label
    required property real wastedBytes
    required property bool byName
    required property bool removable
    required property string tone
    // A group to a listener, so that its buttons read as this one's.
    Accessible.role: Accessible.Grouping
    Accessible.name: (files.length > 0 ? files[0].name + ", " : "") + label

    // The keys given to the card ("Keep newest", its one control; see RowKeys).
    function takeKeys() {
        keepMouse.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 600
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: column
        x: 14; y: 14
        width: card.width - 28
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 8
            DotPill {
                text: card.label
                tint: card.tone === "signal" ? Vesperin.signal : card.tone === "sky" ? Vesperin.sky : Vesperin.solar
            }
            Text {
                text: LibraryScreenTexts.copiesText(card.files.length)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            Text {
                text: CleanupScreenTexts.bytes(card.wastedBytes) + " recoverable"
                color: Vesperin.aurora
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Rectangle {
                objectName: "cleanupKeepNewest"
                implicitWidth: keepText.implicitWidth + 18
                implicitHeight: keepText.implicitHeight + 8
                radius: height / 2
                opacity: card.removable ? 1 : 0.45
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.4)
                Text {
                    id: keepText
                    anchors.centerIn: parent
                    text: "Keep newest"
                    color: Vesperin.signal
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
                PressArea {
                    id: keepMouse
                    Accessible.name: "Keep newest"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: card.cleanup.semDupTrashOlder(card.groupId)
                }
            }
        }
        Repeater {
            model: card.files.slice(0, CleanupScreenTexts.similarFiles)
            delegate: Rectangle {
                id: line
                required property var modelData
                required property int index
                objectName: "cleanupSimilarFile:" + modelData.name
                width: column.width
                height: lineLayout.implicitHeight + 12
                radius: 8
                color: index === 0 ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.05)
                                   : "transparent"
                RowLayout {
                    id: lineLayout
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    spacing: 10
                    V2FileIcon { ext: line.modelData.ext || "" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 40
                        spacing: 2
                        Row {
                            id: nameRow
                            Layout.fillWidth: true
                            spacing: 6
                            Text {
                                width: Math.min(implicitWidth, nameRow.width - (kept.visible ? kept.width + 6 : 0))
                                anchors.verticalCenter: parent.verticalCenter
                                text: line.modelData.name || ""
                                elide: Text.ElideMiddle
                                color: Vesperin.fg
                                font.family: Vesperin.sans
                                font.pixelSize: 13
                                font.weight: Font.Medium
                            }
                            DotPill {
                                id: kept
                                visible: line.index === 0
                                anchors.verticalCenter: parent.verticalCenter
                                text: "newest — kept"
                                tint: Vesperin.aurora
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: CleanupScreenTexts.folderText(line.modelData.path || "")
                            elide: Text.ElideMiddle
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                    Text {
                        text: CleanupScreenTexts.bytes(line.modelData.size || 0)
                        color: Vesperin.fgMuted
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
