// One choice of a group of radio choices (the choices are the children of one
// item, e.g. a Row of them). To the keys the group is one stop, the chosen
// choice; every arrow chooses another one and takes the keys with it, ringed,
// as a radio group does: Left and Up the one before, Right and Down the one
// after, round the ends; Home and End the first and the last. The arrows stay
// in the group: none goes on to what is around it (a list the screen moves
// with them). A screen reader hears a radio button, checked while it is the
// chosen one, and its toggle chooses it as its press does. A choice that is
// turned off (acts false) is passed over. The group says what choosing does:
//     RadioChoice { tabIndex: index; chosen: index === view.mode; onChose: i => view.mode = i }
import QtQuick

PageTab {
    id: choice
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: chosen
    Accessible.selectable: false
    Accessible.selected: false
    Accessible.onToggleAction: if (acts && visible) activated()
    Keys.onUpPressed: choice.chooseNearby(-1, 0)
    Keys.onDownPressed: choice.chooseNearby(1, 0)
}
