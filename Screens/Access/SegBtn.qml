// One half of a segmented icon choice: the symbol in the accent while on.
// A listener hears it as a choice, checked while on.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: seg
    property string symbol
    property bool on: false
    signal clicked()
    Accessible.checkable: true
    Accessible.checked: seg.on
    onActivated: clicked()
    implicitWidth: icon.width + 18
    implicitHeight: icon.height + 12
    ringRadius: 6
    color: seg.on ? Vesperin.onyx : "transparent"
    Symbol { id: icon; anchors.centerIn: parent; name: seg.symbol; size: 13; color: seg.on ? Vesperin.aurora : Vesperin.fgMuted }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: seg.clicked()
    }
}
