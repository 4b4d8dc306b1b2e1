// The "Secure vault" tab: the files and folders chosen for a new vault, the
// key method and its passwords, the encrypt button with its status line, and
// the vaults already made. Everything shown is the vault state's; every
// action calls one of its operations.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Vault

Column {
    id: section
    readonly property FileActions fileActions: AppState.fileActions
    objectName: "vaultSection"
    required property VaultState vault
    readonly property bool fingerprintMethod: vault.encMethod === "touchID"
    readonly property int vaultCount: vaultRows.count

    width: parent ? parent.width : 600
    spacing: 16

    // 1. The figures.
    RowLayout {
        width: parent.width
        spacing: 12
        Repeater {
            model: EncryptKit.vaultMetrics(section.vault.encMethod, section.vaultCount)
            Metric {
                required property var modelData
                required property int index
                objectName: "vaultMetric" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                k: modelData.k
                v: modelData.v
                note: modelData.note
                valueSize: index === 0 ? 20 : 26
                valueColor: index === 0 ? Vesperin.sky : undefined
                mint: index === 2
            }
        }
    }

    // 2-4. The files to encrypt.
    SecLabel {
        objectName: "encItemsLabel"
        text: "Files to encrypt"
        count: EncryptKit.encItemsCount(section.vault.encCount, section.vault.encBytes)
    }
    Row {
        spacing: 10
        CTA {
            id: addButton
            objectName: "encAdd"
            title: "Add files or folders…"
            icon: "plus"
            small: true
            onClicked: section.vault.addEncFilesPanel()
        }
        CTA {
            objectName: "encClear"
            visible: section.vault.encCount > 0
            title: "Clear"
            icon: "xmark"
            ghost: true
            small: true
            // The button goes with the items: the keys go to "Add files or folders…".
            onClicked: {
                const keys = keyFocus.holds(this);
                section.vault.clearEncItems();
                if (keys)
                    keyFocus.give(addButton);
            }
        }
    }
    // The chosen items have a place of three rows (more scroll inside it),
    // so the key method and its passwords below stay put as items come and go.
    Item {
        objectName: "encItemsArea"
        width: parent.width
        height: 3 * (28 + 16) + 2 * 8
        Text {
            objectName: "encItemsEmpty"
            visible: section.vault.encCount === 0
            anchors.centerIn: parent
            text: "No files or folders chosen yet"
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        Flickable {
            id: encItemsView
            FocusReveal { flickable: encItemsView }
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: encItems.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: encItemsView.contentHeight > encItemsView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Column {
                id: encItems
                objectName: "encItems"
                visible: section.vault.encCount > 0
                width: encItemsView.width
                spacing: 8
                Repeater {
                    id: encItemRows
                    model: section.vault.encItems
                    onItemRemoved: (index, item) => rowKeys.going(encItemRows, index, item, "")
                    EncItemRow {
                        id: encRow
                        objectName: "encItem:" + encRow.name
                        onRemove: section.vault.removeEncItem(encRow.path)
                    }
                }
            }
        }
    }

    // 5-7. The key method and its panel.
    SecLabel {
        text: "Lock behind"
    }
    Row {
        spacing: 8
        Chip {
            objectName: "methodPasswords"
            icon: "key.horizontal"
            title: "Three passwords"
            active: !section.fingerprintMethod
            tabIndex: 0
            onChose: i => section.vault.encMethod = i === 0 ? "passwords" : "touchID"
        }
        Chip {
            objectName: "methodFingerprint"
            icon: "touchid"
            title: EncryptKit.fingerprintChip(section.vault.biometricsAvailable)
            active: section.fingerprintMethod
            disabled: !section.vault.biometricsAvailable
            tabIndex: 1
            onChose: i => section.vault.encMethod = i === 0 ? "passwords" : "touchID"
        }
    }
    Column {
        objectName: "passwordsPanel"
        visible: !section.fingerprintMethod
        width: parent.width
        spacing: 10
        Repeater {
            model: 3
            PasswordRow {
                id: encPasswordRow
                objectName: "encPassword" + encPasswordRow.index
                value: section.vault.encPasswords[encPasswordRow.index] ?? ""
                onEdited: text => section.vault.setEncPassword(encPasswordRow.index, text)
            }
        }
        Text {
            objectName: "passwordsCaption"
            width: parent.width
            text: EncryptKit.passwordsCaption
            wrapMode: Text.WordWrap
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        PortabilityNote {
            objectName: "passwordsNote"
            icon: "macbook.and.iphone"
            tint: Vesperin.aurora
            text: EncryptKit.passwordsNote
        }
    }
    Column {
        objectName: "fingerprintPanel"
        visible: section.fingerprintMethod
        width: parent.width
        spacing: 8
        Text {
            objectName: "fingerprintCaption"
            width: parent.width
            text: EncryptKit.fingerprintCaption
            wrapMode: Text.WordWrap
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        PortabilityNote {
            objectName: "fingerprintNote"
            icon: "lock.laptopcomputer"
            tint: Vesperin.sky
            text: EncryptKit.fingerprintNote
        }
    }

    // 8. The encrypt row.
    Item {
        width: parent.width
        height: encryptButton.height + 4
        Text {
            objectName: "encStatus"
            visible: section.vault.encStatus !== ""
            anchors.left: parent.left
            anchors.right: encryptControls.left
            anchors.rightMargin: 12
            anchors.verticalCenter: encryptControls.verticalCenter
            text: section.vault.encStatus
            elide: Text.ElideRight
            color: section.vault.encrypting ? Vesperin.sky : Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Row {
            id: encryptControls
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 6
            KorvaneLoader {
                objectName: "encSpinner"
                visible: section.vault.encrypting
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                accent: Vesperin.sky
                density: 6
            }
            CTA {
                id: encryptButton
                objectName: "encryptVault"
                title: "Encrypt vault"
                icon: "lock.fill"
                small: true
                disabled: section.vault.encCount === 0 || section.vault.encrypting
                onClicked: section.vault.buildVault()
            }
        }
    }

    // 9. The vaults.
    Column {
        objectName: "vaultList"
        visible: section.vaultCount > 0
        width: parent.width
        spacing: 10
        SecLabel {
            objectName: "vaultsLabel"
            text: "Your vaults"
            count: EncryptKit.count(section.vaultCount)
        }
        Repeater {
            id: vaultRows
            model: section.vault.vaults
            onItemRemoved: (index, item) => rowKeys.going(vaultRows, index, item, (item as VaultRow).placeOf(rowKeys.keysAt))
            VaultRow {
                id: vaultRow
                objectName: "vault:" + vaultRow.name
                unlocking: section.vault.unlocking
                onReveal: section.fileActions.showInFiles(vaultRow.path)
                onTrash: section.vault.removeVaultEntry(vaultRow.path)
                onUnlock: section.vault.openVault(vaultRow.path)
            }
        }
    }

    // A row that goes with the keys in it (an item removed, a vault moved to
    // the Trash; the vaults are listed anew after each change) would leave
    // them nowhere. They go, ringed, to the same place in the same vault
    // listed again, else in the row now in its place (the next), else in the
    // last row, else (none left) to "Add files or folders…".
    KeyFocus {
        id: keyFocus
    }
    RowKeys {
        id: rowKeys
        onGiveTo: (row, place) => {
            if (row instanceof VaultRow)
                (row as VaultRow).takeKeys(place);
            else
                (row as EncItemRow).takeKeys();
        }
        onNoRowLeft: addButton.forceActiveFocus(Qt.TabFocusReason)
    }
}
