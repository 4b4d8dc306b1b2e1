// The "Quick lock" tab: one password, the buttons that lock chosen files or
// folders with it (a password zip beside each), and the protected list,
// which shows only after the person is checked. The page keeps which
// passwords are revealed (`revealed`); this tab asks it to change them.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Vault

Column {
    id: section
    objectName: "quickSection"
    required property VaultState vault
    // The ids (lock paths) of the rows whose password shows in clear.
    property var revealed: []
    signal toggleRevealed(string id)
    signal lockTable()

    readonly property int protectedCount: protectedRows.count
    readonly property bool fingerprint: vault.biometricsAvailable

    width: parent ? parent.width : 600
    spacing: 16

    // 1. The figures.
    RowLayout {
        width: parent.width
        spacing: 12
        Repeater {
            model: EncryptKit.quickMetrics(section.vault.registryUnlocked, section.fingerprint, section.protectedCount)
            Metric {
                required property var modelData
                required property int index
                objectName: "quickMetric" + index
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

    // 2-5. The password, the lock buttons and the status line.
    SecLabel {
        text: "Set a password, then lock"
    }
    Rectangle {
        width: Math.min(320, parent.width)
        height: Math.max(16, quickField.implicitHeight) + 20
        radius: 9
        color: Vesperin.onyx
        border.width: 1
        border.color: quickField.activeFocus ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.6) : Vesperin.char
        Symbol {
            id: keySymbol
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "key.horizontal"
            size: 13
            color: Vesperin.sky
        }
        SecretField {
            id: quickField
            objectName: "quickPassword"
            name: placeholderText
            hint: ""
            anchors.left: keySymbol.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            placeholderText: "Password for this item"
            placeholderTextColor: Vesperin.fgFaint
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            selectByMouse: true
            background: Item {}
            text: section.vault.quickPassword
            onTextEdited: section.vault.quickPassword = text
        }
    }
    Row {
        spacing: 10
        CTA {
            id: lockFilesButton
            objectName: "lockFiles"
            title: "Lock files…"
            icon: "doc.fill"
            small: true
            disabled: section.vault.quickLocking
            onClicked: section.vault.quickLock(false)
        }
        CTA {
            objectName: "lockFolders"
            title: "Lock folders…"
            icon: "folder.fill"
            small: true
            ghost: true
            disabled: section.vault.quickLocking
            onClicked: section.vault.quickLock(true)
        }
        KorvaneLoader {
            objectName: "quickSpinner"
            visible: section.vault.quickLocking
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            accent: Vesperin.sky
            density: 6
        }
    }
    Text {
        objectName: "quickStatus"
        visible: section.vault.quickStatus !== ""
        width: parent.width
        text: section.vault.quickStatus
        wrapMode: Text.WordWrap
        color: section.vault.quickLocking ? Vesperin.sky : Vesperin.fgMuted
        font.family: Vesperin.mono
        font.pixelSize: 11
        font.weight: Font.Medium
    }

    // 6. What quick lock is, plainly.
    PortabilityNote {
        objectName: "quickNote"
        icon: "doc.on.doc"
        tint: Vesperin.sky
        text: EncryptKit.quickNote
    }

    // 7-8. The protected list.
    SecLabel {
        objectName: "protectedLabel"
        text: "Protected files & folders"
        count: EncryptKit.protectedCount(section.vault.registryUnlocked, section.protectedCount)
    }
    LockedCard {
        id: lockedCard
        objectName: "lockedCard"
        visible: !section.vault.registryUnlocked
        fingerprint: section.fingerprint
        opening: section.vault.registryOpening
        onUnlock: if (!section.vault.registryUnlocked) section.vault.unlockRegistry()
    }
    // Once the list opens, the card goes with its button; keys that were on
    // it go on, ringed, to the control after it.
    KeyFocus { id: keyFocus }
    Connections {
        target: section.vault
        function onRegistryUnlockedChanged() {
            if (section.vault.registryUnlocked && keyFocus.holds(lockedCard))
                Qt.callLater(section.keysPastLockedCard);
        }
    }
    function keysPastLockedCard() {
        const next = lockedCard.nextItemInFocusChain(true);
        if (keyFocus.holds(lockedCard))
            keyFocus.give(next);
    }
    Text {
        objectName: "protectedEmpty"
        visible: section.vault.registryUnlocked && section.protectedCount === 0
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        text: EncryptKit.emptyList
        wrapMode: Text.WordWrap
        color: Vesperin.fgFaint
        font.family: Vesperin.sans
        font.pixelSize: 12
    }
    Item {
        visible: section.vault.registryUnlocked && section.protectedCount > 0
        width: parent.width
        height: lockTable.height
        Row {
            id: lockTable
            objectName: "lockTable"
            anchors.right: parent.right
            spacing: 5
            height: 22
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "lock"
                size: 11
                color: lockMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Lock table"
                color: lockMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 11
                font.weight: Font.Medium
            }
        }
        PressArea {
            Accessible.name: "Lock table"
            id: lockMouse
            objectName: "lockTableButton"
            anchors.fill: lockTable
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: section.lockTable()
        }
    }
    Column {
        objectName: "protectedList"
        // Rows exist only while the list is unlocked (the state empties it on locking).
        visible: section.vault.registryUnlocked
        width: parent.width
        spacing: 10
        Repeater {
            id: protectedRows
            model: section.vault.protectedItems
            onItemRemoved: (index, item) => rowKeys.going(protectedRows, index, item,
                                                         (item as ProtectedRow).placeOf(rowKeys.keysAt))
            ProtectedRow {
                id: protectedRow
                objectName: "protected:" + protectedRow.name
                shown: section.revealed.indexOf(protectedRow.lockPath) >= 0
                onToggleShown: {
                    section.vault.touchRegistry();
                    section.toggleRevealed(protectedRow.lockPath);
                }
                onCopy: {
                    section.vault.touchRegistry();
                    section.vault.copyProtectedPassword(protectedRow.lockPath);
                }
                onReveal: {
                    section.vault.touchRegistry();
                    section.vault.revealProtected(protectedRow.lockPath);
                }
                onOpenTo: {
                    section.vault.touchRegistry();
                    section.vault.openProtected(protectedRow.lockPath);
                }
                onRemove: trashLock => {
                    section.vault.touchRegistry();
                    section.vault.removeProtected(protectedRow.lockPath, trashLock);
                }
            }
        }
    }

    // A row removed from its menu, or the list written again after a change,
    // would leave the keys that were in it nowhere: they go, ringed, to the
    // same button of the same item, else of the row now in its place, else
    // of the last row, and with none left to "Lock files…", which adds one.
    RowKeys {
        id: rowKeys
        onGiveTo: (row, place) => (row as ProtectedRow).takeKeys(place)
        onNoRowLeft: lockFilesButton.forceActiveFocus(Qt.TabFocusReason)
    }
}
