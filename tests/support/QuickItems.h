// Finding items of a loaded QML view by object name, through the visual item
// tree (where items made by Repeaters, Loaders and list views live).
#pragma once

#include "tests/support/QmlProblems.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>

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

// Runs the event loop for `ms` milliseconds, so animations and queued work settle.
inline void settleEvents(int ms)
{
    QDeadlineTimer t(ms);
    while (!t.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
