// System integration: appearance, launch at login, the folder-access probe,
// and restarting or quitting the application once the cloud drives are
// unmounted.
#include "Model/Window/ShellState.h"

#include "Model/LoginItem/LoginItem.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/Vesperin.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

void ShellState::applyAppearanceOverride()
{
    Vesperin::instance()->setAppearance(rawValue(m_appearance));
}

void ShellState::setAppearance(Appearance a)
{
    publishAppearance(a);
    m_context.settings->setText(SettingsKeys::appearance, rawValue(a));
    applyAppearanceOverride();
}

void ShellState::setAppearance(const QString& rawAppearance)
{
    if (const auto a = AppStateTypes::appearanceFromRaw(rawAppearance))
        setAppearance(*a);
}

void ShellState::setLaunchAtLogin(bool on)
{
    // The switch shows what the desktop will do; a change that did not take
    // says why where it was asked.
    if (!m_services.loginItem->set(on)) {
        const QString why = m_services.loginItem->lastFailure();
        flashFailure((on ? QStringLiteral("Couldn’t turn on launch at login") : QStringLiteral("Couldn’t turn off launch at login"))
                     + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    m_context.settings->setBool(SettingsKeys::loginDisabledByUser, !on);
    publishLaunchAtLogin(m_services.loginItem->isEnabled());
}

void ShellState::quitLater()
{
    auto quit = quitApp ? quitApp : [] { QCoreApplication::quit(); };
    QMetaObject::invokeMethod(this, quit, Qt::QueuedConnection);
}

void ShellState::quitKorvane()
{
    QPointer<ShellState> self(this);
    auto then = [self] {
        if (self)
            self->quitLater();
    };
    if (m_services.beforeQuit)
        m_services.beforeQuit(then);
    else
        then();
}

void ShellState::restartApp()
{
    QPointer<ShellState> self(this);
    auto then = [self] {
        if (!self)
            return;
        const bool started = self->startNewInstance
                                 ? self->startNewInstance()
                                 : QProcess::startDetached(QCoreApplication::applicationFilePath(), {restartedArgument});
        if (!started) {
            self->flashFailure(QStringLiteral("Couldn't restart — the new Korvane did not start"));
            return;
        }
        self->quitLater();
    };
    if (m_services.beforeQuit)
        m_services.beforeQuit(then);
    else
        then();
}
