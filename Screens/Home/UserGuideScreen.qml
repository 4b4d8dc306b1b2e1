// The user guide: a replay of the tour, one section per feature (all closed
// when the guide opens) and what is good to know. The topics and the texts
// about where data goes are AppState.home's.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Guide

Rectangle {
    id: guide
    objectName: "userGuideScreen"
    readonly property HomeState home: AppState.home
    color: Vesperin.vesperin
    // The titles of the open sections.
    property var expanded: ({})

    function toggle(title) {
        const next = Object.assign({}, expanded);
        if (next[title])
            delete next[title];
        else
            next[title] = true;
        expanded = next;
    }

    PageScaffold {
        id: page
        objectName: "guidePage"
        anchors.fill: parent
        title: "User guide"
        sub: guide.home.guideSubtitle

        // The tour again, from its first card.
        Rectangle {
            objectName: "replayTour"
            width: parent.width
            height: 64
            radius: 12
            color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.04)
            border.width: 1
            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.25)
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Symbol {
                    name: "play.circle.fill"
                    size: 18
                    color: Vesperin.aurora
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    spacing: 3
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "Replay the 60-second tour"
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    Text {
                        text: "A quick walkthrough of every feature"
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
            }
            Symbol {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 12
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "Replay the 60-second tour"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: AppState.shell.replayWalkthrough()
            }
        }
        Item { width: 1; height: 8 }
        SecLabel { text: "Features" }
        Column {
            width: parent.width
            spacing: 10
            Repeater {
                model: guide.home.topics
                delegate: GuideSection {
                    required property string title
                    required property int index
                    topic: guide.home.topics.count > 0 ? ({
                        icon: icon, tint: tint, title: title, blurb: blurb, what: what, how: how, tips: tips, screen: screen
                    }) : ({})
                    open: !!guide.expanded[title]
                    onToggled: guide.toggle(title)
                    onOpenScreen: (target) => AppState.shell.goScreen(target)

                    required property string icon
                    required property string tint
                    required property string blurb
                    required property string what
                    required property string how
                    required property var tips
                    required property string screen
                }
            }
        }
        Item { width: 1; height: 14 }
        SecLabel { text: "Good to know" }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: guide.home.facts
                delegate: Rectangle {
                    id: fact
                    required property var modelData
                    objectName: "fact:" + modelData.title
                    width: parent.width
                    height: factText.height + 28
                    radius: 11
                    color: Vesperin.onyx
                    border.width: 1
                    border.color: Vesperin.char
                    Column {
                        id: factText
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 5
                        Text {
                            text: fact.modelData.title
                            color: Vesperin.fg
                            font.family: Vesperin.sans
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            text: fact.modelData.body
                            color: Vesperin.fgMuted
                            font.family: Vesperin.sans
                            font.pixelSize: 13
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 18
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}
