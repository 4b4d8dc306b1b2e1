// The main window's shell (`AppState.shell`): which top-level screen and
// guided-flow step show, the launch splash, the first-visit pop-ups, the
// browse view's sizes, the toasts, the first-run walkthrough, the appearance
// and launch-at-login switches, and restarting or quitting. Main thread only.
//
// What a screen needs refreshed when it shows belongs to its feature: the
// composition root registers it here (onScreenShown, onStepShown), so the
// shell never reaches into the features. Its operations (ShellState.cpp,
// ShellStateWalkthrough.cpp, ShellStateSystem.cpp) use only the feature
// context and the narrow services below.
#pragma once

#include "Model/Models/Enums.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class LoginItem;

// The screen and the step reach QML as their raw values ("find", 2), the
// appearance as its raw text ("dark").
QVariant toQml(AppScreen v);
QVariant toQml(FlowStep v);
namespace AppStateTypes {
QVariant toQml(Appearance v);
}

class ShellState : public QObject {
    Q_OBJECT

public:
    using Appearance = AppStateTypes::Appearance;
    using ChatEngine = AppStateTypes::ChatEngine;
    using OptText = std::optional<QString>;

    // What the shell asks of the rest of the application.
    struct Services {
        // Registers the application to launch at login, and reads whether it is.
        std::shared_ptr<LoginItem> loginItem;
        // Opens the in-window quick-search palette with fresh results.
        std::function<void()> openPalette;
        // The engines the library chat can start with, in its order.
        std::function<QList<ChatEngine>()> usableEngines;
        // The number of the walkthrough's cards.
        std::function<int()> walkthroughTotal;
        // Lets go of what outlives the process (the cloud drives' mounts)
        // before a restart or quit, then calls `done`.
        std::function<void(std::function<void()> done)> beforeQuit;
    };

    ShellState(FeatureContext context, Services services, QObject* parent = nullptr);

    // ---- Navigation (ShellState.cpp) ----
    KORVANE_VALUE(FlowStep, step, setStep, FlowStep::welcome)
    KORVANE_VALUE(AppScreen, screen, setScreen, AppScreen::onboard)
    KORVANE_PROPERTY(bool, moreMenuOpen, setMoreMenuOpen, false)
    KORVANE_PROPERTY(double, browseIconScale, publishBrowseIconScale, 1.0)
    KORVANE_PROPERTY(double, browseColumnWidth, publishBrowseColumnWidth, 250)
    KORVANE_PROPERTY(double, browsePreviewWidth, publishBrowsePreviewWidth, 360)
    KORVANE_PROPERTY(bool, showBrowsePreview, setShowBrowsePreview, true)
    KORVANE_VALUE(std::optional<FlowStep>, infoPopupStep, setInfoPopupStep)
    KORVANE_PROPERTY(bool, launching, setLaunching, true)

public:
    // What a screen (or step) needs refreshed each time it shows, run in the
    // order registered; the composition root registers them at start.
    void onScreenShown(AppScreen screen, std::function<void()> refresh);
    void onStepShown(FlowStep step, std::function<void()> refresh);

    // Shows a top-level screen and starts the refresh that screen needs.
    void goScreen(AppScreen target);
    Q_INVOKABLE void goScreen(const QString& rawScreen);
    // Moves the guided flow to a step; the first visit of a step opens its
    // information pop-up 0.3 seconds later.
    void go(FlowStep target);
    Q_INVOKABLE void go(int flowStepRaw);
    // Ends the launch splash.
    Q_INVOKABLE void finishLaunch();
    // Browse-view sizes: clamped, published and saved.
    Q_INVOKABLE void bumpIconScale(double delta);
    Q_INVOKABLE void setBrowseColumnWidth(double width);
    Q_INVOKABLE void setBrowsePreviewWidth(double width);
    Q_INVOKABLE void toggleBrowsePreview();
    // The pop-up's view closes it.
    Q_INVOKABLE void dismissInfoPopup();
    // The first-visit pop-up of `infoPopupStep`: {title, body}, empty while
    // none shows.
    Q_PROPERTY(QVariantMap infoPopupCard READ infoPopupCard NOTIFY infoPopupStepChanged)
    QVariantMap infoPopupCard() const;

