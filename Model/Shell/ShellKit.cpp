/*
 * Answers the shell's questions from QML, mostly by asking the tables and helpers (Navigation,
 * FileBadge, CornerPills, TypeGroups) and turning what they return into strings, colours, URLs and
 * variant lists. The object itself keeps just two pieces of state: the start-up problems set from
 * outside and the one control whose focus ring is held back. Image addresses built by typeIcon and
 * clientIcon are served by the two provider classes further down, so prefix and registered name
 * must stay equal. ShellQml::registerTypes connects all this to an engine and has to run before
 * that engine loads any QML.
 */
#include "Model/Shell/ShellKit.h"

#include "Model/Access/LocalClients.h"
#include "Model/Engines/AskEngine.h"
#include "Model/Models/OnDeviceAvailability.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Models/Vesperin.h"
#include "Model/Shell/AccessibleObject.h"
#include "Model/Shell/AppIcon.h"
#include "Model/Shell/FileBadge.h"
#include "Model/Shell/FileDrag.h"
#include "Model/Shell/FlowItems.h"
#include "Model/Shell/CornerPills.h"
#include "Model/Shell/LastInput.h"
#include "Model/Shell/ModalPanels.h"
#include "Model/Shell/ReturnPressesButtons.h"
#include "Model/Shell/ScreenReaderActsInModal.h"
#include "Model/Shell/ScreenReaderHearsProgress.h"
#include "Model/Shell/ScreenReaderHearsTexts.h"
#include "Model/Shell/ScreenReaderHearsWhatIsOff.h"
#include "Model/Shell/ScreenReaderOpener.h"
#include "Model/Shell/ScreenReaderPressesButtons.h"
#include "Model/Shell/ToolTipsFollowScheme.h"
#include "Model/Shell/LoaderCanvas.h"
#include "Model/Shell/Navigation.h"
#include "Model/Shell/PaletteKeyMonitor.h"
#include "Model/Shell/Symbols.h"
#include "Model/Shell/WindowFit.h"
#include "Platform/Paths.h"
#include "Platform/ResourceBundle.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>

#include <algorithm>

ShellKit::ShellKit(QObject* parent)
    : QObject(parent)
{
}

QString ShellKit::resourceNote(const QString& feature) const
{
    QStringList messages;
    // The feature name must match exactly, case included. Two problems of one feature, "A." and
    // "B.", come out as "A. B." in their stored order.
    for (const QVariant& p : m_problems) {
        const QVariantMap problem = p.toMap();
        if (problem.value(QStringLiteral("feature")).toString() == feature)
            messages << problem.value(QStringLiteral("message")).toString();
    }
    return messages.join(QLatin1Char(' '));
}

ShellKit* ShellKit::instance()
{
    // Made on the first call, without a parent, and not deleted here, so the pointer stays valid
    // for every engine that is handed it.
    static ShellKit* kit = new ShellKit;
    return kit;
}

QString ShellKit::appIcon() const { return AppIcon::imageUrl(); }

bool ShellKit::lastInputWasKey() const { return LastInput::wasKey(); }

int ShellKit::archivePillLift(bool importShown) const { return CornerPills::archiveLift(importShown); }

int ShellKit::cornerPillsHeight(bool archiveShown, bool importShown, bool downloadShown) const
{
    return CornerPills::stackHeight(archiveShown, importShown, downloadShown);
}

QQuickItem* ShellKit::pressedByScreenReader(QQuickWindow* window) const { return ScreenReaderOpener::in(window); }

bool ShellKit::screenReaderPressWent(QQuickWindow* window) const { return ScreenReaderOpener::wentFrom(window); }

void ShellKit::giveKeysUnringed(QQuickItem* control)
{
    if (!control)
        return;
    // Only one control can be held unringed, so an earlier hold ends first; otherwise its focus
    // connection would stay and could end the new hold.
    ringAgain();
    // The reason matters: Qt Quick Controls show visual focus for Tab and shortcut reasons, not
    // for an activated window.
    control->forceActiveFocus(Qt::ActiveWindowFocusReason);
    // The focus may not reach the control. Nothing is recorded then, and the earlier hold stays
    // ended.
    if (!control->hasActiveFocus())
        return;
    m_unringed = control;
    // Connected only after the focus has arrived, so that the change which brings the keys here
    // does not itself end the hold. The next change is the keys leaving.
    connect(control, &QQuickItem::activeFocusChanged, this, &ShellKit::ringAgain);
    // The first key pressed anywhere rings the keys again.
    LastInput::watch();
    connect(LastInput::notifier(), &LastInputNotifier::keyPressed, this, &ShellKit::ringAgain,
            Qt::UniqueConnection);
    emit keysUnringedChanged();
}

