// A row of choices; the chosen one has the accent fill, and reads as checked
// to a screen reader. Pressing a pill reports it, also when it is already
// chosen.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Row {
    id: pills
    // [{ raw, label }]
    property var choices: []
    property string chosen
    property string namePrefix: "pill_"
    signal picked(string raw)
    spacing: 6

    Repeater {
        model: pills.choices
        delegate: Rectangle {
            id: pill
            required property var modelData
            readonly property bool isChosen: pills.chosen === modelData.raw
            objectName: pills.namePrefix + modelData.raw
            // Published for tests and tools: what the pill says and whether it is the choice.
            property string title: modelData.label
            readonly property bool ghost: !isChosen
            signal clicked()
            onClicked: pills.picked(modelData.raw)
            width: label.implicitWidth + 26
            height: label.implicitHeight + 14
            radius: 8
            color: isChosen ? Vesperin.aurora : Vesperin.onyx
            border.width: isChosen ? 0 : 1
            border.color: Vesperin.char
            Text {
                id: label
                anchors.centerIn: parent
                text: pill.modelData.label
                color: pill.isChosen ? Vesperin.onAccent : Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            PressArea {
                Accessible.name: pill.modelData.label
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: pill.isChosen
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onActivated: pill.clicked()
            }
        }
    }
}
