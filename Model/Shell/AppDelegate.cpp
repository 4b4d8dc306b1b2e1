#include "Model/Shell/AppDelegate.h"

#include "Model/AppState/AppState.h"
#include "Model/Models/Vesperin.h"
#include "Model/Shell/StartupServices.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QUrl>

namespace {
constexpr int kSlackTickMs = 60 * 1000;
}

AppDelegate::AppDelegate(const QStringList& arguments, AppServices services, QObject* parent)
    : QObject(parent)
{
    // 1. Former settings first, so the state reads them.
    Settings settings;
    m_legacyDefaultsMigrated = LegacyDefaults::migrateIfNeeded(settings);
    // 2. The one state object, in every start.
    m_state = std::make_unique<AppState>(std::move(services));
    // 4. Which life this process has.
    m_scheduledSlackLaunch = StartMode::isScheduledSlackLaunch(arguments);
    // 6. The normal start's steps, queued; the delegate may be gone by then.
    QPointer<AppDelegate> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->m_scheduledSlackLaunch)
                return;
            self->normalStart();
        },
        Qt::QueuedConnection);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_scheduledSlackLaunch)
        runHeadless();
    else
        normalStart();
}

void AppDelegate::normalStart()
{
    installMenuBarIfNeeded();
    Vesperin::instance()->setAppearance(m_state->shell()->appearanceQml().toString());
    startSlackScheduleTimer();
}

void AppDelegate::installMenuBarIfNeeded()
{
    if (m_menuBarInstalled)
        return;
    m_menuBarInstalled = true;
    // The entry always sets it; a start without one is a wiring fault.
    Q_ASSERT(menuBarInstaller);
    if (menuBarInstaller)
        menuBarInstaller();
    else
        qCritical("Korvane: started without a menu-bar installer");
}

void AppDelegate::startSlackScheduleTimer()
{
    if (m_slackScheduleTimer)
        return;
    m_state->slack()->refreshSlackFileSync();
    m_slackScheduleTimer = std::make_unique<QTimer>();
    m_slackScheduleTimer->setInterval(kSlackTickMs);
    QPointer<AppDelegate> self(this);
    connect(m_slackScheduleTimer.get(), &QTimer::timeout, this, [self] {
        if (self)
            self->m_state->slack()->runDueSlackSyncs();
    });
    m_slackScheduleTimer->start();
}

void AppDelegate::runHeadless()
{
    // No window, no menu-bar item, no shortcut, no timer: the due syncs once,
    // over the connections read before (waiting for the keyring is fine here).
    m_state->slack()->refreshSlackFileSyncNow();
    // Queued: the runs may all end before the event loop has started.
    connect(m_state->slack(), &SlackState::dueSyncsFinished, this, &AppDelegate::headlessRunFinished,
            Qt::QueuedConnection);
    m_state->slack()->runDueSlackSyncs();
}

QStringList AppDelegate::linksIn(const QStringList& arguments)
{
    QStringList links;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.startsWith(QLatin1Char('-')) || !a.contains(QStringLiteral("://")))
            continue;
        links << a;
    }
    return links;
}

void AppDelegate::openURLs(const QStringList& urls)
{
    for (const QString& u : urls)
        m_state->links()->handleIncomingURL(QUrl(u));
}
