// The look of Korvane's menus: the bar's pull-down menus and the context menus.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Menu {
    padding: 5
    background: Rectangle {
        implicitWidth: 230
        radius: 10
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    delegate: MenuEntry {}
}
