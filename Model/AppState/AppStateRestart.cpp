// Opening a source in browse mode, and restarting or quitting the application
// after the cloud drives are unmounted.
#include "Model/AppState/AppState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

void AppState::openSourceInBrowse(const SuggestedRoot& root) { openSourceInBrowse(rootLocation(root)); }

void AppState::openSourceInBrowse(const QString& location)
{
    // Set directly: the Find screen's own refresh would leave browse mode.
    setScreen(AppScreen::find);
    m_find->setFindBrowse(true);
    m_find->browseRoot(location);
}

void AppState::quitKorvane()
{
    QPointer<AppState> self(this);
    m_cloud->unmountAll([self] {
        if (!self)
            return;
        auto quit = self->quitApp ? self->quitApp : [] { QCoreApplication::quit(); };
        QMetaObject::invokeMethod(self.data(), quit, Qt::QueuedConnection);
    });
}

void AppState::restartApp()
{
    QPointer<AppState> self(this);
    m_cloud->unmountAll([self] {
        if (!self)
            return;
        const bool started = self->startNewInstance
                                 ? self->startNewInstance()
                                 : QProcess::startDetached(QCoreApplication::applicationFilePath(), {restartedArgument});
        if (!started) {
            self->flashToast(QStringLiteral("Couldn't restart — the new Korvane did not start"));
            return;
        }
        auto quit = self->quitApp ? self->quitApp : [] { QCoreApplication::quit(); };
        QMetaObject::invokeMethod(self.data(), quit, Qt::QueuedConnection);
    });
}
