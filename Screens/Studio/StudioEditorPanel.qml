// The manual editor beside the preview while the page is edited by hand: a
// short guide to the gestures with "Save edits" and "Discard", then the HTML
// source of the version on show, which "Apply" stores as a new version
// instead. The screen decides what Save and Discard do to the live page.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: panel
    objectName: "studioEditorPanel"
    property StudioState studio: null

    // "Save edits" (the page is read back first) and "Discard" (the page
    // reloads from the stored version).
    signal saveRequested()
    signal discardRequested()

    implicitWidth: 330

    component Hint: Row {
        id: hint
        property string symbol
        property string text
        width: parent ? parent.width : 0
        spacing: 8
        Item {
            width: 16; height: 16
            Symbol { anchors.centerIn: parent; name: hint.symbol; size: 11; color: Vesperin.aurora }
        }
        Text {
            width: hint.width - 24
            text: hint.text
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
            lineHeight: 1.15
            wrapMode: Text.Wrap
        }
    }

    Column {
        id: guide
        objectName: "studioEditorGuide"
        x: 12; y: 12
        width: parent.width - 24
        spacing: 10

        Item {
            width: parent.width
            height: 18
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "MANUAL EDITOR"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
            }
            AbstractButton {
                id: closeButton
                objectName: "studioEditorClose"
                Accessible.name: "Discard manual edits"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                background: Item {}
                contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; size: 9; weight: 1.6; color: Vesperin.fgFaint } }
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 800
                ToolTip.text: "Discard manual edits"
                onClicked: panel.discardRequested()
            }
        }
        Hint {
            symbol: "cursorarrow.motionlines"
            text: "Click any text in the preview and type — it's live."
        }
        Hint {
            symbol: "arrow.up.left.and.arrow.down.right"
            text: "Click an image or chart to select it, then drag the handles to resize. Alt-click resizes any block; images keep their proportions (hold ⇧ to free them). Esc deselects."
        }
        Hint {
            symbol: "photo.on.rectangle.angled"
            text: "Double-click an image to replace it with one from this computer."
        }
        Hint {
            symbol: "checkmark.circle"
            text: "“Save edits” in the toolbar keeps everything as a new version."
        }
        Row {
            spacing: 8
            CTA {
                objectName: "studioEditorSave"
                title: "Save edits"
                small: true
                onClicked: panel.saveRequested()
            }
            CTA {
                objectName: "studioEditorDiscard"
                title: "Discard"
                small: true
                ghost: true
                onClicked: panel.discardRequested()
            }
        }
    }

    Hairline {
        id: rule
        anchors.top: guide.bottom
        anchors.topMargin: 12
        width: parent.width
    }

    Item {
        id: source
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Item {
            id: sourceHeader
            x: 12; y: 12
            width: parent.width - 24
            height: apply.height
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "HTML SOURCE"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
            }
            CTA {
                id: apply
                objectName: "studioEditorApply"
                anchors.right: parent.right
                title: "Apply"
                small: true
                ghost: true
                disabled: !panel.studio || !panel.studio.canApplyDraft
                onClicked: {
                    if (!disabled)
                        panel.studio.applyHTMLDraft();
                }
            }
        }

        Rectangle {
            x: 12
            anchors.top: sourceHeader.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            width: parent.width - 24
            radius: 8
            color: Vesperin.vesperin
            border.width: 1
            border.color: Vesperin.char

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                TextArea {
                    id: editor
                    objectName: "studioEditorSource"
                    Accessible.name: "HTML source"
                    // Tab and Shift+Tab go on to the next control and back,
                    // as from a field: a tab typed into the source would
                    // change the document, and the keys could not leave.
                    Keys.onTabPressed: event => editor.tabOut(event, (event.modifiers & Qt.ShiftModifier) === 0)
                    Keys.onBacktabPressed: event => editor.tabOut(event, false)
                    function tabOut(event: KeyEvent, forward: bool) {
                        event.accepted = true;
                        const next = editor.nextItemInFocusChain(forward);
                        if (next)
                            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                    }
                    text: panel.studio ? panel.studio.htmlDraft : ""
                    onTextChanged: {
                        if (panel.studio && panel.studio.htmlDraft !== text)
                            panel.studio.htmlDraft = text;
                    }
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11
                    wrapMode: TextEdit.WrapAnywhere
                    selectByMouse: true
                    persistentSelection: true
                    background: null
                    padding: 8
                }
            }
        }
    }
}
