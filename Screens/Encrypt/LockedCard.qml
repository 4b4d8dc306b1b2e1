// What stands for the protected list while it is locked: what opens it (the
// fingerprint when one can be checked, else the login password) and the
// button that asks. While the list is being opened (the check is asked for,
// or a typed password is being checked, which takes seconds when it is
// wrong) the button waits and says so, beside the screen's spinner.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: card
    property bool fingerprint: false
    property bool opening: false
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
        // The button stays centred; the spinner comes beside it.
        Item {
            width: parent.width
            height: unlockButton.height
            CTA {
                id: unlockButton
                objectName: "unlockRegistry"
                anchors.horizontalCenter: parent.horizontalCenter
                title: EncryptKit.lockedButton(card.fingerprint, card.opening)
                icon: EncryptKit.lockedButtonIcon(card.fingerprint)
                small: true
                disabled: card.opening
                onClicked: card.unlock()
            }
            KorvaneLoader {
                objectName: "registrySpinner"
                visible: card.opening
                anchors.left: unlockButton.right
                anchors.leftMargin: 8
                anchors.verticalCenter: unlockButton.verticalCenter
                width: 16
                height: 16
                accent: Vesperin.sky
                density: 6
                Accessible.role: Accessible.Animation
                Accessible.name: unlockButton.title
            }
        }
    }
}
