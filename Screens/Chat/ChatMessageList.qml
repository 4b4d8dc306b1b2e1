// The scrolling middle of the chat panel: the conversation, then what the
// assistant offers or does now, in this order: the folder card, the next
// actions, the open question (else how the last request was read), the
// action preview, the newest receipt, the working line and the banner of a
// running file action. Rows are made as they scroll into view and reused,
// kept in the conversation's order for Tab; a new message scrolls to the
// end, and the control the keys move to is scrolled into view.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Item {
    id: area
    required property AssistantState assistant
    // The list of the messages (a focus scope: the keys stay with it when
    // the control of a row that had them goes away).
    readonly property Item view: list

    ListView {
        id: list
        objectName: "chatMessages"
        anchors.fill: parent
        readonly property AssistantState assistant: area.assistant
        // Which messages have their "Work performed" lines open, by id; a
        // recycled row reads its own message's entry.
        property var openWork: ({})
        property int openWorkRevision: 0
        // The message count last seen; the first count scrolls nothing.
        property int seenCount: -1

        function isWorkOpen(messageId, revision) {
            return revision >= 0 && openWork[messageId] === true;
        }
        function toggleWork(messageId) {
            openWork[messageId] = !openWork[messageId];
            openWorkRevision += 1;
        }

        // Scrolls, with an animation, so the newest message and what follows it
        // show; once the rows have been laid out.
        function scrollToEnd() {
            scrollSoon.restart();
        }
        Timer {
            id: scrollSoon
            interval: 40
            onTriggered: {
                const from = list.contentY;
                // Lays the last rows out; the cards after them lie in the end margin.
                list.positionViewAtEnd();
                const to = Math.max(list.originY - list.topMargin,
                                    list.originY + list.contentHeight + list.bottomMargin - list.height);
                // (Laying the last rows out moved the view: a short list
                // goes back to its start, above the cards at its end.)
                list.contentY = from;
                if (Math.abs(to - from) < 1)
                    return;
                scrollAnimation.from = from;
                scrollAnimation.to = to;
                scrollAnimation.restart();
            }
        }

        clip: true
        model: assistant.messages
        spacing: 12
        topMargin: 16
        bottomMargin: 16 + tail.height
        leftMargin: 16
        rightMargin: 16
        reuseItems: true
        cacheBuffer: 800
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Component.onCompleted: seenCount = count
        onCountChanged: {
            const before = seenCount;
            seenCount = count;
            if (before >= 0 && count !== before && count > 0)
                scrollToEnd();
        }
        // A preview answers a click on the toolbar: it is brought into view.
        Connections {
            target: list.assistant
            function onActionPlanChanged() {
                if (list.assistant.actionPlan)
                    list.scrollToEnd();
            }
        }
        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: 260
            easing.type: Easing.OutCubic
        }

        // A row made, or made again from one that scrolled away, joins the
        // others at the end of their order, which is Tab's: they are put
        // back in the conversation's order once laid out.
        function restack() {
            ShellKit.stackInLayoutOrder(list.contentItem);
        }

        delegate: ChatBubble {
            id: row
            // Kept aside for reuse. The list only stops drawing such a row: it
            // is hidden, so that neither Tab nor a screen reader finds it.
            property bool pooled: false
            visible: !pooled
            width: list.width - list.leftMargin - list.rightMargin
            assistant: list.assistant
            workOpen: list.isWorkOpen(messageId, list.openWorkRevision)
            onToggleWork: list.toggleWork(messageId)
            Component.onCompleted: Qt.callLater(list.restack)
            ListView.onPooled: row.pooled = true
            ListView.onReused: {
                row.pooled = false;
                Qt.callLater(list.restack);
            }
        }
    }

    // What follows the messages. It moves with the list's content, after the
    // last row, and the list's end margin makes room for it (Qt 6.4's
    // ListView cannot make a footer from a bound component of this module's
    // types). It lies over the list rather than in its content, whose rows
    // are made after it: Tab, which follows the items' order, reaches its
    // cards after the messages, as they are laid out.
    Item {
        id: tailView
        anchors.fill: list
        clip: true
        ChatFooter {
            id: tail
            x: list.contentItem.x
            y: list.contentItem.y + (list.count > 0 ? list.originY + list.contentHeight : 0)
            width: list.width - list.leftMargin - list.rightMargin
            assistant: area.assistant
            afterMessages: list.count > 0
        }
    }

    // The control the keys move to in a row or a card (one in Tab's order),
    // when it lies beyond the list's edges, is scrolled just into view, with
    // a little room. (A message's text, which a click gives the focus to
    // select it, is none: it scrolls nothing under the pointer.)
    FocusReveal {
        flickable: list
        alsoIn: tailView
        room: 8
        tabStopsOnly: true
        onScrolling: scrollAnimation.stop()
    }
}
