// The card of a question the app asks over the dimmed window, as a Sheet's
// content: a soft shadow under an outlined onyx face, an icon tile beside
// the title, then what the question says and asks for (what the card
// declares, in a column of its width), a rule, and the buttons on the right.
// The buttons are listed confirming first: that one sits on the right, each
// next one to the left of the one before, and Tab reaches them in that order.
//     contentItem: QuestionCard {
//         title: "Share with AI"; icon: "sparkles"
//         Text { text: "Share 2 files with AI assistants?" }
//         buttons: [CTA { title: "Share" }, CTA { title: "Cancel"; ghost: true }]
//     }
import QtQuick
import Korvane.Shell

Item {
    id: question
    property string title
    // The tile's symbol (a name of symbols.json).
    property string icon
    // A question about something that cannot be undone: the tile and its
    // symbol in the warning colour.
    property bool warning: false
    // What the question says and asks for, between the title and the rule.
    default property alias content: content.data
    // The buttons, confirming first.
    property alias buttons: buttonRow.data
    // The title's object name, for whoever looks it up.
    property alias titleObjectName: heading.objectName

    implicitHeight: body.implicitHeight + 48

    SoftShadow {
        anchors.fill: parent
        radius: 16
        blur: 34
        offsetY: 14
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
    }
    Column {
        id: body
        x: 24; y: 24
        width: parent.width - 48
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 36; height: 36; radius: 10
                color: question.warning ? Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.14) : Vesperin.vesperin
                border.width: 1; border.color: Vesperin.charBright
                Symbol {
                    anchors.centerIn: parent
                    name: question.icon
                    size: 16
                    color: question.warning ? Vesperin.solar : Vesperin.aurora
                }
            }
            Text {
                id: heading
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                text: question.title
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
        }
        // Spaced as the card's own rows are; with nothing shown in it, the
        // column takes no room (and no spacing) at all.
        Column {
            id: content
            width: parent.width
            spacing: 12
        }

        Item { width: 1; height: 4 }
        Hairline { width: parent.width }

        Item {
            width: parent.width
            height: buttonRow.height
            Row {
                id: buttonRow
                anchors.right: parent.right
                spacing: 10
                layoutDirection: Qt.RightToLeft
            }
        }
    }
}
