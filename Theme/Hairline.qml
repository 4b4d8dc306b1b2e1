// A one-point rule as wide as its container offers.
import QtQuick
import Korvane.Shell

Rectangle {
    property color lineColor: Vesperin.char
    implicitHeight: 1
    height: 1
    color: lineColor
}
