// The Cloud Drives page: rclone's set-up while it is missing, the
// configured connections with their mount state and actions, and the grid of
// providers that opens the add-connection sheet. It keeps no state: it draws
// the cloud state and calls one of its operations per control. Every showing
// refreshes that state; the sheet shows exactly while the form is open, and
// dismissing it (Escape) cancels the form.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cloud

Rectangle {
    id: screen
    objectName: "cloudDrivesScreen"
    readonly property CloudState cloud: AppState.cloud
    readonly property bool sheetWanted: cloud.cloudAddProviderType !== ""

    color: Vesperin.vesperin

    Component.onCompleted: {
        cloud.refreshCloud();
        if (sheetWanted)
            addSheet.open();
    }
    onSheetWantedChanged: {
        if (sheetWanted)
            addSheet.open();
        else
            addSheet.close();
    }

    PageScaffold {
        anchors.fill: parent
        title: "Cloud Drives"
        sub: "Mount Dropbox, Google Drive, S3, Box and more into a “Korvane Drives” folder in your home, "
             + "where they behave like any other folder. Files stream on demand — each one downloads the first "
             + "time you open it. rclone mounts each drive through FUSE, with no kernel module to add and no "
             + "reboot. Your credentials stay in rclone's local config, never in the cloud."

        Column {
            width: parent.width
            spacing: 0

            CloudRcloneSection {
                id: rcloneSection
                visible: !screen.cloud.rcloneReady
                height: visible ? implicitHeight : 0
                cloud: screen.cloud
            }

            Column {
                objectName: "connectionsSection"
                visible: screen.cloud.remotes.count > 0
                width: parent.width
                spacing: 0
                SecLabel {
                    objectName: "connectionsLabel"
                    text: "Your connections"
                    count: Format.groupedText(screen.cloud.remotes.count)
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        id: remoteRows
                        model: screen.cloud.remotes
                        CloudRemoteRow {
                            cloud: screen.cloud
                        }
                        onItemRemoved: (index, item) => rowKeys.going(remoteRows, index, item, (item as CloudRemoteRow).placeOf(rowKeys.keysAt))
                    }
                }
            }

            SecLabel {
                objectName: "addDriveLabel"
                text: "Add a cloud drive"
            }
            Grid {
                objectName: "providerGrid"
                width: parent.width
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    id: providerCards
                    model: screen.cloud.providers
                    CloudProviderCard {
                        width: (parent.width - 12) / 2
                        available: screen.cloud.rcloneReady
                        onPicked: type => screen.cloud.startAddConnection(type)
                    }
                }
            }
        }
    }

    // A row that goes with the keys in it would leave them nowhere: the
    // connections are drawn anew whenever rclone's list changes, and a
    // connection removed from its row's menu takes its menu button with it.
    // The keys go, ringed, to the same place in the same connection drawn
    // again, else in the row now in its place (the next), else in the last
    // row, else (no connection left) to the first provider, which adds one.
    RowKeys {
        id: rowKeys
        onGiveTo: (row, place) => (row as CloudRemoteRow).takeKeys(place)
        onNoRowLeft: {
            const first = providerCards.count > 0 ? providerCards.itemAt(0) as CloudProviderCard : null;
            if (first)
                first.takeKeys();
        }
    }

    // rclone found ("Re-check", "Get rclone"): its set-up goes with the keys
    // on one of its buttons, which go on, ringed, to the first connection,
    // else to the first provider, which now adds a drive.
    KeyFocus { id: setupKeys }
    Connections {
        target: screen.cloud
        function onRcloneReadyChanged() {
            if (screen.cloud.rcloneReady && setupKeys.holds(rcloneSection))
                Qt.callLater(screen.keysAfterSetUp);
        }
    }
    function keysAfterSetUp() {
        const row = remoteRows.count > 0 ? remoteRows.itemAt(0) as CloudRemoteRow : null;
        if (row && row.visible) {
            row.takeKeys(row.mounted ? "reveal" : "mount");
            return;
        }
        const first = providerCards.count > 0 ? providerCards.itemAt(0) as CloudProviderCard : null;
        if (first)
            first.takeKeys();
    }

    Sheet {
        id: addSheet
        objectName: "cloudAddPopup"
        // Named by the sheet's heading, which follows the provider.
        title: addForm.title
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        // The keys go to the form as it opens, in its first entry (the name
        // proposed there selected, so that typing replaces it).
        firstFocus: addForm.firstInput
        selectFirst: true
        // A dismissal by Escape closes the form; a close that follows the
        // form closing has nothing left to cancel.
        onClosed: {
            if (screen.sheetWanted)
                screen.cloud.cancelAddConnection();
        }
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
        // No fade on the way out: the form is already cleared by then.
        background: Item {}
        contentItem: CloudAddSheet {
            id: addForm
            cloud: screen.cloud
            maxHeight: addSheet.parent ? addSheet.parent.height - 80 : 640
        }
    }
}
