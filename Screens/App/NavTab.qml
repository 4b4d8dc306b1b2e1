// One tab of the top bar's strip: symbol and title; drawn selected (card fill
// and outline) while its screen is shown, faint with a lock when locked.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Pressable {
    id: tab
    property string title
    property string icon
    property bool active: false
    property bool locked: false
    property string lockedHint
    signal clicked()

    readonly property color iconColor: locked ? Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.55)
                                              : active ? Vesperin.aurora : Vesperin.fgMuted
    readonly property color titleColor: locked ? iconColor : active ? Vesperin.fg : Vesperin.fgMuted

    // A tab of the bar's strip to assistive technologies, selected while its
    // screen shows; a locked one says why.
    Accessible.role: Accessible.PageTab
    Accessible.name: title
    Accessible.description: locked ? lockedHint : ""
    Accessible.selectable: true
    Accessible.selected: active
    Accessible.focusable: true
    onActivated: clicked()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: tab.active && !tab.locked ? Vesperin.onyx : "transparent"
        border.width: tab.active && !tab.locked ? 1 : 0
        border.color: Vesperin.char
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol {
            name: tab.icon
            size: 13
            color: tab.iconColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: tab.title
            color: tab.titleColor
            font.family: Vesperin.sans
            font.pixelSize: 13
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: tab.locked
            name: "lock.fill"
            size: 8
            weight: 1.4
            color: Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.7)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.clicked()
    }
    ToolTip.visible: tab.locked && mouse.containsMouse
    ToolTip.text: tab.lockedHint
    ToolTip.delay: 500
}
