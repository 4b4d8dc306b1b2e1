// The start sheet's project browser: a name search and a period rail over the
// saved projects, gathered under their design systems with the templates
// first (StudioProjectBrowserModel). A project row opens the project; a
// template's row starts a new document from it; either way `opened` asks the
// sheet to close. The search text and the period belong to the sheet.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: browser
    objectName: "studioProjectBrowser"
    property StudioState studio
    property string query: ""
    property string dateFilter: "all"
    signal queryEdited(string text)
    signal filterChosen(string raw)
    signal opened()
    // The search, where the keys go as the browser comes up.
    readonly property alias searchField: search

    StudioProjectBrowserModel {
        id: groups
        studio: browser.studio
        query: browser.query
        dateFilter: browser.dateFilter
    }

    Item {
        id: toolbar
        width: parent.width
        height: 52

        Rectangle {
            id: searchBox
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32 - periods.width - 10
            height: 30
            radius: 8
            color: Vesperin.vesperin
            border.width: 1
            border.color: search.activeFocus ? Vesperin.aurora : Vesperin.char

            Symbol {
                id: glass
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"; size: 12; color: Vesperin.fgFaint
            }
            TextField {
                id: search
                objectName: "projectSearch"
                Accessible.name: placeholderText
                anchors.left: glass.right
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Search projects"
                placeholderTextColor: Vesperin.fgFaint
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13
                background: Item {}
                text: browser.query
                onTextEdited: browser.queryEdited(text)
            }
        }

        Rectangle {
            id: periods
            objectName: "periodRail"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: periodRow.implicitWidth + 6
            height: 30
            radius: 8
            color: Vesperin.vesperin
            border.width: 1
            border.color: Vesperin.char

            Row {
                id: periodRow
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: groups.filters
                    delegate: ChoiceButton {
                        id: chip
                        required property var modelData
                        readonly property bool on: browser.dateFilter === modelData.raw
                        objectName: "period:" + modelData.raw
                        Accessible.name: chip.modelData.label
                        checked: chip.on
                        width: chipText.implicitWidth + 16
                        height: 24
                        contentItem: Item {
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: chip.modelData.label
                                color: chip.on ? Vesperin.aurora : Vesperin.fgFaint
                                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: chip.on ? Vesperin.auroraSoft : "transparent"
                        }
                        onClicked: browser.filterChosen(modelData.raw)
                    }
                }
            }
        }
    }

    Hairline { id: rule; anchors.top: toolbar.bottom; width: parent.width; lineColor: Vesperin.char }

    Item {
        id: listArea
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Column {
            objectName: "projectsEmpty"
            visible: groups.count === 0
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "doc.questionmark"; size: 26; color: Vesperin.fgFaint }
            Text {
                objectName: "projectsEmptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: groups.emptyMessage
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
        }

        // From the keyboard the list is one stop, as the other lists are:
        // the keys land on its current row (the first as it comes), Up and
        // Down walk the rows, Home and End go to the first and the last, and
        // Return or Space opens the row. The row the keys are on is kept in
        // view whole, below the group heading pinned at the top, with its
        // ring drawn just inside it, where the list's edges cannot cut it.
        ListView {
            id: list
            objectName: "projectList"
            visible: groups.count > 0
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            clip: true
            spacing: 2
            model: groups.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Projects"
            // (30: the height of the pinned heading, StudioProjectGroupHeader.
            // The view follows the row at once, not as a highlight glides.)
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 30
            preferredHighlightEnd: height
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            onActiveFocusChanged: {
                if (list.activeFocus && (list.currentIndex < 0 || list.currentIndex >= list.count))
                    list.currentIndex = 0;
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Home && list.count > 0) {
                    list.currentIndex = 0;
                    event.accepted = true;
                } else if (event.key === Qt.Key_End && list.count > 0) {
                    list.currentIndex = list.count - 1;
                    event.accepted = true;
                }
            }
            section.property: "section"
            section.criteria: ViewSection.FullString
            section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
            // A file of its own: ListView makes section headers outside this
            // file's context.
            section.delegate: Qt.createComponent("StudioProjectGroupHeader.qml")
            // A row of the list to a screen reader, which a click, Return,
            // Space or its press action opens.
            delegate: Rectangle {
                id: row
                required property string projectId
                required property string name
                required property string meta
                required property bool isTemplate
                required property string tooltip
                readonly property bool hovered: rowMouse.containsMouse
                objectName: "projectRow:" + projectId
                Accessible.role: Accessible.ListItem
                Accessible.name: row.isTemplate ? "New from " + row.name : row.name
                Accessible.description: row.meta
                Accessible.onPressAction: row.open()
                width: ListView.view.width
                height: 48
                radius: 8
                color: row.hovered ? Vesperin.vesperin : "transparent"
                border.width: row.hovered ? 1 : 0
                border.color: Vesperin.char
                function open() {
                    groups.activate(row.projectId);
                    browser.opened();
                }
                function openByKey(event) {
                    if (event.isAutoRepeat)
                        return;
                    event.accepted = true;
                    row.open();
                }
                Keys.onReturnPressed: event => row.openByKey(event)
                Keys.onEnterPressed: event => row.openByKey(event)
                Keys.onSpacePressed: event => row.openByKey(event)
                // The list is the stop; the row has the keys while current.
                FocusRing {
                    target: row
                    gap: -2
                    shown: row.Window.activeFocusItem === row
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.open()
                }
                ToolTip.visible: row.hovered
                ToolTip.text: row.tooltip
                ToolTip.delay: 600
                Item {
                    anchors.fill: parent
                    Rectangle {
                        id: tile
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28; radius: 7
                        color: row.isTemplate ? Vesperin.auroraSoft : Vesperin.vesperin
                        border.width: row.isTemplate ? 0 : 1
                        border.color: Vesperin.char
                        Symbol {
                            anchors.centerIn: parent
                            name: row.isTemplate ? "square.on.square.dashed" : "doc.rich"
                            size: 13
                            color: row.isTemplate ? Vesperin.aurora : Vesperin.fgMuted
                        }
                    }
                    Column {
                        anchors.left: tile.right
                        anchors.leftMargin: 10
                        anchors.right: trailing.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.name
                            elide: Text.ElideRight
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                        }
                        Text {
                            objectName: "projectMeta:" + row.projectId
                            width: parent.width
                            text: row.meta
                            elide: Text.ElideRight
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 10
                        }
                    }
                    Row {
                        id: trailing
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Rectangle {
                            visible: row.isTemplate
                            anchors.verticalCenter: parent.verticalCenter
                            width: badge.implicitWidth + 12
                            height: 17
                            radius: height / 2
                            color: Vesperin.auroraSoft
                            Text {
                                id: badge
                                anchors.centerIn: parent
                                text: "NEW FROM"
                                color: Vesperin.aurora
                                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.DemiBold; font.letterSpacing: 0.6
                            }
                        }
                        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; size: 12; color: Vesperin.fgFaint }
                    }
                }
            }
        }
    }
}
