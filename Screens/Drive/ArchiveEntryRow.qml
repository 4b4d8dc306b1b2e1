// One entry of a browsed archive: its full path and "Restore", which says
// when the keys come to it (its list then scrolls it into view) and leaves
// Tab and Shift+Tab on it to its list, which moves the keys on in its own
// order.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    property string entry
    signal restore()
    signal keysArrived()
    // Tab (or, `back`, Shift+Tab) was pressed on "Restore".
    signal tabbed(bool back)
    // Puts the keys on "Restore".
    function takeKeys(reason: int) { restoreMouse.forceActiveFocus(reason); }

    objectName: "browseEntry:" + entry
    implicitHeight: layout.implicitHeight + 14
    radius: 8
    color: Vesperin.onyx

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 10
        Symbol {
            name: "doc"
            size: 11
            color: Vesperin.fgFaint
        }
        Text {
            Layout.fillWidth: true
            text: row.entry
            elide: Text.ElideMiddle
            color: Vesperin.fg
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Rectangle {
            objectName: "restoreEntry"
            implicitWidth: label.implicitWidth + 18
            implicitHeight: label.implicitHeight + 8
            radius: height / 2
            color: restoreMouse.containsMouse ? Vesperin.auroraSoft : "transparent"
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.40)
            Text {
                id: label
                anchors.centerIn: parent
                text: "Restore"
                color: Vesperin.aurora
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
            PressArea {
                Accessible.name: "Restore " + row.entry
                id: restoreMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: row.restore()
                onActiveFocusChanged: if (activeFocus) row.keysArrived()
                // (Shift+Tab may come as Tab with Shift held.)
                Keys.onTabPressed: event => {
                    event.accepted = true;
                    row.tabbed((event.modifiers & Qt.ShiftModifier) !== 0);
                }
                Keys.onBacktabPressed: event => {
                    event.accepted = true;
                    row.tabbed(true);
                }
            }
        }
    }
}
