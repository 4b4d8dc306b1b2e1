// The first-visit pop-up of a step of the guided flow: what the step is for,
// shown once per user 0.3 seconds after the step is first reached, until
// "Got it" puts it away.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: popup
    objectName: "infoPopup"
    readonly property var card: AppState.shell.infoPopupCard
    // How far over the window's bottom edge the toasts showing reach: the
    // card keeps above them (a link's share result lifted over a toast
    // came over its button).
    property real clearance: 0
    visible: card.title !== undefined

    Rectangle {
        objectName: "infoPopupCard"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(90, popup.clearance + 12)
        width: 420
        height: content.implicitHeight + 36
        radius: 14
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        // Clicks on the card stay on it.
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 8
            Text {
                objectName: "infoPopupTitle"
                width: parent.width
                text: popup.card.title || ""
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.Bold
            }
            Text {
                objectName: "infoPopupBody"
                width: parent.width
                text: popup.card.body || ""
                wrapMode: Text.WordWrap
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 13
            }
            CTA {
                objectName: "infoPopupDismiss"
                small: true
                title: "Got it"
                onClicked: AppState.shell.dismissInfoPopup()
            }
        }
    }
}
