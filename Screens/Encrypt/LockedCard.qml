// What stands for the protected list while it is locked: what opens it (the
// fingerprint when one can be checked, else the login password) and the
// button that asks.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: card
    property bool fingerprint: false
    signal unlock()

    readonly property color sky: Vesperin.sky

    width: parent ? parent.width : 400
    implicitHeight: stack.implicitHeight + 52
    height: implicitHeight
    radius: 12
    color: Qt.rgba(sky.r, sky.g, sky.b, 0.04)
    border.width: 1
    border.color: Qt.rgba(sky.r, sky.g, sky.b, 0.25)

    Column {
        id: stack
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        width: Math.min(380, parent.width - 40)
        spacing: 12
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock.fill"
            size: 22
            color: Vesperin.sky
        }
        Text {
            objectName: "lockedTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Your saved passwords are locked"
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "lockedSentence"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: EncryptKit.lockedSentence(card.fingerprint)
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        CTA {
            objectName: "unlockRegistry"
            anchors.horizontalCenter: parent.horizontalCenter
            title: EncryptKit.lockedButton(card.fingerprint)
            icon: EncryptKit.lockedButtonIcon(card.fingerprint)
            small: true
            onClicked: card.unlock()
        }
    }
}
