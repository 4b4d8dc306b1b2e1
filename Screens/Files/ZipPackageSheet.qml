// The question before files are packaged as one .zip: an optional password
// (blank, or at least 4 characters) and where to save it. The state object
// proposes the name and folder and writes the zip; a refused password is said
// here and the sheet stays. Escape, a click outside and "Cancel" write nothing.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvane.Theme
import Korvane.Shell

Item {
    id: host
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "packageHost"
    readonly property int count: host.fileActions.packageItemCount
    // What the sheet says is wrong with the answer, until it changes.
    property string problem: ""

    function choosePlace() {
        host.problem = host.fileActions.packagePasswordProblem(password.text);
        if (host.problem !== "")
            return;
        // The proposed place each time: a name typed into the dialog last
        // time comes back as a bare path, which would otherwise leave the
        // dialog on that name in the working folder.
        saveDialog.currentFolder = host.fileActions.packageFolder;
        saveDialog.selectedFile = host.fileActions.packageFolder + "/" + encodeURIComponent(host.fileActions.packageProposedName);
        saveDialog.open();
    }
    function finish(url) {
        host.problem = host.fileActions.confirmPackage(password.text, url);
    }

    Sheet {
        id: sheet
        objectName: "packageSheet"
        title: "Package as .zip"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, (parent ? parent.width : 460) - 48)
        modal: true
        dim: true
        padding: 0
        visible: !!host.fileActions.packagePromptOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // The keys go to the password as it opens, each time an empty one.
        firstFocus: password
        onOpened: {
            password.text = "";
            host.problem = "";
        }
        onClosed: if (host.fileActions.packagePromptOpen) host.fileActions.cancelPackage()
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }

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

        contentItem: Item {
            implicitHeight: body.implicitHeight + 48
            Column {
                id: body
                x: 24; y: 24
                width: parent.width - 48
                spacing: 14

                Row {
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        width: 36; height: 36; radius: 10
                        color: Vesperin.vesperin
                        border.width: 1; border.color: Vesperin.charBright
                        Symbol { anchors.centerIn: parent; name: "doc.zipper"; size: 16; color: Vesperin.aurora }
                    }
                    Column {
                        width: parent.width - 48
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            text: "Package as .zip"
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.Bold
                        }
                        Text {
                            objectName: "packageLead"
                            width: parent.width
                            text: "Bundle " + Format.groupedText(host.count) + (host.count === 1 ? " item" : " items")
                                  + " into a single .zip. Leave the password blank for no password — any password you set is saved in Encrypt so you can look it up later."
                            color: Vesperin.fgMuted
                            font.family: Vesperin.sans; font.pixelSize: 12
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                SecretField {
                    id: password
                    objectName: "packagePassword"
                    name: "Password"
                    hint: "Optional, at least 4 characters"
                    width: parent.width
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    placeholderText: "Password (optional, 4+ characters)"
                    font.family: Vesperin.sans; font.pixelSize: 13
                    color: Vesperin.fg
                    placeholderTextColor: Vesperin.fgFaint
                    onTextChanged: host.problem = ""
                    onAccepted: host.choosePlace()
                    background: Rectangle {
                        radius: 8
                        color: Vesperin.vesperin
                        border.width: 1
                        border.color: host.problem !== "" ? Vesperin.solar : (password.activeFocus ? Vesperin.aurora : Vesperin.char)
                    }
                }
                Text {
                    objectName: "packageProblem"
                    width: parent.width
                    visible: host.problem !== ""
                    // An alert to a screen reader, which says it as it shows.
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    text: host.problem
                    color: Vesperin.solar
                    font.family: Vesperin.sans; font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }

                Item {
                    width: parent.width
                    height: chooseButton.height
                    Row {
                        anchors.right: parent.right
                        spacing: 10
                        CTA {
                            objectName: "packageCancel"
                            title: "Cancel"
                            ghost: true
                            small: true
                            onClicked: host.fileActions.cancelPackage()
                        }
                        CTA {
                            id: chooseButton
                            objectName: "packageChoose"
                            title: "Choose location…"
                            icon: "folder"
                            small: true
                            onClicked: host.choosePlace()
                        }
                    }
                }
            }
        }
    }

    FilePanel {
        id: saveDialog
        objectName: "packageSaveDialog"
        fileMode: FileDialog.SaveFile
        title: "Package as .zip"
        acceptLabel: "Package"
        nameFilters: ["Zip archives (*.zip)"]
        // Nothing is ever replaced: a taken name gets " 2" instead.
        options: FileDialog.DontConfirmOverwrite
        onAccepted: host.finish(selectedFile)
        // A typed name followed by Return packages.
        onVisibleChanged: if (visible) ShellKit.acceptOnReturn(saveDialog)
    }
}
