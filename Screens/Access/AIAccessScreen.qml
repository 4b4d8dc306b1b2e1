// AI access: how many files outside assistants may read and whether they may
// read at all, then three columns — the shared files, the connected tools and
// the permissions. At 980 wide or more the columns stand side by side and the
// permissions fold into a rail; narrower, they stack. The screen only reads
// AppState and calls its operations.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Item {
    id: accessScreen
    readonly property BridgeState bridge: AppState.bridge
    objectName: "aiAccessScreen"
    readonly property AccessState access: AppState.access
    readonly property bool wide: access.isWide(width)
    readonly property real permPanelWidth: 352

    // View state, afresh each time the screen is shown.
    property bool usageOpen: false
    property var expanded: ({})
    property var pageSize: ({})

    function toggleGroup(id) {
        const next = Object.assign({}, expanded);
        if (next[id])
            delete next[id];
        else
            next[id] = true;
        expanded = next;
    }
    function showMore(id) {
        const next = Object.assign({}, pageSize);
        next[id] = access.nextGroupLimit(pageSize[id]);
        pageSize = next;
    }
    function removeGroup(id) {
        access.removeSharedGroup(id);
        const next = Object.assign({}, expanded);
        delete next[id];
        expanded = next;
    }
    function clearAll() {
        access.clearNominations();
        expanded = {};
        pageSize = {};
    }

    // Stopping the sharing of what the keys were on (a file, a block, or
    // everything, by `remove`) takes it off the screen: the keys go on to
    // the control that followed `gone` in Tab order, or to `to` when given,
    // found by name once the lists are made anew.
    function removeKeepingKeys(gone: Item, remove, to: string) {
        let name = to || "";
        if (!name) {
            let next = gone.nextItemInFocusChain(true);
            while (next && within(next, gone))
                next = next.nextItemInFocusChain(true);
            name = next && within(next, accessScreen) && next.objectName !== "" ? next.objectName : "addFiles";
        }
        const byKeys = ShellKit.lastInputWasKey();
        remove();
        if (byKeys)
            Qt.callLater(() => {
                const target = shownNamed(accessScreen, name);
                if (target)
                    target.forceActiveFocus(Qt.TabFocusReason);
            });
    }
    function within(item: Item, outer: Item): bool {
        for (let p = item; p; p = p.parent)
            if (p === outer)
                return true;
        return false;
    }
    function shownNamed(from: Item, name: string): Item {
        for (let i = 0; i < from.children.length; ++i) {
            const c = from.children[i];
            if (!c.visible)
                continue;
            if (c.objectName === name)
                return c;
            const found = shownNamed(c, name);
            if (found)
                return found;
        }
        return null;
    }

    Component.onCompleted: {
        AppState.access.refreshLocalClients();
        access.prepareScreen();
        accessScreen.bridge.loadMCPEnabled();
    }

    Rectangle { anchors.fill: parent; color: Vesperin.pageBg }

    Flickable {
        id: scroller
        objectName: "accessScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
        FocusReveal { flickable: scroller }

        Item {
            id: page
            objectName: "accessPage"
            width: Math.min(scroller.width, 1320)
            x: (scroller.width - width) / 2
            height: content.implicitHeight + 30 + 60

            Column {
                id: content
                x: 34; y: 30
                width: page.width - 68
                spacing: 26

                AccessHeader {
                    width: parent.width
                }
                // One of the two layouts, made afresh when the width crosses 980.
                Repeater {
                    model: accessScreen.wide ? 1 : 0
                    Item {
                        id: row
                        width: content.width
                        // The open column, or the rail; the two other columns share the rest.
                        property real panelWidth: accessScreen.access.permOpen ? accessScreen.permPanelWidth : 58
                        // The keys on the rail as it opens the column, or in
                        // the column as it folds, go to what takes its place
                        // (both are kept shown until they have faded out).
                        KeyFocus { id: railKeys }
                        Connections {
                            target: accessScreen.access
                            function onPermOpenChanged() {
                                const open = accessScreen.access.permOpen;
                                if (!railKeys.holds(open ? rail : perms))
                                    return;
                                (open ? perms.collapseButton : rail).forceActiveFocus(
                                    ShellKit.lastInputWasKey() ? Qt.TabFocusReason : Qt.OtherFocusReason);
                            }
                        }
                        Behavior on panelWidth { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
                        readonly property real columnWidth: Math.max(0, (width - 36 - panelWidth) / 2)
                        implicitHeight: Math.max(files.implicitHeight, tools.implicitHeight,
                                                 accessScreen.access.permOpen ? perms.implicitHeight : rail.height)
                        FilesColumn {
                            id: files
                            width: row.columnWidth
                            screen: accessScreen
                        }
                        ToolsColumn {
                            id: tools
                            x: row.columnWidth + 18
                            width: row.columnWidth
                            screen: accessScreen
                        }
                        Item {
                            x: row.width - row.panelWidth
                            width: row.panelWidth
                            height: row.height
                            clip: true
                            PermissionsColumn {
                                id: perms
                                x: accessScreen.access.permOpen ? 0 : 40
                                width: accessScreen.permPanelWidth
                                visible: opacity > 0 || accessScreen.access.permOpen
                                opacity: accessScreen.access.permOpen ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
                                Behavior on x { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
                                screen: accessScreen
                                collapsible: true
                                accessOn: accessScreen.bridge.mcpEnabled
                                libraryOn: accessScreen.bridge.libraryMetaEnabled
                            }
                            PermRail {
                                id: rail
                                visible: opacity > 0 || !accessScreen.access.permOpen
                                opacity: accessScreen.access.permOpen ? 0 : 1
                                Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
                            }
                        }
                    }
                }
                Repeater {
                    model: accessScreen.wide ? 0 : 1
                    Column {
                        width: content.width
                        spacing: 28
                        FilesColumn { width: parent.width; screen: accessScreen }
                        ToolsColumn { width: parent.width; screen: accessScreen }
                        PermissionsColumn {
                            width: parent.width
                            screen: accessScreen
                            collapsible: false
                            accessOn: accessScreen.bridge.mcpEnabled
                            libraryOn: accessScreen.bridge.libraryMetaEnabled
                        }
                    }
                }
            }
        }
    }
}
