// A chooser of several folders. The folder dialog takes one folder at a time,
// so the chosen ones gather on a card, where more can be added and any can be
// taken off again; the accept button hands on all of them, in the order they
// were chosen. Opening shows the folder dialog at once (in `startFolder`,
// else in the home folder); cancelling it before anything was chosen, or
// cancelling the card, is `rejected`.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Shell

Sheet {
    id: picker
    objectName: "folderPicker"
    property string acceptLabel: "Add"
    property string startFolder: ""
    // Whether the dialog may make new folders.
    property bool createFolders: true
    // The chosen folders' URLs.
    property var chosen: []
    readonly property alias currentFolder: dialog.currentFolder
    readonly property alias dialogOpen: dialog.visible
    signal picked(var urls)
    signal rejected()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    modal: true
    dim: true
    // The card has the keys (and keeps Tab) once the folder dialog over it
    // is gone; a screen reader announces it by the picker's title.
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }

    // The folder in a URL as the screens write paths (the home folder as ~).
    function shownPath(url) {
        const path = decodeURIComponent(String(url).replace("file://", ""));
        const homePath = decodeURIComponent(String(ShellKit.homeFolder()).replace("file://", ""));
        if (path === homePath)
            return "~";
        return path.startsWith(homePath + "/") ? "~" + path.slice(homePath.length) : path;
    }
    function add(url) {
        const all = chosen.filter(u => String(u) !== String(url));
        all.push(url);
        chosen = all;
    }
    function remove(url) {
        chosen = chosen.filter(u => String(u) !== String(url));
    }
    function chooseAnother() {
        dialog.currentFolder = startFolder !== "" ? "file://" + startFolder : ShellKit.homeFolder();
        dialog.open();
    }
    function accept() {
        if (chosen.length === 0)
            return;
        const urls = chosen;
        answered = true;
        close();
        picked(urls);
    }
    function cancel() {
        close();
    }

    // Set once the choice was handed on; any other closing is a cancel.
    property bool answered: false
    onAboutToShow: {
        answered = false;
        chosen = [];
    }
    // The folder dialog opens once the card is up: the card takes the keys
    // as it shows, so a dialog opened before would be left without them,
    // its list and buttons out of reach of Tab and the arrows.
    onOpened: chooseAnother()
    onClosed: {
        dialog.close();
        chosen = [];
        if (!answered) {
            answered = true;
            rejected();
        }
    }

    background: Item {
        SoftShadow {
            anchors.fill: parent
            radius: 16
            blur: 34
            offsetY: 14
            color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.charBright
        }
    }

    contentItem: Column {
        id: body
        objectName: "folderPickerCard"
        topPadding: 24
        bottomPadding: 24
        leftPadding: 24
        rightPadding: 24
        spacing: 12
        readonly property real inner: picker.width - 48

        Row {
            width: body.inner
            spacing: 12
            Rectangle {
                width: 36; height: 36; radius: 10
                color: Vesperin.vesperin
                border.width: 1; border.color: Vesperin.charBright
                Symbol { anchors.centerIn: parent; name: "folder"; size: 16; color: Vesperin.aurora }
            }
            Text {
                objectName: "folderPickerTitle"
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                text: picker.title
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
        }

        // The chosen folders, each with a button that takes it off.
        Column {
            width: body.inner
            spacing: 6
            Repeater {
                model: picker.chosen
                Rectangle {
                    id: chosenRow
                    required property var modelData
                    objectName: "chosenFolder:" + picker.shownPath(modelData)
                    width: body.inner
                    height: 34
                    radius: 8
                    Accessible.role: Accessible.ListItem
                    Accessible.name: picker.shownPath(modelData)
                    color: Vesperin.vesperin
                    border.width: 1
                    border.color: Vesperin.char
                    Symbol {
                        id: folderIcon
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "folder.fill"
                        size: 13
                        color: Vesperin.aurora
                    }
                    Text {
                        anchors.left: folderIcon.right
                        anchors.leftMargin: 8
                        anchors.right: removeButton.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: picker.shownPath(chosenRow.modelData)
                        elide: Text.ElideMiddle
                        color: Vesperin.fg
                        font.family: Vesperin.mono; font.pixelSize: 12
                    }
                    AbstractButton {
                        id: removeButton
                        objectName: "removeChosen:" + picker.shownPath(chosenRow.modelData)
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24; height: 24
                        Accessible.name: "Remove " + picker.shownPath(chosenRow.modelData)
                        onClicked: picker.remove(chosenRow.modelData)
                        contentItem: Symbol {
                            name: "xmark"
                            size: 11
                            color: removeButton.hovered ? Vesperin.fg : Vesperin.fgMuted
                        }
                        background: null
                    }
                }
            }
            Text {
                visible: picker.chosen.length === 0
                text: "No folder chosen yet."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
        }

        CTA {
            id: chooseAnotherButton
            objectName: "chooseAnotherFolder"
            title: picker.chosen.length === 0 ? "Choose Folder…" : "Choose Another Folder…"
            icon: "folder.badge.plus"
            ghost: true
            small: true
            onClicked: picker.chooseAnother()
        }

        Item { width: 1; height: 4 }
        Hairline { width: body.inner }

        Item {
            width: body.inner
            height: buttons.height
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 10
                CTA {
                    objectName: "folderPickerCancel"
                    title: "Cancel"
                    small: true
                    ghost: true
                    onClicked: picker.cancel()
                }
                CTA {
                    id: acceptButton
                    objectName: "folderPickerAccept"
                    title: picker.acceptLabel
                    small: true
                    disabled: picker.chosen.length === 0
                    onClicked: picker.accept()
                }
            }
        }
    }

    FolderPanel {
        id: dialog
        objectName: "folderPickerDialog"
        title: picker.title
        acceptLabel: "Choose"
        options: picker.createFolders ? 0 : FolderDialog.ReadOnly
        // The dialog gives the keys back to nothing it knows of: a folder
        // chosen leaves them on the card's answer, one more not chosen on
        // "Choose Another Folder…", ringed.
        onAccepted: {
            picker.add(selectedFolder);
            Qt.callLater(() => acceptButton.forceActiveFocus(Qt.TabFocusReason));
        }
        // Closed before anything was chosen: the whole choice is cancelled.
        onRejected: {
            if (picker.chosen.length === 0)
                picker.cancel();
            else
                Qt.callLater(() => chooseAnotherButton.forceActiveFocus(Qt.TabFocusReason));
        }
    }
}
