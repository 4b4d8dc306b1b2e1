// One of the three password rows (vault tab and unlock sheet): a numbered
// badge and a masked field. The field shows `value` and reports each edit;
// Return confirms nothing.
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    // 0, 1 or 2 (a Repeater's index).
    required property int index
    property string value
    signal edited(string text)
    readonly property alias field: field

    width: parent ? parent.width : 400
    implicitHeight: Math.max(22, field.implicitHeight) + 20
    height: implicitHeight
    radius: 9
    color: Vesperin.onyx
    border.width: 1
    border.color: field.activeFocus ? Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.6) : Vesperin.char

    Rectangle {
        id: badge
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.12)
        Text {
            anchors.centerIn: parent
            text: String(row.index + 1)
            color: Vesperin.sky
            font.family: Vesperin.mono
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
    SecretField {
        id: field
        objectName: "passwordField" + row.index
        name: placeholderText
        hint: "one of three, all required in order"
        anchors.left: badge.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        placeholderText: "Password " + (row.index + 1)
        placeholderTextColor: Vesperin.fgFaint
        color: Vesperin.fg
        font.family: Vesperin.sans
        font.pixelSize: 13
        selectByMouse: true
        background: Item {}
        text: row.value
        onTextEdited: row.edited(text)
        // The keys coming to the field (by Tab, or as the unlock sheet comes
        // back after a refusal with what was typed kept) select what it
        // holds, so that what is typed next replaces a password that cannot
        // be seen instead of running on from its end; a click places the
        // cursor as usual.
        onActiveFocusChanged: if (activeFocus && focusReason !== Qt.MouseFocusReason) selectAll()
    }
}
