#include "Platform/ResourceBundle.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace ResourceBundle {

namespace {
constexpr char kBundleName[] = "Korvane_Korvane.bundle";
}

QStringList candidates(const QString& executableDir)
{
    const QString name = QString::fromLatin1(kBundleName);
    return {QDir::cleanPath(executableDir + QStringLiteral("/../share/korvane/") + name),
            QDir::cleanPath(executableDir + QLatin1Char('/') + name),
#ifdef KORVANE_SOURCE_RESOURCES
            QStringLiteral(KORVANE_SOURCE_RESOURCES)
#endif
    };
}

QString firstExisting(const QStringList& list)
{
    for (const QString& c : list)
        if (QFileInfo(c).isDir())
            return c;
    return {};
}

QString korvaneResources()
{
    static const QString found = [] {
        const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QString f = firstExisting(candidates(dir));
        if (f.isEmpty())
            Log::write(QStringLiteral("Korvane: resource folder %1 not found beside the program or in share/korvane")
                           .arg(QString::fromLatin1(kBundleName)));
        return f;
    }();
    return found;
}

QString file(const QString& relative)
{
    const QString root = korvaneResources();
    const QString path = root.isEmpty() ? QString() : root + QLatin1Char('/') + relative;
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (!reported.contains(relative)) {
        reported.insert(relative);
        Log::write(QStringLiteral("Korvane: missing resource %1").arg(relative));
    }
    return {};
}

} // namespace ResourceBundle
