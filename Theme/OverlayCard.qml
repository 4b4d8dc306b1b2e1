// The frame of a modal card over the main window: a black backdrop over the
// whole window and a centred card on onyx with its outline and shadow. The
// card's content is a column of the card's width, as tall as it needs. A
// click on the backdrop is only reported: each card decides what it means.
import QtQuick
import Korvane.Shell

Item {
    id: frame
    property real dim: 0.62
    property real cardWidth: 460
    property real radius: 16
    property real shadowBlur: 40
    property real shadowOffset: 20
    // What a card declares goes into its column; the frame's own parts are
    // listed in `data`, past that default.
    default property alias content: body.data
    readonly property alias card: card
    // Its name for assistive technologies, which see the card as a dialog.
    property string title
    signal backdropClicked()

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    data: [
        Rectangle {
            objectName: "backdrop"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, frame.dim)
            MouseArea {
                anchors.fill: parent
                onClicked: frame.backdropClicked()
            }
        },
        SoftShadow {
            x: card.x
            y: card.y
            width: card.width
            height: card.height
            radius: frame.radius
            blur: frame.shadowBlur
            offsetY: frame.shadowOffset
            // The stacked layers add up darker than a blur: this reads as a
            // 60 % black shadow.
            color: Qt.rgba(0, 0, 0, 0.34)
        },
        Rectangle {
            id: card
            objectName: "overlayCard"
            anchors.centerIn: parent
            width: frame.cardWidth
            height: body.implicitHeight
            radius: frame.radius
            color: Vesperin.onyx
            border.width: 1
            border.color: Vesperin.charBright
            MouseArea { anchors.fill: parent } // clicks on the card stay on it

            Column {
                id: body
                width: parent.width
            }
        }
    ]
}
