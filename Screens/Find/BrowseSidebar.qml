// The left side of Browse: "All files" and the sources in the user's order
// (offline, busy, a refresh button under the pointer; dragged onto another
// source to reorder them), the mounted cloud drives, and the type groups
// with their extensions and a button for a new group of the user's own.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: sidebar
    readonly property LibraryFacts facts: AppState.facts
    objectName: "browseSidebar"
    readonly property FindState find: AppState.find
    readonly property LibrarySearch search: AppState.search
    // The source under the pointer, and the one being dragged (view-local).
    property string hoveredSourcePath: ""
    property string draggedSourcePath: ""
    // The header's "New type group" button was pressed; the screen presents the sheet.
    signal newTypeGroupRequested()

    color: Vesperin.onyx
    implicitWidth: 220

    // Each time Browse shows, the drives of the sources and the mounted cloud
    // drives are looked at again.
    onVisibleChanged: if (visible) {
        AppState.sources.refreshSourceConnectivity();
        AppState.cloud.refreshCloud();
    }
    Component.onCompleted: if (visible) AppState.cloud.refreshCloud()

    // The open type groups are the search sidebar's too.
    function toggleType(group) {
        find.typeFacets.toggleExpanded(group);
    }

    Flickable {
        id: flick
        FocusReveal { flickable: flick }
        anchors.fill: parent
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            x: 14
            width: flick.width - 28
            topPadding: 18
            bottomPadding: 18

            SectionHeader { text: "SOURCES" }
            SideRow {
                objectName: "browseAllFiles"
                label: "All files"
                count: Format.groupedText(sidebar.facts.totalIndexed)
                on: sidebar.find.sourceScope === null && sidebar.find.browsePath === null
                    && sidebar.find.typeFilter === null
                onClicked: sidebar.find.pickAllSources()
            }

            // The source rows. One area over all of them takes the pointer, so
            // a drag keeps going while the rows are rebuilt in the new order.
            Item {
                width: parent.width
                height: sources.height
                Column {
                    id: sources
                    width: parent.width
                    Repeater {
                        model: AppState.sources.indexedSources
                        delegate: SourceRow {}
                    }
                }
                MouseArea {
                    id: sourcesMouse
                    objectName: "browseSourcesMouse"
                    anchors.fill: sources
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: sidebar.draggedSourcePath !== "" ? Qt.ClosedHandCursor : Qt.PointingHandCursor
                    property point pressedAt
                    property string pressedSource: ""

                    function rowAt(y) {
                        const row = sources.childAt(1, y);
                        return row && row.location !== undefined ? row : null;
                    }
                    onPositionChanged: mouse => {
                        const row = rowAt(mouse.y);
                        if (row)
                            sidebar.hoveredSourcePath = row.location;
                        if (!pressed || pressedSource === "")
                            return;
                        if (sidebar.draggedSourcePath === "" && Math.abs(mouse.y - pressedAt.y) >= 6)
                            sidebar.draggedSourcePath = pressedSource;
                        if (sidebar.draggedSourcePath !== "" && row && row.location !== sidebar.draggedSourcePath)
                            AppState.sources.moveRoot(sidebar.draggedSourcePath, row.location);
                    }
                    onExited: sidebar.hoveredSourcePath = ""
                    onPressed: mouse => {
                        const row = rowAt(mouse.y);
                        pressedAt = Qt.point(mouse.x, mouse.y);
                        pressedSource = row ? row.location : "";
                    }
                    onReleased: {
                        pressedSource = "";
                    }
                    onClicked: mouse => {
                        if (sidebar.draggedSourcePath !== "") {
                            sidebar.draggedSourcePath = "";
                            return;
                        }
                        const row = rowAt(mouse.y);
                        if (!row)
                            return;
                        if (row.refreshShown && mouse.x >= sources.width - 28) {
                            if (!AppState.sources.scanning)
                                AppState.sources.indexFolder(row.location, true);
                            return;
                        }
                        sidebar.find.pickSource(row.location);
                    }
                    onCanceled: {
                        pressedSource = "";
                        sidebar.draggedSourcePath = "";
                    }
                }
            }

            // Cloud drives mounted under "Korvane Drives" in the home folder.
            Column {
                objectName: "browseCloudDrives"
                width: parent.width
                visible: cloudRepeater.count > 0
                SectionHeader { text: "CLOUD DRIVES"; topPadding: 20 }
                Repeater {
                    id: cloudRepeater
                    model: Array.from(AppState.cloud.cloudMounted).sort()
                    delegate: SideRow {
                        required property string modelData
                        readonly property string folder: sidebar.find.cloudDrivePath(modelData)
                        objectName: "browseCloud:" + modelData
                        symbol: "cloud.fill"
                        label: modelData
                        on: sidebar.find.browsePath !== null
                            && (sidebar.find.browsePath === folder || sidebar.find.browsePath.startsWith(folder + "/"))
                        tooltip: "Browse " + modelData + " (mounted cloud drive)"
                        onClicked: sidebar.find.browseRoot(folder)
                    }
                }
            }

            // The types header, with the button that opens the "New type group" sheet.
            Item {
                width: parent.width
                height: typesHeader.implicitHeight
                SectionHeader { id: typesHeader; text: "TYPES"; topPadding: 20 }
                AbstractButton {
                    id: newTypeButton
                    objectName: "newTypeGroupButton"
                    Accessible.name: "New type group"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    y: 20 + (typesHeader.implicitHeight - 29 - height) / 2
                    width: 18; height: 18
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "New type group"
                    ToolTip.delay: 500
                    contentItem: Symbol {
                        name: "plus"
                        size: 10
                        weight: 1.5
                        color: Vesperin.aurora
                    }
                    background: null
                    onClicked: sidebar.newTypeGroupRequested()
                }
            }
            Repeater {
                model: Object.keys(sidebar.facts.groupCounts)
                delegate: TypeRow {}
            }
        }
    }

    component SectionHeader: Text {
        leftPadding: 8
        bottomPadding: 9
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1.4
        color: Vesperin.fgFaint
    }

    // A plain sidebar row: label, an optional count, highlighted when on.
    component SideRow: Pressable {
        id: side
        property string label
        property string count: ""
        property string symbol: ""
        property string tooltip: ""
        property bool on: false
        signal clicked()
        width: parent ? parent.width : 0
        height: 32
        radius: 8
        color: on ? Vesperin.auroraSoft : (sideHover.hovered ? Vesperin.char : "transparent")
        // A row to assistive technologies: what it shows and its count,
        // picked when pressed.
        Accessible.role: Accessible.ListItem
        Accessible.name: side.count === "" ? side.label : side.label + ", " + side.count
        Accessible.selectable: true
        Accessible.selected: side.on
        onActivated: side.clicked()
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: sideCount.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                visible: side.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: side.symbol
                size: 11
                color: side.on ? Vesperin.aurora : Vesperin.sky
            }
            Text {
                width: parent.width - (side.symbol !== "" ? 19 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: side.label
                elide: Text.ElideMiddle
                color: side.on ? Vesperin.aurora : Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
            }
        }
        Text {
            id: sideCount
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: side.count
            color: side.on ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.7) : Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
        HoverHandler { id: sideHover }
        ToolTip.visible: side.tooltip !== "" && sideHover.hovered
        ToolTip.text: side.tooltip
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: side.clicked()
        }
    }

    // One source: its mark, name and count; offline in the signal colour,
    // a spinner while indexed, the refresh button under the pointer. The
    // pointer reaches it through the area over all the rows; the keys pick
    // it as they pick "All files".
    component SourceRow: Pressable {
        id: src
        required property string name
        required property string location
        readonly property bool offline: sidebar.search.offlineSourcePaths.indexOf(location) >= 0
        readonly property bool busy: AppState.sources.indexingFolder === location
                                     || AppState.sources.refreshingPath === location
        readonly property bool hovered: sidebar.hoveredSourcePath === location
        readonly property bool refreshShown: hovered && !offline && !busy
        readonly property bool on: sidebar.find.sourceScope === location
                                   || (sidebar.find.sourceScope === null && sidebar.find.browsePath === location)
        readonly property color tint: offline ? Vesperin.signal : Vesperin.aurora
        readonly property string shownName: name.indexOf("/") >= 0 ? location.substring(location.lastIndexOf("/") + 1) : name

        objectName: "browseSource:" + shownName
        visible: location !== ""
        width: parent ? parent.width : 0
        height: visible ? 32 : 0
        radius: 8
        color: on ? (offline ? Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.12) : Vesperin.auroraSoft)
                  : (sidebar.draggedSourcePath === location ? Vesperin.char : "transparent")
        border.width: sidebar.draggedSourcePath === location ? 1 : 0
        border.color: Vesperin.charBright
        Accessible.role: Accessible.ListItem
        // Named as a source, apart from a type group of the same name.
        Accessible.name: "Source " + shownName + ", " + Format.groupedText(sidebar.facts.rootCounts[location] || 0)
                         + (offline ? ", drive not connected" : "")
        Accessible.selectable: true
        Accessible.selected: on
        onActivated: sidebar.find.pickSource(location)

        Item {
            id: mark
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 9
            Rectangle {
                visible: !src.offline
                anchors.centerIn: parent
                width: 5; height: 5; radius: 2.5
                color: Vesperin.aurora
            }
            Symbol {
                visible: src.offline
                anchors.centerIn: parent
                name: "xmark.circle.fill"
                size: 9
                color: Vesperin.signal
            }
        }
        Text {
            anchors.left: mark.right
            anchors.leftMargin: 8
            anchors.right: trailing.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: src.shownName
            elide: Text.ElideMiddle
            color: src.tint
            font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(18, countText.implicitWidth)
            height: 18
            BusyIndicator {
                visible: src.busy
                running: visible
                anchors.centerIn: parent
                width: 16; height: 16
            }
            Text {
                id: countText
                visible: !src.busy && !src.refreshShown
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Format.groupedText(sidebar.facts.rootCounts[src.location] || 0)
                color: Qt.rgba(src.tint.r, src.tint.g, src.tint.b, 0.7)
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
            Symbol {
                objectName: "browseSourceRefresh"
                visible: src.refreshShown
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.clockwise"
                size: 10
                weight: 2
                color: Vesperin.aurora
                opacity: AppState.sources.scanning ? 0.4 : 1
            }
        }
        ToolTip.visible: hovered && (offline || refreshShown) && sidebar.draggedSourcePath === ""
        ToolTip.delay: 600
        ToolTip.text: offline ? "Drive not connected — click to search this source offline"
                              : "Refresh this source now (checks for new & changed files)"
    }

    // A type group: the disclosure, the group with its count, and when open
    // its extensions. A right click offers to prepare the group for AI.
    component TypeRow: Column {
        id: typeRow
        objectName: "browseTypeRow:" + group
        required property string modelData
        readonly property string group: modelData
        readonly property bool expanded: sidebar.find.typeFacets.expandedList.indexOf(group) >= 0
        // Read again for another source scope.
        readonly property var extensions: expanded ? (sidebar.find.sourceScope, sidebar.find.browseExtensions(group)) : []
        width: parent ? parent.width : 0

        Item {
            width: parent.width
            height: 32
            Item {
                id: disclosure
                objectName: "browseTypeDisclosure:" + typeRow.group
                width: 14
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    anchors.centerIn: parent
                    name: typeRow.expanded ? "chevron.down" : "chevron.right"
                    size: 9
                    weight: 2
                    color: Vesperin.fgFaint
                }
                PressArea {
                    Accessible.name: "Show file types of " + typeRow.group
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: sidebar.toggleType(typeRow.group)
                }
                HoverHandler { id: disclosureHover }
                ToolTip.visible: disclosureHover.hovered
                ToolTip.text: "Show file types"
            }
            SideRow {
                id: typeSide
                objectName: "browseType:" + typeRow.group
                anchors.left: disclosure.right
                anchors.leftMargin: 2
                width: parent.width - 16
                label: typeRow.group
                count: {
                    // Scoped counts while a source is chosen.
                    sidebar.find.scopedGroupCounts; sidebar.facts.groupCounts;
                    return Format.groupedText(sidebar.find.displayGroupCount(typeRow.group));
                }
                on: sidebar.find.typeFilter === typeRow.group && sidebar.find.extFilter === null
                onClicked: sidebar.find.pickType(typeRow.group)
                hasMenu: true
                onMenuByKey: typeMenu.popup(typeSide, 0, typeSide.height + 2)
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: mouse => typeMenu.popup()
                }
                BarMenu {
                    id: typeMenu
                    objectName: "typeMenu:" + typeRow.group
                    name: "Actions for " + typeRow.group
                    Text {
                        objectName: "typeMenuTitle"
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 5
                        bottomPadding: 5
                        // Worked out again for another source scope.
                        text: (sidebar.find.sourceScope, sidebar.find.typeMenuTitle(typeRow.group))
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                    }
                    MenuSeparator { contentItem: Rectangle { implicitHeight: 1; color: Vesperin.char } }
                    MenuEntry {
                        text: "Share with AI"
                        symbol: "point.3.connected.trianglepath.dotted"
                        onTriggered: AppState.access.shareFilteredType(typeRow.group)
                    }
                    MenuEntry {
                        text: "Prep for AI"
                        symbol: "sparkles"
                        onTriggered: AppState.enrichment.enrichFilteredType(typeRow.group)
                    }
                    MenuEntry {
                        text: "Create Korvane bundle (incl. index)"
                        symbol: "shippingbox"
                        onTriggered: AppState.bundles.packageFilteredType(typeRow.group)
                    }
                }
            }
        }
        Repeater {
            model: typeRow.extensions
            delegate: Rectangle {
                id: extRow
                required property var modelData
                readonly property bool on: sidebar.find.typeFilter === typeRow.group
                                           && sidebar.find.extFilter === modelData.ext
                width: typeRow.width
                height: 26
                radius: 7
                color: on ? Vesperin.auroraSoft : "transparent"
                Text {
                    x: 30
                    anchors.verticalCenter: parent.verticalCenter
                    text: "." + extRow.modelData.ext
                    color: extRow.on ? Vesperin.aurora : Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Format.groupedText(extRow.modelData.count)
                    color: extRow.on ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.7) : Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
                PressArea {
                    Accessible.name: "." + extRow.modelData.ext
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onActivated: sidebar.find.pickExtension(typeRow.group, extRow.modelData.ext)
                }
            }
        }
        Text {
            visible: typeRow.expanded && typeRow.extensions.length === 0
            leftPadding: 30
            topPadding: 4
            bottomPadding: 4
            text: "No files of this type here"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
    }
}
