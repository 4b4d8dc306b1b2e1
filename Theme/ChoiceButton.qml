// A button that is one choice of several (a page size, a view, an engine, a
// segment): a screen reader hears a radio button, checked while it is the
// chosen one, and Space, Return, Enter or a click chooses it. The user binds
// `checked` to whether it is the chosen one and chooses in onClicked.
//     ChoiceButton { checked: form.size === "A4"; onClicked: form.size = "A4" }
// The choices among one item's children (a Row or a grid of a Repeater's
// choices) are one group, and to the keys one stop: the chosen one, or the
// first while none is. As in any radio group the arrows choose another one
// and take the keys with it, ringed: Left and Up the one before, Right and
// Down the one after, round the ends; Home and End the first and the last.
// They stay in the group: none goes on to what is around it.
// (A plain button will not do: Qt 6.4's controls read as their own kind
// whatever role they are given, and once a screen reader runs a button's
// checked state is its own, never checked.)
import QtQuick
import QtQuick.Templates as T
import "SiblingChoices.js" as Choices

T.RadioButton {
    id: choice
    Accessible.checkable: true

    // A choice of this group: one of the same kind beside it that can be
    // chosen now.
    function inGroup(other: Item): bool {
        const c = other as ChoiceButton;
        return c !== null && c.visible && c.enabled;
    }
    // (It stays a stop while it has the keys, as Qt requires of the item with
    // the keys.)
    activeFocusOnTab: Choices.isStop(choice, o => choice.inGroup(o), o => (o as ChoiceButton).checked) || activeFocus
    // The arrows' choice: `step` from this one round the ends, or the first
    // (`toEnd` < 0) or the last (> 0).
    function chooseNearby(step: int, toEnd: int) {
        const other = Choices.nearby(choice, o => choice.inGroup(o), step, toEnd) as ChoiceButton;
        if (!other)
            return;
        other.forceActiveFocus(Qt.TabFocusReason);
        if (!other.checked)
            other.clicked();
    }
    Keys.onLeftPressed: choice.chooseNearby(-1, 0)
    Keys.onUpPressed: choice.chooseNearby(-1, 0)
    Keys.onRightPressed: choice.chooseNearby(1, 0)
    Keys.onDownPressed: choice.chooseNearby(1, 0)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
            event.accepted = true;
            choice.chooseNearby(0, event.key === Qt.Key_Home ? -1 : 1);
        }
    }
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
