// One half of a segmented icon choice: the symbol in the accent while on.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: seg
    property string symbol
    property bool on: false
    Accessible.checkable: true
    Accessible.checked: seg.on
    leftPadding: 9; rightPadding: 9; topPadding: 6; bottomPadding: 6
    contentItem: Symbol { name: seg.symbol; size: 13; color: seg.on ? Vesperin.aurora : Vesperin.fgMuted }
    background: Rectangle { color: seg.on ? Vesperin.onyx : "transparent" }
}
