// "+ Index" on a folder that is not wholly in the index: indexes it so its
// files become findable. Idle while any folder is being indexed.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: button
    objectName: "browseIndexButton"
    property string path
    readonly property bool busy: AppState.sources.indexingFolder !== null
    // Whether it is a stop in Tab order (in a list whose selected row is its
    // one stop, only that row's button is), and whether it has the keys.
    property bool tabStop: true
    readonly property bool hasKeys: press.activeFocus

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
    opacity: busy ? 0.45 : 1

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus"
            size: 8
            weight: 2.5
            color: Vesperin.aurora
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Index"
            color: Vesperin.aurora
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: "Index this folder so its files become findable"
    PressArea {
        id: press
        activeFocusOnTab: enabled && (button.tabStop || activeFocus)
        Accessible.name: "Index this folder"
        anchors.fill: parent
        enabled: !button.busy
        cursorShape: Qt.PointingHandCursor
        onActivated: AppState.sources.indexFolder(button.path, true)
    }
}
