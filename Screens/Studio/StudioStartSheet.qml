// The studio's greeting sheet: pick up a saved project or start something new.
// The chooser shows two cards; "Open existing" turns the sheet into the
// project browser (StudioProjectBrowser), whose search and period live here so
// that stepping back and forth keeps them. "Start new" only records the wish
// (`startNew`) and closes: the presenter then opens the new-document sheet.
// Every presentation makes a fresh sheet, so each starts at the chooser with
// an empty search and "All".
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: sheet
    objectName: "studioStartSheet"
    property StudioState studio
    // Set only by the "Start new" card; read by the presenter after `close`.
    property bool startNew: false
    property bool browsing: false
    property string query: ""
    property string dateFilter: "all"
    readonly property int savedCount: studio ? studio.projects.count : 0
    // The heading shown, which names the sheet.
    readonly property string heading: sheet.browsing ? "Open a project" : "Studio"
    // The first choice, where the keys start as the sheet opens.
    readonly property alias firstChoice: startNewCard
    // Asks the presenter to close the sheet.
    signal close()

    width: 560
    implicitWidth: 560
    implicitHeight: column.implicitHeight
    height: implicitHeight
    color: Vesperin.onyx
    radius: 12
    clip: true

    // The keys follow the turn when the sheet holds them: into the
    // browser's search, or back to "Open existing" (the choice they left),
    // rather than falling to the sheet's frame with the control that hid.
    KeyFocus { id: keyFocus }
    function setBrowsing(on) {
        const keys = keyFocus.holds(sheet);
        modeFade.restart();
        browsing = on;
        if (!keys)
            return;
        if (on)
            browser.searchField.forceActiveFocus();
        else
            openExistingCard.forceActiveFocus(Qt.TabFocusReason);
    }

    // Escape closes the whole sheet, in the browser too.
    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.close()
    }

    Column {
        id: column
        width: parent.width

        Item {
            objectName: "startHeader"
            width: parent.width
            height: 64

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                AbstractButton {
                    id: back
                    objectName: "startBack"
                    Accessible.name: "Back"
                    visible: sheet.browsing
                    width: 24; height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Back"
                    ToolTip.delay: 500
                    contentItem: Item {
                        Symbol { anchors.centerIn: parent; name: "chevron.left"; size: 12; weight: 1.5; color: Vesperin.fgMuted }
                    }
                    background: Rectangle {
                        radius: 6
                        color: back.hovered ? Vesperin.auroraSoft : Vesperin.vesperin
                        border.width: 1
                        border.color: Vesperin.char
                    }
                    onClicked: sheet.setBrowsing(false)
                }
                Rectangle {
                    width: 30; height: 30; radius: 8
                    color: Vesperin.auroraSoft
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { anchors.centerIn: parent; name: "paintbrush.pointed"; size: 15; color: Vesperin.aurora }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        objectName: "startTitle"
                        text: sheet.heading
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "startSubtitle"
                        width: sheet.width - 180
                        wrapMode: Text.Wrap
                        text: sheet.browsing ? "Search or filter, grouped by design system"
                                             : "Pick up where you left off, or start something new"
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 11; font.letterSpacing: 0.4
                    }
                }
            }
            AbstractButton {
                id: closeButton
                objectName: "startClose"
                Accessible.name: "Close"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 26; height: 26
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Close"
                ToolTip.delay: 500
                contentItem: Item {
                    Symbol { anchors.centerIn: parent; name: "xmark"; size: 12; weight: 1.6; color: closeButton.hovered ? Vesperin.fg : Vesperin.fgFaint }
                }
                background: Item {}
                onClicked: sheet.close()
            }
        }

        Hairline { width: parent.width; lineColor: Vesperin.char }

        Item {
            id: body
            width: parent.width
            height: sheet.browsing ? 380 : chooser.implicitHeight + 40

            NumberAnimation { id: modeFade; target: body; property: "opacity"; from: 0.35; to: 1; duration: 150; easing.type: Easing.OutCubic }

            Row {
                id: chooser
                objectName: "startChooser"
                visible: !sheet.browsing
                x: 20; y: 20
                width: parent.width - 40
                spacing: 12

                ChoiceCard {
                    id: startNewCard
                    objectName: "startNewCard"
                    width: (chooser.width - chooser.spacing) / 2
                    symbol: "plus.rectangle.on.rectangle"
                    title: "Start new"
                    subtitle: "Name it and pick a page size — your brand and sources carry over"
                    onClicked: {
                        sheet.startNew = true;
                        sheet.close();
                    }
                }
                ChoiceCard {
                    id: openExistingCard
                    objectName: "openExistingCard"
                    width: (chooser.width - chooser.spacing) / 2
                    symbol: "tray.full"
                    title: "Open existing"
                    subtitle: sheet.savedCount + " saved project" + (sheet.savedCount === 1 ? "" : "s")
                    onClicked: sheet.setBrowsing(true)
                }
            }

            StudioProjectBrowser {
                id: browser
                anchors.fill: parent
                visible: sheet.browsing
                studio: sheet.studio
                query: sheet.query
                dateFilter: sheet.dateFilter
                onQueryEdited: text => sheet.query = text
                onFilterChosen: raw => sheet.dateFilter = raw
                onOpened: sheet.close()
            }
        }
    }

    component ChoiceCard: AbstractButton {
        id: card
        property string symbol
        property string title
        property string subtitle
        Accessible.name: card.title
        Accessible.description: card.subtitle
        height: cardColumn.implicitHeight + 40
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: Vesperin.vesperin
            border.width: 1
            border.color: card.hovered ? Vesperin.aurora : Vesperin.char
        }
        contentItem: Item {
            Column {
                id: cardColumn
                anchors.centerIn: parent
                width: card.width - 32
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 44; height: 44; radius: 11
                    color: Vesperin.auroraSoft
                    Symbol { anchors.centerIn: parent; name: card.symbol; size: 20; color: Vesperin.aurora }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: card.title
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
                }
                // Always two lines high, so both cards line up.
                Item {
                    width: parent.width
                    height: Math.max(subtitleText.implicitHeight, 2 * fontMetrics.lineSpacing)
                    Text {
                        id: subtitleText
                        objectName: card.objectName + "Subtitle"
                        width: parent.width
                        text: card.subtitle
                        color: Vesperin.fgMuted
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Vesperin.sans; font.pixelSize: 12
                    }
                    FontMetrics { id: fontMetrics; font: subtitleText.font }
                }
            }
        }
    }
}
