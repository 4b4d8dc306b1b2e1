// A toolbar pill of the studio: a symbol and a short monospaced label on a
// capsule, with an optional count after the label. `accent` draws it in the
// accent colours, `solid` fills it with the accent (the Edit pill while
// editing); otherwise it is a plain outlined pill.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: pill
    property string symbol
    property string label
    property string help
    Accessible.name: label
    Accessible.description: help
    property int count: 0
    property bool accent: false
    property bool solid: false
    // Symbol only, where the toolbar runs out of room (the help text still names it).
    property bool compact: false

    readonly property color ink: solid ? Vesperin.vesperin : accent ? Vesperin.aurora : Vesperin.fgMuted

    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    ToolTip.visible: hovered && (help !== "" || compact)
    ToolTip.text: help !== "" ? help : label
    ToolTip.delay: 500
    implicitWidth: content.implicitWidth + 20
    implicitHeight: content.implicitHeight + 12

    background: Rectangle {
        radius: height / 2
        color: pill.solid ? Vesperin.aurora : pill.accent ? Vesperin.auroraSoft : "transparent"
        border.width: pill.solid ? 0 : 1
        border.color: pill.accent ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.35) : Vesperin.char
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            Symbol { name: pill.symbol; size: 10; color: pill.ink; anchors.verticalCenter: parent.verticalCenter }
            Text {
                visible: !pill.compact
                text: pill.label
                color: pill.ink
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "pillCount"
                visible: pill.count > 0 && !pill.compact
                text: String(pill.count)
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
