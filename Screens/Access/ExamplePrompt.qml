// An example prompt to copy into an assistant.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: prompt
    property string text
    implicitHeight: Math.max(line.implicitHeight, 24) + 16
    radius: 8
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    Symbol {
        id: quote
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        name: "quote.opening"; size: 10; color: Vesperin.sky
    }
    Text {
        id: line
        anchors.left: quote.right; anchors.leftMargin: 9
        anchors.right: copy.left; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: prompt.text
        elide: Text.ElideMiddle
        color: Vesperin.fg
        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
    }
    IconButton {
        id: copy
        objectName: "copyPrompt:" + prompt.text
        anchors.right: parent.right; anchors.rightMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        symbol: "doc.on.doc"
        framed: false
        tip: "Copy prompt"
        text: "Copy prompt: " + prompt.text
        onClicked: AppState.bridge.copyPrompt(prompt.text)
    }
}
