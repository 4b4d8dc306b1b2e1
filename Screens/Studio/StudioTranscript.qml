// The conversation with the writing model: a hint while it is empty, one
// bubble per message, and while a turn runs the live block (the approach
// ticked off step by step, the turn's activity, the working line naming the
// engine and the stage). Each reply (a document built, a question, a
// failure, a page added) is said once by a screen reader as it arrives; a
// saved project opened says nothing of its conversation. Only a change in
// the number of messages scrolls it, gliding to the last message (its bottom
// at the bottom of the view).
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: transcript
    objectName: "studioTranscript"
    required property StudioState studio
    required property StudioSidebarModel side

    implicitHeight: 120

    Announcement {
        objectName: "studioAnnouncement"
        replyId: transcript.studio.messages.newestReplyId
        reply: transcript.studio.messages.newestReply
        standingId: transcript.studio.messages.standingReplyId
        busy: transcript.studio.thinking
    }

    Flickable {
        id: flick
        objectName: "studioMessages"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 10; y: 10
            width: flick.width - 20
            spacing: 10

            Text {
                objectName: "studioTranscriptHint"
                visible: bubbles.count === 0
                x: 4
                width: parent.width - 8
                topPadding: 4; bottomPadding: 4
                text: "Describe the document to build — e.g. “turn these files into a one-page brief for the exec team”. Follow-ups restyle it: “two columns”, “add a KPI table”, “more whitespace”."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
            Repeater {
                id: bubbles
                model: transcript.studio.messages
                StudioBubble {
                    width: column.width
                    side: transcript.side
                }
            }
            StudioLiveBlock {
                width: column.width
                visible: transcript.studio.thinking
                studio: transcript.studio
                side: transcript.side
            }
        }

        // The number of messages shown so far; -1 until first shown (which
        // does not scroll).
        property int shownCount: -1
        Component.onCompleted: shownCount = bubbles.count
        Connections {
            target: bubbles
            function onCountChanged() {
                if (flick.shownCount >= 0 && bubbles.count !== flick.shownCount && bubbles.count > 0)
                    Qt.callLater(flick.scrollToLast);
                if (flick.shownCount >= 0)
                    flick.shownCount = bubbles.count;
            }
        }
        function scrollToLast() {
            column.forceLayout();
            const last = bubbles.itemAt(bubbles.count - 1);
            if (!last)
                return;
            const bottom = column.y + last.y + last.height + 10;
            const to = Math.max(0, Math.min(bottom - flick.height, flick.contentHeight - flick.height));
            if (Math.abs(to - flick.contentY) < 1)
                return;
            glide.from = flick.contentY;
            glide.to = to;
            glide.restart();
        }
        NumberAnimation {
            id: glide
            target: flick
            property: "contentY"
            duration: 250
            easing.type: Easing.InOutQuad
        }
    }
}
