// A symbol icon by its symbol name ("magnifyingglass", "lock.fill"), tinted
// and sized; empty space when the name is not bundled.
import QtQuick
import Korvane.Shell

Image {
    id: symbol
    property string name
    property color color: Vesperin.fg
    property real size: 13
    // 1 regular; semibold and bold symbols draw a heavier stroke.
    property real weight: 1

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    smooth: true
    fillMode: Image.PreserveAspectFit
    source: name === "" ? "" : "image://symbol/" + name + "?color=" + String(color).substring(1) + "&weight=" + weight
}
