/*
 * Reads the desktop entries on the executor and stores them through a continuation on this
 * object's thread, so the worker never writes m_apps itself.
 */
#include "Model/Search/InstalledApps.h"

#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchExecutor.h"

InstalledApps::InstalledApps(const std::shared_ptr<SearchExecutor>* executor, QObject* parent)
    : QObject(parent), m_executor(executor)
{
}

void InstalledApps::load()
{
    // Copied here so that the worker never reads `folders` while the main thread changes it.
    const QStringList from = folders;
    runInBackground(**m_executor, this, [this, from]() -> std::function<void()> {
        Files read = DesktopApps::load(from);
        return [this, read] { setApps(read); };
    });
}

InstalledApps::Files InstalledApps::matches(const QString& text, int limit) const
{
    return DesktopApps::matches(m_apps, text, limit);
}
