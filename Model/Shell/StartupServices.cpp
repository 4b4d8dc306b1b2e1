/*
 * Independent helpers for the start: one carries settings over, one looks for resources, and one
 * recognises and watches a headless run. None of them stops the program; they return a flag or a
 * list, or write to the log, and leave the decision to the caller. The marker key in the settings
 * is what links one run to the next.
 */
#include "Model/Shell/StartupServices.h"

#include "Model/Shell/Symbols.h"
#include "Model/Thumbnails/DesktopThumbnails.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <QEvent>

namespace LegacyDefaults {

QString formerSettingsFile()
{
    // path() drops the last component, so the former folder is a sibling of the present one:
    // /home/u/.config/app leads to /home/u/.config/com.dravenholt.korvane/settings.json.
    return QFileInfo(Paths::configFolder()).path() + QStringLiteral("/com.dravenholt.korvane/settings.json");
}

bool migrateIfNeeded(Settings& settings, const QString& formerFile)
{
    const QString marker = QString::fromLatin1(markerKey);
    if (settings.flag(marker).value_or(false))
        return false;
    // Stays empty when the file is missing, unreadable or not a JSON object; all three count as
    // nothing to copy.
    QJsonObject former;
    QFile f(formerFile);
    if (f.open(QIODevice::ReadOnly))
        former = QJsonDocument::fromJson(f.readAll()).object();
    bool copied = false;
    if (!former.isEmpty()) {
        for (auto it = former.begin(); it != former.end(); ++it)
            if (it.key().startsWith(QLatin1String("korvane.")) && it.key() != marker)
                settings.setValue(it.key(), it.value());
        copied = true;
    }
    // Set even when nothing was copied, so a former file that turns up later is not read. It comes
    // after the copying, so a run cut short before this point tries again.
    settings.setBool(marker, true);
    return copied;
}

} // namespace LegacyDefaults

namespace ResourceCheck {

std::vector<Problem> run()
{
    std::vector<Problem> problems;
    if (!Symbols::bundled())
        problems.push_back({QStringLiteral("Icons"),
                            QStringLiteral("The icon set was not bundled with this build; buttons show text only.")});
    // The font database needs a GUI application, so a run with only a core application skips the
    // fonts and reports nothing about them.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QStringList families = QFontDatabase::families();
        if (!families.contains(QStringLiteral("Inter")))
            problems.push_back({QStringLiteral("Fonts"),
                                QStringLiteral("The Inter font is not installed; the system sans font is used.")});
        if (!families.contains(QStringLiteral("JetBrains Mono")))
            problems.push_back({QStringLiteral("Fonts"),
                                QStringLiteral("The JetBrains Mono font is not installed; the system monospace font is used.")});
    }
    if (DesktopThumbnailSource::videoThumbnailer().isEmpty())
        problems.push_back({QStringLiteral("Thumbnails"),
                            QStringLiteral("ffmpegthumbnailer is not installed; videos show their type badge.")});
    for (const Problem& p : problems)
        Log::write(QStringLiteral("Korvane: %1: %2").arg(p.feature, p.message));
    return problems;
}

} // namespace ResourceCheck

namespace StartMode {

bool isScheduledSlackLaunch(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--scheduled-slack-sync"), Qt::CaseSensitive);
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* event)
{
    // On the application this filter sees the events of all its objects, so the cheap type test
    // comes first; it also makes the cast to QPlatformSurfaceEvent valid. Once a window is noted,
    // later ones add no log line.
    if (event->type() == QEvent::PlatformSurface && !m_created && qobject_cast<QWindow*>(watched) &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        m_created = true;
        Log::write(QStringLiteral("Korvane: a window was created during the headless run"));
    }
    // The filter only observes: false lets every event go on to its receiver.
    return false;
}

} // namespace StartMode
