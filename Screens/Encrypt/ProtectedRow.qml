// One protected item of the unlocked list: its kind, name and lock date, its
// password (bullets until revealed) with reveal and copy buttons, and the
// ways to open, show or forget its locked copy.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property string name
    required property bool isDir
    required property var date
    required property string password
    required property string lockPath
    // Whether the password shows in clear.
    property bool shown: false
    signal toggleShown()
    signal copy()
    signal reveal()
    signal openTo()
    signal remove(bool trashLock)

    readonly property color sky: Vesperin.sky

    // Which of the row's buttons `at` is ("" for none), and the keys given
    // to the button at such a place (see RowKeys).
    function placeOf(at: Item): string {
        const places = [["eye", eyeButton], ["copy", copyButton], ["reveal", revealButton], ["more", moreButton],
                        ["unlock", unlockButton]];
        for (let p = at; p; p = p.parent)
            for (const [place, control] of places)
                if (p === control)
                    return place;
        return "";
    }
    function takeKeys(place: string) {
        if (place === "eye")
            eyeButton.takeKeys();
        else if (place === "copy")
            copyButton.takeKeys();
        else
            (place === "reveal" ? revealButton : place === "unlock" ? unlockButton : moreButton)
                .forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : 400
    implicitHeight: Math.max(32, info.implicitHeight, unlockButton.height) + 26
    height: implicitHeight
    radius: 12
    color: Qt.rgba(sky.r, sky.g, sky.b, 0.04)
    border.width: 1
    border.color: Qt.rgba(sky.r, sky.g, sky.b, 0.3)

    component PlainButton: Item {
        id: plain
        property string icon
        property string help
        // What a screen reader calls it (by default its tooltip).
        property string label: help
        signal clicked()
        function takeKeys() { plainMouse.forceActiveFocus(Qt.TabFocusReason); }
        objectName: "plainButton"
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        Symbol {
            anchors.centerIn: parent
            name: plain.icon
            size: 11
            color: plainMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
        }
        PressArea {
            Accessible.name: plain.label
            id: plainMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: plain.clicked()
        }
        ToolTip.visible: plainMouse.containsMouse
        ToolTip.text: plain.help
        ToolTip.delay: 500
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 13

        Rectangle {
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            radius: 8
            color: Qt.rgba(row.sky.r, row.sky.g, row.sky.b, 0.12)
            Symbol {
                objectName: "protectedIcon"
                anchors.centerIn: parent
                name: row.isDir ? "folder.fill" : "doc.fill"
                size: 15
                color: Vesperin.sky
            }
        }
        Column {
            id: info
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 3
            Text {
                objectName: "protectedName"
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
                objectName: "protectedDetail"
                width: parent.width
                text: EncryptKit.protectedDetail(row.isDir, row.date)
                elide: Text.ElideRight
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }

        // The password pill.
        Rectangle {
            Layout.preferredWidth: pill.implicitWidth + 16
            Layout.preferredHeight: pill.implicitHeight + 8
            radius: 7
            color: Vesperin.vesperin
            RowLayout {
                id: pill
                anchors.centerIn: parent
                spacing: 6
                Text {
                    objectName: "protectedPassword"
                    // As wide as twelve bullets, so the pills line up row under row.
                    Layout.preferredWidth: Math.max(64, bulletsWidth.advanceWidth)
                    TextMetrics {
                        id: bulletsWidth
                        font.family: Vesperin.mono
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        text: "\u2022".repeat(12)
                    }
                    text: row.shown ? row.password : EncryptKit.bullets(row.password)
                    elide: Text.ElideRight
                    color: row.shown ? Vesperin.sky : Vesperin.fgMuted
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
                PlainButton {
                    id: eyeButton
                    objectName: "protectedEye"
                    icon: row.shown ? "eye.slash" : "eye"
                    help: row.shown ? "Hide" : "Reveal password"
                    // The row's buttons say which item they are for.
                    label: (row.shown ? "Hide the password of " : "Reveal the password of ") + row.name
                    onClicked: row.toggleShown()
                }
                PlainButton {
                    id: copyButton
                    objectName: "protectedCopy"
                    icon: "doc.on.doc"
                    help: "Copy password"
                    label: "Copy the password of " + row.name
                    onClicked: row.copy()
                }
            }
        }
        IconButton {
            id: revealButton
            objectName: "protectedReveal"
            icon: "folder"
            iconSize: 11
            help: "Show locked copy in Files"
            label: "Show the locked copy of " + row.name + " in Files"
            onClicked: row.reveal()
        }
        IconButton {
            id: moreButton
            objectName: "protectedMore"
            icon: "ellipsis"
            bold: true
            help: ""
            label: "More for " + row.name
            onClicked: menu.popup(moreButton, 0, moreButton.height + 4)
        }
        CTA {
            id: unlockButton
            objectName: "protectedUnlock"
            title: "Unlock…"
            Accessible.name: "Unlock " + row.name + "…"
            icon: "lock.open"
            ghost: true
            small: true
            onClicked: row.openTo()
        }
    }

    BarMenu {
        id: menu
        objectName: "protectedMenu"
        name: "More for " + row.name
        MenuEntry {
            text: "Unlock to…"
            symbol: "lock.open"
            onTriggered: row.openTo()
        }
        MenuSeparator {}
        MenuEntry {
            text: "Remove from list"
            symbol: "minus.circle"
            onTriggered: row.remove(false)
        }
        MenuEntry {
            text: "Remove && trash locked copy"
            symbol: "trash"
            onTriggered: row.remove(true)
        }
    }
}
