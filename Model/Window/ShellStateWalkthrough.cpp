// The end of onboarding and the walkthrough's steppers.
#include "Model/Window/ShellState.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"

void ShellState::completeOnboarding()
{
    m_context.settings->setBool(SettingsKeys::onboarded, true);
    goScreen(AppScreen::locations);
    if (m_context.settings->boolValue(SettingsKeys::walkthroughSeen))
        return;
    setWalkthroughStep(0);
    setShowWalkthrough(true);
}

void ShellState::advanceWalkthrough(int total)
{
    if (walkthroughStep() + 1 >= total) {
        setShowWalkthrough(false);
        m_context.settings->setBool(SettingsKeys::walkthroughSeen, true);
        return;
    }
    setWalkthroughStep(walkthroughStep() + 1);
}

void ShellState::backWalkthrough()
{
    if (walkthroughStep() >= 1)
        setWalkthroughStep(walkthroughStep() - 1);
}

void ShellState::skipWalkthrough()
{
    setShowWalkthrough(false);
    m_context.settings->setBool(SettingsKeys::walkthroughSeen, true);
}

void ShellState::replayWalkthrough()
{
    setWalkthroughStep(0);
    setShowWalkthrough(true);
}

void ShellState::walkthroughTakeMeThere(const QString& rawScreen)
{
    goScreen(rawScreen);
    advanceWalkthrough(m_services.walkthroughTotal ? m_services.walkthroughTotal() : 0);
}

void ShellState::walkthroughOpenGuide()
{
    skipWalkthrough();
    goScreen(AppScreen::guide);
}
