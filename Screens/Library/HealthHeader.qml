// The library health screen's title and subtitle; scoped, "All sources" on
// the right widens the screen to the whole library again.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: header
    property string title
    property string sub
    property bool scoped: false
    signal allSources()

    width: parent ? parent.width : 600
    height: Math.max(texts.implicitHeight, allButton.visible ? allButton.height : 0)

    Column {
        id: texts
        width: header.width - (allButton.visible ? allButton.width + 16 : 0)
        spacing: 6
        Text {
            objectName: "healthTitle"
            width: parent.width
            text: header.title
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 24
            font.weight: Font.Bold
            font.letterSpacing: -0.36
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "healthSubtitle"
            width: parent.width
            text: header.sub
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }
    CTA {
        id: allButton
        objectName: "healthAllSources"
        visible: header.scoped
        anchors.right: parent.right
        title: "All sources"
        ghost: true
        small: true
        onClicked: header.allSources()
    }
}
