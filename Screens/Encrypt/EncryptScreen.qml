// The Encrypt page: two tabs, "Secure vault" (files sealed into one
// encrypted vault) and "Quick lock" (a password zip beside each chosen item,
// the passwords kept in the protected list). The tab lives in the vault
// state, so it survives leaving the page; the passwords revealed in the list
// live here, so they survive switching tabs and are gone when the page is
// left. Each showing relists the vault folder and asks again whether a
// fingerprint can be checked. The vault unlock sheet is the window's.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Vault

Rectangle {
    id: screen
    objectName: "encryptScreen"
    readonly property VaultState vault: AppState.vault
    // The ids (lock paths) of the protected items whose password shows in clear.
    property var revealed: []

    function toggleRevealed(id: string) {
        const next = screen.revealed.slice();
        const at = next.indexOf(id);
        if (at >= 0)
            next.splice(at, 1);
        else
            next.push(id);
        screen.revealed = next;
    }

    color: Vesperin.vesperin

    // The listing asks for the fingerprint reader's state too.
    Component.onCompleted: vault.refreshVaults()

    PageScaffold {
        anchors.fill: parent
        title: "Encrypt"
        sub: EncryptKit.subtitle

        Column {
            width: parent.width
            spacing: 20

            Row {
                objectName: "encryptTabs"
                // The two tabs, one stop to the keys (see Chip).
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Encrypt"
                spacing: 8
                Chip {
                    objectName: "tabVault"
                    tab: true
                    icon: "lock.shield"
                    title: "Secure vault"
                    active: screen.vault.encTab === "vault"
                    tabIndex: 0
                    onChose: i => screen.vault.encTab = i === 0 ? "vault" : "quick"
                }
                Chip {
                    objectName: "tabQuick"
                    tab: true
                    icon: "lock.doc"
                    title: "Quick lock"
                    active: screen.vault.encTab !== "vault"
                    tabIndex: 1
                    onChose: i => screen.vault.encTab = i === 0 ? "vault" : "quick"
                }
            }

            VaultSection {
                visible: screen.vault.encTab === "vault"
                vault: screen.vault
            }
            QuickSection {
                visible: screen.vault.encTab !== "vault"
                vault: screen.vault
                revealed: screen.revealed
                onToggleRevealed: id => screen.toggleRevealed(id)
                onLockTable: {
                    screen.vault.lockRegistry();
                    screen.revealed = [];
                }
            }
        }
    }
}
