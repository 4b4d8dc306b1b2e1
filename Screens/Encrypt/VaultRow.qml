// One vault of the vault folder: its name, how it opens, how many items and
// how large it is, and its buttons (show in Files, move to the Trash, unlock).
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property string path
    required property string name
    required property string method
    required property var files
    required property var size
    // Every row's unlock button waits while a vault is being decrypted.
    property bool unlocking: false
    signal reveal()
    signal trash()
    signal unlock()

    readonly property color sky: Vesperin.sky

    // Which of the row's buttons `at` is (or is in): "reveal", "trash",
    // "unlock", or "" for none of them.
    function placeOf(at: Item): string {
        const places = [["reveal", revealButton], ["trash", trashButton], ["unlock", unlockButton]];
        for (let p = at; p; p = p.parent)
            for (const [place, control] of places)
                if (p === control)
                    return place;
        return "";
    }
    // Gives the keys to the button at `place` (an unlock that can't be
    // pressed now: the trash button beside it).
    function takeKeys(place: string) {
        const control = place === "reveal" ? revealButton
                      : place === "unlock" && !unlockButton.disabled ? unlockButton : trashButton;
        control.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 400
    implicitHeight: Math.max(34, info.implicitHeight, unlockButton.height) + 26
    height: implicitHeight
    radius: 12
    color: Qt.rgba(sky.r, sky.g, sky.b, 0.04)
    border.width: 1
    border.color: Qt.rgba(sky.r, sky.g, sky.b, 0.3)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 13
        Rectangle {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            radius: 9
            color: Qt.rgba(row.sky.r, row.sky.g, row.sky.b, 0.12)
            border.width: 1
            border.color: Qt.rgba(row.sky.r, row.sky.g, row.sky.b, 0.3)
            Symbol {
                anchors.centerIn: parent
                name: "lock.shield.fill"
                size: 16
                color: Vesperin.sky
            }
        }
        Column {
            id: info
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 3
            Text {
                objectName: "vaultName"
                width: parent.width
                text: row.name
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                objectName: "vaultDetail"
                width: parent.width
                text: EncryptKit.vaultDetail(row.method, Number(row.files), Number(row.size))
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 11
                font.weight: Font.Medium
            }
        }
        IconButton {
            id: revealButton
            objectName: "vaultReveal"
            icon: "folder"
            help: "Show in Files"
            // The row's buttons say which vault they are for.
            label: "Show " + row.name + " in Files"
            onClicked: row.reveal()
        }
        IconButton {
            id: trashButton
            objectName: "vaultTrash"
            icon: "trash"
            help: "Move this vault to the Trash"
            label: "Move " + row.name + " to the Trash"
            onClicked: row.trash()
        }
        CTA {
            id: unlockButton
            objectName: "vaultUnlock"
            title: EncryptKit.vaultUnlockTitle(row.method)
            Accessible.name: unlockButton.title.replace("Unlock", "Unlock " + row.name)
            icon: "lock.open"
            ghost: true
            small: true
            disabled: row.unlocking
            onClicked: row.unlock()
        }
    }
}
