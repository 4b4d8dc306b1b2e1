// Screens and navigation: which top-level screen shows and what it refreshes
// on arrival, the guided-flow steps with their first-visit pop-ups, the
// launch splash and the browse view's sizes; the toasts; the window's Quick
// Search command and the Ask button's engine. The views animate the changes
// (the screen switch eases out over 0.18 s, a step over 0.24 s, the end of
// the splash over 0.55 s).
#include "Model/Window/ShellState.h"

#include "Model/Engines/AskEngine.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Window/BrowseSizes.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"

QVariant toQml(AppScreen v) { return rawValue(v); }
QVariant toQml(FlowStep v) { return rawValue(v); }
QVariant AppStateTypes::toQml(Appearance v) { return rawValue(v); }

ShellState::ShellState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
}

void ShellState::onScreenShown(AppScreen screen, std::function<void()> refresh)
{
    m_screenHooks[int(screen)].append(std::move(refresh));
}

void ShellState::onStepShown(FlowStep step, std::function<void()> refresh)
{
    m_stepHooks[int(step)].append(std::move(refresh));
}

void ShellState::goScreen(AppScreen target)
{
    setMoreMenuOpen(false);
    setScreen(target);
    // The refresh runs on every arrival, also when the screen was already shown.
    const auto hooks = m_screenHooks.value(int(target));
    for (const auto& refresh : hooks)
        refresh();
}

void ShellState::goScreen(const QString& rawScreen)
{
    if (const auto target = appScreenFromRaw(rawScreen))
        goScreen(*target);
}

void ShellState::go(FlowStep target)
{
    setStep(target);
    const auto hooks = m_stepHooks.value(int(target));
    for (const auto& refresh : hooks)
        refresh();

    // The flag is written before the pop-up shows, so a second visit within
    // the 0.3 seconds schedules no second pop-up.
    const QString key = SettingsKeys::visited(rawValue(target));
    if (m_context.settings->boolValue(key))
        return;
    m_context.settings->setBool(key, true);
    m_context.timers->singleShot(300, this, [this, target] { setInfoPopupStep(target); });
}

void ShellState::go(int flowStepRaw)
{
    if (const auto target = flowStepFromRaw(flowStepRaw))
        go(*target);
}

void ShellState::finishLaunch() { setLaunching(false); }

void ShellState::dismissInfoPopup() { setInfoPopupStep(std::nullopt); }

QVariantMap ShellState::infoPopupCard() const
{
    if (!m_infoPopupStep)
        return {};
    const auto card = [](const char* title, const char* body) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("body"), QString::fromUtf8(body)}};
    };
    switch (*m_infoPopupStep) {
    case FlowStep::welcome:
        return card("Welcome to Korvane",
                    "Everything Korvane learns about your files stays in one index on this computer.");
    case FlowStep::indexing:
        return card("Indexing", "Korvane walks the folders you chose and notes each file's name, type and size. "
                                "Keep working meanwhile.");
    case FlowStep::search:
        return card("Find", "Search by name, or by what's inside once files are prepared for AI.");
    case FlowStep::enrich:
        return card("Prep for AI", "Korvane reads a little of each file on this computer so you can search by "
                                   "what's inside. It runs in the background.");
    case FlowStep::connect:
        return card("AI access", "Assistants you connect read only the files you share, read-only. You can stop "
                                 "sharing at any time.");
    case FlowStep::analytics:
        return card("AI Insights", "Ask across the files you choose; every answer says which files it used.");
    case FlowStep::cleanup:
        return card("Free Disk Space", "Big, old and duplicate files are listed here; what you remove goes to the Trash.");
    case FlowStep::database:
        return card("The local store", "Everything Korvane knows is one database file on this computer.");
    }
    return {};
}

void ShellState::bumpIconScale(double delta)
{
    namespace B = BrowseSizes;
    publishBrowseIconScale(B::clamp(m_browseIconScale + delta, B::iconScaleMin, B::iconScaleMax));
    m_context.settings->setReal(SettingsKeys::browseIconScale, m_browseIconScale);
}

void ShellState::setBrowseColumnWidth(double width)
{
    namespace B = BrowseSizes;
    publishBrowseColumnWidth(B::clamp(width, B::columnWidthMin, B::columnWidthMax));
    m_context.settings->setReal(SettingsKeys::browseColumnWidth, m_browseColumnWidth);
}

void ShellState::setBrowsePreviewWidth(double width)
{
    namespace B = BrowseSizes;
    publishBrowsePreviewWidth(B::clamp(width, B::previewWidthMin, B::previewWidthMax));
    m_context.settings->setReal(SettingsKeys::browsePreviewWidth, m_browsePreviewWidth);
}

void ShellState::toggleBrowsePreview()
{
    setShowBrowsePreview(!m_showBrowsePreview);
    m_context.settings->setBool(SettingsKeys::showBrowsePreview, m_showBrowsePreview);
}

void ShellState::flashToast(const QString& message)
{
    // The kind first, so that the message appears already drawn as what it is.
    setToastFailure(false);
    setToastMsg(message);
    // A newer, different message keeps its own 2.3 seconds: only the text
    // this call set is cleared, and never a failure that came since.
    m_context.timers->singleShot(2300, this, [this, message] {
        if (!m_toastFailure && m_toastMsg && *m_toastMsg == message)
            setToastMsg(std::nullopt);
    });
}

void ShellState::flashFailure(const QString& message)
{
    // No timer: what went wrong stays until it is read and dismissed.
    setToastFailure(true);
    setToastMsg(message);
}

void ShellState::dismissToast()
{
    setToastMsg(std::nullopt);
    setToastFailure(false);
}

void ShellState::withdrawFailure(const QString& message)
{
    if (m_toastFailure && m_toastMsg && *m_toastMsg == message)
        dismissToast();
}

void ShellState::clearToastSoon()
{
    // Like the toast, a newer line is left to its own timer, so every line
    // stays for its full 6 seconds.
    const OptText line = m_finderToast;
    m_context.timers->singleShot(6000, this, [this, line] {
        if (m_finderToast == line)
            setFinderToast(std::nullopt);
    });
}

void ShellState::openQuickSearch()
{
    if (m_services.openPalette)
        m_services.openPalette();
}

QString ShellState::askEngine() const
{
    // The engine the library chat would start with.
    const QList<ChatEngine> usable = m_services.usableEngines ? m_services.usableEngines() : QList<ChatEngine>();
    const bool onDevice = usable.contains(ChatEngine::onDevice);
    const bool cloud = usable.contains(ChatEngine::cloud);
    return AskEngine::choose(onDevice, cloud, usable.isEmpty() ? QString() : rawValue(usable.first()));
}
