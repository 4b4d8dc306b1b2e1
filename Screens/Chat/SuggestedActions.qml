// The follow-ups the last answer offers: a caption and a sideways strip of
// buttons, the default one with an arrow; all disabled while an answer is
// being made.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Assistant

Column {
    id: actions
    required property AssistantState assistant
    spacing: 6

    Text {
        text: "NEXT ACTIONS"
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 8
        font.weight: Font.Medium
        font.letterSpacing: 0.7
    }
    Flickable {
        id: suggestionScroll
        FocusReveal { flickable: suggestionScroll }
        width: parent.width
        height: strip.implicitHeight
        contentWidth: strip.implicitWidth
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        Row {
            id: strip
            spacing: 6
            Repeater {
                model: actions.assistant.suggestions
                ChatButton {
                    required property var modelData
                    objectName: "chatSuggestion:" + modelData.label
                    text: modelData.label
                    mono: true
                    symbol: modelData.isDefault ? "arrow.right" : ""
                    trailingSymbol: true
                    enabled: !actions.assistant.chatThinking
                    onClicked: actions.assistant.runSuggestion(modelData.id)
                }
            }
        }
    }
}
