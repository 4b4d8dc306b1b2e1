// Cloud AI, bring your own key: a summary row and, when open, the editor of
// endpoint, model and key with a connection test. The stored key is never
// shown; the panel only says that one is stored.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Preferences

Column {
    id: panel
    property CloudAIState cloud: AppState.preferences.cloudAI
    property bool expanded: false
    property string baseDraft: cloud.baseURL
    property string modelDraft: cloud.model
    property string keyDraft: ""
    // The key may be typed or stored: re-read when the stored one comes or goes.
    readonly property bool canSave: {
        void panel.cloud.keySaved
        return panel.cloud.canSave(panel.modelDraft, panel.keyDraft)
    }
    width: parent ? parent.width : 600
    spacing: 0

    SettingsRow {
        objectName: "cloudSummary"
        title: "Cloud AI \u2014 bring your own key"
        sub: panel.cloud.configured ? panel.cloud.summaryLine(panel.baseDraft, panel.modelDraft)
                                    : panel.cloud.summaryLine("", "")
        leading: [
            Rectangle {
                y: 5; width: 7; height: 7; radius: 3.5
                color: panel.cloud.configured ? Vesperin.aurora : Vesperin.fgFaint
            }
        ]
        Row {
            spacing: 8
            CTA {
                objectName: "cloudRemove"
                // Gone once removed: the keys go on to "Set up…".
                property list<Item> keysGoTo: [cloudToggle]
                visible: panel.cloud.configured && !panel.expanded
                small: true; ghost: true
                title: "Remove"
                Accessible.name: "Remove cloud AI"
                onClicked: panel.cloud.removeKey()
            }
            CTA {
                id: cloudToggle
                objectName: "cloudToggle"
                small: true; ghost: true
                title: panel.expanded ? "Close" : (panel.cloud.configured ? "Edit" : "Set up\u2026")
                Accessible.name: panel.expanded ? "Close cloud AI" : (panel.cloud.configured ? "Edit cloud AI" : "Set up cloud AI\u2026")
                onClicked: panel.expanded = !panel.expanded
            }
        }
    }

    Item { width: 1; height: panel.expanded ? 14 : 0 }

    // While the editor shows, the model list follows the endpoint and key
    // (the state lists them half a second after they settle).
    readonly property var autoListDrafts: panel.expanded ? [panel.baseDraft, panel.keyDraft, panel.cloud.keySaved] : []
    onAutoListDraftsChanged: {
        if (panel.expanded)
            panel.cloud.editorDraftsChanged(panel.baseDraft, panel.keyDraft);
        else
            panel.cloud.editorHidden();
    }
    Component.onDestruction: panel.cloud.editorHidden()

    PanelCard {
        objectName: "cloudEditor"
        visible: panel.expanded
        InputBox {
            objectName: "cloudEndpoint"
            name: "Endpoint (base URL)"
            width: parent.width
            label: "ENDPOINT (BASE URL)"
            placeholder: panel.cloud.defaultEndpoint
            text: panel.baseDraft
            field.onTextEdited: panel.baseDraft = field.text
        }
        Column {
            width: parent.width
            spacing: 5
            Row {
                width: parent.width
                spacing: 6
                InputBox {
                    objectName: "cloudModel"
                    name: "Model"
                    width: parent.width - listModels.width - 6
                    label: "MODEL"
                    placeholder: "e.g. gpt-4o-mini \u00b7 llama3.1 \u00b7 anthropic/claude-sonnet-4"
                    text: panel.modelDraft
                    field.onTextEdited: panel.modelDraft = field.text
                }
                // The model list: a refresh button, a spinner while it
                // loads, then "N models" with the endpoint's models.
                Item {
                    id: listModels
                    objectName: "cloudModelsAccessory"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    width: childrenRect.width
                    height: 22
                    AbstractButton {
                        id: refreshModels
                        objectName: "cloudRefreshModels"
                        visible: panel.cloud.modelsPhase === "idle" || panel.cloud.modelsPhase === "failed"
                        enabled: panel.cloud.keySaved || panel.keyDraft.trim() !== ""
                        width: 22; height: 22
                        Accessible.name: "Fetch the models this endpoint offers"
                        ToolTip.visible: hovered
                        ToolTip.text: "Fetch the models this endpoint offers"
                        contentItem: Symbol { name: "arrow.clockwise"; size: 10; color: Vesperin.fgMuted; opacity: refreshModels.enabled ? 1 : 0.4 }
                        background: Item {}
                        onClicked: panel.cloud.fetchModels(panel.baseDraft, panel.keyDraft)
                    }
                    BusyIndicator {
                        objectName: "cloudModelsLoading"
                        visible: panel.cloud.modelsPhase === "loading"
                        running: visible
                        width: 22; height: 22
                    }
                    AbstractButton {
                        id: modelsButton
                        objectName: "cloudModelsMenuButton"
                        Accessible.name: panel.cloud.models.length + " models"
                        visible: panel.cloud.modelsPhase === "loaded"
                        implicitWidth: modelsLabel.implicitWidth + 14
                        implicitHeight: 22
                        contentItem: Row {
                            id: modelsLabel
                            leftPadding: 7
                            spacing: 4
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: panel.cloud.models.length + " models"
                                color: Vesperin.aurora
                                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                            }
                            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "chevron.up.chevron.down"; size: 8; color: Vesperin.aurora }
                        }
                        background: Rectangle { radius: height / 2; color: Vesperin.auroraSoft }
                        onClicked: modelsMenu.popup(modelsButton, 0, modelsButton.height + 4)
                    }
                    BarMenu {
                        id: modelsMenu
                        objectName: "cloudModelsMenu"
                        name: "Models"
                        // The models first, above the divider and "Refresh list".
                        Instantiator {
                            model: panel.cloud.models
                            delegate: MenuEntry {
                                required property string modelData
                                title: modelData
                                choice: true
                                chosen: modelData === panel.modelDraft
                                onTriggered: panel.modelDraft = modelData
                            }
                            onObjectAdded: (index, object) => modelsMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => modelsMenu.removeItem(object)
                        }
                        MenuSeparator { contentItem: Rectangle { implicitHeight: 1; color: Vesperin.char } }
                        MenuEntry {
                            title: "Refresh list"
                            onTriggered: panel.cloud.fetchModels(panel.baseDraft, panel.keyDraft)
                        }
                    }
                }
            }
            Text {
                objectName: "cloudModelsCaption"
                width: parent.width
                visible: text !== ""
                text: panel.cloud.modelsPhase === "loading" ? "Fetching the endpoint's model list\u2026"
                      : panel.cloud.modelsPhase === "loaded"
                        ? "Pick from the " + panel.cloud.models.length + " models this endpoint offers, or type a name."
                      : panel.cloud.modelsPhase === "failed"
                        ? "Couldn't list models (you can still type one): " + panel.cloud.modelsMessage
                      : (panel.cloud.keySaved || panel.keyDraft.trim() !== "")
                        ? "" : "Enter an API key to list this endpoint's available models."
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
            }
        }
        InputBox {
            objectName: "cloudKey"
            name: "API key"
            width: parent.width
            secret: true
            label: panel.cloud.keySaved ? "API KEY \u00b7 SAVED IN YOUR KEYRING \u2014 ENTER A NEW ONE TO REPLACE IT"
                                        : "API KEY"
            placeholder: panel.cloud.keySaved ? "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                                              : "sk-\u2026"
            hint: panel.cloud.keySaved ? "Saved in your keyring \u2014 enter a new one to replace it" : placeholder
            text: panel.keyDraft
            field.onTextEdited: panel.keyDraft = field.text
        }
        Text {
            width: parent.width
            text: "The key is sent only over https, or plain http to this computer (a local Ollama or LM Studio)."
            wrapMode: Text.WordWrap
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 11
        }
        Item {
            width: parent.width
            height: Math.max(buttons.height, status.height)
            Row {
                id: buttons
                spacing: 10
                CTA {
                    objectName: "cloudSave"
                    small: true
                    title: "Save"
                    Accessible.name: "Save cloud AI"
                    disabled: !panel.canSave
                    onClicked: {
                        if (panel.cloud.save(panel.baseDraft, panel.modelDraft, panel.keyDraft))
                            panel.keyDraft = ""
                    }
                }
                CTA {
                    objectName: "cloudTest"
                    small: true; ghost: true
                    title: panel.cloud.testPhase === "testing" ? "Testing\u2026" : "Test connection"
                    disabled: panel.cloud.testPhase === "testing" || !panel.canSave
                    onClicked: panel.cloud.runTest(panel.baseDraft, panel.modelDraft, panel.keyDraft)
                }
                CTA {
                    objectName: "cloudRemoveKey"
                    visible: panel.cloud.configured
                    small: true; ghost: true
                    title: "Remove key"
                    onClicked: panel.cloud.removeKey()
                }
            }
            Row {
                id: status
                objectName: "cloudTestStatus"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                width: Math.min(implicitWidth, parent.width - buttons.width - 16)
                BusyIndicator {
                    visible: panel.cloud.testPhase === "testing"
                    running: visible
                    width: 18; height: 18
                }
                Text {
                    objectName: "cloudTestText"
                    // The test's outcome, said by a screen reader as it shows:
                    // nothing else reports it.
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: panel.cloud.testPhase === "ok" ? "Connected" : panel.cloud.testMessage
                    visible: panel.cloud.testPhase === "ok" || panel.cloud.testPhase === "failed"
                    width: Math.min(implicitWidth, 320, status.parent.width - buttons.width - 16)
                    text: panel.cloud.testPhase === "ok" ? "\u2713 Connected" : "\u26a0 " + panel.cloud.testMessage
                    color: panel.cloud.testPhase === "ok" ? Vesperin.aurora : Vesperin.signal
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }
        Text {
            objectName: "cloudSaveError"
            width: parent.width
            visible: panel.cloud.saveError !== ""
            text: panel.cloud.saveError
            wrapMode: Text.WordWrap
            color: Vesperin.signal
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
    }
    Item { width: 1; height: panel.expanded ? 14 : 0 }
}
