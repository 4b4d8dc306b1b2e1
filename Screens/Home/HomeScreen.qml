// The landing screen: the application's mark, name and purpose, the two main
// entries, three library figures, and every feature as a rotating card that
// opens its screen. The cards and their rotation are AppState.home's; the
// figures are the state's published totals, refreshed each time Home shows.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Guide
import Korvane.Scanning

Rectangle {
    id: homePage
    readonly property LibraryFacts facts: AppState.facts
    objectName: "homeScreen"
    readonly property HomeState home: AppState.home
    readonly property IndexRepair indexRepair: AppState.indexRepair
    color: Vesperin.pageBg

    Component.onCompleted: {
        home.refreshHome();
        home.startRotation();
    }
    Component.onDestruction: home.stopRotation()
    // The carousel turns while someone may be looking: it rests when the
    // window loses the focus (and by itself after a round with no one at the
    // window), and goes on when the focus or the pointer comes back, unless
    // the keys are on a card or its dots.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: windowActive ? homePage.resumeUnlessKeysOnCards() : home.stopRotation()
    function resumeUnlessKeysOnCards() {
        if (!keyFocus.holds(carousel))
            home.resumeRotation();
    }
    KeyFocus { id: keyFocus }
    HoverHandler {
        // Qt hands a resting pointer hover events again whenever the scene
        // under it changes (each turn of the carousel does): only a pointer
        // that moved counts as someone at the window.
        property point lastSeen: Qt.point(-1, -1)
        onPointChanged: {
            const at = point.scenePosition;
            if (at.x === lastSeen.x && at.y === lastSeen.y)
                return;
            lastSeen = at;
            homePage.resumeUnlessKeysOnCards();
        }
    }

    component Stat: Column {
        id: stat
        property string value
        property string label
        property bool mint: false
        spacing: 3
        Accessible.role: Accessible.StaticText
        Accessible.name: stat.value + " " + stat.label
        Text {
            objectName: "statValue:" + stat.label
            text: stat.value
            color: stat.mint ? Vesperin.aurora : Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Text {
            text: stat.label.toUpperCase()
            color: Vesperin.fgFaint
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            font.letterSpacing: 0.8
        }
    }

    Row {
        id: halves
        anchors.centerIn: parent
        spacing: 44

        // The application, its purpose, the entries and the figures.
        Column {
            id: left
            width: Math.min(420, Math.max(280, homePage.width - 112 - 44 - carousel.width))
            anchors.verticalCenter: parent.verticalCenter

            Monogram {
                objectName: "homeMark"
                size: 60
                color: Vesperin.fg
                cut: Vesperin.pageBg
            }
            Item { width: 1; height: 16 }
            Text {
                text: "Korvane"
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 46
                font.weight: Font.Bold
                font.letterSpacing: -0.46
            }
            Item { width: 1; height: 5 }
            Text {
                text: "File Search & Storage Manager"
                color: Vesperin.aurora
                font.family: Vesperin.sans
                font.pixelSize: 17
                font.weight: Font.DemiBold
                font.letterSpacing: 0.3
            }
            Item { width: 1; height: 14 }
            Text {
                width: Math.min(380, left.width)
                text: "Find, organize, and build with your files. Local AI by default — extend with BYOK, Slack, and cloud sources only when you choose."
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 15
                lineHeightMode: Text.FixedHeight
                lineHeight: 21
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 22 }
            Row {
                spacing: 10
                CTA {
                    objectName: "findEntry"
                    title: "Find a file"
                    icon: "magnifyingglass"
                    small: true
                    onClicked: AppState.shell.goScreen("find")
                }
                CTA {
                    objectName: "askEntry"
                    title: "Ask Korvane"
                    icon: "sparkles"
                    small: true
                    ghost: true
                    onClicked: AppState.assistant.askKorvane(null)
                }
            }
            Item { width: 1; height: 28 }
            // An index that can't be read is said here, with the way out,
            // instead of a count of nothing.
            Column {
                objectName: "indexDamaged"
                visible: homePage.facts.indexDamaged
                width: Math.min(380, left.width)
                spacing: 10
                bottomPadding: 18
                Text {
                    objectName: "indexDamagedText"
                    width: parent.width
                    text: "The index can't be read: its file is damaged, so no file can be found. A rebuild starts a new index, keeps the damaged file aside and indexes your sources again."
                    color: Vesperin.signal
                    font.family: Vesperin.sans
                    font.pixelSize: 14
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 20
                    wrapMode: Text.WordWrap
                }
                CTA {
                    objectName: "rebuildIndex"
                    title: "Rebuild Index"
                    icon: "arrow.clockwise"
                    small: true
                    onClicked: homePage.indexRepair.rebuildIndex()
                }
            }
            Row {
                spacing: 22
                Stat {
                    label: "findable files"
                    value: Format.groupedText(homePage.facts.totalIndexed)
                }
                Stat {
                    label: "index size"
                    value: Format.byteText(homePage.facts.dbSizeBytes)
                }
                Stat {
                    label: "saved"
                    value: Format.byteText(homePage.home.glacierSavedBytes)
                    mint: true
                }
            }
        }

        // One feature at a time, turning every five seconds.
        Column {
            id: carousel
            objectName: "featureCarousel"
            width: 440
            spacing: 20
            anchors.verticalCenter: parent.verticalCenter

            Item {
                width: parent.width
                height: 290
                Repeater {
                    model: homePage.home.cards
                    delegate: Pressable {
                        id: card
                        required property int index
                        required property string icon
                        required property string title
                        required property string blurb
                        required property string screen
                        required property bool locked
                        readonly property bool current: index === carousel.shown
                        readonly property color tint: locked ? Vesperin.fgFaint : Vesperin.aurora
                        objectName: "featureCard:" + title
                        anchors.fill: parent
                        // Only the card on show is there for assistive technologies.
                        Accessible.role: Accessible.Button
                        Accessible.name: "Open " + card.title
                        Accessible.description: card.blurb
                        Accessible.ignored: !card.current
                        onActivated: if (card.current) homePage.home.openCard(card.index)
                        // The cards stop turning while one has the key focus.
                        onActiveFocusChanged: if (activeFocus) homePage.home.stopRotation()
                        visible: opacity > 0
                        opacity: current ? (locked ? 0.85 : 1) : 0
                        scale: current ? 1 : 0.985
                        Behavior on opacity { NumberAnimation { duration: 450; easing.type: Easing.InOutQuad } }
                        Behavior on scale { NumberAnimation { duration: 450; easing.type: Easing.InOutQuad } }
                        radius: 20
                        color: Vesperin.onyx
                        border.width: 1
                        border.color: hover.containsMouse ? Vesperin.charBright : Vesperin.char

                        Column {
                            anchors.fill: parent
                            anchors.margins: 28
                            IconTile {
                                side: 64
                                radius: 16
                                symbolSize: 26
                                icon: card.locked ? "lock.fill" : card.icon
                                tint: card.tint
                                lineOpacity: 0.3
                            }
                            Item { width: 1; height: 22 }
                            Text {
                                width: parent.width
                                text: card.title
                                color: card.locked ? Vesperin.fgMuted : Vesperin.fg
                                font.family: Vesperin.sans
                                font.pixelSize: 24
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            Item { width: 1; height: 10 }
                            Text {
                                width: parent.width
                                text: card.blurb
                                color: Vesperin.fgMuted
                                font.family: Vesperin.sans
                                font.pixelSize: 15
                                lineHeightMode: Text.FixedHeight
                                lineHeight: 22
                                wrapMode: Text.WordWrap
                            }
                        }
                        Row {
                            objectName: "cardFooter"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 28
                            spacing: 6
                            Text {
                                objectName: "cardFooterText"
                                text: card.locked ? "Requires the on-device model" : "Open"
                                color: card.tint
                                font.family: Vesperin.sans
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Symbol {
                                visible: !card.locked
                                name: "arrow.right"
                                size: 11
                                weight: 1.6
                                color: card.tint
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        MouseArea {
                            id: hover
                            anchors.fill: parent
                            enabled: card.current
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: homePage.home.openCard(card.index)
                        }
                    }
                }
            }
            // The page dots: one per card, the current one long. To the keys
            // they are one stop, the current card's dot (see PageTab), and the
            // cards stand still while the keys are on it. A card chosen by its
            // dot stays until someone moves the pointer or comes back to the
            // window: chosen by a screen reader's or a voice command's press,
            // which moves no keys, it would otherwise turn away before its
            // "Open" could be pressed.
            Row {
                objectName: "pageDots"
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Features"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 7
                Repeater {
                    model: homePage.home.cards
                    delegate: PageTab {
                        id: dot
                        required property int index
                        required property string title
                        objectName: "pageDot:" + index
                        tabIndex: index
                        chosen: index === carousel.shown
                        Accessible.name: dot.title
                        onChose: i => {
                            homePage.home.showCard(i);
                            homePage.home.stopRotation();
                        }
                        onActiveFocusChanged: if (activeFocus) homePage.home.stopRotation()
                        width: chosen ? 18 : 6
                        height: 6
                        radius: 3
                        color: chosen ? Vesperin.aurora : Vesperin.charBright
                        Behavior on width { NumberAnimation { duration: 400; easing.type: Easing.InOutQuad } }
                        MouseArea {
                            // A larger target than the 6-pixel dot.
                            anchors.centerIn: parent
                            width: parent.width + 6
                            height: 18
                            cursorShape: Qt.PointingHandCursor
                            onClicked: homePage.home.showCard(dot.index)
                        }
                    }
                }
            }
            readonly property int shown: homePage.home.cardIndex
        }
    }
}
