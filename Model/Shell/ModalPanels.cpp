#include "Model/Shell/ModalPanels.h"

#include <QQuickItem>

#include <QtQuickDialogs2/private/qquickabstractdialog_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickfiledialogimpl_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickfolderdialogimpl_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickplatformfiledialog_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickplatformfolderdialog_p.h>

namespace {

// The popup Qt draws the panel as; none for a desktop's own panel (or one
// not yet shown).
QQuickPopup* drawnPopup(QQuickAbstractDialog* dialog)
{
    QPlatformDialogHelper* helper = dialog->handle();
    if (auto* folders = qobject_cast<QQuickPlatformFolderDialog*>(helper))
        return folders->dialog();
    if (auto* files = qobject_cast<QQuickPlatformFileDialog*>(helper))
        return files->dialog();
    return nullptr;
}

} // namespace

namespace ModalPanels {

void holdWindow(QObject* object)
{
    auto* dialog = qobject_cast<QQuickAbstractDialog*>(object);
    QQuickPopup* popup = dialog ? drawnPopup(dialog) : nullptr;
    if (!popup)
        return;
    const bool modal = dialog->modality() != Qt::NonModal;
    popup->setModal(modal);
    // A modal panel answers only to Escape and its buttons: a press beside
    // it lands on what it holds off, which is no answer.
    if (modal)
        popup->setClosePolicy(QQuickPopup::CloseOnEscape);
    // Its list of files matches the kinds it offers in either case, as the
    // desktop's own panels do: a camera's IMG_0001.JPG is a "*.jpg" image.
    // (Qt's list of a drawn file panel matches them as written.)
    if (auto* list = popup->findChild<QQuickItem*>(QStringLiteral("fileDialogListView")))
        if (QObject* files = list->property("model").value<QObject*>())
            files->setProperty("caseSensitive", false);
}

} // namespace ModalPanels
