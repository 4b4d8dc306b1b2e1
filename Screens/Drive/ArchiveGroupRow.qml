// The row of a volume that holds two or more cold archives: the volume, how
// many archives and their size, and "Show N" / "Hide"; a click anywhere on
// it opens or closes the group (which a screen reader hears as open or
// closed).
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property var info
    signal toggled()
    // Whether its click area has the keys; and gives them to it.
    readonly property bool hasKeys: mouse.activeFocus
    function takeKeys() { mouse.forceActiveFocus(Qt.TabFocusReason); }

    width: parent ? parent.width : 600
    implicitHeight: layout.implicitHeight + 26
    radius: 12
    color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, mouse.containsMouse ? 0.11 : 0.07)
    border.width: 1
    border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.40)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 13

        GlacierIconTile { isLocal: !!row.info.isLocal }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 3
            Text {
                width: parent.width
                text: row.info.title
                elide: Text.ElideMiddle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "archiveGroupLine"
                width: parent.width
                text: row.info.line
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
        Text {
            objectName: "archiveGroupToggle"
            text: row.info.toggle
            color: Vesperin.sky
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
        Symbol {
            objectName: "archiveGroupChevron"
            name: row.info.expanded ? "chevron.down" : "chevron.right"
            size: 11
            weight: 2
            color: Vesperin.fgMuted
        }
    }
    PressArea {
        Accessible.name: row.info.title
        Accessible.description: row.info.line + " · " + (row.info.expanded ? "open" : "closed")
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onActivated: row.toggled()
    }
}
