// The square icon tile at the front of a Glacier row: a snowflake for the
// application's own Glacier folder, a drive for an external one; or, with
// `soft`, the register's tinted snowflake tile.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: tile
    property bool isLocal: true
    property bool soft: false

    width: 34
    height: 34
    radius: 9
    color: tile.soft ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.12) : Vesperin.vesperin
    border.width: 1
    border.color: tile.soft ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.30) : Vesperin.charBright

    Symbol {
        anchors.centerIn: parent
        name: tile.isLocal || tile.soft ? "snowflake" : "externaldrive.fill"
        size: 16
        color: Vesperin.sky
    }
}
