#include "Model/Shell/ModalPanels.h"

#include "Model/Shell/AppEventFilter.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalBlocker>
#include <QtQml/qqml.h>

#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquicklistview_p.h>
#include <QtQuickTemplates2/private/qquickabstractbutton_p.h>
#include <QtQuickTemplates2/private/qquicklabel_p.h>
#include <QtQuickTemplates2/private/qquicktextfield_p.h>

#include <QtQuickDialogs2/private/qquickabstractdialog_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickfiledialogimpl_p.h>
#include <QtQuickDialogs2QuickImpl/private/qquickfolderbreadcrumbbar_p.h>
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

// A drawn folder panel chooses the folder it shows until a folder in its list
// is picked. Qt's own marks the first folder inside (or, one level up, the one
// it came from) at every step and chooses that: "Move Here" in a folder with
// folders inside moved into the first of them. Its list then starts with no
// row marked and the keys on the list itself, so Down marks the first row; a
// screen reader hears the list, by the folder it shows (Qt gives it no name
// or role, and the keys there would be on nothing it can say).
// A drawn folder panel's list of folders, as the panel's style names it to
// the panel.
QQuickListView* folderList(QQuickFolderDialogImpl* panel)
{
    auto* attached = qobject_cast<QQuickFolderDialogImplAttached*>(
        qmlAttachedPropertiesObject<QQuickFolderDialogImpl>(panel, false));
    return attached ? attached->folderDialogListView() : nullptr;
}

// Each row of that list says its folder's name to a screen reader. Qt's rows
// say nothing: the name is only in a label inside each.
void nameRows(QQuickListView* list)
{
    for (QQuickItem* row : list->contentItem()->childItems()) {
        const QVariant name = row->property("fileName");
        if (name.isValid())
            QQuickAccessibleAttached::setProperty(row, "name", name.toString());
    }
}

// The ring of a folder panel's list (a property of the list).
constexpr char kRing[] = "korvaneListRing";

// The list is ringed, as the app's lists are, while it holds the keys and no
// row is marked (a marked row shows itself): the keys are on it from each
// showing and each step on, where Qt's own panel shows nothing until Down
// marks a row.
void ringList(QQuickListView* list)
{
    QQmlEngine* engine = qmlEngine(list);
    if (!engine)
        return;
    QQmlComponent ring(engine, QUrl(QStringLiteral("qrc:/Korvane/Theme/ListFocusRing.qml")));
    QObject* made = ring.createWithInitialProperties({{QStringLiteral("list"), QVariant::fromValue<QObject*>(list)}});
    if (!made) {
        Log::write(QStringLiteral("Korvane: the folder panel's list could not be ringed: ") + ring.errorString());
        return;
    }
    made->setParent(list);
    list->setProperty(kRing, QVariant::fromValue(made));
}

void chooseShownFolder(QQuickFolderDialogImpl* panel)
{
    QQuickListView* list = folderList(panel);
    if (!list)
        return;
    {
        // Unheard by the panel, which would take the row as the choice.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(-1);
    }
    // (Its ring, which did not hear it either, looks again.)
    if (QObject* ring = list->property(kRing).value<QObject*>())
        QMetaObject::invokeMethod(ring, "reread");
    panel->setSelectedFolder(panel->currentFolder());
    const QString shown = panel->currentFolder().toLocalFile();
    QQuickAccessibleAttached::setProperty(list, "role", QVariant::fromValue(QAccessible::List));
    QQuickAccessibleAttached::setProperty(
        list, "name", QStringLiteral("Folders in %1").arg(shown == QLatin1String("/") ? shown : shown.section(QLatin1Char('/'), -1)));
    if (panel->isVisible()) {
        // A row marked at the last showing keeps its focus inside the list
        // while it stays (the same folder shown again): the list would hand
        // it the keys, and a screen reader name it as if it were chosen.
        if (QQuickItem* row = list->scopedFocusItem())
            row->setFocus(false);
        list->forceActiveFocus();
    }
}

