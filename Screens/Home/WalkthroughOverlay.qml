// The first-run tour over the dimmed window: a welcome card, one card per
// guide topic and a closing card. The step and whether the tour shows are
// AppState's; what each step shows is AppState.home's. The keys are on the
// card's main button ("Next", at the end "Get started"), ringed, as the tour
// opens and as each step shows, so Return and Space press it; Tab goes to
// the card's other buttons. Right goes on, Left goes back and Escape skips
// the tour.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Guide

FocusScope {
    id: overlay
    objectName: "walkthroughOverlay"
    readonly property HomeState home: AppState.home
    readonly property int step: Number(AppState.shell.walkthroughStep)
    readonly property int total: home.walkthroughTotal
    readonly property string kind: home.cardKind(step)
    readonly property var topic: kind === "topic" ? home.cardTopic(step) : ({})
    readonly property color topicTint: Vesperin[topic.tint] || Vesperin.aurora

    Keys.onRightPressed: AppState.shell.advanceWalkthrough(total)
    Keys.onReturnPressed: AppState.shell.advanceWalkthrough(total)
    Keys.onEnterPressed: AppState.shell.advanceWalkthrough(total)
    // A step shown puts the keys back on the main button (the one they were
    // on may have gone with the step before), unless a question over the
    // tour holds them. Also when they left the tour: the screen that "Take
    // me there" brings up behind it takes them as it is made, and drops
    // them, the window below being out of reach.
    KeyFocus { id: keyFocus }
    onStepChanged: if (!keyFocus.heldByPopup()) next.forceActiveFocus(Qt.TabFocusReason)
    Keys.onLeftPressed: if (step >= 1) AppState.shell.backWalkthrough()
    Keys.onEscapePressed: AppState.shell.skipWalkthrough()

    // The backdrop keeps clicks from the screen behind and does nothing else.
    Rectangle {
        objectName: "walkthroughBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.62)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    SoftShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        radius: 20
        blur: 40
        offsetY: 16
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    Rectangle {
        id: card
        objectName: "walkthroughCard"
        // A dialog to a screen reader, named by the step's title and
        // described by its text, so that the step is read out as the keys
        // come to it.
        Accessible.role: Accessible.Dialog
        Accessible.name: cardTitle.text
        Accessible.description: cardText.text
        // The cards differ in height; their bottom edge (with Back and Next)
        // stays put from step to step, so Next does not move under the pointer.
        readonly property real bottomEdge: Math.min(overlay.height - 16, Math.round(overlay.height / 2 + 250))
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(16, bottomEdge - height)
        width: 460
        height: content.height + 52
        radius: 20
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright

        Column {
            id: content
            x: 26
            y: 26
            width: card.width - 52

            // The counter and "Skip tour".
            Item {
                width: parent.width
                height: 18
                Text {
                    objectName: "walkthroughCounter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.home.counterText(overlay.step)
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                Text {
                    id: skip
                    objectName: "skipTour"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Skip tour"
                    color: skipMouse.containsMouse ? Vesperin.fg : Vesperin.fgMuted
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    PressArea {
                        id: skipMouse
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        Accessible.name: skip.text
                        onActivated: AppState.shell.skipWalkthrough()
                    }
                }
            }
            Item { width: 1; height: 18 }

            // The card of the step.
            IconTile {
                icon: overlay.kind === "welcome" ? "hand.wave.fill"
                    : overlay.kind === "closing" ? "checkmark.seal.fill" : (overlay.topic.icon || "")
                tint: overlay.kind === "topic" ? overlay.topicTint : Vesperin.aurora
            }
            Item { width: 1; height: 16 }
            Text {
                id: cardTitle
                objectName: "walkthroughTitle"
                width: parent.width
                text: overlay.kind === "welcome" ? "Welcome to Korvane"
                    : overlay.kind === "closing" ? "You're all set" : (overlay.topic.title || "")
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: overlay.kind === "topic" ? 20 : 22
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: overlay.kind === "topic" ? 8 : 10 }
            Text {
                id: cardText
                objectName: "walkthroughText"
                width: parent.width
                text: overlay.kind === "welcome" ? overlay.home.welcomeText
                    : overlay.kind === "closing" ? overlay.home.closingText : (overlay.topic.blurb || "")
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 14
                lineHeightMode: Text.FixedHeight
                lineHeight: 21
                wrapMode: Text.WordWrap
            }
            // A topic's first three tips and its screen.
            Item { width: 1; height: 14; visible: overlay.kind === "topic" }
            Column {
                visible: overlay.kind === "topic"
                width: parent.width
                spacing: 7
                Repeater {
                    model: overlay.kind === "topic" ? (overlay.topic.tips || []).slice(0, 3) : []
                    delegate: TipRow {
                        required property string modelData
                        objectName: "walkthroughTip"
                        text: modelData
                        tint: overlay.topicTint
                    }
                }
            }
            Item { width: 1; height: 14; visible: takeMeThere.visible }
            LinkButton {
                id: takeMeThere
                objectName: "takeMeThere"
                visible: overlay.kind === "topic" && !!overlay.topic.screen
                text: "Take me there"
                tint: overlay.topicTint
                onClicked: AppState.shell.walkthroughTakeMeThere(overlay.topic.screen)
            }
            Item { width: 1; height: 14; visible: openGuide.visible }
            LinkButton {
                id: openGuide
                objectName: "openUserGuide"
                visible: overlay.kind === "closing"
                text: "Open the User Guide"
                icon: "book"
                arrow: false
                onClicked: AppState.shell.walkthroughOpenGuide()
            }

            // The progress dots.
            Item { width: 1; height: 24 }
            Row {
                objectName: "walkthroughDots"
                spacing: 6
                Repeater {
                    model: overlay.total
                    delegate: Rectangle {
                        required property int index
                        width: index === overlay.step ? 18 : 6
                        height: 6
                        radius: 3
                        color: index === overlay.step ? Vesperin.aurora : Vesperin.char
                    }
                }
            }

            // Back and the main button.
            Item { width: 1; height: 18 }
            Item {
                width: parent.width
                height: next.height
                Pressable {
                    objectName: "walkthroughBack"
                    Accessible.name: backText.text
                    onActivated: AppState.shell.backWalkthrough()
                    visible: overlay.step >= 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: backText.implicitWidth + 32
                    height: backText.implicitHeight + 18
                    radius: 9
                    color: backMouse.containsMouse ? Vesperin.auroraSoft : "transparent"
                    border.width: 1
                    border.color: Vesperin.char
                    Text {
                        id: backText
                        anchors.centerIn: parent
                        text: "Back"
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    MouseArea {
                        id: backMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: AppState.shell.backWalkthrough()
                    }
                }
                CTA {
                    id: next
                    objectName: "walkthroughNext"
                    // Where the keys land as the tour takes them.
                    focus: true
                    anchors.right: parent.right
                    small: true
                    title: overlay.home.mainButtonTitle(overlay.step)
                    onClicked: AppState.shell.advanceWalkthrough(overlay.total)
                }
            }
        }
    }
}