QQuickItem* ShellKit::keysUnringed() const { return m_unringed; }

// Ends the hold. It is reached from a key press, from the control losing the keys, and from
// giveKeysUnringed before a new hold, so it must do no harm when nothing is held.
void ShellKit::ringAgain()
{
    // Comes before the null check because a destroyed control leaves m_unringed null while the
    // connection to the notifier still stands.
    disconnect(LastInput::notifier(), &LastInputNotifier::keyPressed, this, &ShellKit::ringAgain);
    if (!m_unringed)
        return;
    disconnect(m_unringed, &QQuickItem::activeFocusChanged, this, &ShellKit::ringAgain);
    // Cleared before the signal, so that whoever reads keysUnringed in answer to it gets null.
    m_unringed = nullptr;
    emit keysUnringedChanged();
}

bool ShellKit::isSearchField(QQuickItem* item) const
{
    // A null item, an item without an accessible object and one whose searchEdit is not set all
    // end as false.
    const QObject* accessible = item ? accessibleObjectOf(item) : nullptr;
    return accessible && accessible->property("searchEdit").toBool();
}

QVariantList ShellKit::navDests(bool aiCapable, bool hasExternalDrives) const
{
    QVariantList out;
    for (const Navigation::NavDest& d : Navigation::destinations(aiCapable, hasExternalDrives))
        out << QVariantMap{{QStringLiteral("title"), d.title},
                           {QStringLiteral("icon"), d.icon},
                           {QStringLiteral("screen"), d.screen},
                           {QStringLiteral("locked"), d.locked},
                           {QStringLiteral("group"), d.group}};
    return out;
}

QString ShellKit::availabilityMessage(const QVariant& state) const
{
    // A state by name is read as it is (an unknown one gets the "other" text);
    // by number, as the navigation's order.
    using A = Navigation::Availability;
    // Names are told apart before numbers because a QString also counts as convertible to int: a
    // name would pass the test below and turn into index 0.
    if (state.typeId() == QMetaType::QString)
        return OnDeviceAvailability::message(state.toString());
    int index = state.canConvert<int>() ? state.toInt() : -1;
    // `other` is taken as the highest value: a variant that cannot become a number (-1) and an
    // index past the end both land on it. A state declared after `other` would be swallowed here
    // too.
    if (index < 0 || index > int(A::other))
        index = int(A::other);
    return Navigation::availabilityMessage(A(index));
}

QString ShellKit::askEngine(bool onDeviceUsable, bool cloudConfigured, const QString& installedAgent) const
{
    return AskEngine::choose(onDeviceUsable, cloudConfigured, installedAgent);
}

QString ShellKit::askHint(const QString& engine) const
{
    return Navigation::askHint(engine);
}

QString ShellKit::refreshHelp(bool autoIndexing, const QVariant& lastIndexRefresh) const
{
    // A variant that holds no date becomes an invalid QDateTime, and that is what Navigation
    // receives.
    return Navigation::refreshHelp(autoIndexing, lastIndexRefresh.toDateTime());
}

QUrl ShellKit::homeFolder() const
{
    return QUrl::fromLocalFile(Paths::homeFolder());
}

void ShellKit::placeOnScreen(QWindow* window) const
{
    if (!window || !window->screen())
        return;
    const QRect available = window->screen()->availableGeometry();
    // Centres the window's present size in the free area: 800 x 600 in an area of 1920 x 1080 at
    // the origin lands at (560, 240). A window 2000 wide would start at x = -40, so the fit to the
    // screen comes after the placing.
    QRect centred(QPoint(), window->size());
    centred.moveCenter(available.center());
    window->setPosition(centred.topLeft());
    WindowFit::fitToScreen(window);
}