// The button that goes up from the folder shown, in a panel's path bar, says
// so to a screen reader: Qt's shows only an arrow, and says nothing.
void nameUpButton(QQuickFolderBreadcrumbBar* bar)
{
    if (QQuickAbstractButton* up = bar ? bar->upButton() : nullptr)
        QQuickAccessibleAttached::setProperty(up, "name", QStringLiteral("Parent folder"));
}

QQuickFileDialogImplAttached* fileParts(QQuickFileDialogImpl* panel)
{
    return qobject_cast<QQuickFileDialogImplAttached*>(qmlAttachedPropertiesObject<QQuickFileDialogImpl>(panel, false));
}

// A drawn file panel's list is heard by the folder it shows, as a folder
// panel's is (Qt gives it no name or role).
void nameFileList(QQuickFileDialogImpl* panel)
{
    QQuickFileDialogImplAttached* parts = fileParts(panel);
    QQuickListView* list = parts ? parts->fileDialogListView() : nullptr;
    if (!list)
        return;
    const QString shown = panel->currentFolder().toLocalFile();
    QQuickAccessibleAttached::setProperty(list, "role", QVariant::fromValue(QAccessible::List));
    QQuickAccessibleAttached::setProperty(
        list, "name", QStringLiteral("Files in %1").arg(shown == QLatin1String("/") ? shown : shown.section(QLatin1Char('/'), -1)));
}

// A panel that saves gives the keys to the name to save under as it shows,
// the name without its extension marked, so that typing replaces it, as the
// desktop's own save panels do. (Qt's gives them to its list of files, and
// the name is two Tabs away.)
void keysToFileName(QQuickFileDialogImpl* panel)
{
    QQuickFileDialogImplAttached* parts = fileParts(panel);
    QQuickItem* field = parts ? parts->fileNameTextField() : nullptr;
    if (!field || !field->isVisible() || !panel->isVisible())
        return;
    field->forceActiveFocus(Qt::OtherFocusReason);
    const QString name = field->property("text").toString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, int(dot > 0 ? dot : name.size())));
}

// The parts of a drawn file panel that Qt leaves unheard by a screen reader
// are named once, as its popup is first shown: its rows by their file's
// name, its list by the folder shown at each step, the field of the name to
// save under by its label, the up button by what it does.
void nameFileParts(QQuickFileDialogImpl* panel)
{
    QQuickFileDialogImplAttached* parts = fileParts(panel);
    if (!parts)
        return;
    nameUpButton(parts->breadcrumbBar());
    if (QQuickItem* field = parts->fileNameTextField()) {
        const QString label = parts->fileNameLabel() ? parts->fileNameLabel()->property("text").toString() : QString();
        QQuickAccessibleAttached::setProperty(field, "name", label.isEmpty() ? QStringLiteral("File name") : label);
    }
    if (QQuickListView* list = parts->fileDialogListView()) {
        QObject::connect(
            list->contentItem(), &QQuickItem::childrenChanged, list, [list] { nameRows(list); }, Qt::QueuedConnection);
        nameRows(list);
        ringList(list);
    }
    QObject::connect(panel, &QQuickFileDialogImpl::currentFolderChanged, panel, [panel] { nameFileList(panel); });
    QObject::connect(panel, &QQuickPopup::opened, panel, [panel] { keysToFileName(panel); });
}

// A panel asked to start in a folder that is not there (the models folder
// before anything made it) or in none starts in the home folder. Qt's shows
// the application's working folder then, which means nothing to the person.
void startInAFolderThatIs(QQuickAbstractDialog* dialog)
{
    const QUrl shown = dialog->property("currentFolder").toUrl();
    const QString path = shown.isLocalFile() ? QFileInfo(shown.toLocalFile()).canonicalFilePath() : QString();
    const QString home = QDir::homePath();
    if (!path.isEmpty() && QFileInfo(path).isDir()
        && (path != QDir::current().canonicalPath() || path == QFileInfo(home).canonicalFilePath()))
        return;
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(home));
}

