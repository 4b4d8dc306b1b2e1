// Shown instead of the conversation while no engine can answer: the two
// routes to one, the on-device model and the user's own cloud model, and the
// way to Settings.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: setup
    objectName: "insightsSetupCard"
    property InsightsState insights

    component SetupRow: Row {
        id: setupRow
        property string icon
        property string title
        property string sub
        spacing: 12
        Rectangle {
            width: 30; height: 30; radius: 8
            color: Vesperin.auroraSoft
            Symbol { anchors.centerIn: parent; name: setupRow.icon; size: 14; color: Vesperin.aurora }
        }
        Column {
            width: setupRow.width - 42
            spacing: 3
            Text {
                width: parent.width
                text: setupRow.title
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            Text {
                objectName: setupRow.objectName + ":sub"
                width: parent.width
                text: setupRow.sub
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
                lineHeight: 1.15
                wrapMode: Text.Wrap
            }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 44)
        height: card.implicitHeight + 48
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
        Column {
            id: card
            x: 24; y: 24
            width: parent.width - 48
            Row {
                spacing: 10
                Rectangle {
                    objectName: "insightsStatusDot"
                    width: 7; height: 7; radius: 3.5
                    color: Vesperin[setup.insights.statusTint || "fgFaint"]
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Set up an AI engine"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 16; font.weight: Font.DemiBold
                }
            }
            Item { width: 1; height: 8 }
            Text {
                width: parent.width
                text: "AI Insights needs a model to answer with. Retrieval and search always stay on-device — pick either engine:"
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
                lineHeight: 1.15
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 18 }
            SetupRow {
                objectName: "insightsSetupOnDevice"
                width: parent.width
                icon: "lock.laptopcomputer"
                title: "On-device model (private)"
                sub: setup.insights.onDeviceStatus
            }
            Item { width: 1; height: 8; visible: modelButton.visible }
            CTA {
                id: modelButton
                objectName: "insightsChooseModel"
                visible: setup.insights.onDeviceNeedsModel
                x: 42
                title: "Turn on the on-device model…"
                ghost: true; small: true
                onClicked: AppState.shell.goScreen("settings")
            }
            Item { width: 1; height: 18 }
            SetupRow {
                width: parent.width
                icon: "cloud"
                title: "Your own cloud model (bring your own key)"
                sub: "Any OpenAI-compatible endpoint — OpenAI, OpenRouter, or a local Ollama / LM Studio server. Retrieved passages are sent to that endpoint."
            }
            Item { width: 1; height: 14 }
            CTA {
                objectName: "insightsOpenSettings"
                title: "Set up in Settings"
                icon: "gearshape"
                small: true
                onClicked: {
                    AppState.shell.moreMenuOpen = false;
                    AppState.shell.goScreen("settings");
                }
            }
        }
    }
}
