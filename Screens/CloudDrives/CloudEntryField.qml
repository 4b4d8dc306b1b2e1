// One entry of the add-connection form: its label in capitals over a
// one-line entry (masked for secrets) that shows `value` and reports each
// edit. Return submits nothing.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Column {
    id: entry
    property string label
    property string key
    property bool secret: false
    property string placeholder
    property string value
    readonly property alias input: input
    signal edited(string text)
    objectName: "addField:" + key

    width: parent ? parent.width : 400
    spacing: 5

    Text {
        objectName: "addFieldLabel"
        width: parent.width
        text: entry.label.toUpperCase()
        elide: Text.ElideRight
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 10
        font.weight: Font.Medium
        font.letterSpacing: 0.8
    }
    Rectangle {
        width: parent.width
        height: input.implicitHeight + 20
        radius: 9
        color: Vesperin.onyx
        border.width: 1
        border.color: input.activeFocus ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.6) : Vesperin.char
        SecretField {
            id: input
            objectName: "addFieldInput:" + entry.key
            name: entry.label
            secret: entry.secret
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            placeholderText: entry.placeholder
            placeholderTextColor: Vesperin.fgFaint
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 13
            selectByMouse: true
            background: Item {}
            text: entry.value
            onTextEdited: entry.edited(text)
        }
    }
}
