// "Just made searchable": a drawer at the window's right edge listing the
// files enrichment finished most recently, newest first, over a dimmed
// window. It keeps nothing of its own: the list, how many entries show and
// the running flags are the enrichment state's, so new results appear at the
// top while it is open.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment

Item {
    id: drawer
    objectName: "enrichFeedDrawer"
    readonly property EnrichmentState enrichment: AppState.enrichment
    readonly property EnrichResultModel results: enrichment.enrichResults
    readonly property int count: results.count
    readonly property int shown: enrichment.enrichFeedShown
    readonly property bool live: enrichment.bgRunning || enrichment.enrichRunning

    function close() { drawer.enrichment.enrichFeedOpen = false; }

    // A dialog to a screen reader, by its heading: the keys land on the
    // drawer as it opens, and Tab goes on to its close button.
    Accessible.role: Accessible.Dialog
    Accessible.name: "Just made searchable"

    // The window slides the whole drawer in from the right; the dimming stays
    // put over the window while the panel moves.
    Rectangle {
        objectName: "feedDimming"
        x: -drawer.x
        width: drawer.width
        height: drawer.height
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            onClicked: drawer.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "feedPanel"
        anchors.right: parent.right
        width: 420
        height: parent.height
        color: Vesperin.rail
        MouseArea { anchors.fill: parent } // clicks on the panel stay on it

        Rectangle {
            width: 1
            height: parent.height
            color: Vesperin.charBright
        }

        Item {
            id: header
            x: 1
            width: parent.width - 1
            height: 56
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                Symbol {
                    name: "sparkles"
                    size: 15
                    color: Vesperin.aurora
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Just made searchable"
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
                DotPill {
                    objectName: "livePill"
                    visible: drawer.live
                    text: "live"
                    tint: Vesperin.aurora
                    filled: true
                    dot: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            CloseSquare {
                objectName: "feedClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                onClicked: drawer.close()
            }
            Hairline {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        Flickable {
            id: scroller
            FocusReveal { flickable: scroller }
            objectName: "feedScroller"
            x: 1
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width - 1
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            Column {
                id: column
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 10

                Repeater {
                    model: drawer.results
                    delegate: EnrichFeedRow {
                        required property int index
                        width: column.width
                        visible: index < drawer.shown
                    }
                }

                Rectangle {
                    id: moreButton
                    objectName: "showMore"
                    readonly property string text: drawer.results.moreText(drawer.count, drawer.shown)
                    function clicked() { drawer.enrichment.moreEnrichFeed(); }
                    visible: text !== ""
                    width: column.width
                    height: 36
                    radius: 9
                    color: moreMouse.containsMouse ? Vesperin.auroraSoft : "transparent"
                    border.width: 1
                    border.color: Vesperin.charBright
                    Text {
                        anchors.centerIn: parent
                        text: moreButton.text
                        color: Vesperin.aurora
                        font.family: Vesperin.sans
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    PressArea {
                        Accessible.name: drawer.results.moreText(drawer.count, drawer.shown)
                        id: moreMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onActivated: moreButton.clicked()
                    }
                }

                Text {
                    objectName: "feedCaption"
                    width: column.width
                    horizontalAlignment: Text.AlignHCenter
                    text: drawer.results.shownCaption(drawer.count, drawer.shown)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 10
                }
            }
        }
    }
}
