// AI Insights: questions and briefings across the files AI assistants may
// read. The sidebar chooses the files; the main column shows the header, then
// the set-up card while no engine can answer, else the conversation or its
// welcome, and the question bar at the bottom.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

FocusScope {
    id: screen
    objectName: "insightsScreen"
    readonly property InsightsState insights: AppState.insights

    Rectangle { anchors.fill: parent; color: Vesperin.vesperin }

    // Each answer is said once by a screen reader as it is complete, while
    // the keys stay in the question field.
    Announcement {
        objectName: "insightsAnnouncement"
        replyId: screen.insights.insightsMessages.newestReplyId
        reply: screen.insights.insightsMessages.newestReply
        busy: screen.insights.insightsThinking
    }

    InsightsSidebar {
        id: sidebar
        height: parent.height
    }
    Rectangle {
        id: divider
        anchors.left: sidebar.right
        width: 1; height: parent.height
        color: Vesperin.char
    }

    Item {
        id: main
        anchors.left: divider.right; anchors.right: parent.right
        height: parent.height

        InsightsHeader {
            id: header
            objectName: "insightsHeader"
            width: parent.width
            insights: screen.insights
        }
        Hairline { id: topRule; anchors.top: header.bottom; width: parent.width }
        Item {
            id: content
            anchors.top: topRule.bottom; anchors.bottom: bottomRule.top
            width: parent.width
            InsightsSetupCard {
                anchors.fill: parent
                visible: !screen.insights.engineSetUp
                insights: screen.insights
            }
            InsightsTranscript {
                anchors.fill: parent
                visible: screen.insights.engineSetUp && screen.insights.insightsMessages.count > 0
                insights: screen.insights
            }
            InsightsEmptyState {
                anchors.fill: parent
                visible: screen.insights.engineSetUp && screen.insights.insightsMessages.count === 0
                insights: screen.insights
            }
        }
        Hairline { id: bottomRule; anchors.bottom: inputBar.top; width: parent.width }
        InsightsInputBar {
            id: inputBar
            anchors.bottom: parent.bottom
            width: parent.width
            insights: screen.insights
        }
    }

    // The question field takes the keys once the screen has been laid out,
    // unless a sheet over the window holds them.
    KeyFocus { id: keyFocus }
    Component.onCompleted: Qt.callLater(() => keyFocus.give(inputBar.field))
}
