// The Slack tile of the Slack section: the workspace symbol on the page
// colour in a rounded square (no brand image is bundled).
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    width: 44
    height: 44
    radius: 11
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.charBright
    Item {
        anchors.centerIn: parent
        width: 25
        height: 25
        Symbol {
            anchors.centerIn: parent
            name: "number.square.fill"
            size: 21
            weight: 1.3
            color: Vesperin.aurora
        }
    }
}
