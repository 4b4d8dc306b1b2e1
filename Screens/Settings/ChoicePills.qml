// A row of choices; the chosen one has the accent fill, and reads as checked
// to a screen reader. Pressing a pill reports it, also when it is already
// chosen. To the keys the row is one stop, the chosen pill, and the arrows,
// Home and End choose another (see RadioChoice).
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
        delegate: RadioChoice {
            id: pill
            required property var modelData
            required property int index
            readonly property bool isChosen: pills.chosen === modelData.raw
            objectName: pills.namePrefix + modelData.raw
            // Published for tests and tools: what the pill says and whether it is the choice.
            property string title: modelData.label
            readonly property bool ghost: !isChosen
            // A click on the pill (also pressed so by tests and tools).
            signal clicked()
            onClicked: pill.activated()
            tabIndex: index
            chosen: isChosen
            onChose: i => pills.picked(pills.choices[i].raw)
            Accessible.name: modelData.label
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
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: pill.clicked()
            }
        }
    }
}
