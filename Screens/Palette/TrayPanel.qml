// The tray's floating quick-search panel: a search field whose rows (installed
// applications, then indexed files) are refilled as each keystroke's search
// arrives and fade in one after another, the count of indexed files while the field is empty,
// and the key hints with "Open in Korvane". `search` (a QuickPanel) holds the
// query, the rows and what choosing one does; TrayController shows and hides
// the window.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Korvane.Theme
import Korvane.Files
import Korvane.Shell
import Korvane.Models

Window {
    id: panel
    objectName: "trayPanel"
    title: "Korvane Quick Search"
    required property QuickPanel search
    // The library's figures: the count while the field is empty, the AI badges.
    required property LibraryFacts facts
    // A row's menu is showing: losing the focus to it keeps the panel open.
    readonly property bool menuOpen: fileMenu.opened
    // Whether the desktop shows through the window's transparent parts. On a
    // desktop without a compositing manager they would show black: the panel
    // is then square and opaque.
    property bool composited: true

    width: 560
    height: 440
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: composited ? "transparent" : Qt.rgba(backdrop.color.r, backdrop.color.g, backdrop.color.b, 1)

    // The ring of the field and the button the keyboard reaches.
    StockFocusRing { host: panel }

    // 1. The backdrop.
    Rectangle {
        id: backdrop
        anchors.fill: parent
        radius: panel.composited ? 24 : 0
        color: Vesperin.dark ? Qt.rgba(0.08, 0.09, 0.11, 0.94) : Qt.rgba(0.96, 0.96, 0.97, 0.96)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }

    // 2. The card.
    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: 10
        radius: 16
        color: Vesperin.vesperin
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.07)
        clip: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Field row.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                spacing: 12
                Symbol { name: "magnifyingglass"; size: 16; color: Vesperin.fgMuted }
                TextField {
                    id: field
                    objectName: "trayField"
                    Accessible.name: "Quick Search"
                    Accessible.description: "Search Korvane: Return opens the first result, Ctrl+Return opens Korvane"
                    Layout.fillWidth: true
                    placeholderText: "Search Korvane…"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 18
                    background: Item {}
                    padding: 0
                    // Typed, or set outright by a screen reader or other
                    // assistive tool: either is the query.
                    onTextChanged: panel.search.text = text
                    function submit(event) {
                        if (event.modifiers & Qt.ControlModifier)
                            panel.search.openInKorvane();
                        else
                            panel.search.openTop();
                    }
                    Keys.onReturnPressed: event => submit(event)
                    Keys.onEnterPressed: event => submit(event)
                    Keys.onEscapePressed: panel.search.closeRequested()
                }
                Text {
                    visible: field.text !== ""
                    text: String(panel.search.results.count)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
            Hairline { Layout.fillWidth: true }

            // Results area: the empty state or the rows.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    objectName: "trayEmpty"
                    anchors.centerIn: parent
                    spacing: 8
                    visible: panel.search.results.count === 0
                    Symbol {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: field.text === "" ? "sparkle.magnifyingglass" : "magnifyingglass"
                        size: 26
                        color: Vesperin.fgFaint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: field.text === "" ? Format.groupedText(panel.facts.totalIndexed) + " files indexed" : "No matches"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                    }
                }

                ListView {
                    id: list
                    objectName: "trayList"
                    Accessible.role: Accessible.List
                    Accessible.name: "Results"
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: panel.search.results.count > 0
                    clip: true
                    model: panel.search.results
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        id: row
                        required property int index
                        required property var fileId
                        required property string name
                        required property string path
                        required property var size
                        required property var file
                        readonly property bool revealed: index < panel.search.revealedCount
                        readonly property bool still: panel.search.reduceMotion || revealed
                        readonly property bool highlighted: (panel.search.hovered, panel.search.isHighlighted(index))
                        objectName: "trayRow:" + index
                        // A result to a listener, by the file's name and folder;
                        // pressing it acts as a click does.
                        Accessible.role: Accessible.ListItem
                        Accessible.name: name
                        Accessible.description: path
                        Accessible.selectable: true
                        Accessible.selected: highlighted
                        Accessible.onPressAction: panel.search.click(index, Qt.NoModifier)
                        width: list.width
                        height: 52
                        opacity: revealed ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
                        transform: [
                            Translate {
                                y: row.still ? 0 : -7
                                Behavior on y { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
                            },
                            Scale {
                                origin.x: row.width / 2
                                xScale: row.still ? 1 : 0.985
                                yScale: xScale
                                Behavior on xScale { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
                            }
                        ]

                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: row.highlighted ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.14) : "transparent"
                        }
                        // Dragged out, the row's file goes along.
                        FileDragArea {
                            objectName: "trayRowDrag"
                            anchors.fill: parent
                            path: row.path
                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                onEntered: panel.search.hover(row.index, true)
                                onExited: panel.search.hover(row.index, false)
                                onClicked: mouse => {
                                    if (mouse.button === Qt.RightButton)
                                        fileMenu.openFor(row.file, rowMouse, mouse.x, mouse.y);
                                    else
                                        panel.search.click(row.index, mouse.modifiers);
                                }
                            }
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                anchors.topMargin: 8
                                anchors.bottomMargin: 8
                                spacing: 11
                                V2Thumb { file: row.file; big: false }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.name
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: Vesperin.fg
                                        font.family: Vesperin.sans
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: Format.folderLine(row.path)
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: Vesperin.fgFaint
                                        font.family: Vesperin.mono
                                        font.pixelSize: 9
                                        font.weight: Font.Medium
                                    }
                                }
                                Item { Layout.minimumWidth: 6; Layout.fillWidth: false }
                                AbstractButton {
                                    objectName: "trayReveal"
                                    Keys.onEscapePressed: panel.search.closeRequested()
                                    Accessible.name: "Reveal " + row.name + " in Korvane"
                                    visible: row.highlighted
                                    implicitWidth: 18
                                    implicitHeight: 18
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Reveal in Korvane"
                                    contentItem: Symbol { name: "square.grid.2x2"; size: 10; weight: 2; color: Vesperin.aurora }
                                    background: Item {}
                                    onClicked: panel.search.showInApp(row.index)
                                }
                                StatusBadge {
                                    visible: panel.facts.isAnalyzed(row.fileId)
                                    kind: "ai"
                                }
                                Text {
                                    text: row.size < 1 ? "—" : Format.byteText(row.size)
                                    color: Vesperin.fgFaint
                                    font.family: Vesperin.mono
                                    font.pixelSize: 9
                                    font.weight: Font.Medium
                                }
                            }
                        }
                    }
                }
            }

            // What the rows' pictures lack (no video thumbnailer), said once.
            Text {
                objectName: "trayThumbnailNote"
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 6
                visible: text !== "" && panel.search.results.count > 0
                text: ShellKit.resourceNote("Thumbnails")
                wrapMode: Text.WordWrap
                color: Vesperin.fgFaint
                font.family: Vesperin.sans
                font.pixelSize: 10
            }

            // Footer.
            Hairline { Layout.fillWidth: true }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 18
                color: Qt.rgba(0, 0, 0, 0.2)
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 10
                    Repeater {
                        model: [["↩", "open top hit"], ["Ctrl click", "show in Korvane"], ["esc", "close"]]
                        RowLayout {
                            id: keyHint
                            required property var modelData
                            spacing: 10
                            Rectangle {
                                implicitWidth: cap.implicitWidth + 10
                                implicitHeight: cap.implicitHeight + 4
                                radius: 4
                                color: Qt.rgba(1, 1, 1, 0.06)
                                border.width: 1
                                border.color: Vesperin.char
                                Text {
                                    id: cap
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
                                font.pixelSize: 9
                                font.weight: Font.Medium
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "openInKorvane"
                        // Escape puts the panel away from its buttons too.
                        Keys.onEscapePressed: panel.search.closeRequested()
                        Accessible.name: "Open in Korvane"
                        implicitWidth: openRow.implicitWidth
                        implicitHeight: openRow.implicitHeight
                        onClicked: panel.search.openInKorvane()
                        contentItem: RowLayout {
                            id: openRow
                            spacing: 5
                            Symbol { name: "arrow.up.forward.app"; size: 10; color: Vesperin.aurora }
                            Text {
                                text: "Open in Korvane"
                                color: Vesperin.aurora
                                font.family: Vesperin.mono
                                font.pixelSize: 10
                                font.weight: Font.Medium
                            }
                        }
                        background: Item {}
                    }
                }
            }
        }
    }

    // The menu of the file a row shows (a right click on the row).
    FileActionsMenu {
        id: fileMenu
    }

    // The field takes the focus one turn after the panel shows.
    Timer {
        interval: 0
        running: true
        onTriggered: field.forceActiveFocus()
    }
    Component.onDestruction: panel.search.cancelReveal()
}