namespace {

// Runs a function when the signal it is connected to comes (the field's type
// is Qt's own, so its signal is known by name only).
class ReturnRelay : public QObject {
    Q_OBJECT
public:
    ReturnRelay(QObject* parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}
public Q_SLOTS:
    // A string-based connection needs a real slot, hence Q_OBJECT in a .cpp file; the include of
    // ShellKit.moc at the end of the file belongs to this class.
    void relay() { m_run(); }

private:
    std::function<void()> m_run;
};

// Every object below `root`, by the object tree and, for items, the item tree
// (a dialog's popup lives in the window's overlay).
void collect(QObject* root, QList<QObject*>& out)
{
    // An item is often reachable through both trees. This check keeps it from being listed and
    // walked twice, and lets callers add several roots to one list.
    if (!root || out.contains(root))
        return;
    out << root;
    for (QObject* child : root->children())
        collect(child, out);
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            collect(child, out);
}

QObject* fileNameField(QObject* fileDialog)
{
    QList<QObject*> all;
    collect(fileDialog, all);
    // The dialog's popup belongs to its window.
    if (auto* window = qobject_cast<QQuickWindow*>(fileDialog->property("parentWindow").value<QWindow*>())) {
        collect(window, all);
        collect(window->contentItem(), all);
    }
    // The window may hold other dialogs with a field of the same name, so only a visible one
    // counts. Before the dialog shows there may be none, and the result is null.
    for (QObject* o : all)
        if (o->objectName() == u"fileNameTextField" && o->property("visible").toBool())
            return o;
    return nullptr;
}

// The dialog's accept button: a button near the field whose text is the
// dialog's accept label ("Save" when it has none).
QObject* acceptButton(QObject* field, const QString& label)
{
    // Climbs from the field outwards and searches everything below each ancestor, so the button
    // closest to the field wins over one with the same label elsewhere in the window.
    for (QObject* box = field->parent(); box; box = box->parent()) {
        QList<QObject*> all;
        collect(box, all);
        // The button class is private to Qt, so it is recognised by its class name; the label must
        // match exactly.
        for (QObject* o : all)
            if (o->inherits("QQuickAbstractButton") && o->property("text").toString() == label)
                return o;
    }
    return nullptr;
}

} // namespace

void ShellKit::acceptOnReturn(QObject* fileDialog) const
{
    if (!fileDialog)
        return;
    QObject* field = fileNameField(fileDialog);
    if (!field || field->property("korvaneReturnAccepts").toBool())
        return;
    // The mark sits on the field, not the dialog. Without it each showing would add another relay,
    // and one Return would click the button several times.
    field->setProperty("korvaneReturnAccepts", true);
    QPointer<QObject> dialog(fileDialog);
    // The relay is the field's child and goes with it, so the field can be captured as a bare
    // pointer. The dialog may go earlier and is held by a QPointer. Label and button are looked up
    // at each Return, so a label changed after connecting still counts.
    QObject::connect(field, SIGNAL(accepted()), new ReturnRelay(field, [dialog, field] {
        if (!dialog)
            return;
        const QString named = dialog->property("acceptLabel").toString();
        if (QObject* button = acceptButton(field, named.isEmpty() ? QStringLiteral("Save") : named))
            QMetaObject::invokeMethod(button, "clicked");
    }), SLOT(relay()));
}

void ShellKit::holdWindow(QObject* dialog) const
{
    ModalPanels::holdWindow(dialog);
}

void ShellKit::stackInLayoutOrder(QQuickItem* parent) const
{
    if (!parent)
        return;
    const QList<QQuickItem*> now = parent->childItems();
    QList<QQuickItem*> laidOut = now;
    // Compares exact positions: an item at y = 10.5 comes after everything at y = 10, whatever its
    // x. The sort is stable, so items at the same place keep their present order.
    std::stable_sort(laidOut.begin(), laidOut.end(), [](const QQuickItem* a, const QQuickItem* b) {
        return a->y() < b->y() || (a->y() == b->y() && a->x() < b->x());
    });
    // Children already in order are not restacked, which spares the change signals.
    if (laidOut == now)
        return;
    // Each child is put right behind its predecessor, so the sorted run grows by one per step.
    // With A at y = 40, B at 0 and C at 20, the order A, B, C stays after C is put behind B and
    // becomes B, C, A once A follows C. Among siblings of equal z this also changes which is
    // painted on top.
    for (qsizetype i = 1; i < laidOut.size(); ++i)
        laidOut[i]->stackAfter(laidOut[i - 1]);
}

