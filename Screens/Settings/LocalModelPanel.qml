// The on-device language model: whether it can run, the GGUF file it loads
// (chosen here, else the first in the models folder) and how to change it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment
import Korvane.Preferences

Column {
    id: panel
    property LocalModelState local: AppState.preferences.localModel
    property EnrichmentState enr: AppState.enrichment
    readonly property bool ready: local.availabilityText === ""
    width: parent ? parent.width : 600
    spacing: 0

    SettingsRow {
        objectName: "aiStatusRow"
        title: "On-device model"
        sub: {
            void panel.enr.aiFeaturesEnabled
            return panel.ready ? panel.enr.aiStatusLine() : panel.local.availabilityText
        }
        leading: [
            Rectangle {
                y: 5; width: 7; height: 7; radius: 3.5
                color: panel.ready && panel.enr.aiFeaturesEnabled ? Vesperin.aurora : Vesperin.fgFaint
            }
        ]
        badge: [
            DotPill {
                anchors.verticalCenter: parent.verticalCenter
                text: "GGUF \u00b7 llama.cpp"
                tint: Vesperin.fgFaint
            }
        ]
    }

    Item { width: 1; height: 14 }

    PanelCard {
        objectName: "localModelCard"
        spacing: 10

        Column {
            width: parent.width
            spacing: 4
            Text {
                objectName: "localModelFile"
                width: parent.width
                text: panel.local.modelPath === "" ? "No model file yet"
                      : panel.local.modelName + (panel.local.sizeText !== "" ? "  \u00b7  " + panel.local.sizeText : "")
                elide: Text.ElideMiddle
                color: panel.local.modelPath === "" ? Vesperin.fgMuted : Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                id: pathLine
                objectName: "localModelPath"
                width: parent.width
                text: panel.local.modelPath === ""
                      ? "Looking in " + panel.local.modelsFolder
                      : panel.local.modelPath + (panel.local.chosen ? "  \u00b7  chosen here"
                                                                    : "  \u00b7  first model in the models folder")
                elide: Text.ElideMiddle
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                HoverHandler { id: pathHover }
                ToolTip.visible: pathHover.hovered && pathLine.truncated
                ToolTip.text: panel.local.modelPath === "" ? panel.local.modelsFolder : panel.local.modelPath
            }
        }

        Text {
            objectName: "localModelError"
            // Why the file was refused, said by a screen reader as it shows.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            width: parent.width
            visible: text !== ""
            text: panel.local.error
            wrapMode: Text.WordWrap
            color: Vesperin.signal
            font.family: Vesperin.sans
            font.pixelSize: 12
        }

        Flow {
            width: parent.width
            spacing: 8
            CTA {
                objectName: "localModelChoose"
                small: true
                title: "Choose model file\u2026"
                // The keys come back here from the panel: a refusal is said
                // with the button, not only as it shows.
                Accessible.description: panel.local.error
                onClicked: picker.open()
            }
            CTA {
                objectName: "localModelUseFolder"
                visible: panel.local.chosen
                small: true; ghost: true
                title: "Use models folder"
                onClicked: panel.local.useModelsFolder()
            }
            CTA {
                objectName: "localModelOpenFolder"
                small: true; ghost: true
                title: "Open models folder"
                onClicked: panel.local.openModelsFolder()
            }
        }

        Text {
            objectName: "localModelHelp"
            width: parent.width
            text: "A GGUF chat model (a small instruct model, e.g. Q4_K_M) runs on this computer. Put it into the "
                  + "models folder (the first .gguf by name is used) or choose a file here."
            wrapMode: Text.WordWrap
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 11
        }
    }

    Item { width: 1; height: 14 }

    FilePanel {
        id: picker
        title: "Choose a GGUF chat model"
        // Any other file is refused with a reason (LocalModelState::choose).
        nameFilters: ["GGUF models (*.gguf)", "All files (*)"]
        currentFolder: panel.local.modelsFolderUrl
        onAccepted: panel.local.choose(selectedFile)
    }
}
