// One near-duplicate set: how alike its files are, the space keeping only the
// newest frees, and every file, newest (kept) first; a file line opens its
// details. A set found by names alone is marked so and offers no removal.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: card
    objectName: "similarSet:" + (files.length > 0 ? files[0].name : "")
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

    // The keys given to the card, on "Keep newest" (see RowKeys).
    function takeKeys() {
        keepMouse.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 600
    height: column.implicitHeight + 32
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 0

        RowLayout {
            width: parent.width
            spacing: 8
            DotPill {
                objectName: "similarPill"
                text: card.label
                tint: card.tone === "signal" ? Vesperin.signal : card.tone === "sky" ? Vesperin.sky : Vesperin.solar
            }
            Text {
                objectName: "similarCopies"
                text: LibraryScreenTexts.copiesText(card.files.length)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "similarRecoverable"
                text: LibraryScreenTexts.bytes(card.wastedBytes) + " recoverable"
                color: Vesperin.aurora
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Rectangle {
                objectName: "similarKeep"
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
                    Accessible.name: keepText.text
                    id: keepMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: card.cleanup.semDupTrashOlder(card.groupId)
                }
                ToolTip.visible: keepMouse.containsMouse
                ToolTip.text: card.removable ? "Trash all copies in this set except the newest"
                                             : "These files only have similar names — compare them before removing any"
            }
        }
        Item { width: 1; height: 10 }
        Hairline { width: parent.width; lineColor: Vesperin.char }
        Item { width: 1; height: 10 }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: card.files
                delegate: SimilarFileLine {
                    required property var modelData
                    required property int index
                    file: modelData
                    kept: index === 0
                }
            }
        }
    }
}
