// The question an operation is waiting on (AppState.prompts): an alert with
// its buttons, a one-line name field (or a hidden password field), a pop-up
// choice, the choice of files or folders, or where to save a new file. The first button confirms and sits on the right; Escape or a
// click outside the card is "Cancel". Files come from Qt's file dialog (on
// the kinds of file the question is for, where it names them) and folders
// from its folder dialog; where both may be chosen the card offers one
// button for each. Where to save, asked with no more than a title, is Qt's
// save panel alone.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Collections
import Korvane.Shell

Sheet {
    id: dialog
    objectName: "promptDialog"
    required property PromptHost host
    readonly property bool isText: host.kind === "text"
    readonly property bool isChoice: host.kind === "choice"
    readonly property bool isOpen: host.kind === "open"
    readonly property bool isSave: host.kind === "save"
    // Chosen so far in the open panels (files and folders add up).
    property var picked: []
    // A file or folder panel is up: it takes the card's place until it ends.
    property bool panelUp: false
    // Where a new file is to be saved, asked with nothing more than the
    // question's title: the save panel alone is the question. It opens at
    // once, titled so, and putting it away cancels the question (a card
    // before it would only offer the one button that opens it).
    readonly property bool panelAlone: isSave && host.message === ""

    // A popup of its own, above the sheets (popups as well) that may have
    // asked: it shows over them and takes the clicks, which would otherwise
    // count as clicks outside those sheets and close them.
    z: 1
    // What a screen reader announces: a dialog named by its question (the
    // card draws the title itself).
    title: dialog.host.title
    anchors.centerIn: parent
    width: 460
    modal: true
    dim: true
    padding: 0
    visible: host.pending && !panelUp && !panelAlone
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape or a click outside the card is "Cancel"; a panel taking the
    // card's place is not.
    onClosed: if (host.pending && !panelUp) host.dismiss()
    // The keys start where the answer is given, ringed, so that Return or
    // Space answers at once: a name's field (the proposed name is selected
    // as the question comes, below), the pop-up, the panel button (the
    // confirming button once something is chosen) or, in an alert, the
    // confirming button, but "Cancel" (else the last) when the alert warns,
    // so that a key pressed without reading does nothing that cannot be
    // undone.
    function keysStart(): Item {
        if (isText)
            return field;
        if (isChoice)
            return choice;
        if ((isOpen || isSave) && picked.length === 0)
            return isSave ? pickSave : host.pick !== "folders" ? pickFiles : pickFolder;
        const labels = host.buttons;
        if (labels.length === 0)
            return null;
        const cancel = labels.indexOf("Cancel");
        const at = host.warning && !isOpen && !isSave ? (cancel >= 0 ? cancel : labels.length - 1) : 0;
        return buttonRepeater.itemAt(at);
    }
    onAboutToShow: firstFocus = keysStart()
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
    background: Item {}

    // Each question starts with nothing chosen and, for a name, the proposed one.
    Connections {
        target: dialog.host
        function onPendingChanged() {
            // A question answered or withdrawn elsewhere (its asker gone, a
            // newer question) takes the panel that was up for it along.
            if (!dialog.host.pending)
                dialog.closePanels();
            dialog.picked = [];
            dialog.panelUp = false;
            if (dialog.host.pending && dialog.isText) {
                field.text = dialog.host.value;
                field.selectAll();
            }
            if (dialog.host.pending && dialog.panelAlone)
                dialog.openSavePanel();
        }
    }

    function closePanels() {
        for (const panel of [savePanel, filePanel, dialog.folderPanel]) {
            if (panel && panel.visible)
                panel.close();
        }
    }

    function confirm() {
        if (isOpen || isSave) {
            if (picked.length > 0)
                host.answer(0, "", -1, picked);
            return;
        }
        // A password is not kept in the field once it is handed over.
        const typed = field.text;
        field.text = "";
        host.answer(0, typed, choice.currentIndex, []);
    }
    function press(index) {
        if (index === 0)
            confirm();
        else
            host.answer(index, "", -1, []);
    }
    function take(urls) {
        const all = dialog.picked.slice();
        for (const u of urls)
            all.push(u);
        dialog.picked = all;
        // One kind only: the choice is the answer.
        if (dialog.host.pick !== "filesAndFolders")
            dialog.confirm();
        dialog.panelUp = false;
    }
    function openPanel(panel) {
        panelUp = true;
        panel.open();
    }
    // Each question starts on its first kind of file: Qt keeps the kind
    // chosen last time wherever the new list has as many.
    function openFilePanel(panel: FilePanel) {
        panel.selectedNameFilter.index = 0;
        openPanel(panel);
    }
    // The save panel starts in the home folder on the proposed name each
    // time: a name typed into it last time comes back as a bare path, which
    // would otherwise leave it on that name in the working folder.
    function openSavePanel() {
        savePanel.currentFolder = ShellKit.homeFolder();
        savePanel.selectedFile = dialog.host.value === ""
                ? ""
                : ShellKit.homeFolder() + "/" + encodeURIComponent(dialog.host.value);
        openFilePanel(savePanel);
    }

    contentItem: QuestionCard {
        objectName: "promptCard"
        implicitWidth: 460
        title: dialog.host.title
        titleObjectName: "promptTitle"
        warning: dialog.host.warning
        icon: dialog.host.warning ? "exclamationmark.triangle" : dialog.host.secret ? "lock" : dialog.isOpen || dialog.isSave ? "folder" : "folder.fill"

        Text {
            objectName: "promptMessage"
            width: parent.width
            visible: text !== ""
            text: dialog.host.message
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 13
            wrapMode: Text.WordWrap
        }

        // A one-line name.
        Rectangle {
            visible: dialog.isText
            width: 280 + 24; height: 24 + 12
            radius: 8
            color: Vesperin.vesperin
            border.width: 1
            border.color: field.activeFocus ? Vesperin.aurora : Vesperin.char
            SecretField {
                id: field
                objectName: "promptField"
                name: dialog.host.title
                hint: dialog.host.message
                secret: dialog.host.secret
                anchors.fill: parent
                anchors.leftMargin: 10; anchors.rightMargin: 10
                background: null
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13
                onAccepted: dialog.confirm()
                Keys.onEscapePressed: dialog.host.dismiss()
            }
        }

        // A pop-up of entries; the first is chosen at first.
        ComboBox {
            id: choice
            objectName: "promptChoice"
            visible: dialog.isChoice
            width: 280; height: 26 + 6
            model: dialog.host.choices
            currentIndex: dialog.host.choice
            font.family: Vesperin.sans; font.pixelSize: 13
        }

        // Files, folders, or both, or where a new file goes: what is chosen so far.
        Column {
            visible: dialog.isOpen || dialog.isSave
            width: parent.width
            spacing: 8
            Row {
                spacing: 10
                CTA {
                    id: pickSave
                    objectName: "promptPickSave"
                    visible: dialog.isSave
                    title: "Choose Location…"
                    icon: "folder"
                    ghost: true
                    small: true
                    onClicked: dialog.openSavePanel()
                }
                CTA {
                    id: pickFiles
                    objectName: "promptPickFiles"
                    visible: dialog.isOpen && dialog.host.pick !== "folders"
                    title: dialog.host.multiple ? "Choose Files…" : "Choose File…"
                    icon: "doc"
                    ghost: true
                    small: true
                    onClicked: dialog.openFilePanel(filePanel)
                }
                CTA {
                    id: pickFolder
                    objectName: "promptPickFolder"
                    visible: dialog.isOpen && dialog.host.pick !== "files"
                    title: "Choose Folder…"
                    icon: "folder"
                    ghost: true
                    small: true
                    onClicked: dialog.openFolderPanel()
                }
            }
            Text {
                objectName: "promptPicked"
                width: parent.width
                visible: dialog.picked.length > 0
                text: dialog.picked.length === 1 ? decodeURIComponent(String(dialog.picked[0]).replace("file://", ""))
                                                 : dialog.picked.length + " items chosen"
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 11
                elide: Text.ElideMiddle
            }
        }

        buttons: Repeater {
            id: buttonRepeater
            model: dialog.host.buttons
            CTA {
                required property string modelData
                required property int index
                objectName: "promptButton:" + index
                title: modelData
                small: true
                ghost: index !== 0
                disabled: index === 0 && (dialog.isOpen || dialog.isSave) && dialog.picked.length === 0
                onClicked: dialog.press(index)
            }
        }
    }

    // Where a file or a folder alone is asked for, choosing it answers the
    // question: the panel's own button then says what the question's first
    // button says ("Restore Here", "Copy here"), not Qt's "Open".
    readonly property string panelAccepts: host.pick !== "filesAndFolders" && host.buttons.length > 0
                                           ? host.buttons[0] : ""
    FilePanel {
        id: filePanel
        title: dialog.host.title
        acceptLabel: dialog.panelAccepts
        fileMode: dialog.host.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        // The kinds of file the question is for (none: every file).
        nameFilters: dialog.host.nameFilters
        currentFolder: ShellKit.homeFolder()
        onAccepted: dialog.take(selectedFiles)
        onRejected: dialog.panelUp = false
    }
    FilePanel {
        id: savePanel
        title: dialog.host.title
        fileMode: FileDialog.SaveFile
        acceptLabel: "Save"
        nameFilters: dialog.host.nameFilters
        // A typed name followed by Return saves.
        onVisibleChanged: if (visible) ShellKit.acceptOnReturn(savePanel)
        onAccepted: {
            dialog.picked = [selectedFile];
            dialog.confirm();
            dialog.panelUp = false;
        }
        onRejected: {
            dialog.panelUp = false;
            if (dialog.panelAlone && dialog.host.pending)
                dialog.host.dismiss();
        }
    }
    // The folder panel starts where the asker said, else at home. Qt's
    // panel heeds the folder it is given only the first time it shows (after
    // that it opens where it was left), so each opening has a panel of its
    // own, made anew (the last one goes as the next is made).
    property FolderPanel folderPanel: null
    function openFolderPanel() {
        if (folderPanel)
            folderPanel.destroy();
        folderPanel = folderPanelKind.createObject(dialog.parent) as FolderPanel;
        if (folderPanel)
            openPanel(folderPanel);
    }
    Component {
        id: folderPanelKind
        FolderPanel {
            title: dialog.host.title
            acceptLabel: dialog.panelAccepts
            currentFolder: String(dialog.host.folder) !== "" ? dialog.host.folder : ShellKit.homeFolder()
            onAccepted: dialog.take([selectedFolder])
            onRejected: dialog.panelUp = false
        }
    }
}
