// A labelled single-line entry on the page colour, masked for secrets. A
// screen reader calls the field by `name` (by default its label) and
// describes it by `hint` (by default the placeholder; a secret's placeholder
// of bullets is better put in words).
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Column {
    id: box
    property string label
    property string name: label
    property alias text: field.text
    property alias placeholder: field.placeholderText
    property string hint: placeholder
    property bool secret: false
    property alias field: field
    spacing: 5

    Text {
        text: box.label
        visible: text !== ""
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1
    }
    Rectangle {
        width: box.width
        height: 34
        radius: 8
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.char
        SecretField {
            id: field
            anchors.fill: parent
            anchors.leftMargin: 11
            anchors.rightMargin: 11
            background: null
            secret: box.secret
            name: box.name
            hint: box.hint
            color: Vesperin.fg
            placeholderTextColor: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
        }
    }
}
