// The "Add a page" picker: the eight premade pages as miniatures in two
// columns, the ones made for the document's format first. Choosing one
// closes the picker and appends that page in the current brand. To the keys
// the pages are one stop, the page they are on (the first as the picker
// opens): Left and Right go to the page before and after, Up and Down to the
// one above and below, Home and End to the first and the last, each taking
// the keys with it, ringed; Return or Space chooses it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: picker
    required property StudioScreenController controller
    // The first page offered, where the keys start as the picker opens.
    readonly property Item firstChoice: cells.count > 0 ? cells.itemAt(0) : null
    // The page the keys are on: the one Tab stops at.
    property int keysAt: 0
    onVisibleChanged: if (visible) picker.keysAt = 0
    // The keys go to page `index`; past the first or the last page they
    // stay where they are.
    function keysTo(index: int) {
        const cell = index >= 0 && index < cells.count ? cells.itemAt(index) : null;
        if (!cell)
            return;
        picker.keysAt = index;
        cell.forceActiveFocus(Qt.TabFocusReason);
    }

    // The popup's rounded card (on onyx) shows through.
    color: "transparent"
    implicitWidth: content.implicitWidth + 28
    implicitHeight: content.implicitHeight + 28

    Column {
        id: content
        x: 14; y: 14
        spacing: 10
        Text {
            text: "ADD A PAGE"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
        }
        Grid {
            id: grid
            objectName: "studioTemplateGrid"
            columns: 2
            columnSpacing: 8
            rowSpacing: 10
            Repeater {
                id: cells
                model: picker.controller.templates
                AbstractButton {
                    id: cell
                    required property string templateId
                    required property string name
                    required property string blurb
                    required property bool slides
                    required property string help
                    required property int index
                    objectName: "studioTemplate:" + templateId
                    Accessible.name: name
                    Accessible.description: blurb
                    // (It stays a stop while it has the keys, as Qt requires
                    // of the item with the keys.)
                    activeFocusOnTab: index === picker.keysAt || activeFocus
                    onActiveFocusChanged: if (activeFocus) picker.keysAt = index
                    Keys.onLeftPressed: picker.keysTo(cell.index - 1)
                    Keys.onRightPressed: picker.keysTo(cell.index + 1)
                    Keys.onUpPressed: picker.keysTo(cell.index - grid.columns)
                    Keys.onDownPressed: picker.keysTo(cell.index + grid.columns)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                            event.accepted = true;
                            picker.keysTo(event.key === Qt.Key_Home ? 0 : cells.count - 1);
                        }
                    }
                    width: 128
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: help
                    ToolTip.delay: 500
                    implicitHeight: cellColumn.implicitHeight + 12
                    background: Rectangle {
                        radius: 8
                        color: cell.hovered ? Vesperin.char : "transparent"
                    }
                    contentItem: Item {
                        Column {
                            id: cellColumn
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 6
                            spacing: 5
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 112
                                height: cell.slides ? 66 : 118
                                radius: 5
                                color: Qt.rgba(1, 1, 1, 0.92)
                                border.width: 1
                                border.color: Vesperin.char
                                TemplateSwatch {
                                    anchors.fill: parent
                                    templateId: cell.templateId
                                    slides: cell.slides
                                    ink: Qt.rgba(0.42, 0.42, 0.42, 1)
                                    soft: Qt.rgba(0.78, 0.78, 0.78, 1)
                                    accent: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.75)
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: cell.name
                                color: Vesperin.fg
                                font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.min(implicitWidth, 128)
                                text: cell.blurb
                                color: Vesperin.fgFaint
                                font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                                font.letterSpacing: -0.3
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    onClicked: picker.controller.chooseTemplate(templateId)
                }
            }
        }
    }
}
