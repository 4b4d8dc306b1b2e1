// A row of type chips: "All" and one per type group, the chosen one lit. It
// only says which chip was clicked; its user keeps the choice ("All" is the
// empty name). Clicking the lit chip keeps it lit.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Flickable {
    id: strip
    FocusReveal { flickable: strip }
    objectName: "typeFilterStrip"
    // The chips (key, title, light, dark, on, hasDot; symbol and help unused).
    property InsightsChipModel chips
    signal chosen(string key)

    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth + 20
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        x: 10
        spacing: 4
        Repeater {
            model: strip.chips
            Pressable {
                id: chip
                required property string key
                required property string title
                required property color light
                required property color dark
                required property bool on
                required property bool hasDot
                objectName: "typeChip:" + (key === "" ? "All" : key)
                // One choice of several: read as a radio button, the lit one
                // checked, and a screen reader's toggle chooses it.
                Accessible.role: Accessible.RadioButton
                Accessible.name: chip.title
                Accessible.checkable: true
                Accessible.checked: chip.on
                Accessible.onToggleAction: strip.chosen(chip.key)
                onActivated: strip.chosen(chip.key)
                implicitWidth: label.implicitWidth + 16
                implicitHeight: label.implicitHeight + 8
                radius: height / 2
                color: chip.on ? Vesperin.onyx : "transparent"
                border.width: 1
                border.color: chip.on ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5) : Vesperin.char
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        visible: chip.hasDot
                        width: 5; height: 5; radius: 2.5
                        color: Vesperin.dark ? chip.dark : chip.light
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: chip.title
                        color: chip.on ? Vesperin.fg : Vesperin.fgMuted
                        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: strip.chosen(chip.key)
                }
            }
        }
    }
}
