// The settings screen. For now it holds the global shortcut: the three
// choices, the desktop's hold on Super+Space while it lasts, and why a
// shortcut does not work when its keys could not be had.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

PageScaffold {
    id: screen
    property var app: AppState
    readonly property string choice: String(app.hotkeyChoice)
    readonly property string problem: app.hotkeyProblem || ""

    title: "Settings & advanced"
    sub: "How Korvane fits into your desktop."

    Item {
        id: shortcutRow
        objectName: "hotkeyRow"
        width: parent.width
        implicitHeight: shortcutColumn.implicitHeight + 28
        height: implicitHeight

        Column {
            id: shortcutColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Text {
                width: parent.width
                text: "Summon Korvane from anywhere"
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Row {
                spacing: 8
                Repeater {
                    model: [
                        { raw: "off", label: "Off" },
                        { raw: "optionSpace", label: "Ctrl+Alt+Space" },
                        { raw: "commandSpace", label: "Super+Space" }
                    ]
                    delegate: CTA {
                        required property var modelData
                        objectName: "hotkey_" + modelData.raw
                        small: true
                        ghost: screen.choice !== modelData.raw
                        title: modelData.label
                        onClicked: screen.app.setHotkey(modelData.raw)
                    }
                }
            }
            Text {
                objectName: "hotkeyConflict"
                width: parent.width
                visible: screen.app.hotkeyConflict === true
                text: "Your desktop uses Super+Space itself (the input-source switch). Ctrl+Alt+Space opens "
                      + "Korvane until you free Super+Space in the desktop's keyboard settings."
                wrapMode: Text.WordWrap
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
            Text {
                objectName: "hotkeyProblem"
                width: parent.width
                visible: screen.problem !== ""
                text: screen.problem
                wrapMode: Text.WordWrap
                color: Vesperin.signal
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
        }
        Hairline {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
