// An index database that can't be read: Home says so and offers a rebuild,
// which restarts with a new, empty index, keeps the damaged file aside and
// walks the sources again.
#include "Model/AppState/AppState.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"

#include <QFileInfo>

void AppState::rebuildIndex()
{
    if (!m_facts->indexDamaged())
        return;
    m_settings.setBool(rebuildIndexKey, true);
    m_shell->restartApp();
}

QString AppState::setDamagedIndexAside()
{
    if (!m_settings.boolValue(rebuildIndexKey))
        return QString();
    m_settings.remove(rebuildIndexKey);
    const QString path = SQLiteStore::defaultPath();
    if (!QFileInfo::exists(path))
        return QString();
    const std::optional<QString> aside = SQLiteStore::setAside(path);
    if (!aside)
        return QStringLiteral("Couldn't set the damaged index aside — it is still in use as it was");
    // The first check for the day's refresh walks every source into the new index.
    m_settings.setReal(SettingsKeys::lastAutoRefresh, 0);
    return QStringLiteral("Started a new index — the damaged one was kept as “%1”; your sources are indexed again "
                          "at the next refresh")
        .arg(QFileInfo(*aside).fileName());
}
