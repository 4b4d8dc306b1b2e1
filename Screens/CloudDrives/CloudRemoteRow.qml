// One configured connection: its provider's tile, its name (with the
// "Mounted" pill), the provider or raw backend type, then its actions: show
// in Files and Eject when mounted, Mount when not, and the menu with
// "Remove connection". A busy row shows a spinner and disables its Mount or
// Eject; the menu stays available.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cloud

Rectangle {
    id: row
    required property CloudState cloud
    required property string name
    required property string providerName
    required property string symbol
    required property bool mounted
    required property bool busy
    objectName: "remoteRow:" + name

    readonly property color tint: mounted ? Vesperin.aurora : Vesperin.sky

    // Mount and Eject take each other's place: the keys on the one that
    // goes (Space or Return pressed it) go to the one that comes, ringed,
    // instead of staying on a button no longer shown.
    onMountedChanged: {
        const gone = row.mounted ? mountButton : ejectButton;
        if (gone.activeFocus)
            (row.mounted ? ejectButton : mountButton).forceActiveFocus(Qt.TabFocusReason);
    }

    // The place in the row of the control `at` is, or is inside ("" when
    // it is none of the row's), and the keys given to the control in that
    // place of this row, ringed: Mount and Eject stand for each other, and
    // a place this row does not show or that waits (the folder button of a
    // drive not mounted, a Mount while busy) gives them to the menu button.
    function placeOf(at: Item): string {
        const places = [["reveal", revealButton], ["eject", ejectButton], ["mount", mountButton], ["menu", menuButton]];
        for (let p = at; p; p = p.parent) {
            for (const [place, control] of places)
                if (p === control)
                    return place;
            if (p === row)
                return "menu";
        }
        return "";
    }
    function takeKeys(place: string) {
        const mountOrEject = row.mounted ? ejectButton : mountButton;
        if ((place === "mount" || place === "eject") && !mountOrEject.disabled)
            mountOrEject.forceActiveFocus(Qt.TabFocusReason);
        else if (place === "reveal" && row.mounted)
            revealButton.takeKeys();
        else
            menuButton.takeKeys();
    }

    width: parent ? parent.width : 600
    height: Math.max(36, lines.implicitHeight) + 24
    radius: 12
    color: Vesperin.onyx
    border.width: 1
    border.color: mounted ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3) : Vesperin.char

    Rectangle {
        id: tile
        objectName: "remoteTile"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 9
        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.3)
        Symbol {
            objectName: "remoteSymbol"
            readonly property string symbolName: row.symbol
            anchors.centerIn: parent
            name: row.symbol
            size: 17
            color: row.tint
        }
    }

    Column {
        id: lines
        anchors.left: tile.right
        anchors.leftMargin: 13
        anchors.right: actions.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Row {
            width: parent.width
            spacing: 7
            Text {
                id: nameText
                objectName: "remoteName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.width + 7 : 0))
                text: row.name
                elide: Text.ElideRight
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            DotPill {
                id: pill
                objectName: "mountedPill"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.mounted
                text: "Mounted"
                tint: Vesperin.aurora
                filled: true
                dot: true
            }
        }
        Text {
            objectName: "remoteProvider"
            width: parent.width
            text: row.providerName
            elide: Text.ElideRight
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 10
            font.weight: Font.Medium
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        CloudSpinner {
            objectName: "remoteSpinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.busy
        }
        CloudSquareButton {
            id: revealButton
            objectName: "revealMount"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.mounted
            icon: "folder"
            help: "Show in Files"
            // The row's buttons say which connection they are for.
            label: "Show " + row.name + " in Files"
            onClicked: row.cloud.revealMount(row.name)
        }
        CTA {
            id: ejectButton
            objectName: "ejectRemote"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.mounted
            small: true
            ghost: true
            icon: "eject"
            title: "Eject"
            Accessible.name: "Eject " + row.name
            disabled: row.busy
            onClicked: row.cloud.unmountRemote(row.name)
        }
        CTA {
            id: mountButton
            objectName: "mountRemote"
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.mounted
            small: true
            icon: "externaldrive.badge.plus"
            title: "Mount"
            Accessible.name: "Mount " + row.name
            disabled: row.busy || !row.cloud.rcloneReady
            onClicked: row.cloud.mountRemote(row.name)
        }
        CloudSquareButton {
            id: menuButton
            objectName: "remoteMenu"
            anchors.verticalCenter: parent.verticalCenter
            icon: "ellipsis"
            bold: true
            help: "More"
            label: "More for " + row.name
            onClicked: menu.popup(menuButton, menuButton.width - menu.width, menuButton.height + 4)
        }
    }

    BarMenu {
        id: menu
        name: "More for " + row.name
        // Destructive: drawn in the signal colour.
        MenuEntry {
            id: removeEntry
            objectName: "removeConnection"
            text: "Remove connection"
            symbol: "trash"
            onTriggered: row.cloud.removeCloudRemote(row.name)
            contentItem: Row {
                spacing: 9
                leftPadding: 4
                Symbol {
                    name: removeEntry.symbol
                    size: 13
                    color: Vesperin.signal
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: removeEntry.text
                    color: Vesperin.signal
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
