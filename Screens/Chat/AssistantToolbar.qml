// The panel under the working set's files: how many files an action would
// take and their size, All and None, cards or rows, the Refine menu, and the
// strip of actions. An action only prepares a plan; the preview card below
// carries it out. The strip is disabled while an action or an undo runs.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: toolbar
    objectName: "assistantToolbar"
    required property AssistantState assistant

    implicitHeight: column.implicitHeight + 18
    radius: 9
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    component PlainLink: Text {
        id: link
        signal clicked()
        color: mouse.containsMouse ? Vesperin.aurora : Vesperin.fg
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        PressArea {
            Accessible.name: parent.text
            Accessible.role: Accessible.Link
            id: mouse
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onActivated: link.clicked()
        }
    }

    Column {
        id: column
        x: 9
        y: 9
        width: parent.width - 18
        spacing: 7

        RowLayout {
            width: parent.width
            spacing: 10
            Text {
                objectName: "assistantSelectionLine"
                text: toolbar.assistant.selectionLine
                color: Vesperin.fgMuted
                font.family: Vesperin.mono
                font.pixelSize: 9
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            PlainLink {
                objectName: "assistantAll"
                text: "All"
                onClicked: toolbar.assistant.selectAll()
            }
            PlainLink {
                objectName: "assistantNone"
                text: "None"
                onClicked: toolbar.assistant.clearSelection()
            }
            Item {
                id: layoutSwitch
                objectName: "assistantLayoutSwitch"
                implicitWidth: 14
                implicitHeight: 14
                Symbol {
                    anchors.centerIn: parent
                    name: toolbar.assistant.resultsAsList ? "square.grid.2x2" : "list.bullet"
                    size: 12
                    color: switchMouse.containsMouse ? Vesperin.aurora : Vesperin.fg
                }
                PressArea {
                    Accessible.name: toolbar.assistant.resultsAsList ? "Grid view" : "List view"
                    id: switchMouse
                    anchors.fill: parent
                    anchors.margins: -4
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onActivated: toolbar.assistant.resultsAsList = !toolbar.assistant.resultsAsList
                }
                ToolTip.visible: switchMouse.containsMouse
                ToolTip.text: toolbar.assistant.resultsAsList ? "Grid view" : "List view"
                ToolTip.delay: 500
            }
            Item {
                id: refine
                objectName: "assistantRefine"
                implicitWidth: refineRow.implicitWidth
                implicitHeight: refineRow.implicitHeight
                Row {
                    id: refineRow
                    spacing: 3
                    PlainLink {
                        text: "Refine"
                        onClicked: refineMenu.popup(refine, 0, refine.height + 6)
                    }
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.down"
                        size: 8
                        color: Vesperin.fg
                    }
                }
                BarMenu {
                    id: refineMenu
                    objectName: "assistantRefineMenu"
                    name: "Refine"
                    Instantiator {
                        model: toolbar.assistant.refineMenu
                        delegate: RefineEntry {
                            required property var modelData
                            text: modelData.label
                            onTriggered: toolbar.assistant.sendChat(modelData.request)
                        }
                        onObjectAdded: (index, object) => refineMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => refineMenu.removeItem(object)
                    }
                }
            }
        }

        // The actions, scrolling sideways when they do not fit: by dragging,
        // by the mouse wheel, or by the arrows that show at a cut edge; an
        // action the keys move to is scrolled clear of the cut edges.
        Item {
            width: parent.width
            height: stripView.height

            Flickable {
                id: stripView
                // An action the keys move to shows whole, beside (not under)
                // the fading edge and its arrow.
                FocusReveal { flickable: stripView; room: 34 }
                objectName: "assistantStrip"
                width: parent.width
                height: strip.implicitHeight
                contentWidth: strip.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                readonly property real maxX: Math.max(0, contentWidth - width)
                readonly property bool moreLeft: contentX > 1
                readonly property bool moreRight: contentX < maxX - 1
                function scrollBy(dx) {
                    slide.to = Math.max(0, Math.min(maxX, contentX + dx));
                    slide.restart();
                }
                NumberAnimation { id: slide; target: stripView; property: "contentX"; duration: 180; easing.type: Easing.OutQuad }
                WheelHandler {
                    onWheel: event => {
                        const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y;
                        stripView.contentX = Math.max(0, Math.min(stripView.maxX, stripView.contentX - delta));
                    }
                }
                Row {
                    id: strip
                    spacing: 6
                    Repeater {
                        model: toolbar.assistant.actionStrip
                        AssistantButton {
                            required property var modelData
                            title: modelData.title
                            symbol: modelData.symbol
                            enabled: !toolbar.assistant.actionBusy
                            onClicked: toolbar.assistant.toolbarAction(modelData.action)
                        }
                    }
                }
            }

            // A cut edge fades out and carries an arrow that scrolls on.
            Repeater {
                model: [false, true]
                Rectangle {
                    id: edge
                    required property bool modelData
                    readonly property bool atRight: modelData
                    objectName: atRight ? "assistantStripMoreRight" : "assistantStripMoreLeft"
                    visible: atRight ? stripView.moreRight : stripView.moreLeft
                    width: 30
                    height: stripView.height
                    x: atRight ? stripView.width - width : 0
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: edge.atRight ? 0.0 : 1.0
                            color: Qt.rgba(Vesperin.vesperin.r, Vesperin.vesperin.g, Vesperin.vesperin.b, 0)
                        }
                        GradientStop { position: edge.atRight ? 0.45 : 0.55; color: Vesperin.vesperin }
                    }
                    Symbol {
                        x: edge.atRight ? parent.width - width - 2 : 2
                        anchors.verticalCenter: parent.verticalCenter
                        name: edge.atRight ? "chevron.right" : "chevron.left"
                        size: 10
                        weight: 1.8
                        color: arrowMouse.containsMouse ? Vesperin.aurora : Vesperin.fgMuted
                    }
                    PressArea {
                        Accessible.name: edge.atRight ? "Scroll right" : "Scroll left"
                        id: arrowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onActivated: stripView.scrollBy((edge.atRight ? 1 : -1) * stripView.width * 0.7)
                    }
                }
            }
        }
    }
}
