#include "Model/Scanning/IndexRepair.h"

#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/SQLiteDamage.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <utility>

IndexRepair::IndexRepair(FeatureContext context, const LibraryFacts* facts, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_facts(facts), m_services(std::move(services))
{
}

IndexRepair::~IndexRepair()
{
    if (m_listener)
        SQLiteDamage::stopListening(m_listener);
}

void IndexRepair::watch(std::shared_ptr<SQLiteStore> store, std::function<void()> damaged)
{
    m_store = store;
    m_damaged = std::move(damaged);
    if (!m_listener)
        m_listener = SQLiteDamage::listen([this] {
            // On SQLite's thread: only a call queued to this one's.
            QMetaObject::invokeMethod(this, &IndexRepair::damageReported, Qt::QueuedConnection);
        });
}

void IndexRepair::damageReported()
{
    if (m_checking) {
        m_reportedWhileChecking = true;
        return;
    }
    if (m_lastSoundCheck.isValid() && m_lastSoundCheck.elapsed() < kQuietAfterSoundCheckMs)
        return;
    const std::shared_ptr<SQLiteStore> store = m_store.lock();
    if (!store || m_facts->indexDamaged())
        return;
    m_checking = true;
    QPointer<IndexRepair> self(this);
    QThreadPool::globalInstance()->start([self, store] {
        const bool sound = store->checkIntact();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, sound] {
                if (self)
                    self->checked(sound);
            },
            Qt::QueuedConnection);
    });
}

void IndexRepair::checked(bool sound)
{
    m_checking = false;
    if (!sound) {
        if (m_damaged)
            m_damaged();
        return;
    }
    m_lastSoundCheck.start();
    // What was reported during the check may be of a later moment than it read.
    if (std::exchange(m_reportedWhileChecking, false)) {
        m_lastSoundCheck.invalidate();
        damageReported();
    }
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
