// The studio's left column: the brand, the source files, the conversation
// with the writing model, the document's images and staged screenshots, and
// the message field with the engine chips. Files dropped anywhere on it go
// to the document's media (pictures and folders; the studio says what it
// took). Its own state (tab, fields, results) lives as long as it does.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: sidebar
    objectName: "studioSidebar"
    property StudioState studio: AppState.studio
    readonly property alias model: side
    // The request field (at the bottom), for the keys to be put on.
    readonly property Item request: inputBar.request

    // The least height the conversation keeps when the window is short.
    readonly property real minTranscript: 150

    implicitWidth: 380
    width: 380
    color: Vesperin.rail

    StudioSidebarModel {
        id: side
        studio: sidebar.studio
    }
    onVisibleChanged: if (visible) side.refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The brand and the sources take the height they need, but leave the
        // conversation and the message field their room in a short window:
        // past that they scroll.
        Flickable {
            id: upper
            FocusReveal { flickable: upper }
            objectName: "studioSidebarUpper"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(upperColumn.implicitHeight,
                                             Math.max(0, sidebar.height - lower.implicitHeight - 1 - sidebar.minTranscript))
            contentWidth: width
            contentHeight: upperColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: upperColumn
                width: upper.width
                StudioBrandSection {
                    width: parent.width
                    studio: sidebar.studio
                    side: side
                }
                Hairline { width: parent.width }
                StudioSourcesSection {
                    width: parent.width
                    studio: sidebar.studio
                    side: side
                }
            }
        }
        Hairline { Layout.fillWidth: true }
        StudioTranscript {
            Layout.fillWidth: true
            Layout.fillHeight: true
            studio: sidebar.studio
            side: side
        }
        Column {
            id: lower
            Layout.fillWidth: true
            Hairline { width: parent.width }
            StudioMediaStrip {
                width: parent.width
                visible: sidebar.studio.media.length > 0
                studio: sidebar.studio
                side: side
            }
            Hairline { width: parent.width; visible: sidebar.studio.media.length > 0 }
            StudioShotsStrip {
                width: parent.width
                visible: sidebar.studio.pendingShots.length > 0
                studio: sidebar.studio
                side: side
            }
            Hairline { width: parent.width; visible: sidebar.studio.pendingShots.length > 0 }
            StudioInputBar {
                id: inputBar
                width: parent.width
                studio: sidebar.studio
                side: side
            }
        }
    }

    // Over everything, so a drop on any section lands here; it takes no
    // clicks and shows nothing while files are dragged over.
    DropArea {
        objectName: "studioSidebarDrop"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            side.drop(drop.urls);
            drop.accept(Qt.CopyAction);
        }
    }
}
