// The drawn file-type tile: a few coloured letters naming the type.
import QtQuick
import Korvane.Shell

Rectangle {
    id: icon
    property string ext
    property bool isDir: false
    property bool big: false

    readonly property color kindColor: (Vesperin.dark, ShellKit.badgeColor(ext, isDir))

    implicitWidth: big ? 38 : 30
    implicitHeight: big ? 46 : 36
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Vesperin.vesperin
    border.width: 1
    border.color: Qt.rgba(kindColor.r, kindColor.g, kindColor.b, 0.4)

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: icon.big ? 6 : 5
        width: parent.width - 4
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: ShellKit.badgeLabel(icon.ext, icon.isDir)
        color: icon.kindColor
        font.family: Vesperin.mono
        font.pixelSize: icon.big ? 9 : 8
        font.weight: Font.DemiBold
    }
}
