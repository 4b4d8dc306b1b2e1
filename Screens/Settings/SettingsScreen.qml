// The settings screen: appearance, the on-device model and its file, the AI
// summary of documents, the cloud AI, data engine and image-description
// panels, low-memory mode, cloud files, the global shortcut, launch at login,
// the truthful "Stay local" line, the index optimisation and the local store.
// Every control calls the state; the page only shows it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment
import Korvane.Models
import Korvane.Preferences

PageScaffold {
    id: screen
    property EnrichmentState enr: AppState.enrichment
    property SettingsState prefs: AppState.preferences
    readonly property HotKeyState hotkeys: AppState.hotkeys
    readonly property LibraryFacts facts: AppState.facts
    readonly property string choice: String(hotkeys.hotkeyChoice)
    readonly property string problem: hotkeys.hotkeyProblem || ""
    // The local-store block is open.
    property bool inspect: false

    title: "Settings & advanced"
    sub: "Sensible defaults are already on. Open this only when you want to."

    // The keys on a control of the page that hides as it acts (a Remove that
    // removed, Optimise while the index is optimised) go on, ringed, to the
    // control that takes its place: the first shown of its `keysGoTo`, else
    // the control before it, where they were dropped for Tab to start again
    // at the top bar.
    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    function holds(item: Item): bool {
        for (let at = item; at; at = at.parent)
            if (at === screen)
                return true;
        return false;
    }
    function passKeys() {
        const at = screen.keysAt;
        if (!at || at.visible || !screen.holds(at))
            return;
        const stops = at.keysGoTo !== undefined ? at.keysGoTo : [];
        for (let i = 0; i < stops.length; ++i) {
            if (stops[i].visible) {
                stops[i].forceActiveFocus(Qt.TabFocusReason);
                return;
            }
        }
        const before = at.nextItemInFocusChain(false);
        if (before && screen.holds(before))
            before.forceActiveFocus(Qt.TabFocusReason);
    }
    Connections {
        target: screen.keysAt
        function onVisibleChanged() { Qt.callLater(screen.passKeys); }
    }

    Component.onCompleted: prefs.reload()

    SettingsRow {
        objectName: "appearanceRow"
        title: "Appearance"
        sub: "Match your desktop, or force a light or dark theme."
        ChoicePills {
            namePrefix: "appearance_"
            chosen: String(AppState.shell.appearance)
            choices: [
                { raw: "system", label: "System" },
                { raw: "light", label: "Light" },
                { raw: "dark", label: "Dark" }
            ]
            onPicked: raw => AppState.shell.setAppearance(raw)
        }
    }

    LocalModelPanel { objectName: "localModelPanel" }

    ToggleRow {
        objectName: "aiFeaturesRow"
        title: "Use the on-device model in Korvane"
        sub: "Powers AI summaries, \u201cDive deeper\u201d and Ask Korvane \u2014 on-device. Default on. Search, "
             + "image tags, OCR and embeddings keep working when it's off."
        on: screen.enr.aiFeaturesEnabled
        onToggled: screen.enr.setAIFeatures(!screen.enr.aiFeaturesEnabled)
    }

    // The first of the enrichment options: a model summary of each document
    // as it is made searchable.
    ToggleRow {
        objectName: "aiSummaryRow"
        readonly property var option: screen.enr.extractOptions.length > 0 ? screen.enr.extractOptions[0] : null
        readonly property bool unavailable: option !== null && String(option.meta).startsWith("unavailable")
        visible: option !== null
        title: option ? option.title : ""
        sub: !option ? ""
             : unavailable ? "Needs the on-device model above; the choice is kept for when one is in place. Search "
                             + "and tags work either way."
             : option.meta + " \u2014 writes a short summary of each document while it is made searchable. Off "
               + "makes files searchable sooner; search and tags work either way."
        on: option ? option.on : false
        onToggled: screen.enr.setExtractOptionOn(0, !on)
    }

    CloudAIPanel { objectName: "cloudAIPanel" }
    DataEnginePanel { objectName: "dataEnginePanel" }
    VlmPanel {
        objectName: "vlmPanel"
        visible: !screen.enr.lowMemoryMode
    }

    ToggleRow {
        objectName: "lowMemRow"
        title: "Low-memory mode"
        sub: "Keeps AI models out of memory (no resident image/LLM models) and enriches one file at a time. Best "
             + "with 8 GB of memory. Search, image tags and embeddings keep working; on-demand \u201cDive deeper\u201d "
             + "still loads a model briefly."
        on: screen.enr.lowMemoryMode
        onToggled: screen.enr.setLowMemoryMode(!screen.enr.lowMemoryMode)
    }

    ToggleRow {
        objectName: "cloudDownloadRow"
        title: "Download cloud files for enrichment"
        sub: "Off (recommended): files stored online-only in mounted cloud drives are indexed by name and metadata, "
             + "never downloaded. On: their content is fetched so Korvane can read, OCR and summarise it \u2014 this "
             + "can download a lot of data."
        on: screen.enr.cloudDownloadEnabled
        onToggled: screen.enr.setCloudDownload(!screen.enr.cloudDownloadEnabled)
    }

    Item {
        id: shortcutRow
        objectName: "hotkeyRow"
        width: parent.width
        implicitHeight: shortcutColumn.implicitHeight
        height: implicitHeight

        Column {
            id: shortcutColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 10
            bottomPadding: (conflictNotice.visible || problemLine.visible) ? 14 : 0

            SettingsRow {
                title: "Summon Korvane from anywhere"
                sub: "A system-wide shortcut opens the quick-search panel over any app. Pick Super+Space to make "
                     + "Korvane your default search."
                ChoicePills {
                    namePrefix: "hotkey_"
                    chosen: screen.choice
                    choices: [
                        { raw: "off", label: "Off" },
                        { raw: "optionSpace", label: "Ctrl+Alt+Space" },
                        { raw: "commandSpace", label: "Super+Space" }
                    ]
                    onPicked: raw => screen.hotkeys.setHotkey(raw)
                }
            }
            Rectangle {
                id: conflictNotice
                objectName: "hotkeyConflict"
                width: parent.width
                visible: screen.hotkeys.hotkeyConflict === true
                height: visible ? conflictText.implicitHeight + 28 : 0
                radius: 12
                color: Vesperin.onyx
                border.width: 1
                border.color: Vesperin.auroraGlow
                Text {
                    id: conflictText
                    objectName: "hotkeyConflictText"
                    // What picking Super+Space came to, said by a screen
                    // reader as it shows (no toast says it).
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    x: 14; y: 14
                    width: parent.width - 28
                    text: "Your desktop uses Super+Space itself (the input-source switch). Ctrl+Alt+Space opens "
                          + "Korvane until you free Super+Space in the desktop's keyboard settings; Korvane takes "
                          + "over by itself the moment it's free."
                    wrapMode: Text.WordWrap
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                }
            }
            Text {
                id: problemLine
                objectName: "hotkeyProblem"
                // A shortcut that could not be had is told only here: a
                // screen reader says it as it shows.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                width: parent.width
                visible: screen.problem !== ""
                text: screen.problem
                wrapMode: Text.WordWrap
                color: Vesperin.signal
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
        }
    }

    ToggleRow {
        objectName: "loginRow"
        title: "Open Korvane at login"
        sub: "Keeps the index fresh and quick search ready from the tray."
        on: AppState.shell.launchAtLogin
        onToggled: AppState.shell.setLaunchAtLogin(!AppState.shell.launchAtLogin)
    }

    ToggleRow {
        objectName: "stayLocalRow"
        title: "Stay local \u2014 never use the cloud"
        sub: screen.prefs.stayLocalCaption
        on: screen.prefs.stayLocal
        onToggled: screen.prefs.explainStayLocal()
    }

    SettingsRow {
        objectName: "optimiseRow"
        title: "Optimise the index"
        sub: "Delete leftover rows from directories no longer in your sources (e.g. folders you removed), and "
             + "reclaim space."
        Item {
            width: optimiseButton.width
            height: optimiseButton.height
            CTA {
                id: optimiseButton
                objectName: "optimiseIndex"
                small: true; ghost: true
                visible: !AppState.sources.optimizing
                title: "Optimise"
                onClicked: AppState.sources.optimizeIndex()
            }
            BusyIndicator {
                objectName: "optimiseBusy"
                anchors.centerIn: parent
                visible: AppState.sources.optimizing
                running: visible
                width: 22; height: 22
            }
        }
    }

    SettingsRow {
        objectName: "duplicatesRow"
        title: "Find duplicate files"
        sub: "Spot true and near-duplicates by meaning (versions, resized photos, format copies) using your "
             + "embeddings \u2014 keep one, recover the space."
        CTA {
            objectName: "openDuplicates"
            small: true; ghost: true
            title: "Open"
            Accessible.name: "Open Find duplicate files"
            onClicked: AppState.shell.goScreen("duplicates")
        }
    }

    SettingsRow {
        objectName: "inspectorRow"
        title: "The local store"
        sub: "Everything Korvane knows is kept in one database file on this computer."
        CTA {
            objectName: "inspectorToggle"
            small: true; ghost: true
            title: screen.inspect ? "Hide" : "Open"
            Accessible.name: (screen.inspect ? "Hide" : "Open") + " the local store"
            onClicked: screen.inspect = !screen.inspect
        }
    }

    Column {
        objectName: "inspectorBlock"
        visible: screen.inspect
        width: parent.width
        spacing: 10
        topPadding: 14
        SecLabel { text: "Local store" }
        Text {
            width: parent.width
            text: "An example of a read-only query on it (Korvane ran nothing here; the figures are illustrative):"
            wrapMode: Text.WordWrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 13
        }
        Rectangle {
            width: parent.width
            height: example.implicitHeight + 28
            radius: 10
            color: Vesperin.rail
            border.width: 1
            border.color: Vesperin.char
            Text {
                id: example
                objectName: "inspectorExample"
                x: 14; y: 14
                width: parent.width - 28
                // The file the index opened, wherever the data folder is.
                text: Format.abbreviated(screen.facts.dbPath) + "\nSELECT path, summary FROM analysis LIMIT 50;\n"
                      + "\u2192 example: up to 50 rows \u00b7 read-only"
                wrapMode: Text.WrapAnywhere
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
            }
        }
    }
}
