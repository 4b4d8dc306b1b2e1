// The sheet that asks for a password vault's three passwords. The window
// shows it while a vault waits to be unlocked; the close button (like any
// dismissal) clears that, and "Unlock & decrypt" hands the passwords to the
// vault state, which closes it once all three are given; when it comes back
// (a password wrong or missing, the contents not restored) it says why.
// It comes up with the keys in the first password, so that it can be typed
// at once, also when it is back after a refusal (it is made anew each time
// it shows). Return in a field confirms nothing.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Vault

Item {
    id: sheet
    objectName: "vaultUnlockSheet"
    readonly property VaultState vault: AppState.vault

    implicitWidth: 440
    implicitHeight: column.implicitHeight
    width: 440
    height: implicitHeight

    SoftShadow {
        anchors.fill: parent
        radius: 14
        blur: 34
        offsetY: 14
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.charBright
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        // Header.
        Item {
            width: parent.width
            height: header.implicitHeight + 32
            Row {
                id: header
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.shield.fill"
                    size: 18
                    color: Vesperin.sky
                }
                Column {
                    width: header.width - 18 - 26 - 2 * header.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "unlockTitle"
                        width: parent.width
                        text: EncryptKit.sheetTitle(sheet.vault.unlockVaultName)
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        text: "Enter the three passwords in order"
                        elide: Text.ElideRight
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
                IconButton {
                    objectName: "unlockClose"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "xmark"
                    bold: true
                    help: "Close"
                    fill: Vesperin.onyx
                    onClicked: sheet.vault.dismissUnlock()
                }
            }
        }
        Hairline {
            width: parent.width
            lineColor: Vesperin.char
        }

        // Body.
        Item {
            width: parent.width
            height: body.implicitHeight + 32
            Column {
                id: body
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 9
                Repeater {
                    model: 3
                    PasswordRow {
                        id: unlockPasswordRow
                        objectName: "unlockPassword" + unlockPasswordRow.index
                        value: sheet.vault.unlockPasswords[unlockPasswordRow.index] ?? ""
                        onEdited: text => sheet.vault.setUnlockPassword(unlockPasswordRow.index, text)
                        // Before the window's dialog has opened the sheet this
                        // only marks the field as the one the keys go to; the
                        // opening then brings them there.
                        Component.onCompleted: if (unlockPasswordRow.index === 0) unlockPasswordRow.field.forceActiveFocus()
                    }
                }
                // Why the sheet is up again: said here, where the passwords
                // are typed, as well as in the window's toast.
                Text {
                    objectName: "unlockError"
                    visible: sheet.vault.unlockError !== ""
                    width: parent.width
                    text: sheet.vault.unlockError
                    color: Vesperin.signal
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    width: parent.width
                    height: unlockButton.height + 4
                    CTA {
                        id: unlockButton
                        objectName: "unlockConfirm"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        title: EncryptKit.sheetButton(sheet.vault.unlocking)
                        icon: "lock.open.fill"
                        small: true
                        disabled: sheet.vault.unlocking
                        onClicked: sheet.vault.confirmUnlock()
                    }
                }
            }
        }
    }
}
