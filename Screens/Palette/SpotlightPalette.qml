// The in-window quick-search palette (Ctrl+K): a dimmed window with a card
// holding the search field, the top hit and the titled groups the palette
// (`AppState.palette`) publishes for `paletteQuery`, and the key hints. Return, Enter, Escape, Up
// and Down go to the state through the key monitor while the palette is shown.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Files
import Korvane.Models
import Korvane.Search
import Korvane.Shell

// A focus scope: the focus the window hands the palette as it opens goes
// on to its field, where typing goes.
FocusScope {
    id: spotlight
    objectName: "spotlightPalette"
    readonly property PaletteState palette: AppState.palette
    readonly property int rowCount: palette.paletteFlat.count
    readonly property var topHit: palette.paletteTopHit
    readonly property int selection: palette.paletteSelection

    function findRow(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i];
            if (c.objectName === name)
                return c;
            const found = findRow(c, name);
            if (found)
                return found;
        }
        return null;
    }

    // Where a row last saw the pointer, in the window's coordinates. Rows
    // that come or scroll under a pointer at rest (new results, the list
    // bringing the selection into view) are not chosen by it: the keys'
    // choice stays until the pointer moves, and a row the pointer chooses is
    // not scrolled to (it is under the pointer already).
    property point pointerSeen: Qt.point(0, 0)
    property bool pointerKnown: false
    property bool pointerChoosing: false
    function pointerOver(area: MouseArea, index: int) {
        const p = area.mapToItem(null, area.mouseX, area.mouseY);
        const moved = pointerKnown && (Math.abs(p.x - pointerSeen.x) >= 0.5 || Math.abs(p.y - pointerSeen.y) >= 0.5);
        pointerSeen = p;
        pointerKnown = true;
        if (!moved || palette.paletteSelection === index)
            return;
        pointerChoosing = true;
        palette.paletteSelection = index;
        pointerChoosing = false;
    }

    PaletteKeyMonitor {
        id: keys
        app: AppState
        active: true
    }

    // 1. The backdrop; a click on it closes the palette. The pointer over it
    // reaches nothing beneath (no button of the bar lights up or shows its tip).
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: spotlight.palette.paletteOpen = false
        }
    }

    // 2. The card.
    Item {
        id: card
        objectName: "paletteCard"
        // A dialog to a screen reader, named as the bar's menu names it.
        Accessible.role: Accessible.Dialog
        Accessible.name: "Quick Search"
        width: 660
        height: cardColumn.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter
        y: 110

        SoftShadow {
            anchors.fill: parent
            radius: 14
            blur: 40
            offsetY: 20
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(Vesperin.onyx.r, Vesperin.onyx.g, Vesperin.onyx.b, 0.92)
            border.width: 1
            border.color: Vesperin.charBright
        }
        // Clicks on the card stay on the card.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: 0

            // Input row.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 12
                Symbol { name: "magnifyingglass"; size: 18; color: Vesperin.fgMuted }
                TextField {
                    id: field
                    objectName: "paletteField"
                    Accessible.name: "Quick Search"
                    focus: true
                    Layout.fillWidth: true
                    text: spotlight.palette.paletteQuery
                    // Typed, or set outright by a screen reader or other
                    // assistive tool: either is the query.
                    onTextChanged: spotlight.palette.paletteQuery = text
                    placeholderText: "Search files — combine terms like  airport pdf JCD"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 20
                    background: Item {}
                    padding: 0
                }
                Text {
                    objectName: "paletteTotal"
                    visible: spotlight.palette.paletteTotal >= 1
                    text: Format.groupedText(spotlight.palette.paletteTotal)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }

            // Results area.
            Hairline {
                Layout.fillWidth: true
                visible: spotlight.rowCount > 0 || spotlight.palette.paletteQuery !== ""
            }
            Text {
                objectName: "paletteNoMatches"
                // Said by a screen reader as it shows: no row is there to follow.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                visible: spotlight.rowCount === 0 && spotlight.palette.paletteQuery !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.topMargin: 22
                Layout.bottomMargin: 22
                text: "No matches"
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 13
            }
            Flickable {
                id: list
                objectName: "paletteList"
                Accessible.role: Accessible.List
                Accessible.name: "Results"
                visible: spotlight.rowCount > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(420, rows.implicitHeight + 12)
                contentHeight: rows.implicitHeight + 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Column {
                    id: rows
                    y: 6
                    width: list.width
                    spacing: 1

                    // One top-hit section while there is a top hit. The count
                    // stays 1 as the hit changes, so the row stays the same item.
                    Repeater {
                        model: spotlight.topHit !== null && spotlight.topHit !== undefined ? 1 : 0
                        Column {
                            width: rows.width
                            SectionHeader { title: "Top Hit" }
                            PaletteRow {
                                id: topRow
                                file: spotlight.topHit
                                flatIndex: 0
                                prominent: true
                                followed: field.activeFocus
                                onChosen: keys.follow(topRow)
                                onPointerAt: area => spotlight.pointerOver(area, flatIndex)
                            }
                        }
                    }
                    Repeater {
                        model: spotlight.palette.paletteGroups
                        Column {
                            id: group
                            required property string title
                            required property int itemCount
                            required property int firstRow
                            required property FileRowModel files
                            width: rows.width
                            SectionHeader {
                                objectName: "paletteHeader:" + group.title
                                title: group.title + "  \u00b7  " + Format.groupedText(group.itemCount)
                            }
                            Repeater {
                                model: group.files
                                PaletteRow {
                                    id: groupRow
                                    required property var model
                                    required property int index
                                    file: model.file
                                    flatIndex: group.firstRow + index
                                    prominent: false
                                    followed: field.activeFocus
                                    onChosen: keys.follow(groupRow)
                                    onPointerAt: area => spotlight.pointerOver(area, flatIndex)
                                }
                            }
                        }
                    }
                }

                // Every change of the selection centres the selected row.
                Connections {
                    target: spotlight.palette
                    function onPaletteSelectionChanged() {
                        if (!spotlight.pointerChoosing)
                            centre.restart();
                    }
                }
                Timer {
                    id: centre
                    interval: 0
                    onTriggered: {
                        const row = spotlight.findRow(rows, "paletteRow:" + spotlight.selection);
                        if (!row)
                            return;
                        const p = row.mapToItem(rows, 0, 0);
                        const target = Math.max(0, Math.min(list.contentHeight - list.height,
                                                            p.y + 6 + row.height / 2 - list.height / 2));
                        scroll.to = target;
                        scroll.restart();
                    }
                }
                NumberAnimation { id: scroll; target: list; property: "contentY"; duration: 100; easing.type: Easing.OutQuad }
            }

            Hairline { Layout.fillWidth: true }

            // Footer: the key hints, and the name as far as it fits (the
            // hints keep their sizes, so the name gives way on a tight card).
            RowLayout {
                objectName: "paletteFooter"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 12
                Repeater {
                    model: [["↑↓", "navigate"], ["↩", "open"], ["Ctrl↩", "show in Korvane"],
                            ["Alt↩", "show in Files"], ["esc", "close"]]
                    RowLayout {
                        id: keyHint
                        required property var modelData
                        spacing: 5
                        Rectangle {
                            implicitWidth: keyText.implicitWidth + 10
                            implicitHeight: keyText.implicitHeight + 4
                            radius: 4
                            color: Vesperin.vesperin
                            border.width: 1
                            border.color: Vesperin.char
                            Text {
                                id: keyText
                                anchors.centerIn: parent
                                text: keyHint.modelData[0]
                                color: Vesperin.fg
                                font.family: Vesperin.mono
                                font.pixelSize: 9
                                font.weight: Font.DemiBold
                            }
                        }
                        Text {
                            text: keyHint.modelData[1]
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    text: "Korvane Quick Search"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }
    }

    component SectionHeader: Text {
        property string title
        width: parent ? parent.width : 0
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 4
        text: title.toUpperCase()
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1.2
    }

    component PaletteRow: FileDragArea {
        id: row
        property var file: ({})
        property int flatIndex: 0
        property bool prominent: false
        // The field has the keys: the selected row is the place a screen
        // reader follows, read as focused and told as it is chosen (chosen).
        property bool followed: false
        // The pointer is over the row (it may not have moved).
        signal pointerAt(area: MouseArea)
        signal chosen()
        // Told once the results and the selection have both settled: a
        // refresh may hand this row a new file just before the selection
        // moves on to another row.
        function tellIfChosen() {
            if (selected && followed)
                chosen();
        }
        onSelectedChanged: Qt.callLater(tellIfChosen)
        onFileChanged: Qt.callLater(tellIfChosen)
        readonly property bool selected: flatIndex === AppState.palette.paletteSelection
        readonly property var runs: AppState.palette.paletteNameRuns(file.name || "")
        readonly property bool isApp: file.ext === "app"
        objectName: "paletteRow:" + flatIndex
        // Dragged out, the row's file goes along.
        path: file.path || ""
        // A result to a listener: the file's name and folder, selected as the
        // arrows move; pressing it opens it as a click does.
        Accessible.role: Accessible.ListItem
        Accessible.name: file.name || ""
        Accessible.description: file.path || ""
        Accessible.selectable: true
        Accessible.selected: selected
        Accessible.focused: selected && followed
        Accessible.onPressAction: AppState.palette.paletteClick(flatIndex, Qt.NoModifier)
        width: parent ? parent.width : 0
        implicitHeight: content.implicitHeight + (prominent ? 22 : 16)

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            color: row.selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.14) : "transparent"
            Rectangle {
                visible: row.selected
                x: 0
                y: 4
                width: 3
                height: parent.height - 8
                radius: 2
                color: Vesperin.aurora
            }
        }
        RowLayout {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 22
            width: parent.width - 44
            spacing: 12
            V2Thumb { file: row.file; big: row.prominent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: Vesperin.sans
                    font.pixelSize: row.prominent ? 15 : 13.5
                    font.weight: Font.Medium
                    color: Vesperin.fg
                    text: row.runs[1] === ""
                          ? escapeHtml(row.runs[0])
                          : escapeHtml(row.runs[0]) + "<font color=\"" + Vesperin.aurora + "\">" + escapeHtml(row.runs[1])
                            + "</font>" + escapeHtml(row.runs[2])
                    function escapeHtml(s) {
                        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: Format.folderLine(row.file.path || "")
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
            Text {
                visible: (row.file.size || 0) >= 1
                text: Format.byteText(row.file.size || 0)
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
            }
            Text {
                Layout.preferredWidth: 84
                horizontalAlignment: Text.AlignRight
                text: AppState.palette.paletteKind(row.file.row).toUpperCase()
                color: row.file.isPackage ? Vesperin.aurora : ShellKit.groupColor(row.file.group)
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
                font.letterSpacing: 0.6
            }
        }
        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onEntered: row.pointerAt(rowMouse)
            onPositionChanged: row.pointerAt(rowMouse)
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    fileMenu.openFor(row.file, rowMouse, mouse.x, mouse.y);
                else
                    AppState.palette.paletteClick(row.flatIndex, mouse.modifiers);
            }
        }
    }

    // The menu of the file a row shows (a right click on the row).
    FileActionsMenu {
        id: fileMenu
        objectName: "paletteFileMenu"
    }

    // The last query stays in the field, chosen whole, so typing replaces it.
    Component.onCompleted: {
        field.forceActiveFocus();
        field.selectAll();
    }
}
