// The page navigator beside the studio's preview: "PAGES" with the button
// that opens the "Add a page" picker, then a thumbnail of every page (a
// click scrolls the preview to it), a spinner while they are made, or a hint
// on an empty document.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: navigator
    required property StudioScreenController controller
    // Its "Add a page" button, for the keys to be put on.
    readonly property Item addPageButton: addPage

    color: Vesperin.rail

    Row {
        id: header
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        height: 18
        spacing: 5
        Text {
            text: "PAGES"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: addPage
            objectName: "studioAddPage"
            Accessible.name: "Add a page"
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            ToolTip.visible: hovered && !picker.visible
            ToolTip.text: "Add a premade page — cover, KPI dashboard, table, figure…"
            ToolTip.delay: 500
            implicitWidth: 14; implicitHeight: 14
            background: Item {}
            contentItem: Symbol { name: "plus.circle.fill"; size: 11; color: Vesperin.aurora }
            onClicked: navigator.controller.openTemplates()
        }
    }

    // The picker opens to the left of its button, inside the window, with
    // the keys on its first page. A page chosen, the keys come back to the
    // button, whatever had them before the picker (the live page, say, which
    // shows no ring): ringed, unless the pointer chose it.
    property bool pageAdded: false
    function keysBackToAdd() {
        if (!navigator.pageAdded)
            return;
        navigator.pageAdded = false;
        if (addPage.visible && !picker.visible)
            addPage.forceActiveFocus(ShellKit.lastInputWasKey() ? Qt.TabFocusReason : Qt.MouseFocusReason);
    }
    Sheet {
        id: picker
        objectName: "studioTemplatePopup"
        title: "Add a page"
        firstFocus: templates.firstChoice
        parent: addPage
        x: -width - 6
        y: {
            const win = addPage.Window.window;
            const top = addPage.mapToItem(null, 0, 0).y;
            const room = win ? win.height - top - height - 8 : 0;
            return Math.min(-10, room);
        }
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 1
        background: Item {
            SoftShadow { anchors.fill: parent; radius: 10; blur: 18; offsetY: 6 }
            Rectangle {
                anchors.fill: parent
                color: Vesperin.onyx
                radius: 10
                border.width: 1
                border.color: Vesperin.charBright
            }
        }
        contentItem: StudioTemplatePicker {
            id: templates
            controller: navigator.controller
        }
        onClosed: {
            navigator.controller.showTemplates = false;
            Qt.callLater(navigator.keysBackToAdd);
        }
    }
    Connections {
        target: navigator.controller
        function onTemplatePageRequested() { navigator.pageAdded = true; }
        function onShowTemplatesChanged() {
            if (navigator.controller.showTemplates)
                picker.open();
            else
                picker.close();
        }
    }

    Item {
        id: body
        anchors.top: header.bottom; anchors.topMargin: 6
        anchors.bottom: parent.bottom
        width: parent.width

        Text {
            objectName: "studioNavigatorHint"
            visible: navigator.controller.navigatorBody === "hint"
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            text: "Add a page\nto start"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
        }
        BusyIndicator {
            objectName: "studioNavigatorSpinner"
            visible: navigator.controller.navigatorBody === "spinner"
            running: visible
            anchors.centerIn: parent
            width: 22; height: 22
        }
        // Every page stays made (a list view would unmake those scrolled
        // away, and Shift+Tab would skip them on the way back up).
        Flickable {
            id: list
            objectName: "studioPageList"
            visible: navigator.controller.navigatorBody === "pages"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: pageColumn.implicitHeight + 8
            boundsBehavior: Flickable.StopAtBounds
            // A page the keys reach below the fold scrolls into view.
            FocusReveal { flickable: list }
            Column {
                id: pageColumn
                y: 4
                width: list.width
                spacing: 8
                Repeater {
                    model: navigator.controller.pages
                    delegate: AbstractButton {
                        id: entry
                        required property int pageId
                        required property string caption
                        required property string help
                        required property real frac
                        required property string image
                        objectName: "studioPage:" + caption
                        Accessible.name: entry.caption
                        Accessible.description: entry.help
                        width: pageColumn.width
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.text: help
                        ToolTip.delay: 500
                        implicitHeight: entryColumn.implicitHeight
                        background: Item {}
                        contentItem: Item {
                            Column {
                                id: entryColumn
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 3
                                Rectangle {
                                    width: 108
                                    height: picture.status === Image.Ready && picture.implicitWidth > 0
                                            ? 108 * picture.implicitHeight / picture.implicitWidth : 140
                                    radius: 4
                                    color: "white"
                                    border.width: 1
                                    border.color: Vesperin.char
                                    Image {
                                        id: picture
                                        anchors.fill: parent
                                        anchors.margins: 1
                                        source: entry.image
                                        fillMode: Image.PreserveAspectFit
                                        smooth: true
                                        asynchronous: true
                                    }
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: entry.caption
                                    color: Vesperin.fgFaint
                                    font.family: Vesperin.mono; font.pixelSize: 8; font.weight: Font.Medium
                                }
                            }
                        }
                        onClicked: navigator.controller.jumpToPage(frac)
                    }
                }
            }
        }
    }
}
