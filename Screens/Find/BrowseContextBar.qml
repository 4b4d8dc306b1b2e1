// Under the Browse toolbar: inside a folder the breadcrumb (home, up one
// level, the folders from "~" down to the shown one); at the top of Browse
// with a source or a type chosen, their chips, the count and "Clear".
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Item {
    id: bar
    readonly property FindState find: AppState.find
    readonly property bool inFolder: find.browsePath !== null

    // ---- Breadcrumb ----
    Row {
        objectName: "browseBreadcrumb"
        visible: bar.inFolder
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 6

        Item {
            objectName: "browseHome"
            width: 22; height: 22
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                anchors.centerIn: parent
                name: "house"
                size: 12
                color: homeHover.hovered ? Vesperin.fg : Vesperin.fgMuted
            }
            HoverHandler { id: homeHover }
            ToolTip.visible: homeHover.hovered
            ToolTip.text: "All sources"
            PressArea {
                Accessible.name: "All sources"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: bar.find.exitBrowse()
            }
        }
        Rectangle {
            objectName: "browseUp"
            width: 24; height: 22
            anchors.verticalCenter: parent.verticalCenter
            radius: 6
            color: upHover.hovered ? Vesperin.char : "transparent"
            border.width: 1
            border.color: Vesperin.char
            Symbol {
                anchors.centerIn: parent
                name: "chevron.up"
                size: 11
                color: Vesperin.fgMuted
            }
            HoverHandler { id: upHover }
            ToolTip.visible: upHover.hovered
            ToolTip.text: "Up one level"
            PressArea {
                Accessible.name: "Up one level"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: bar.find.browseUp()
            }
        }
        Item { width: 2; height: 1 }
        Repeater {
            model: {
                bar.find.browsePath;
                return bar.find.browseCrumbList();
            }
            delegate: Row {
                id: crumb
                required property int index
                required property var modelData
                readonly property bool last: index === bar.find.browseCrumbList().length - 1
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                spacing: 6
                Symbol {
                    visible: crumb.index > 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 8
                    color: Vesperin.fgFaint
                }
                Text {
                    objectName: "browseCrumb:" + crumb.modelData.name
                    anchors.verticalCenter: parent.verticalCenter
                    text: crumb.modelData.name
                    color: crumb.last ? Vesperin.aurora : (crumbHover.hovered ? Vesperin.fg : Vesperin.fgMuted)
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    HoverHandler { id: crumbHover }
                    PressArea {
                        Accessible.name: crumb.modelData.name
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onActivated: bar.find.browseRoot(crumb.modelData.path)
                    }
                }
            }
        }
    }

    // ---- Filter bar ----
    Row {
        objectName: "browseFilterBar"
        visible: !bar.inFolder
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Chip {
            objectName: "browseSourceChip"
            visible: bar.find.sourceScope !== null
            symbol: "externaldrive"
            label: bar.find.sourceScope === null ? "" : bar.find.sourceScope.substring(bar.find.sourceScope.lastIndexOf("/") + 1)
            onRemove: bar.find.clearSourceScope()
        }
        Chip {
            objectName: "browseTypeChip"
            visible: bar.find.typeFilter !== null
            symbol: "square.grid.2x2"
            label: bar.find.typeFilter === null ? "" : bar.find.typeFilter
            onRemove: bar.find.pickType(bar.find.typeFilter)
        }
    }
    Row {
        visible: !bar.inFolder
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: bar.find.resultCountText
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
        Text {
            objectName: "browseClearFilters"
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear"
            color: clearHover.hovered ? Vesperin.fg : Vesperin.fgMuted
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            HoverHandler { id: clearHover }
            PressArea {
                Accessible.name: "Clear"
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onActivated: bar.find.pickAllSources()
            }
        }
    }

    // One active filter with its remove cross.
    component Chip: Rectangle {
        id: chip
        property string symbol
        property string label
        signal remove()
        implicitWidth: chipRow.implicitWidth + 20
        implicitHeight: chipRow.implicitHeight + 10
        radius: height / 2
        color: Vesperin.auroraSoft
        border.width: 1
        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.symbol
                size: 10
                color: Vesperin.aurora
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                color: Vesperin.aurora
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "xmark"
                size: 8
                weight: 2.5
                color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.8)
                PressArea {
                    Accessible.name: "Remove " + chip.label
                    anchors.fill: parent
                    anchors.margins: -5
                    cursorShape: Qt.PointingHandCursor
                    onActivated: chip.remove()
                }
            }
        }
    }
}
