/*
 * Recolours the tool tips of registered QML engines. An event filter on the engine catches a tip
 * as it becomes the engine's child, and one process-wide connection to the scheme's change signal
 * recolours existing tips through the shared engine list.
 */
#include "Model/Shell/ToolTipsFollowScheme.h"

#include "Model/Models/Vesperin.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

#include <vector>

namespace ToolTipsFollowScheme {

namespace {

std::vector<QPointer<QQmlEngine>>& engines()
{
    static std::vector<QPointer<QQmlEngine>> list;
    return list;
}

void colour(QObject* tip, const Vesperin& scheme)
{
    // The type is tested by class name and the palette set by property name, which needs no
    // private Qt Quick headers.
    if (!tip->inherits("QQuickToolTip"))
        return;
    if (QObject* colours = tip->property("palette").value<QObject*>()) {
        colours->setProperty("toolTipBase", scheme.onyx());
        colours->setProperty("toolTipText", scheme.fg());
    }
}

// The tip is made at its first showing and given to its engine.
class TipWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            colour(static_cast<QChildEvent*>(event)->child(), *Vesperin::instance());
        return QObject::eventFilter(watched, event);
    }
};

void apply(const Vesperin& scheme)
{
    // A destroyed engine leaves a null pointer in the list, which must go before the loop
    // dereferences the entries.
    std::erase_if(engines(), [](const QPointer<QQmlEngine>& e) { return e.isNull(); });
    for (const QPointer<QQmlEngine>& engine : engines())
        for (QObject* tip : engine->children())
            colour(tip, scheme);
}

} // namespace

void watch(QQmlEngine& engine)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    Vesperin* scheme = Vesperin::instance();
    // The static runs its initialiser once per process, so further engines add no second
    // connection; apply reaches them through the list.
    static const bool connected = [scheme] {
        QObject::connect(scheme, &Vesperin::schemeChanged, scheme, [scheme] { apply(*scheme); });
        return true;
    }();
    Q_UNUSED(connected);
    engines().emplace_back(&engine);
    engine.installEventFilter(new TipWatch(&engine));
    // Catches a tip the engine already had before the filter was installed.
    apply(*scheme);
}

} // namespace ToolTipsFollowScheme
