// While a modal popup is open in a window (a sheet, a question, a drawer), a
// screen reader's actions reach only what is inside it and inside the popups
// stacked above it (a menu the sheet opened): a press, toggle, step, focus
// or text asked of a control behind it does nothing, as a click there and the keys
// do nothing. Once it closes, everything acts again.
//
// Qt 6.4's accessibility of Qt Quick hands an assistive tool's action straight
// to the item (its Accessible.on<Action>Action handler, the stock buttons'
// presser, its role's default) whatever lies over it: a modal popup holds off
// only the pointer and the keys, so Orca could press the Delete of the screen
// under a question sheet. Every Qt Quick item's interface is Qt Quick's own
// that first asks isBehindModal; the shell's other interfaces of items extend
// it. (A web view keeps Qt WebEngine's interface, and the controls of the
// page it shows are the page's own.) The question is asked only as an action
// comes, never as the window draws.
#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

class QQuickItem;

namespace ScreenReaderActsInModal {

// Whether an open modal popup of `item`'s window lies over it: the topmost
// open modal popup neither holds it nor lies below an open popup that does.
bool isBehindModal(const QQuickItem* item);

// Qt Quick's interface of an item, which ignores an action or a value set
// while the item is behind a modal popup.
class AccessibleItem : public QAccessibleQuickItem {
public:
    explicit AccessibleItem(QQuickItem* item)
        : QAccessibleQuickItem(item)
    {
    }

    void doAction(const QString& actionName) override;
    void setCurrentValue(const QVariant& value) override;
    // A field's text set outright (AT-SPI's SetTextContents): ignored behind
    // a modal popup; otherwise set, and told to the field as an edit, as
    // typing it would be, so that what the field feeds (a query, a name)
    // takes it. (Qt sets the text alone, and a field that takes what the
    // person edits, not every change of its text, heard nothing.)
    void setText(QAccessible::Text type, const QString& text) override;
};

// From here on (once; later calls do nothing), every Qt Quick item whose
// accessible interface is made after this call and that no other interface
// claims gets an AccessibleItem.
void watch();

} // namespace ScreenReaderActsInModal
