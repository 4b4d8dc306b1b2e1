// A sheet over the window that the person answers: a popup that a screen
// reader announces as a dialog by its title, and that takes the keys as it
// opens, on the control they start on (Tab then goes round inside it and
// Escape, where its close policy says so, puts it away). Closed, it gives the
// keys back to the window's content, where they land on the control that had
// them before (the one that asked for the sheet), ringed again if the
// keyboard had brought them there. Each sheet keeps its own look: frame,
// dim, size, transitions and close policy are its to set.
//     Sheet { title: "Rename brand"; firstFocus: nameField; selectFirst: true }
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

Popup {
    id: sheet
    // What a screen reader calls the sheet: the heading it shows.
    property string title
    // The control the keys start on as the sheet opens (none: the sheet's
    // frame holds them, and Tab goes to its first control).
    property Item firstFocus: null
    // That control's text is selected as the keys arrive, so that what is
    // typed replaces a proposed name (a text field or input only).
    property bool selectFirst: false
    // Where the keys go as the sheet closes when what had them before is
    // gone by then (the sheet's answer took it away, as a new document takes
    // the empty page's button): none leaves them where Qt puts them.
    property Item keysAfter: null

    focus: true

    // Qt 6.4 attaches no Accessible to a Popup: the frame around the content
    // (the popup's own item) is what a screen reader sees, so the name and
    // role go there, the name kept bound to the title.
    function nameFrame() {
        const frame = sheet.contentItem ? sheet.contentItem.parent : null;
        if (!frame)
            return;
        frame.Accessible.role = Accessible.Dialog;
        frame.Accessible.name = Qt.binding(() => sheet.title);
    }
    Component.onCompleted: nameFrame()
    onContentItemChanged: nameFrame()

    // Puts the keys on the first control.
    function takeKeys() {
        const first = sheet.firstFocus;
        if (!first || !sheet.opened)
            return;
        // A field shows its caret; any other control rings, as one Tab
        // reached does, so that the keyboard's place shows.
        const field = first instanceof TextInput || first instanceof TextEdit;
        first.forceActiveFocus(field ? Qt.OtherFocusReason : Qt.TabFocusReason);
        if (!sheet.selectFirst)
            return;
        if (first instanceof TextInput)
            (first as TextInput).selectAll();
        else if (first instanceof TextEdit)
            (first as TextEdit).selectAll();
    }
    onOpened: takeKeys()

    // The control the keyboard had brought the keys to before the sheet came
    // up, and how. Closing, Qt hands the keys back to it, but as a popup's:
    // it is told again that the keyboard brought them, so that its ring
    // shows as it did.
    property T.Control keysFrom: null
    property int keysFromReason: Qt.OtherFocusReason
    onAboutToShow: {
        const w = sheet.parent ? sheet.parent.Window.window : null;
        const at = w ? w.activeFocusItem : null;
        const reason = at instanceof T.Control ? (at as T.Control).focusReason : Qt.OtherFocusReason;
        const byKeys = reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason;
        sheet.keysFrom = byKeys ? at as T.Control : null;
        sheet.keysFromReason = reason;
    }
    onClosed: {
        const from = sheet.keysFrom;
        sheet.keysFrom = null;
        if (from && from.activeFocus)
            from.focusReason = sheet.keysFromReason;
        Qt.callLater(sheet.landKeysAfter);
    }
    // Once what the answer changed is drawn: keys on nothing they can act
    // on go to keysAfter, ringed.
    function landKeysAfter() {
        const to = sheet.keysAfter;
        if (!to || !to.visible || !to.enabled || sheet.visible)
            return;
        const w = sheet.parent ? sheet.parent.Window.window : null;
        const at = w ? w.activeFocusItem : null;
        if (at && at.activeFocusOnTab && at.visible)
            return;
        to.forceActiveFocus(Qt.TabFocusReason);
    }
}
