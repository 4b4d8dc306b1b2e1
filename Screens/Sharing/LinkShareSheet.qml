// The question a korvane://share link raises: any program can open such a
// link, so the paths it names are shared with outside assistants only after
// the user has seen them and said yes. Paths in sensitive places are marked:
// they are never shared, whatever the answer. Escape, a click outside and
// "Cancel" share nothing.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: host
    objectName: "linkShareHost"
    readonly property LinkSharePrompt prompt: AppState.linkShare
    readonly property var paths: prompt.linkSharePaths || []
    readonly property int blocked: {
        let n = 0
        for (const p of paths)
            if (AppState.access.isSensitivePath(p))
                ++n
        return n
    }

    Sheet {
        id: sheet
        objectName: "linkShareSheet"
        title: "Share with your assistant?"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(540, (parent ? parent.width : 540) - 48)
        modal: true
        dim: true
        padding: 0
        visible: !!host.prompt.linkShareOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // The keys go to the question as it opens (Tab stays inside, Escape
        // answers it), starting on Cancel: Return shares nothing.
        firstFocus: cancelButton
        // A dismissal is an answer too: nothing is shared.
        onClosed: if (host.prompt.linkShareOpen) host.prompt.cancelLinkShare()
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
            implicitHeight: body.implicitHeight + 56
            Column {
                id: body
                x: 28; y: 28
                width: parent.width - 56
                spacing: 14

                Row {
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        width: 36; height: 36; radius: 10
                        color: Vesperin.vesperin
                        border.width: 1; border.color: Vesperin.charBright
                        Symbol { anchors.centerIn: parent; name: "point.3.connected.trianglepath.dotted"; size: 16; color: Vesperin.aurora }
                    }
                    Text {
                        objectName: "linkShareTitle"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        width: parent.width - 48
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Share with your assistant?"
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 19; font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                }
                // What is asked, read out as the question is (the dialog's
                // name says only its title).
                Text {
                    objectName: "linkShareLead"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    text: "A link asks Korvane to let outside AI assistants read "
                          + (host.paths.length === 1 ? "this item" : "these " + Format.groupedText(host.paths.length) + " items")
                          + ", content included. A folder shares every indexed file in it. Share only what you expected to share."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }

                Rectangle {
                    width: parent.width
                    height: Math.min(list.contentHeight, 6 * 30) + 12
                    radius: 10
                    color: Vesperin.vesperin
                    border.width: 1; border.color: Vesperin.char
                    ListView {
                        id: list
                        objectName: "linkSharePaths"
                        // The items asked for, each a row a screen reader reads
                        // by its place, the private ones saying so. The list is
                        // a stop of the keys: the arrows, Page Up and Down, Home
                        // and End walk its rows, each heard and scrolled into
                        // view as the keys reach it, so that every item asked
                        // for can be read before answering, not only the first
                        // six on show.
                        Accessible.role: Accessible.List
                        Accessible.name: "Items asked for"
                        activeFocusOnTab: true
                        keyNavigationEnabled: true
                        // At once, not at the list's slow glide after its row.
                        onCurrentIndexChanged: if (list.activeFocus) list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                        Keys.onPressed: event => {
                            const page = Math.max(1, Math.floor(list.height / 30) - 1);
                            let to = -1;
                            if (event.key === Qt.Key_Home)
                                to = 0;
                            else if (event.key === Qt.Key_End)
                                to = list.count - 1;
                            else if (event.key === Qt.Key_PageDown)
                                to = Math.min(list.count - 1, list.currentIndex + page);
                            else if (event.key === Qt.Key_PageUp)
                                to = Math.max(0, list.currentIndex - page);
                            if (to < 0)
                                return;
                            event.accepted = true;
                            list.currentIndex = to;
                        }
                        x: 12; y: 6
                        width: parent.width - 24
                        height: parent.height - 12
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: host.paths
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: list.contentHeight > list.height + 1 }
                        delegate: Item {
                            id: pathRow
                            required property string modelData
                            readonly property bool sensitive: AppState.access.isSensitivePath(modelData)
                            objectName: "linkSharePath"
                            Accessible.role: Accessible.ListItem
                            Accessible.name: Format.abbreviated(pathRow.modelData)
                            Accessible.description: pathRow.sensitive ? "never shared" : ""
                            width: list.width
                            height: 30
                            // Drawn just inside the row, which the list's edges
                            // would cut, while the keys are on it.
                            FocusRing {
                                target: pathRow
                                gap: -2
                                targetRadius: 6
                                shown: pathRow.activeFocus
                            }
                            Symbol {
                                id: mark
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                name: parent.sensitive ? "lock.fill" : "doc"
                                size: 12
                                color: parent.sensitive ? Vesperin.solar : Vesperin.fgFaint
                            }
                            Text {
                                anchors.left: mark.right; anchors.leftMargin: 8
                                anchors.right: note.left; anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: Format.abbreviated(pathRow.modelData)
                                color: parent.sensitive ? Vesperin.fgFaint : Vesperin.fg
                                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                                elide: Text.ElideMiddle
                            }
                            Text {
                                id: note
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                visible: parent.sensitive
                                width: visible ? implicitWidth : 0
                                text: "never shared"
                                color: Vesperin.solar
                                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.DemiBold
                            }
                        }
                    }
                }

                Text {
                    objectName: "linkShareNote"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    text: host.blocked > 0
                          ? "Keys, passwords, browser profiles and Korvane’s own data are never shared: "
                            + (host.blocked === 1 ? "1 item above stays private." : Format.groupedText(host.blocked) + " items above stay private.")
                          : "Keys, passwords, browser profiles and Korvane’s own data are never shared."
                    color: Vesperin.fgFaint
                    font.family: Vesperin.sans; font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }

                Item {
                    width: parent.width
                    height: shareButton.height
                    Row {
                        anchors.right: parent.right
                        spacing: 10
                        CTA {
                            id: cancelButton
                            objectName: "linkShareCancel"
                            title: "Cancel"
                            ghost: true
                            small: true
                            onClicked: host.prompt.cancelLinkShare()
                        }
                        CTA {
                            id: shareButton
                            objectName: "linkShareConfirm"
                            title: "Share"
                            icon: "point.3.connected.trianglepath.dotted"
                            small: true
                            onClicked: host.prompt.confirmLinkShare()
                        }
                    }
                }
            }
        }
    }
}
