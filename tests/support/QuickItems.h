// Finding items of a loaded QML view by object name, through the visual item
// tree (where items made by Repeaters, Loaders and list views live).
#pragma once

#include "tests/support/QmlProblems.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>

inline QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* c : from->childItems())
        if (QQuickItem* hit = findItem(c, name))
            return hit;
    return nullptr;
}

inline QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

// Every visible item under `from` (in tree order) whose object name is
// `name`; the second form takes every name starting with `prefix`.
inline void visibleNamed(QQuickItem* from, const QString& name, QList<QQuickItem*>& out)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* c : from->childItems())
        visibleNamed(c, name, out);
}

inline void visibleNamedStarting(QQuickItem* from, const QString& prefix, QList<QQuickItem*>& out)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName().startsWith(prefix))
        out << from;
    for (QQuickItem* c : from->childItems())
        visibleNamedStarting(c, prefix, out);
}

// Every visible text inside `from`, with where its drawn lines lie in
// `card` (a text squeezed below its content draws past its own box).
inline void visibleTexts(QQuickItem* from, QQuickItem* card, QList<std::pair<QString, QRectF>>& out)
{
    if (!from->isVisible())
        return;
    if (from->inherits("QQuickText") && !from->property("text").toString().isEmpty()) {
        const double drawn = from->property("contentWidth").toDouble();
        const bool rightAligned = from->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
        const double left = rightAligned ? from->width() - from->property("rightPadding").toDouble() - drawn
                                         : from->property("leftPadding").toDouble();
        out << std::pair{from->property("text").toString(), from->mapRectToItem(card, QRectF(left, 0, drawn, from->height()))};
    }
    for (QQuickItem* c : from->childItems())
        visibleTexts(c, card, out);
}

// The colour schemes every screen is shot in.
inline const QStringList kSchemes{QStringLiteral("light"), QStringLiteral("dark")};

// Keeps a grabbed window picture as <name>.png in $KORVANE_SHOTS_DIR, when
// that is set, for looking at the screens by eye.
inline void keepShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

// Runs the event loop until nothing has happened for `quietMs` (no event
// for any object: no frame of an animation, no queued call, no timer), at
// most `ms` in all: what a fixed wait of `ms` is for, over as soon as the
// window has come to rest.
inline void settleQuiet(int ms, int quietMs = 50)
{
    struct Counter : QObject {
        const QObject* ignored = nullptr;
        int events = 0;
        bool eventFilter(QObject* to, QEvent*) override
        {
            if (to != ignored)
                ++events;
            return false;
        }
    } counter;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    counter.ignored = &wake;
    QCoreApplication::instance()->installEventFilter(&counter);
    QDeadlineTimer all(ms);
    QDeadlineTimer quiet(quietMs);
    while (!all.hasExpired() && !quiet.hasExpired()) {
        const int before = counter.events;
        wake.start(int(std::max<qint64>(1, std::min(all.remainingTime(), quiet.remainingTime()))));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (counter.events != before)
            quiet.setRemainingTime(quietMs);
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

// Whether screenshots are kept ($KORVANE_SHOTS_DIR is set).
inline bool keepingShots()
{
    return !qEnvironmentVariableIsEmpty("KORVANE_SHOTS_DIR");
}

// Has `window` draw a frame of what it shows now (polish, scene and
// drawing, with whatever they log) without reading the picture back; at
// once when the window is not on a screen.
inline void drawFrame(QQuickWindow* window)
{
    if (!window || !window->isExposed())
        return;
    bool drawn = false;
    const QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    window->update();
    QTimer wake;
    wake.setSingleShot(true);
    for (QDeadlineTimer t(2000); !drawn && !t.hasExpired();) {
        wake.start(int(std::max<qint64>(1, t.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QObject::disconnect(c);
}

// Keeps a picture of `window` as keepShot does; without a folder to keep it
// in, the frame is drawn but not read back.
inline void keepShot(QQuickWindow* window, const QString& name)
{
    if (keepingShots())
        keepShot(window->grabWindow(), name);
    else
        drawFrame(window);
}

// Runs the event loop for `ms` milliseconds, so animations and queued work
// settle. Between events it sleeps (a timer wakes it at the end) instead of
// asking for events again and again: a test that waits leaves the processor
// to the tests running beside it. (It stays at the loop level of its caller,
// so what was deleted later is deleted when it was before.)
inline void settleEvents(int ms)
{
    QDeadlineTimer t(ms);
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    while (!t.hasExpired()) {
        end.start(int(std::max<qint64>(1, t.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// Keeps the warnings logged while it lives (debug and info lines are left out).
class WarningLog {
public:
    WarningLog() { m_previous = qInstallMessageHandler(&WarningLog::collect); lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines() << msg;
    }
    QtMessageHandler m_previous = nullptr;
};
