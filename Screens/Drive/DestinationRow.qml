// One destination of a sheet that asks where files go: a radio mark, the
// destination's symbol and its words; the whole row is the click target, and
// reads as a radio button. Ticked, it takes its accent (sky for cold storage,
// aurora otherwise). The sheet's destinations are one stop to the keys, the
// ticked one, and the arrows, Home and End tick another (see RadioChoice).
import QtQuick
import Korvane.Theme
import Korvane.Shell

RadioChoice {
    id: row
    property string title
    property string sub
    property string icon
    property bool sky: false
    property bool on: false

    readonly property color accent: sky ? Vesperin.sky : Vesperin.aurora

    // The keys on the row, ringed, as a Tab would bring them (a sheet that
    // starts on its ticked destination).
    function takeKeys() { row.forceActiveFocus(Qt.TabFocusReason); }

    chosen: on
    Accessible.name: row.title
    implicitHeight: content.implicitHeight + 30
    height: implicitHeight
    radius: 12
    color: row.on ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.05) : Vesperin.onyx
    border.width: 1
    border.color: row.on ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.5) : Vesperin.char

    Row {
        id: content
        x: 15
        y: 15
        width: row.width - 30
        spacing: 13

        // The radio mark, a point below the top.
        Item {
            width: 18
            height: 19
            Rectangle {
                y: 1
                width: 18
                height: 18
                radius: 9
                color: "transparent"
                border.width: 2
                border.color: row.on ? row.accent : Vesperin.charBright
                Rectangle {
                    anchors.centerIn: parent
                    visible: row.on
                    width: 10
                    height: 10
                    radius: 5
                    color: row.accent
                }
            }
        }
        Rectangle {
            width: 30
            height: 30
            radius: 8
            color: Vesperin.vesperin
            border.width: 1
            border.color: row.on ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.4) : Vesperin.charBright
            Symbol {
                anchors.centerIn: parent
                name: row.icon
                size: 16
                color: row.on ? row.accent : Vesperin.fgMuted
            }
        }
        DestinationText {
            width: content.width - 18 - 30 - 2 * content.spacing
            title: row.title
            sub: row.sub
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }
}