    // ---- Toasts (ShellState.cpp) ----
    KORVANE_VALUE(OptText, toastMsg, setToastMsg)
    // Whether `toastMsg` reports a failure (flashFailure) rather than a note.
    KORVANE_PROPERTY(bool, toastFailure, setToastFailure, false)
    KORVANE_VALUE(OptText, finderToast, setFinderToast)

public:
    // Shows `message` over the main window, replacing any toast; it clears
    // itself 2.3 seconds later if it still shows the same note.
    Q_INVOKABLE void flashToast(const QString& message);
    // Shows `message` as a failure, replacing any toast; it stays until the
    // person dismisses it or a newer toast replaces it.
    Q_INVOKABLE void flashFailure(const QString& message);
    // The toast's close button: clears whatever toast shows.
    Q_INVOKABLE void dismissToast();
    // Clears the failure `message` while it is the toast shown (what it
    // reported was put right); any other toast stays.
    void withdrawFailure(const QString& message);
    // Clears `finderToast` 6 seconds later if it still shows the same line.
    void clearToastSoon();

    // ---- The first-run walkthrough (ShellStateWalkthrough.cpp) ----
    KORVANE_PROPERTY(bool, showWalkthrough, setShowWalkthrough, false)
    KORVANE_PROPERTY(qint64, walkthroughStep, setWalkthroughStep, 0)

public:
    // Records onboarding as done, shows the Sources screen and starts the
    // walkthrough unless it was seen.
    Q_INVOKABLE void completeOnboarding();
    // The walkthrough's next card; past the last (of `total`) it ends and is
    // remembered as seen.
    Q_INVOKABLE void advanceWalkthrough(int total);
    Q_INVOKABLE void backWalkthrough();
    // "Skip tour": the tour ends where it is and is remembered as seen.
    Q_INVOKABLE void skipWalkthrough();
    // The replay entries: the tour from its welcome card, seen or not.
    Q_INVOKABLE void replayWalkthrough();
    // A topic card's "Take me there": the feature's screen behind, the next card above.
    Q_INVOKABLE void walkthroughTakeMeThere(const QString& rawScreen);
    // The closing card's "Open the User Guide": the tour ends as seen and the guide shows.
    Q_INVOKABLE void walkthroughOpenGuide();

    // ---- Appearance and system switches (ShellStateSystem.cpp) ----
    KORVANE_VALUE(Appearance, appearance, publishAppearance, Appearance::light)
    KORVANE_PROPERTY(bool, launchAtLogin, publishLaunchAtLogin, false)

public:
    // Applies `appearance` to the whole application (Vesperin's scheme).
    void applyAppearanceOverride();
    void setAppearance(Appearance a);
    Q_INVOKABLE void setAppearance(const QString& rawAppearance);
    Q_INVOKABLE void setLaunchAtLogin(bool on);

    // ---- Restart and quit (ShellStateSystem.cpp) ----
    // Unmounts the cloud drives, starts a new instance of the application and
    // quits. When the new instance does not start, says so and stays open.
    Q_INVOKABLE void restartApp();
    // Unmounts the cloud drives and ends the application (the window closed,
    // Korvane keeps running beside the tray until this).
    Q_INVOKABLE void quitKorvane();
    // Starts a new instance of this program; false when it did not start.
    std::function<bool()> startNewInstance;
    // The argument a restart gives the new instance: it waits for this one
    // to let go of the single-instance socket instead of handing its links
    // over to it (and exiting with it).
    inline static const QString restartedArgument = QStringLiteral("--restarted");
    // Ends this instance.
    std::function<void()> quitApp;

    // ---- The window's commands (ShellState.cpp) ----
    // The "Quick Search" command (Ctrl+K): opens the in-window palette with
    // fresh results.
    Q_INVOKABLE void openQuickSearch();
    // The engine a library-wide question would go to ("onDevice", "cloud", an
    // agent tool's engine name), empty when none can answer. The Ask button
    // names it in its tooltip.
    Q_INVOKABLE QString askEngine() const;

private:
    // Runs `quit` (or the application's own quit) once the main loop is back.
    void quitLater();

    FeatureContext m_context;
    Services m_services;
    QHash<int, QList<std::function<void()>>> m_screenHooks;
    QHash<int, QList<std::function<void()>>> m_stepHooks;
};
