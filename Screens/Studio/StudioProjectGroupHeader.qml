// The heading of one group of the project browser, pinned at the top of the
// list while its rows scroll beneath: the design system's title in capitals
// and the number of its projects after the filters. The list's section text
// carries them: "<group number>\u001f<title>\u001f<count>".
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: header
    required property string section
    readonly property var parts: section.split("\u001f")
    readonly property string title: parts.length > 1 ? parts[1] : ""
    readonly property string count: parts.length > 2 ? parts[2] : ""
    objectName: "groupHeader:" + title
    width: ListView.view ? ListView.view.width : 0
    height: 30
    color: Vesperin.onyx
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "swatchpalette"; size: 11; color: Vesperin.aurora }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title.toUpperCase()
            color: Vesperin.fgMuted
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.2
        }
        Text {
            objectName: "groupCount:" + header.title
            anchors.verticalCenter: parent.verticalCenter
            text: header.count
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10
        }
    }
}
