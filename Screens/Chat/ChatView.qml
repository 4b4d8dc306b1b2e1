// The chat panel over the main window: a person talks with the file
// assistant about one file or the whole library, picks the engine that
// answers and sends questions. Everything it shows comes from
// `AppState.assistant`; its own state is the typed text and the focus. The
// root view makes it anew each time the chat opens.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: chat
    objectName: "chatView"
    // The conversation shown: the application's (a test may show another).
    property AssistantState assistant: AppState.assistant
    // The text being typed.
    property alias draft: input.text

    // Sends the typed text as it stands (the assistant trims it); nothing
    // while the field is empty or an answer is being made, and the text then
    // stays in the field.
    function send() {
        if (input.text.length === 0 || assistant.chatThinking)
            return;
        const text = input.text;
        input.text = "";
        assistant.sendChat(text);
    }

    // The field takes the keys once the panel is up, unless a sheet over the
    // window holds them.
    KeyFocus { id: keyFocus }
    Component.onCompleted: Qt.callLater(() => keyFocus.give(input))

    // A control that had the keys and goes away with what it did (Confirm
    // and Cancel as the preview closes, Undo once it is used) leaves them
    // with no control to show them: hidden, or gone and the keys only with
    // what holds the panel or the list. The field takes them.
    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    onKeysAtChanged: Qt.callLater(chat.keepKeys)
    Connections {
        target: chat.keysAt
        function onVisibleChanged() { Qt.callLater(chat.keepKeys); }
    }
    function keepKeys() {
        const at = chat.keysAt;
        if (!at || at === input || !chat.assistant.chatOpen || keyFocus.heldByPopup())
            return;
        let lost = at === messages.view || (!at.visible && keyFocus.holds(chat));
        for (let p = chat; p && !lost; p = p.parent)
            lost = p === at;
        if (lost)
            keyFocus.give(input);
    }

    // 1. The backdrop: a click anywhere on it closes the chat. The pointer
    // over it reaches nothing beneath (no button there lights up or shows
    // its tip over the panel).
    Rectangle {
        objectName: "chatBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: chat.assistant.closeChat()
        }
    }

    // 2. The panel, a dialog to a screen reader, named by what it is.
    Rectangle {
        id: panel
        objectName: "chatPanel"
        Accessible.role: Accessible.Dialog
        Accessible.name: chat.assistant.chatKind
        Accessible.description: chat.assistant.chatTitle
        width: 820
        height: 640
        anchors.centerIn: parent
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright

        // Clicks inside the panel never reach the backdrop.
        MouseArea { anchors.fill: parent }

        // A new answer, or the outcome of a file action, is said once by a
        // screen reader as it arrives, and only it (the conversation is not
        // read again): an alert that shows anew with the newest answer, once
        // it is complete. What stood there as the chat opened (the greeting
        // of a new conversation, which comes just after the panel) is not
        // said: the panel opens silent.
        // So is a preview of a file action as it comes, which the keys do
        // not go to (they are back in the field).
        Announcement {
            id: announcement
            objectName: "chatAnnouncement"
            replyId: chat.assistant.messages.newestReplyId
            reply: chat.assistant.messages.newestReply
            busy: chat.assistant.chatThinking
            standingId: chat.assistant.messages.standingReplyId
            Connections {
                target: chat.assistant
                function onActionPlanChanged() {
                    const plan = chat.assistant.actionPlan;
                    if (plan)
                        announcement.say("Review: " + plan.title + " · " + plan.countText);
                }
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 0

            ChatHeader {
                Layout.fillWidth: true
                assistant: chat.assistant
            }
            Hairline { Layout.fillWidth: true }
            ChatMessageList {
                id: messages
                Layout.fillWidth: true
                Layout.fillHeight: true
                assistant: chat.assistant
            }
            Hairline { Layout.fillWidth: true }

            // The input bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 10

                TextField {
                    id: input
                    objectName: "chatInput"
                    // (The placeholder says what to ask; a screen reader reads it after the name.)
                    Accessible.name: "Question"
                    Layout.fillWidth: true
                    background: Item {}
                    leftPadding: 0
                    rightPadding: 0
                    color: Vesperin.fg
                    placeholderText: chat.assistant.inputPlaceholder
                    placeholderTextColor: Vesperin.fgFaint
                    selectionColor: Vesperin.auroraSoft
                    selectedTextColor: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 14
                    onAccepted: chat.send()
                }
                Item {
                    id: sendButton
                    objectName: "chatSend"
                    readonly property bool usable: input.text.length > 0 && !chat.assistant.chatThinking
                    implicitWidth: 24
                    implicitHeight: 24
                    Symbol {
                        anchors.centerIn: parent
                        name: "arrow.up.circle.fill"
                        size: 22
                        weight: 1.1
                        color: sendButton.usable ? Vesperin.aurora : Vesperin.fgFaint
                    }
                    PressArea {
                        Accessible.name: "Send"
                        anchors.fill: parent
                        enabled: sendButton.usable
                        cursorShape: sendButton.usable ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onActivated: chat.send()
                    }
                }
            }
        }
    }
}
