// Find's type sidebar while a query is shown: how the results divide over
// the type groups, with the extensions of an opened group. A pick narrows
// the results; the counts stay those of the whole query.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Enrichment
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Rectangle {
    id: sidebar
    readonly property FindState find: AppState.find
    readonly property EnrichmentState enrichment: AppState.enrichment
    readonly property TypeFacetModel facets: find.typeFacets

    implicitWidth: 234
    color: Vesperin.onyx

    // The heading stays put above the rows (a list header scrolls away
    // when the rows are reset).
    Text {
        id: heading
        objectName: "typeSidebarHeading"
        x: 14 + 8
        y: 18
        text: "FILTER BY TYPE"
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1.4
        color: Vesperin.fgFaint
    }

    ListView {
        id: list
        objectName: "typeSidebarList"
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: heading.y + heading.height + 9
        anchors.bottomMargin: 18
        clip: true
        model: sidebar.facets
        Accessible.role: Accessible.List
        Accessible.name: "Filter by type"
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Pressable {
            id: row
            required property string kind
            required property string group
            required property string ext
            required property string label
            required property string countText
            required property bool on
            required property bool expandable
            required property bool expanded
            readonly property bool isExt: kind === "extension"

            objectName: "typeRow:" + (kind === "all" ? "all" : isExt ? group + "." + ext : group)
            width: ListView.view.width
            height: isExt ? 24 : 28
            // A row to assistive technologies: its type and count, picked when pressed.
            Accessible.role: Accessible.ListItem
            Accessible.name: (row.isExt ? "." + row.label : row.label) + ", " + row.countText
            Accessible.selectable: true
            Accessible.selected: row.on
            onActivated: row.pick()
            // A group's row has the menu of its type's actions.
            hasMenu: row.kind === "group"
            onMenuByKey: menu.popup(row, 0, row.height + 2)
            function pick() {
                if (row.kind === "all")
                    sidebar.find.clearTypeFilter();
                else if (row.isExt)
                    sidebar.find.pickExtension(row.group, row.ext);
                else
                    sidebar.find.pickType(row.group);
            }

            // The disclosure of a group with two extensions or more; the others
            // keep its room so the names line up.
            Item {
                id: disclosure
                visible: row.kind !== "all"
                x: 0
                width: 14
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    anchors.centerIn: parent
                    visible: row.expandable
                    name: row.expanded ? "chevron.down" : "chevron.right"
                    size: 10
                    color: Vesperin.fgMuted
                }
                // Only a group of two extensions or more can be opened: the
                // others have no button for a screen reader or Tab to reach.
                PressArea {
                    objectName: "typeDisclosure:" + row.group
                    Accessible.name: "Show matching file types"
                    anchors.fill: parent
                    visible: row.expandable
                    enabled: row.expandable
                    cursorShape: Qt.PointingHandCursor
                    ToolTip.visible: containsMouse && row.expandable
                    ToolTip.text: "Show matching file types"
                    hoverEnabled: true
                    onActivated: sidebar.facets.toggleExpanded(row.group)
                }
            }

            Rectangle {
                id: body
                anchors.left: row.kind === "all" ? parent.left : disclosure.right
                anchors.leftMargin: row.isExt ? 16 : (row.kind === "all" ? 0 : 2)
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: row.isExt ? 22 : 26
                radius: 6
                color: row.on ? Vesperin.charBright : (hover.hovered ? Vesperin.char : "transparent")

                HoverHandler { id: hover }

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.right: count.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: row.isExt ? "." + row.label : row.label
                    font.family: row.isExt ? Vesperin.mono : Vesperin.sans
                    font.pixelSize: row.isExt ? 11 : 13
                    font.weight: row.on ? Font.DemiBold : Font.Normal
                    color: row.on ? Vesperin.fg : Vesperin.fgMuted
                }
                Text {
                    id: count
                    objectName: "typeRowCount"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.countText
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    color: row.on ? Vesperin.fg : Vesperin.fgFaint
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton && row.kind === "group") {
                            menu.popup()
                            return
                        }
                        row.pick()
                    }
                }
                BarMenu {
                    id: menu
                    objectName: "typeRowMenu:" + row.group
                    name: "Actions for " + row.group
                    MenuEntry {
                        title: "Prep for AI"
                        symbol: "sparkles"
                        onTriggered: sidebar.enrichment.enrichFilteredType(row.group)
                    }
                    MenuEntry {
                        title: "Share with AI"
                        symbol: "point.3.connected.trianglepath.dotted"
                        onTriggered: AppState.access.shareFilteredType(row.group)
                    }
                    MenuEntry {
                        title: "Create Korvane bundle (incl. index)"
                        symbol: "shippingbox"
                        onTriggered: AppState.bundles.packageFilteredType(row.group)
                    }
                }
            }
        }
    }

    // The note under "All types" while no group has a row of its own (so
    // there are no rows to scroll under it). Not the list's footer: the
    // components of this file are bound to it, and a list makes its footer
    // in a context of its own, which a bound component refuses.
    Text {
        objectName: "typeSidebarNote"
        visible: sidebar.facets.note !== ""
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        x: list.x
        y: list.y + list.contentHeight
        leftPadding: 8
        topPadding: 8
        text: sidebar.facets.note
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
        color: Vesperin.fgFaint
    }
}