// For a name the catalogue lacks, the lookups fall back differently: no view here, the name itself
// as the title, and a top bar that shows.
QString ShellKit::screenView(const QString& screen) const
{
    const Navigation::ScreenEntry* e = Navigation::screen(screen);
    return e ? Navigation::viewUrl(e->view) : QString();
}

QString ShellKit::screenTitle(const QString& screen) const
{
    const Navigation::ScreenEntry* e = Navigation::screen(screen);
    return e ? e->title : screen;
}

bool ShellKit::showsTopBar(const QString& screen) const
{
    const Navigation::ScreenEntry* e = Navigation::screen(screen);
    return e ? e->showsTopBar : true;
}

QString ShellKit::viewUrl(const QString& view) const
{
    return Navigation::viewUrl(view);
}

namespace {
// Gives overlays and sheets the same map shape. The url is worked out here from the view's name;
// the other values are copied from the entry.
QVariantList overlayList(const std::vector<Navigation::OverlayEntry>& list)
{
    QVariantList out;
    for (const Navigation::OverlayEntry& o : list)
        out << QVariantMap{{QStringLiteral("flag"), o.flag},
                           {QStringLiteral("view"), o.view},
                           {QStringLiteral("url"), Navigation::viewUrl(o.view)},
                           {QStringLiteral("transition"), o.transition},
                           {QStringLiteral("title"), o.title},
                           {QStringLiteral("aside"), o.aside}};
    return out;
}
} // namespace

QVariantList ShellKit::overlays() const
{
    return overlayList(Navigation::overlays());
}

QVariantList ShellKit::sheets() const
{
    return overlayList(Navigation::sheets());
}

QString ShellKit::badgeLabel(const QString& ext, bool isDir) const
{
    return FileBadge::kind(ext, isDir).label;
}

QColor ShellKit::badgeColor(const QString& ext, bool isDir) const
{
    // The theme is read at the time of the call; a colour already returned does not change with
    // it.
    return FileBadge::color(FileBadge::kind(ext, isDir), Vesperin::instance()->dark());
}

QString ShellKit::typeIcon(const QString& ext) const
{
    const QString name = TypeIconCache::iconName(ext);
    // An empty address, rather than one with no name after the prefix, lets a view test for a
    // missing icon. The part after the prefix is the id TypeIconProvider receives.
    return name.isEmpty() ? QString() : QStringLiteral("image://typeicon/") + name;
}

namespace {

// clientIcon uses this lookup to decide whether to give out an address, and ClientIconProvider
// uses it again to draw that address. An id outside the catalogue has no value.
std::optional<QImage> clientIconImage(const QString& id)
{
    for (const LocalClient& c : LocalClients::catalog())
        if (c.id == id)
            return ClientIconCache::icon(c);
    return std::nullopt;
}

} // namespace

QString ShellKit::clientIcon(const QString& id) const
{
    return clientIconImage(id) ? QStringLiteral("image://clienticon/") + id : QString();
}

bool ShellKit::prefersApplicationIcon(const QString& ext, bool compact) const
{
    static const QStringList design{QStringLiteral("psd"),  QStringLiteral("psb"),  QStringLiteral("ai"),
                                    QStringLiteral("ait"),  QStringLiteral("indd"), QStringLiteral("indt"),
                                    QStringLiteral("idml")};
    // Extensions are expected without their dot: "PSD" in a compact row gives true, ".psd" gives
    // false.
    return compact && design.contains(ext.toLower());
}

QColor ShellKit::groupColor(const QVariant& group) const
{
    // A null or undefined group must stay "no group"; turned into a string it would ask for a
    // group with an empty name.
    const std::optional<QString> name =
        group.isNull() || !group.isValid() ? std::nullopt : std::optional<QString>(group.toString());
    const GroupColor c = TypeGroups::color(name);
    return Vesperin::instance()->dark() ? c.dark : c.light;
}

