// The chat panel's top row: what the chat is about, the engine that answers
// (a menu when more than one can), the on-device model's status and the
// close button.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: header
    required property AssistantState assistant
    implicitHeight: row.implicitHeight + 28

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        // The badge.
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 7
            color: Vesperin.auroraSoft
            Symbol {
                anchors.centerIn: parent
                name: "bubble.left.and.text.bubble.right"
                size: 13
                color: Vesperin.aurora
            }
        }

        // The kind and the title.
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            spacing: 2
            Text {
                objectName: "chatKind"
                width: parent.width
                text: header.assistant.chatKind.toUpperCase()
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
                font.letterSpacing: 1
                elide: Text.ElideRight
            }
            Text {
                objectName: "chatTitle"
                width: parent.width
                text: header.assistant.chatTitle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
            }
        }

        // The engine picker, only when there is a choice.
        Item {
            id: picker
            objectName: "chatEnginePicker"
            visible: header.assistant.enginePickerShown
            implicitWidth: pickerRow.implicitWidth
            implicitHeight: pickerRow.implicitHeight
            Row {
                id: pickerRow
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: header.assistant.chatEngine === "onDevice" ? "lock.laptopcomputer" : "sparkles"
                    size: 11
                    color: Vesperin.aurora
                }
                Text {
                    objectName: "chatEngineLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.assistant.chatEngineTitle
                    color: Vesperin.aurora
                    font.family: Vesperin.mono
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.down"
                    size: 9
                    color: Vesperin.aurora
                }
            }
            PressArea {
                Accessible.name: header.assistant.chatEngineTitle
                Accessible.role: Accessible.ButtonMenu
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onActivated: engineMenu.popup(picker, 0, picker.height + 6)
            }
            BarMenu {
                id: engineMenu
                objectName: "chatEngineMenu"
                name: header.assistant.chatEngineTitle
                Instantiator {
                    model: header.assistant.availableEngines
                    delegate: MenuEntry {
                        required property var modelData
                        title: modelData.title
                        choice: true
                        chosen: modelData.id === header.assistant.chatEngine
                        onTriggered: header.assistant.setChatEngine(modelData.id)
                    }
                    onObjectAdded: (index, object) => engineMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => engineMenu.removeItem(object)
                }
            }
        }

        // The on-device model's status, whichever engine answers: a button to
        // the model's settings while none can be loaded, else its text.
        Item {
            id: status
            objectName: "chatStatus"
            readonly property bool isButton: header.assistant.onDeviceStatusOpensSettings
            Layout.maximumWidth: 300
            Layout.preferredWidth: statusText.implicitWidth
            implicitHeight: statusText.implicitHeight
            Text {
                id: statusText
                objectName: status.isButton ? "chatStatusButton" : "chatStatusText"
                width: parent.width
                text: status.isButton ? "Turn on the on-device model" : header.assistant.onDeviceStatus
                color: status.isButton || header.assistant.onDeviceAvailable ? Vesperin.aurora : Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
                font.underline: status.isButton && statusMouse.containsMouse
                elide: Text.ElideRight
            }
            // Only the button is a Tab stop (one that stops being a button
            // while it holds the keys keeps them until they move on); the
            // status text reads as text.
            PressArea {
                id: statusMouse
                objectName: "chatStatusArea"
                Accessible.role: status.isButton ? Accessible.Button : Accessible.StaticText
                Accessible.name: statusText.text
                Accessible.description: status.isButton ? header.assistant.onDeviceStatus : ""
                Accessible.focusable: status.isButton
                activeFocusOnTab: status.isButton || activeFocus
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: status.isButton ? Qt.PointingHandCursor : Qt.ArrowCursor
                onActivated: {
                    if (status.isButton)
                        header.assistant.openModelSettings();
                }
            }
            // Never once the panel is closing (its window is going away).
            ToolTip.visible: statusMouse.containsMouse && (status.isButton || statusText.truncated)
                             && header.assistant.chatOpen && Window.window !== null
            ToolTip.text: header.assistant.onDeviceStatus
            ToolTip.delay: 500
        }

        // The close button.
        Rectangle {
            objectName: "chatClose"
            implicitWidth: 22
            implicitHeight: 22
            radius: 6
            color: Vesperin.vesperin
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 11
                weight: 1.4
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Close"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: header.assistant.closeChat()
            }
        }
    }
}
