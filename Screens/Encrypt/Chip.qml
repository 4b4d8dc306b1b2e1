// A selectable chip: the page's two tabs and the vault's key methods. The
// active chip is tinted; a disabled one is faint and ignores presses (a
// disabled chip that is active keeps its tint). The chips of one row are one
// stop to the keys, the active one (or, while that one is disabled, the
// first that is not: see PageTab); Left and Right, Home and End choose another and take
// the keys with it, passing over a disabled one (see PageTab), and for the
// key methods, as in any radio group, Up and Down as well.
import QtQuick
import Korvane.Theme
import Korvane.Shell

PageTab {
    id: chip
    property string icon
    property string title
    property bool active: false
    property bool disabled: false
    // The tab chips' titles are a little larger and bolder.
    property bool tab: false

    // A tab, or one choice of several, to assistive technologies, by its title.
    Accessible.role: tab ? Accessible.PageTab : Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: !tab
    Accessible.checked: !tab && active
    Accessible.selectable: tab
    Accessible.selected: tab && active
    Accessible.onToggleAction: if (!tab && acts && visible) activated()
    // A disabled chip is no Tab stop (the keys pass it as they do a disabled button).
    acts: !disabled
    chosen: active
    Keys.onUpPressed: event => {
        event.accepted = !chip.tab;
        if (!chip.tab)
            chip.chooseNearby(-1, 0);
    }
    Keys.onDownPressed: event => {
        event.accepted = !chip.tab;
        if (!chip.tab)
            chip.chooseNearby(1, 0);
    }

    readonly property color faint: Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.5)

    implicitWidth: row.implicitWidth + 2 * (tab ? 14 : 13)
    implicitHeight: row.implicitHeight + 18
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: active ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.12)
                  : (mouse.containsMouse ? Vesperin.vesperin : Vesperin.onyx)
    border.width: 1
    border.color: active ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.4) : Vesperin.char

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Symbol {
            name: chip.icon
            size: 13
            color: chip.disabled ? chip.faint : (chip.active ? Vesperin.sky : Vesperin.fgMuted)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "chipTitle"
            text: chip.title
            color: chip.disabled ? chip.faint : (chip.active ? Vesperin.fg : Vesperin.fgMuted)
            font.family: Vesperin.sans
            font.pixelSize: chip.tab ? 13 : 12
            font.weight: chip.tab ? Font.DemiBold : Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: !chip.disabled
        hoverEnabled: true
        cursorShape: chip.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!chip.disabled) chip.activated()
    }
}