namespace {

// image://typeicon/<icon-theme name>
class TypeIconProvider : public QQuickImageProvider {
public:
    TypeIconProvider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override
    {
        // Icons are asked for as squares of the longer side, at least 16: a request of 32 x 20
        // gives 32, and an unset size gives 16.
        const int edge = qMax(16, qMax(requested.width(), requested.height()));
        QImage img = QIcon::fromTheme(id).pixmap(edge, edge).toImage();
        // A null image would make the QML Image report an error, so a missing icon becomes an
        // empty picture of the same size.
        if (img.isNull()) {
            img = QImage(edge, edge, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
        }
        if (size)
            *size = img.size();
        return img;
    }
};

// image://clienticon/<client id>: the icon of an assistant client's application.
class ClientIconProvider : public QQuickImageProvider {
public:
    ClientIconProvider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    // The requested size is not used: the image is returned as the icon cache gives it.
    QImage requestImage(const QString& id, QSize* size, const QSize&) override
    {
        QImage img = clientIconImage(id).value_or(QImage());
        // Covers both an id without an icon and an icon that is null; one transparent pixel loads
        // without an error.
        if (img.isNull()) {
            img = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
        }
        if (size)
            *size = img.size();
        return img;
    }
};

} // namespace

// Generated from the headers' QML_ELEMENT and QML_SINGLETON declarations,
// one per library that declares QML types.
void qml_register_types_Korvane_Models();
void qml_register_types_Korvane_Search();
void qml_register_types_Korvane_Scanning();
void qml_register_types_Korvane_Enrichment();
void qml_register_types_Korvane_Guide();
void qml_register_types_Korvane_Preferences();
void qml_register_types_Korvane_Collections();
void qml_register_types_Korvane_Assistant();
void qml_register_types_Korvane_Cleanup();
void qml_register_types_Korvane_Bundles();
void qml_register_types_Korvane_Vault();
void qml_register_types_Korvane_Slack();
void qml_register_types_Korvane_Cloud();
void qml_register_types_Korvane_StudioModel();
void qml_register_types_Korvane_Shell();

namespace ShellQml {

void registerTypes(QQmlEngine& engine)
{
    // The types declare their QML names in their headers; the build turns
    // them into this module's registration (and its qmltypes for the tools).
    static const bool registered = [] {
        // Runs once per process, however many engines are set up. A further library with QML types
        // needs its declaration above and its call here; for a static library, the call also makes
        // the linker keep the registration code.
        qml_register_types_Korvane_Models();
        qml_register_types_Korvane_Search();
        qml_register_types_Korvane_Scanning();
        qml_register_types_Korvane_Enrichment();
        qml_register_types_Korvane_Guide();
        qml_register_types_Korvane_Preferences();
        qml_register_types_Korvane_Collections();
        qml_register_types_Korvane_Assistant();
        qml_register_types_Korvane_Cleanup();
        qml_register_types_Korvane_Bundles();
        qml_register_types_Korvane_Vault();
        qml_register_types_Korvane_Slack();
        qml_register_types_Korvane_Cloud();
        qml_register_types_Korvane_StudioModel();
        qml_register_types_Korvane_Shell();
        return true;
    }();
    Q_UNUSED(registered);
    LastInput::watch();
    ReturnPressesButtons::watch();
    // (Before any QML is loaded: a button whose interface Qt Quick made
    // first would not act on a screen reader's press, nor an item behind a
    // modal popup ignore one. The factory installed last is asked first: the
    // presser before the off state's interface, both before the plain
    // items' modal-aware one; a progress bar's before them all.)
    ScreenReaderActsInModal::watch();
    ScreenReaderHearsWhatIsOff::watch();
    ScreenReaderHearsProgress::watch();
    ScreenReaderPressesButtons::watch();
    ScreenReaderHearsTexts::watch();
    ToolTipsFollowScheme::watch(engine);
    // Providers belong to one engine, which takes ownership of them, so they are made anew on each
    // call, unlike the types.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("typeicon"), new TypeIconProvider);
    engine.addImageProvider(QStringLiteral("clienticon"), new ClientIconProvider);
}

} // namespace ShellQml

QVariantList ShellKit::chunked(const QStringList& texts, int perRow) const
{
    QVariantList rows;
    // A row length of 0 would keep the loop below from advancing, so anything under 1 gives no
    // rows.
    if (perRow < 1)
        return rows;
    // Five texts with perRow 2 are cut at 0, 2 and 4 into rows of 2, 2 and 1, since mid stops at
    // the end of the list. Each row is wrapped in a QVariant to stay one nested element.
    for (qsizetype i = 0; i < texts.size(); i += perRow)
        rows.append(QVariant(texts.mid(i, perRow)));
    return rows;
}

#include "ShellKit.moc"
