// The projects drawer: every saved document, templates first, newest first
// within each group. A row opens its project; its menu clones it, starts a
// new document from a template, marks or unmarks it as a template, renames
// it, shows its folder or deletes it. The header starts a fresh document.
// The drawer's container (its width, rule and slide) belongs to the preview.
// From the keyboard the list is one stop, as the studio's other lists are:
// the keys land on a row (the open project's as it comes), Up and Down walk
// the rows over the group labels, Home and End go to the first and the last,
// Return or Space opens the row, and Tab goes on to the row's menu button.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: drawer
    objectName: "studioProjectsDrawerContent"
    property StudioState studio: null
    property StudioScreenController controller: null
    // Where the keys go in a project opened from the drawer by them (the
    // screen's choice for a document that has just come up); none, or one
    // not shown, sends them back to the Projects button.
    property Item keysInDocument: null

    function close() {
        if (drawer.controller)
            drawer.controller.showProjects = false;
    }

    // Opened by a key, the drawer takes the keys on its first control,
    // ringed; opened by the pointer, they stay where they were. Escape in it
    // closes it, and closing gives the keys in it back to the control that
    // had them before (the Projects button).
    readonly property bool open: drawer.controller !== null && drawer.controller.showProjects
    KeyFocus { id: keyFocus }
    property Item keysBefore: null
    readonly property Item keysAt: drawer.Window.window ? drawer.Window.window.activeFocusItem : null
    onKeysAtChanged: {
        if (!drawer.open && drawer.keysAt && !keyFocus.holds(drawer))
            drawer.keysBefore = drawer.keysAt;
    }
    // (Taken once the drawer shows: it slides in from beyond the edge, and a
    // control not yet shown gets no ring.)
    property bool keysWanted: false
    onOpenChanged: {
        drawer.keysWanted = drawer.open && ShellKit.lastInputWasKey();
        if (drawer.open) {
            list.keysOnProject = "";
            list.placeKeys();
        }
        Qt.callLater(drawer.open ? drawer.takeKeys : drawer.giveKeysBack);
    }
    function takeKeys() {
        if (!drawer.open || !drawer.keysWanted || !drawer.visible)
            return;
        drawer.keysWanted = false;
        newButton.forceActiveFocus(Qt.TabFocusReason);
    }
    // A project was opened from the drawer by the keys (or a screen
    // reader): closing, the drawer hands them to the opened document.
    property bool keysToDocument: false
    function giveKeysBack() {
        const inDocument = drawer.keysToDocument;
        drawer.keysToDocument = false;
        // Not when they have gone on meanwhile to a control outside it.
        if (drawer.open || (drawer.keysAt && !keyFocus.holds(drawer)))
            return;
        const opened = drawer.keysInDocument;
        const back = inDocument && opened && opened.visible && opened.enabled ? opened : drawer.keysBefore;
        if (!back || !back.visible || !back.enabled)
            return;
        back.forceActiveFocus(Qt.TabFocusReason);
    }
    Keys.onEscapePressed: event => {
        event.accepted = true;
        drawer.close();
    }
    // Runs a row command; opening, cloning and new-from-template close the
    // drawer, renaming asks for the new name first. `byKeys`: the keys (or a
    // screen reader) asked for it, and go on into the project it opens.
    function run(projectID: string, name: string, command: string, byKeys: bool) {
        if (!drawer.studio)
            return;
        if (command === "rename") {
            if (drawer.controller) {
                drawer.controller.projectNameDraft = name;
                drawer.controller.renamingProject = projectID;
            }
            return;
        }
        // (Told before the command runs: the opened project redraws the
        // rows, the one with the keys among them.)
        drawer.keysToDocument = byKeys;
        const row = list.rowOf(projectID);
        if (drawer.studio.runProjectCommand(projectID, command)) {
            drawer.close();
            return;
        }
        drawer.keysToDocument = false;
        if (byKeys)
            drawer.keepKeysOnRows(projectID, row);
    }

    // A command of a row's menu that leaves the drawer open (a template
    // marked, a project deleted) draws the rows anew, the menu's button
    // among them, and the menu would hand the keys back to nothing: once it
    // has let them go, they go to the project's row again, else to the row
    // now in its place, else (no row left) to New.
    property var keysForRow: null
    function keepKeysOnRows(projectID: string, row: int) {
        drawer.keysForRow = { project: projectID, row: row };
        Qt.callLater(drawer.landKeysOnRow);
    }
    function landKeysOnRow() {
        const left = drawer.keysForRow;
        if (!left || keyFocus.heldByPopup())
            return;
        drawer.keysForRow = null;
        // (A button that stayed has them back.)
        if (!drawer.open || keyFocus.holds(drawer))
            return;
        const rows = drawer.studio ? drawer.studio.projectDrawer : null;
        let at = list.rowOf(left.project);
        if (at < 0 && rows)
            at = rows.nextProjectRow(left.row - 1, 1);
        if (at < 0 && rows)
            at = rows.nextProjectRow(left.row, -1);
        if (at < 0) {
            newButton.forceActiveFocus(Qt.TabFocusReason);
            return;
        }
        list.currentIndex = at;
        list.forceLayout();
        if (list.currentItem)
            list.currentItem.forceActiveFocus(Qt.TabFocusReason);
    }
    Connections {
        target: keyFocus
        enabled: drawer.keysForRow !== null
        function onKeysAtChanged() { Qt.callLater(drawer.landKeysOnRow); }
    }

    // The list's times read "5 minutes ago": they are brought up to date
    // whenever the drawer opens.
    onVisibleChanged: {
        if (visible && studio)
            studio.refreshProjectDrawer();
        if (visible)
            Qt.callLater(drawer.takeKeys);
    }

    Item {
        id: header
        width: parent.width
        height: 18 + 20
        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "PROJECTS"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AbstractButton {
                id: newButton
                objectName: "studioDrawerNew"
                Accessible.name: "New"
                Accessible.description: ToolTip.text
                height: 18
                width: newLabel.implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                background: Item {}
                contentItem: Row {
                    id: newLabel
                    spacing: 4
                    Symbol { name: "plus"; size: 8; weight: 1.6; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "New"
                        color: Vesperin.aurora
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                ToolTip.visible: hovered
                ToolTip.delay: 800
                ToolTip.text: "Start a fresh document — the current one stays saved"
                onClicked: {
                    drawer.close();
                    if (drawer.controller)
                        drawer.controller.showNewDoc = true;
                }
            }
            AbstractButton {
                objectName: "studioDrawerClose"
                Accessible.name: "Close"
                width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                background: Item {}
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; size: 9; weight: 1.6; color: Vesperin.fgFaint } }
                onClicked: drawer.close()
            }
        }
    }
    Hairline { id: rule; anchors.top: header.bottom; width: parent.width }

    Text {
        objectName: "studioDrawerEmpty"
        visible: drawer.studio !== null && drawer.studio.projectDrawer.projectCount === 0
        anchors.top: rule.bottom
        anchors.topMargin: 12
        x: 12
        width: parent.width - 24
        text: "No saved projects yet. Documents save here automatically as you build them."
        color: Vesperin.fgMuted
        font.family: Vesperin.sans; font.pixelSize: 12
        lineHeight: 1.15
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        objectName: "studioDrawerList"
        visible: drawer.studio !== null && drawer.studio.projectDrawer.projectCount > 0
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        spacing: 2
        clip: true
        model: drawer.studio ? drawer.studio.projectDrawer : null
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        Accessible.role: Accessible.List
        Accessible.name: "Projects"

        // The row the keys are on is always a project's, never a group's
        // label: the one they were on when the rows come again, else the
        // open project's, else the first.
        property string keysOnProject: ""
        function rowOf(projectID: string): int {
            const rows = drawer.studio ? drawer.studio.projectDrawer : null;
            return rows && projectID !== "" ? rows.rowOfProject(projectID) : -1;
        }
        function placeKeys() {
            const rows = drawer.studio ? drawer.studio.projectDrawer : null;
            if (!rows || list.count === 0)
                return;
            let at = list.rowOf(list.keysOnProject);
            if (at < 0)
                at = rows.currentRow();
            if (at < 0)
                at = rows.nextProjectRow(-1, 1);
            if (at >= 0 && at !== list.currentIndex)
                list.currentIndex = at;
        }
        function moveKeys(step: int, event: KeyEvent) {
            const rows = drawer.studio ? drawer.studio.projectDrawer : null;
            event.accepted = true;
            const to = rows ? rows.nextProjectRow(list.currentIndex, step) : -1;
            if (to >= 0)
                list.currentIndex = to;
        }
        onCurrentIndexChanged: {
            const rows = drawer.studio ? drawer.studio.projectDrawer : null;
            const id = rows ? rows.projectAt(list.currentIndex) : "";
            if (id !== "")
                list.keysOnProject = id;
            list.positionViewAtIndex(list.currentIndex, ListView.Contain);
        }
        onCountChanged: Qt.callLater(list.placeKeys)
        Component.onCompleted: list.placeKeys()
        Connections {
            target: drawer.studio ? drawer.studio.projectDrawer : null
            function onModelReset() { Qt.callLater(list.placeKeys); }
        }
        Keys.onUpPressed: event => list.moveKeys(-1, event)
        Keys.onDownPressed: event => list.moveKeys(1, event)
        Keys.onPressed: event => {
            const rows = drawer.studio ? drawer.studio.projectDrawer : null;
            if (!rows || (event.key !== Qt.Key_Home && event.key !== Qt.Key_End))
                return;
            event.accepted = true;
            const to = event.key === Qt.Key_Home ? rows.nextProjectRow(-1, 1) : rows.nextProjectRow(list.count, -1);
            if (to >= 0)
                list.currentIndex = to;
        }

        // A row of the list: a group's label, or a project, which reads as
        // an item of the list to a screen reader (its name, its metadata
        // line, ticked for the open project) and which a click, Return,
        // Space or a screen reader's press opens.
        delegate: Item {
            id: entry
            required property int index
            required property bool isSection
            required property string label
            required property string projectID
            required property string name
            required property string meta
            required property bool isCurrent
            required property bool isTemplate
            required property var menu
            objectName: isSection ? "studioDrawerSection:" + label : "studioDrawerRow:" + name
            width: list.width
            height: isSection ? sectionLabel.implicitHeight + (index === 0 ? 2 : 8) + 4 : 40
            Accessible.role: entry.isSection ? Accessible.StaticText : Accessible.ListItem
            Accessible.name: entry.isSection ? entry.label : entry.name
            Accessible.description: entry.isSection ? "" : entry.meta
            Accessible.checkable: !entry.isSection
            Accessible.checked: entry.isCurrent
            Accessible.onPressAction: if (!entry.isSection) entry.open(true)
            // The list's one stop is its current row (and, as Qt requires of
            // the item with the keys, the row that has them).
            activeFocusOnTab: !entry.isSection && (entry.ListView.isCurrentItem || entry.activeFocus)
            function open(byKeys: bool) {
                drawer.run(entry.projectID, entry.name, "open", byKeys);
            }
            function openByKey(event: KeyEvent) {
                if (entry.isSection || event.isAutoRepeat)
                    return;
                event.accepted = true;
                entry.open(true);
            }
            Keys.onReturnPressed: event => entry.openByKey(event)
            Keys.onEnterPressed: event => entry.openByKey(event)
            Keys.onSpacePressed: event => entry.openByKey(event)
            // Ringed while the row itself has the keys (not its menu
            // button), just inside it, where the list's edges cannot cut it.
            FocusRing {
                target: entry
                gap: -2
            }

            Text {
                id: sectionLabel
                visible: entry.isSection
                x: 8
                y: entry.index === 0 ? 2 : 8
                text: entry.label
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium; font.letterSpacing: 1
            }

            Rectangle {
                id: row
                visible: !entry.isSection
                anchors.fill: parent
                radius: 8
                color: entry.isCurrent ? Qt.rgba(Vesperin.auroraSoft.r, Vesperin.auroraSoft.g, Vesperin.auroraSoft.b,
                                                 Vesperin.auroraSoft.a * 0.6)
                                       : rowMouse.containsMouse ? Vesperin.onyx : "transparent"

                MouseArea {
                    id: rowMouse
                    objectName: "studioDrawerOpen:" + entry.name
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: entry.open(false)
                }

                Rectangle {
                    id: tile
                    objectName: "studioDrawerTile"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28; radius: 6
                    color: entry.isCurrent ? Vesperin.auroraSoft : Vesperin.onyx
                    Symbol {
                        anchors.centerIn: parent
                        name: entry.isTemplate ? "square.on.square.dashed" : "doc.richtext"
                        size: 11
                        color: entry.isCurrent || entry.isTemplate ? Vesperin.aurora : Vesperin.fgMuted
                    }
                }
                Column {
                    anchors.left: tile.right
                    anchors.leftMargin: 9
                    anchors.right: dot.visible ? dot.left : menuButton.left
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        text: entry.name
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "studioDrawerMeta"
                        width: parent.width
                        text: entry.meta
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                }
                GlowDot {
                    id: dot
                    objectName: "studioDrawerCurrent"
                    visible: entry.isCurrent
                    anchors.right: menuButton.left
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    color: Vesperin.aurora
                    diameter: 5
                }
                // Named for its row's project, so that a screen reader
                // tells the rows' buttons apart; Tab reaches it from its row
                // while the row is the list's stop, and the window's stock
                // ring shows on it.
                AbstractButton {
                    id: menuButton
                    activeFocusOnTab: entry.ListView.isCurrentItem || menuButton.activeFocus
                    objectName: "studioDrawerMenu:" + entry.name
                    Accessible.name: "More for " + entry.name
                    Accessible.description: ToolTip.text
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 800
                    ToolTip.text: "Open, clone, rename or delete this project"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 18
                    background: Item {}
                    contentItem: Item { Symbol { anchors.centerIn: parent; name: "ellipsis"; size: 9; weight: 1.6; color: Vesperin.fgFaint } }
                    onClicked: rowMenu.openFor(menuButton, entry.projectID, entry.name, entry.menu)
                }
            }
        }
    }

    // The row menu, filled with the entries of the row it opens for.
    BarMenu {
        id: rowMenu
        objectName: "studioDrawerRowMenu"
        name: "More for " + rowMenu.projectName
        property string projectID
        property string projectName

        function openFor(button: Item, projectID: string, name: string, entries: var) {
            while (rowMenu.count > 0) {
                const old = rowMenu.itemAt(0);
                rowMenu.removeItem(old);
                old.destroy();
            }
            rowMenu.projectID = projectID;
            rowMenu.projectName = name;
            for (const e of entries) {
                if (e.dividerBefore)
                    rowMenu.addItem(separator.createObject(null));
                rowMenu.addItem(menuEntry.createObject(null, { text: e.text, command: e.command, destructive: e.destructive }));
            }
            // Under the row's menu button, its right edges lined up.
            rowMenu.popup(button, button.width - rowMenu.width, button.height + 2);
        }
    }
    Component {
        id: menuEntry
        MenuEntry {
            id: it
            property string command
            onTriggered: drawer.run(rowMenu.projectID, rowMenu.projectName, it.command, ShellKit.lastInputWasKey())
        }
    }
    Component {
        id: separator
        MenuSeparator {
            contentItem: Rectangle { implicitHeight: 1; color: Vesperin.char }
        }
    }

    // The rename sheet, open while the screen names a project to rename.
    Sheet {
        id: renameSheet
        objectName: "studioRenameProject"
        title: "Rename project"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        visible: drawer.controller !== null && drawer.controller.renamingProject !== ""
        onClosed: {
            if (drawer.controller)
                drawer.controller.renamingProject = "";
        }
        firstFocus: renameField
        padding: 20
        background: Rectangle { color: Vesperin.onyx; radius: 12; border.width: 1; border.color: Vesperin.char }
        contentItem: Column {
            spacing: 12
            Text {
                text: "Rename project"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            TextField {
                id: renameField
                objectName: "studioRenameProjectField"
                Accessible.name: placeholderText
                width: 260
                placeholderText: "Project name"
                text: drawer.controller ? drawer.controller.projectNameDraft : ""
                onTextEdited: drawer.controller.projectNameDraft = text
                color: Vesperin.fg
                placeholderTextColor: Vesperin.fgFaint
                font.family: Vesperin.sans; font.pixelSize: 12
                selectByMouse: true
                background: Rectangle { radius: 6; color: Vesperin.vesperin; border.width: 1; border.color: Vesperin.char }
                onAccepted: renameButton.clicked()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                CTA {
                    objectName: "studioRenameProjectCancel"
                    title: "Cancel"
                    ghost: true; small: true
                    onClicked: drawer.controller.renamingProject = ""
                }
                CTA {
                    id: renameButton
                    objectName: "studioRenameProjectConfirm"
                    title: "Rename"
                    small: true
                    onClicked: {
                        const c = drawer.controller;
                        if (c && drawer.studio && c.renamingProject !== "")
                            drawer.studio.renameProject(c.renamingProject, c.projectNameDraft);
                        if (c)
                            c.renamingProject = "";
                    }
                }
            }
        }
    }
}
