// A private desktop for journeys: an X server of its own (Xvfb), a real
// window manager (openbox) on it, and the real Korvane executable started on
// a fixture home, used as it ships. A journey judges what a person would see
// there: the windows on the screen, screenshots, the files written and the
// application's log (standard error).
#pragma once

#include "tests/support/TempHome.h"

#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Waiting longer than this for what a person waits for is a hang, not a slow
// machine.
inline constexpr int kHangMs = 40000;

class JourneyDesktop {
public:
    // A screen of `width` × `height`; nothing runs until start().
    JourneyDesktop(int width = 1600, int height = 1000);
    ~JourneyDesktop();
    JourneyDesktop(const JourneyDesktop&) = delete;
    JourneyDesktop& operator=(const JourneyDesktop&) = delete;

    // Starts the X server and the window manager; false (with why()) when a
    // program is missing or does not come up.
    bool start();
    QString why() const { return m_why; }

    // The fixture home the application runs in.
    TempHome& home() { return m_home; }
    const QString& display() const { return m_display; }
    // What a program started on this desktop gets: the display, the home's
    // XDG folders, a runtime folder of its own; the session bus of the test.
    QProcessEnvironment environment() const { return m_env; }

    // Names of the top-level windows mapped on the screen, in stacking order
    // (the window manager's own frames are not windows of a program).
    QStringList mappedWindowNames() const;
    // Waits until a mapped window's name matches `pattern` (a regular
    // expression); returns how long that took in milliseconds.
    std::optional<qint64> waitForWindow(const QString& pattern, int timeoutMs);
    bool waitForNoWindow(const QString& pattern, int timeoutMs);

    // Keeps a picture of the whole screen as <name>.png in $KORVANE_SHOTS_DIR
    // (when that is set); returns the file written, or an empty string.
    QString shot(const QString& name) const;
    // The words on the screen now, as text recognition (Tesseract) reads them.
    QString screenText() const;
    // Waits until the screen's text matches `pattern`; the last text read.
    std::optional<QString> waitForText(const QString& pattern, int timeoutMs) const;
    bool waitForNoText(const QString& pattern, int timeoutMs) const;
    // Where text recognition reads `words` (one or more words in a row on
    // one line) on the screen now: the middle of their box. The screen is
    // read at `scale` times its size (the smallest labels need 3).
    //
    // With an `area` (a window's, from windowRect), only that part is read,
    // set on a band of the empty desktop's black: what the rest of the screen
    // shows then has no say in how the area's labels are read. (Read with the
    // whole screen, the label beside an entry field came out whole or cut
    // ("word:" for "Password:") by what another window showed at the time;
    // read cut at the window's edge, without the band, not at all.)
    std::optional<QPoint> findWords(const QString& words, int scale = 2, const QRect& area = QRect()) const;
    // Waits until text recognition finds `words` (read as findWords does:
    // small labels that a whole-screen reading misses are found here).
    std::optional<QPoint> waitForWords(const QString& words, int timeoutMs, int scale = 2, const QRect& area = QRect()) const;
    // Whether `words` are drawn on the screen (in `area`, when given) within
    // `timeoutMs`, read as findWords reads them (for judging small labels a
    // whole-screen reading misses, not for finding what to press).
    bool showsWords(const QString& words, int timeoutMs, int scale = 2, const QRect& area = QRect()) const
    {
        return waitForWords(words, timeoutMs, scale, area).has_value();
    }
    // Waits for `words` to show, then clicks them with the pointer.
    bool clickWords(const QString& words, int timeoutMs);
    // A click, with a modifier key held down ("ctrl", "shift") when given;
    // `button` 3 is the right button.
    void click(QPoint at, const QString& modifier = QString(), int button = 1) const;
    void doubleClick(QPoint at) const;
    // Moves the pointer there (for a tooltip).
    void hover(QPoint at) const;
    // Where a mapped window whose name matches `pattern` lies on the screen
    // (its inside, without the window manager's frame).
    std::optional<QRect> windowRect(const QString& pattern) const;
    // Types with the keyboard (xdotool's key names: "Return", "ctrl+k").
    void type(const QString& text) const;
    void key(const QString& keys) const;
    // Puts a stand-in for the desktop's opener (`xdg-open`) first on the
    // PATH of what starts here from now on; it appends what it is asked to
    // open, a line a call, to `record`, and opens nothing.
    void recordOpener(const QString& record);
    // What that stand-in was handed, a file a line, each as a local path (a
    // path or a file:// address).
    static QStringList openedFiles(const QString& record);
    // Waits for the first of `readings` (the ways text recognition reads one
    // label: "Choose Folder...", "Choose Folder") and clicks it.
    bool clickAnyWords(const QStringList& readings, int timeoutMs, int scale = 2);
    // Runs `program` on this desktop (its display and bus) and gives what it
    // wrote; one that has not ended after `timeoutMs` is stopped.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;

private:
    // A picture of `area` of the screen (all of it when empty), on a band of
    // black `margin` pixels (of the screen) wide all round when given.
    bool grab(const QString& file, int scale = 1, const QRect& area = QRect(), int margin = 0) const;

    TempHome m_home;
    int m_width;
    int m_height;
    QString m_display;
    QString m_why;
    QProcessEnvironment m_env;
    QProcess m_xvfb;
    QProcess m_wm;

public:
    // The words text recognition reads in one area of the screen, read at
    // `scale` times its size (a list read alone is read faster, and better,
    // than the whole screen).
    QString areaText(const QRect& area, int scale = 2) const;
    // Turns the mouse wheel where the pointer is: `clicks` steps down (or
    // up, with `up`), as a person scrolls a list.
    void scroll(int clicks, bool up = false) const;
};

// The real Korvane executable on a journey's desktop.
class KorvaneRun {
public:
    explicit KorvaneRun(const JourneyDesktop& desktop);
    ~KorvaneRun();

    bool start(const QStringList& arguments = {});
    // Waits for it to end by itself; true when it did (with exit code 0 when
    // `cleanly`).
    bool waitForExit(int timeoutMs, bool cleanly = true);
    // Ends it as the desktop does at log-out (SIGTERM) and waits; true when
    // it was still running and ended without needing a kill.
    bool quit(int timeoutMs = 15000);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Whether it had ended by itself before quit() asked it to.
    bool crashed() const { return m_crashed; }

    // Everything it wrote to standard error so far.
    QString log();
    // Whether the running process has a file whose path contains `part`
    // mapped (/proc/<pid>/maps): which libraries it has loaded so far.
    bool mapsFile(const QString& part) const;
    // The lines of the log that report a fault of the screens: QML errors and
    // warnings, failed bindings, a failed load. A journey has none.
    QStringList qmlProblems();

private:
    QProcess m_process;
    QString m_log;
    bool m_crashed = false;
};
