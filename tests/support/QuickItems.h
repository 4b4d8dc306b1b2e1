// Finding items of a loaded QML view by object name, through the visual item
// tree (where items made by Repeaters, Loaders and list views live).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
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

// The logged warnings that come from QML.
inline QStringList qmlProblemsIn(const QStringList& warnings)
{
    QStringList out;
    for (const QString& w : warnings)
        if (w.contains(".qml") || w.contains("QML"))
            out << w;
    return out;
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
