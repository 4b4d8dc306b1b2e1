// The application's start-up and its two lives: it copies the former
// product's settings once, creates the one AppState (in every start), and
// then either runs the normal start (appearance, Slack timer, window) or the
// headless scheduled Slack run, which shows nothing and quits when done.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class AppState;
struct AppServices;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(const QStringList& arguments, AppServices services, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppState& state() const { return *m_state; }
    bool scheduledSlackLaunch() const { return m_scheduledSlackLaunch; }

    // After the window exists: the headless run starts its Slack work; the
    // normal start runs its steps (also queued by the constructor; whichever
    // runs first does the work, the other finds it done).
    void applicationDidFinishLaunching();
    // Hands every link given on the command line to the state, in order.
    void openURLs(const QStringList& urls);

    // Creates the tray item and its panel, binds the global shortcut to the
    // panel's toggle and applies the saved shortcut: the entry sets it, as it
    // holds the window's engine. Runs once per normal start.
    std::function<void()> menuBarInstaller;
    void installMenuBarIfNeeded();
    void startSlackScheduleTimer();

    // The command-line arguments that are links (scheme://…).
    static QStringList linksIn(const QStringList& arguments);

signals:
    // The headless run has finished its due Slack syncs.
    void headlessRunFinished();

private:
    void normalStart();
    void runHeadless();

    bool m_legacyDefaultsMigrated = false;
    std::unique_ptr<AppState> m_state;
    bool m_menuBarInstalled = false;
    std::unique_ptr<QTimer> m_slackScheduleTimer;
    bool m_scheduledSlackLaunch = false;
};
