// A button that is one choice of several (a page size, a view, an engine, a
// segment): a screen reader hears a radio button, checked while it is the
// chosen one, and Space, Return, Enter or a click chooses it. The user binds
// `checked` to whether it is the chosen one and chooses in onClicked.
//     ChoiceButton { checked: form.size === "A4"; onClicked: form.size = "A4" }
// (A plain button will not do: Qt 6.4's controls read as their own kind
// whatever role they are given, and once a screen reader runs a button's
// checked state is its own, never checked.)
import QtQuick
import QtQuick.Templates as T

T.RadioButton {
    id: choice
    Accessible.checkable: true
    // A screen reader's press or toggle chooses it as a click does (left to
    // Qt, it would tick the button without choosing what it stands for).
    Accessible.onPressAction: choice.chooseByScreenReader()
    Accessible.onToggleAction: choice.chooseByScreenReader()
    function chooseByScreenReader() {
        if (choice.enabled && choice.visible)
            choice.clicked();
    }

    // The window turns Return into Space only for a button that cannot be
    // checked: a choice takes it here. (A sheet's own Return, its default
    // action, still comes first.)
    Keys.onReturnPressed: event => choice.chooseByKey(event)
    Keys.onEnterPressed: event => choice.chooseByKey(event)
    function chooseByKey(event) {
        event.accepted = true;
        if (!event.isAutoRepeat)
            choice.clicked();
    }
}
