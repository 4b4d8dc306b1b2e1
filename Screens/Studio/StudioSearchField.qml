// The sources section's text field: a magnifier, the field and, while it
// holds any text (a space too), a button that empties it.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: box
    property alias text: field.text
    property alias prompt: field.placeholderText
    signal edited(string text)

    implicitHeight: field.implicitHeight + 12
    radius: 8
    color: Vesperin.vesperin
    border.width: 1
    border.color: Vesperin.char

    Symbol {
        id: glass
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"; size: 10; color: Vesperin.fgFaint
    }
    TextField {
        id: field
        objectName: box.objectName + ":input"
        Accessible.name: box.prompt
        anchors.left: glass.right; anchors.leftMargin: 7
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.rightMargin: clearButton.visible ? 7 : 9
        anchors.verticalCenter: parent.verticalCenter
        color: Vesperin.fg
        placeholderTextColor: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 12
        background: Item {}
        padding: 0
        selectByMouse: true
        onTextEdited: box.edited(text)
    }
    AbstractButton {
        id: clearButton
        objectName: box.objectName + ":clear"
        Accessible.name: "Clear"
        visible: field.text !== ""
        anchors.right: parent.right; anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 12; height: 12
        contentItem: Symbol { name: "xmark.circle.fill"; size: 10; color: Vesperin.fgFaint }
        background: Item {}
        onClicked: { field.clear(); box.edited(""); }
    }
}