// The list of files or folders of the panel whose path bar `bar` is.
QQuickListView* listBelow(QQuickFolderBreadcrumbBar* bar)
{
    if (auto* files = qobject_cast<QQuickFileDialogImpl*>(bar->dialog())) {
        QQuickFileDialogImplAttached* parts = fileParts(files);
        return parts ? parts->fileDialogListView() : nullptr;
    }
    if (auto* folders = qobject_cast<QQuickFolderDialogImpl*>(bar->dialog()))
        return folderList(folders);
    return nullptr;
}

// Tab from a panel's path bar goes on to its list of files or folders. Qt's
// bar asks for that, but a Tab its buttons do not take moves the keys on
// from the button itself, past the list to the filter and the buttons, and
// no Tab came back to the list. So the press is read as it reaches the
// window, before any item has it; one watch serves every panel.
class TabToList : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = event->type() == QEvent::KeyPress ? qobject_cast<QQuickWindow*>(watched) : nullptr;
        if (!window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier)
            return false;
        QQuickItem* at = window->activeFocusItem();
        QQuickFolderBreadcrumbBar* bar = nullptr;
        for (QQuickItem* up = at; up && !bar; up = up->parentItem())
            bar = qobject_cast<QQuickFolderBreadcrumbBar*>(up);
        if (!bar)
            return false;
        // (From the bar's last control only: Tab goes through the bar first.)
        QQuickItem* next = at->nextItemInFocusChain(true);
        if (next && bar->isAncestorOf(next))
            return false;
        QQuickListView* list = listBelow(bar);
        if (!list || !list->isVisible())
            return false;
        list->forceActiveFocus(Qt::TabFocusReason);
        return list->hasActiveFocus();
    }
};

} // namespace

namespace ModalPanels {

void holdWindow(QObject* object)
{
    auto* dialog = qobject_cast<QQuickAbstractDialog*>(object);
    QQuickPopup* popup = dialog ? drawnPopup(dialog) : nullptr;
    if (!popup)
        return;
    installAppEventFilterOnce<TabToList>();
    startInAFolderThatIs(dialog);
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
    if (auto* folders = qobject_cast<QQuickFolderDialogImpl*>(popup)) {
        // The panel's popup lives as long as its panel and shows again at
        // each opening: one connection serves every step of every showing.
        static const char kChoosesShown[] = "korvaneChoosesShownFolder";
        if (!folders->property(kChoosesShown).toBool()) {
            folders->setProperty(kChoosesShown, true);
            QObject::connect(folders, &QQuickFolderDialogImpl::currentFolderChanged, folders,
                             [folders] { chooseShownFolder(folders); });
            if (QQuickListView* list = folderList(folders)) {
                // (Named once they are made, with what they show.)
                QObject::connect(
                    list->contentItem(), &QQuickItem::childrenChanged, list, [list] { nameRows(list); },
                    Qt::QueuedConnection);
                nameRows(list);
                ringList(list);
            }
            auto* parts = qobject_cast<QQuickFolderDialogImplAttached*>(
                qmlAttachedPropertiesObject<QQuickFolderDialogImpl>(folders, false));
            nameUpButton(parts ? parts->breadcrumbBar() : nullptr);
        }
        chooseShownFolder(folders);
    }
    if (auto* files = qobject_cast<QQuickFileDialogImpl*>(popup)) {
        static const char kNamed[] = "korvaneFilePartsNamed";
        if (!files->property(kNamed).toBool()) {
            files->setProperty(kNamed, true);
            nameFileParts(files);
        }
        nameFileList(files);
        if (files->isOpened())
            keysToFileName(files);
    }
}

} // namespace ModalPanels
