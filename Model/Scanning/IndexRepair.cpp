#include "Model/Scanning/IndexRepair.h"

#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"

#include <QFileInfo>

IndexRepair::IndexRepair(FeatureContext context, const LibraryFacts* facts, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_facts(facts), m_services(std::move(services))
{
}

void IndexRepair::rebuildIndex()
{
    if (!m_facts->indexDamaged())
        return;
    m_context.settings->setBool(rebuildIndexKey, true);
    if (m_services.restartApp)
        m_services.restartApp();
}

QString IndexRepair::setDamagedIndexAside()
{
    Settings& settings = *m_context.settings;
    if (!settings.boolValue(rebuildIndexKey))
        return QString();
    settings.remove(rebuildIndexKey);
    const QString path = SQLiteStore::defaultPath();
    if (!QFileInfo::exists(path))
        return QString();
    const std::optional<QString> aside = SQLiteStore::setAside(path);
    if (!aside)
        return QStringLiteral("Couldn't set the damaged index aside — it is still in use as it was");
    // The first check for the day's refresh walks every source into the new index.
    settings.setReal(SettingsKeys::lastAutoRefresh, 0);
    return QStringLiteral("Started a new index — the damaged one was kept as “%1”; your sources are indexed again "
                          "at the next refresh")
        .arg(QFileInfo(*aside).fileName());
}
