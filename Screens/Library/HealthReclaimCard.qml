// The call to action at the foot of the library health screen.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: card
    objectName: "healthReclaimCard"
    property string title
    property string sub
    property string button
    signal action()

    width: parent ? parent.width : 600
    height: Math.max(texts.implicitHeight, cta.height) + 32
    radius: 12
    color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.04)
    border.width: 1
    border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3)

    Column {
        id: texts
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 36 - cta.width - 12
        spacing: 5
        Text {
            objectName: "healthReclaimTitle"
            width: parent.width
            text: card.title
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            text: card.sub
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
    CTA {
        id: cta
        objectName: "healthOpenCleanup"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        title: card.button
        small: true
        onClicked: card.action()
    }
}
