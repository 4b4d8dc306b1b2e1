// How the last request was read, with a button to correct it.
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Rectangle {
    id: line
    required property AssistantState assistant
    implicitHeight: row.implicitHeight + 14
    radius: 8
    color: Vesperin.vesperin

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 8
        Symbol {
            name: "brain.head.profile"
            size: 13
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
            color: Vesperin.aurora
        }
        Text {
            objectName: "chatInterpretationText"
            text: line.assistant.interpretationLine
            color: Vesperin.fgMuted
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Text {
            objectName: "chatCorrect"
            text: "Correct"
            color: Vesperin.aurora
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            PressArea {
                Accessible.name: "Correct"
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onActivated: line.assistant.correctInterpretation()
            }
        }
    }
}
