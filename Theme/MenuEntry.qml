// An entry of Korvane's menus: a symbol and a title; a destructive entry
// (a delete) reads in the warning colour. An entry of a menu that picks one
// of several (`choice`: a sort, an engine) is ticked while it is the one
// `chosen`, and a screen reader hears it checked, or not.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

MenuItem {
    id: entry
    property bool choice: false
    property bool chosen: false
    property string symbol: entry.choice && entry.chosen ? "checkmark" : ""
    property bool destructive: false
    // The entry's own check, which Qt hands a screen reader (it puts it over
    // whatever the entry's Accessible says as a screen reader starts
    // listening). A click toggles it; what is chosen stays the menu's to say.
    checkable: entry.choice
    checked: entry.choice && entry.chosen
    onToggled: entry.checked = Qt.binding(() => entry.choice && entry.chosen)
    // The tick is the entry's symbol, not the style's box.
    indicator: null
    // A title from data (a screen's or a collection's name) is shown as it
    // is: each "&" in it is doubled, so none becomes a mnemonic mark.
    property string title
    text: title.replace(/&/g, "&&")
    objectName: "menuEntry:" + text
    // A hidden entry is passed over by the arrow keys as a separator is (the
    // menu's own stepping looks only at this and at whether it is enabled).
    activeFocusOnTab: entry.visible
    // Read out as shown: "&&" is one ampersand, a single "&" no sound.
    Accessible.name: text.replace(/&(&?)/g, "$1")
    // A screen reader's press chooses the entry as a click does (the menu
    // closes on it).
    Accessible.onPressAction: if (entry.enabled) entry.triggered()
    // Home and End go to the first and the last entry that can act, ringed
    // as the arrows ring them (the menu itself knows only the arrows).
    Keys.onPressed: event => {
        const menu = entry.menu;
        if ((event.key !== Qt.Key_Home && event.key !== Qt.Key_End) || menu === null)
            return;
        event.accepted = true;
        for (let n = 0; n < menu.count; ++n) {
            const i = event.key === Qt.Key_End ? menu.count - 1 - n : n;
            const other = menu.itemAt(i) as MenuItem;
            if (other !== null && other.enabled && other.visible) {
                menu.currentIndex = i;
                other.focusReason = Qt.TabFocusReason;
                return;
            }
        }
    }
    implicitHeight: 30
    implicitWidth: 230
    contentItem: Row {
        spacing: 9
        leftPadding: 4
        Symbol {
            visible: entry.symbol !== ""
            name: entry.symbol
            size: 13
            color: entry.enabled ? (entry.highlighted ? Vesperin.aurora : Vesperin.fgMuted) : Vesperin.fgFaint
            anchors.verticalCenter: parent.verticalCenter
        }
        // As the controls show a title: "&&" is an ampersand, a single "&"
        // only marks the mnemonic.
        Text {
            text: entry.text.replace(/&(&?)/g, "$1")
            color: !entry.enabled ? Vesperin.fgFaint : entry.destructive ? Vesperin.signal : Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 6
        color: entry.highlighted && entry.enabled ? Vesperin.auroraSoft : "transparent"
    }
}
