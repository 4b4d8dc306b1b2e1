// The conversation with the writing model: a hint while it is empty, one
// bubble per message, and while a turn runs the live block (the approach
// ticked off step by step, the turn's activity, the working line naming the
// engine and the stage). Only a change in the number of messages scrolls it,
// to the last message. (No bound-component pragma here: under it the
// list would not make its header and footer.)
import QtQuick
import QtQuick.Controls
import Korvane.Shell
import Korvane.Studio

Item {
    id: transcript
    objectName: "studioTranscript"
    required property StudioState studio
    required property StudioSidebarModel side

    implicitHeight: 120

    ListView {
        id: list
        objectName: "studioMessages"
        anchors.fill: parent
        anchors.margins: 10
        clip: true
        spacing: 10
        model: transcript.studio.messages
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // The number of messages shown so far; -1 until the list is first shown
        // (which does not scroll).
        property int shownCount: -1
        Component.onCompleted: shownCount = count
        onCountChanged: {
            if (shownCount >= 0 && count !== shownCount && count > 0)
                Qt.callLater(list.scrollToLast);
            if (shownCount >= 0)
                shownCount = count;
        }
        // Glides to the last message, its bottom at the bottom of the view.
        function scrollToLast() {
            const from = list.contentY;
            list.positionViewAtIndex(list.count - 1, ListView.End);
            const to = list.contentY;
            if (Math.abs(to - from) < 1)
                return;
            list.contentY = from;
            glide.from = from;
            glide.to = to;
            glide.restart();
        }
        NumberAnimation {
            id: glide
            target: list
            property: "contentY"
            duration: 250
            easing.type: Easing.InOutQuad
        }

        header: Item {
            width: list.width
            height: hint.visible ? hint.implicitHeight + 18 : 0
            Text {
                id: hint
                objectName: "studioTranscriptHint"
                visible: transcript.studio.messages.count === 0
                x: 4; y: 4
                width: parent.width - 8
                text: "Describe the document to build — e.g. “turn these files into a one-page brief for the exec team”. Follow-ups restyle it: “two columns”, “add a KPI table”, “more whitespace”."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
        }

        delegate: StudioBubble {
            width: list.width
            side: transcript.side
        }

        footer: Item {
            width: list.width
            height: live.visible ? live.implicitHeight + 10 : 0
            StudioLiveBlock {
                id: live
                y: 10
                width: parent.width
                visible: transcript.studio.thinking
                studio: transcript.studio
                side: transcript.side
            }
        }
    }
}
