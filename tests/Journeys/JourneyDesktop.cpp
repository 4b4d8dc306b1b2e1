/*
 * Runs an X screen with a window manager, drives it with command-line tools, reads it back by text
 * recognition, and runs the application on it. start() has to succeed first: it fills in the
 * display and the environment that run(), grab() and a KorvaneRun work with. A reading goes from
 * grab(), which takes a picture, through Tesseract to plain text or, in findWords, to word boxes
 * turned back into screen pixels that click() can use. The waiting calls repeat such readings
 * until one fits or the time is up. The pictures read have fixed names in the home and are
 * overwritten each time, so readings on one desktop must follow one another.
 */
#include "tests/Journeys/JourneyDesktop.h"
#include "tests/support/QmlProblems.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QMap>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

namespace {

// Asks the process to end and kills it only after `graceMs`. One that never started returns at
// once, so a desktop whose start() failed halfway can be taken down the same way.
void endProcess(QProcess& p, int graceMs)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(graceMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

JourneyDesktop::JourneyDesktop(int width, int height) : m_width(width), m_height(height) {}

JourneyDesktop::~JourneyDesktop()
{
    // The window manager goes first, as it is a client of the X server: the other order would cut
    // its connection while it still runs.
    endProcess(m_wm, 5000);
    endProcess(m_xvfb, 5000);
}

bool JourneyDesktop::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    for (const auto& [name, path] : {std::pair{"Xvfb", xvfb}, std::pair{"openbox", openbox}})
        if (path.isEmpty()) {
            m_why = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(name));
            return false;
        }
    // Looked up before anything starts, so a missing tool is named in why() and does not show up
    // later as an empty reading.
    for (const char* tool : {"xdotool", "xprop", "ffmpeg", "tesseract"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            m_why = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(tool));
            return false;
        }

    // With -displayfd the server picks a free display number itself and writes it to its standard
    // output (1), so desktops running side by side do not collide. -noreset keeps it from starting
    // afresh whenever its last client leaves, which short-lived tools would otherwise bring about.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(m_width).arg(m_height)});
    if (!m_xvfb.waitForStarted(10000)) {
        m_why = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray number;
    // The number may arrive in pieces, so it counts only once its newline is there: "1" read out
    // of "12\n" would name another display.
    for (QDeadlineTimer deadline(20000); !number.endsWith('\n') && !deadline.hasExpired();)
        if (m_xvfb.waitForReadyRead(200))
            number += m_xvfb.readAllStandardOutput();
    if (!number.endsWith('\n')) {
        m_why = QStringLiteral("Xvfb gave no display number");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    const QString runtime = m_home.root() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // A runtime folder has to be its owner's alone; programs may refuse one that others can enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Begins with the test's own environment and replaces what ties a program to a screen. Without
    // the removal of WAYLAND_DISPLAY, a toolkit could open its windows in the session the tests
    // were started from.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DISPLAY"), m_display);
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    m_wm.setProcessEnvironment(m_env);
    m_wm.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_wm.waitForStarted(10000)) {
        m_why = QStringLiteral("openbox did not start");
        return false;
    }
    // The window manager is up once it has named itself on the root window.
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); QThread::msleep(50))
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id")))
            return true;
    m_why = QStringLiteral("openbox did not take the screen");
    return false;
}

QString JourneyDesktop::run(const QString& program, const QStringList& args, int timeoutMs) const
{
    QProcess p;
    QProcessEnvironment env = m_env;
    // Text recognition's extra threads wait for work by spinning: on one
    // thread it reads the same words from the screen in a quarter of the
    // processor time, and sooner on a busy machine.
    if (program == QLatin1String("tesseract"))
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A program that is stopped still hands back what it wrote until then, and one that could not
    // start gives an empty string. The exit code is not looked at, so callers judge by the output
    // alone.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList JourneyDesktop::mappedWindowNames() const
{
    // Windows of programs carry a class (WM_CLASS); openbox's frames and Qt's
    // helper windows do not. Only those mapped and viewable are on the screen.
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "(.*)": \("[^"]*" "[^"]*"\))re"));
    QStringList names;
    const QStringList rows = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split('\n');
    for (const QString& row : rows) {
        // Group 1 is the window's id and group 2 its title. A window without a title has no quoted
        // name in its row and is passed over.
        const QRegularExpressionMatch m = line.match(row);
        if (!m.hasMatch())
            continue;
        // The tree lists unmapped windows too, so each id is asked for its state in a call of its
        // own.
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)}).contains(QStringLiteral("IsViewable")))
            names << m.captured(2);
    }
    return names;
}

std::optional<qint64> JourneyDesktop::waitForWindow(const QString& pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    QElapsedTimer clock;
    clock.start();
    // The time returned includes the pauses and the xwininfo calls, so it is slightly more than
    // the window really took. With a timeout of 0 the loop ends before it looks even once.
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(50))
        for (const QString& name : mappedWindowNames())
            if (re.match(name).hasMatch())
                return clock.elapsed();
    return std::nullopt;
}

bool JourneyDesktop::waitForNoWindow(const QString& pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(50)) {
        const QStringList names = mappedWindowNames();
        // One look without a match is enough, so a window that has not opened yet counts as gone:
        // wait for it to show before waiting for it to leave.
        if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return re.match(n).hasMatch(); }))
            return true;
    }
    return false;
}

bool JourneyDesktop::grab(const QString& file, int scale, const QRect& area, int margin) const
{
    const QRect part = area.isEmpty() ? QRect(0, 0, m_width, m_height) : area;
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                     QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(part.width()).arg(part.height()),
                     QStringLiteral("-i"), QStringLiteral("%1+%2,%3").arg(m_display).arg(part.x()).arg(part.y()),
                     QStringLiteral("-frames:v"), QStringLiteral("1")};
    QStringList filters;
    // Scaling comes before the band, so the band's width is multiplied by `scale` as well. At
    // scale 2 with margin 32, a part of 300x200 becomes 600x400 and then, with 64 pixels on each
    // side, 728x528.
    if (scale > 1)
        filters << QStringLiteral("scale=iw*%1:ih*%1:flags=lanczos").arg(scale);
    if (margin > 0)
        filters << QStringLiteral("pad=iw+%1:ih+%1:%2:%2:color=black").arg(2 * margin * scale).arg(margin * scale);
    if (!filters.isEmpty())
        args << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    // Without -y, ffmpeg would not replace the picture left by the reading before.
    args << QStringLiteral("-y") << file;
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(QStringLiteral("ffmpeg"), args);
    // The file may be there from an earlier call, so it is the exit code that tells whether this
    // picture is new.
    return p.waitForFinished(20000) && p.exitCode() == 0 && QFile::exists(file);
}

QString JourneyDesktop::shot(const QString& name) const
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return grab(file) ? file : QString();
}

QString JourneyDesktop::screenText() const
{
    const QString file = m_home.root() + QStringLiteral("/screen.png");
    if (!grab(file))
        return {};
    return run(QStringLiteral("tesseract"), {file, QStringLiteral("-")}, 30000);
}

std::optional<QString> JourneyDesktop::waitForText(const QString& pattern, int timeoutMs) const
{
    const QRegularExpression re(pattern);
    // The deadline is checked only between rounds, and a round is a whole picture and a
    // recognition run, so the call can end later than `timeoutMs`.
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200)) {
        const QString text = screenText();
        if (re.match(text).hasMatch())
            return text;
    }
    return std::nullopt;
}

bool JourneyDesktop::waitForNoText(const QString& pattern, int timeoutMs) const
{
    const QRegularExpression re(pattern);
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200))
        if (!re.match(screenText()).hasMatch())
            return true;
    return false;
}

std::optional<QPoint> JourneyDesktop::findWords(const QString& words, int scale, const QRect& area) const
{
    // Labels are small: the screen is read at a multiple of its size. An
    // area is read on a band of black 32 pixels wide (on a band of 16 to 48,
    // the keyring prompt's labels all came out whole, at twice and three
    // times the size; on less or more, the one beside its entry field not).
    const int margin = area.isEmpty() ? 0 : 32;
    const QPoint origin = area.isEmpty() ? QPoint(0, 0) : area.topLeft();
    const QString file = m_home.root() + QStringLiteral("/screen.png");
    if (!grab(file, scale, area, margin))
        return std::nullopt;
    // Tesseract's table: level, page, block, paragraph, line, word, left,
    // top, width, height, confidence, text.
    struct Word {
        QString text;
        QRect box;
    };
    QList<Word> read;
    // Sparse text (page segmentation 11): a screen is labels, not a page.
    const QStringList rows = run(QStringLiteral("tesseract"), {file, QStringLiteral("-"), QStringLiteral("--psm"),
                                                                QStringLiteral("11"), QStringLiteral("tsv")},
                                 30000)
                                 .split('\n', Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        // Level 5 rows are single words; the other levels describe pages, blocks, paragraphs and
        // lines and have no text. The size check also drops rows cut short, before their columns
        // are read.
        const QStringList c = row.split('\t');
        if (c.size() < 12 || c.at(0) != QLatin1String("5") || c.at(11).trimmed().isEmpty())
            continue;
        // Positions are divided by `scale` before the margin is taken off, because the margin is
        // counted in screen pixels. At scale 2 with margin 32 and an area starting at x 100, a
        // word at 264 in the picture gives 132, then 100, and lies at 200 on the screen. Width and
        // height need only the division.
        read << Word{c.at(11).trimmed(),
                     QRect(c.at(6).toInt() / scale - margin, c.at(7).toInt() / scale - margin, c.at(8).toInt() / scale,
                           c.at(9).toInt() / scale)
                         .translated(origin)};
    }
    const QStringList wanted = words.split(' ', Qt::SkipEmptyParts);
    // Tries the phrase from each word on, in the order Tesseract gave them; where it shows more
    // than once, the first one is returned. A phrase longer than what was read never enters the
    // loop.
    for (qsizetype i = 0; i + wanted.size() <= read.size(); ++i) {
        QRect box;
        bool all = true;
        for (qsizetype k = 0; k < wanted.size() && all; ++k) {
            const Word& w = read.at(i + k);
            // The next word of a phrase stands to the right on the same row.
            const bool sameRow = k == 0 || (std::abs(w.box.center().y() - box.center().y()) <= box.height() / 2 + 4
                                            && w.box.left() > box.right() && w.box.left() - box.right() < 40);
            // Words must be equal apart from case: "save" fits "SAVE" but not "Save:". For the
            // row, a box 12 pixels high lets the next word's middle lie up to 10 higher or lower,
            // and with its right edge at 119 the next word may start at 126 (a gap of 7) but not
            // at 160 (41).
            all = sameRow && w.text.compare(wanted.at(k), Qt::CaseInsensitive) == 0;
            // Grows with each word, so the next gap is measured from the last word's right edge
            // and the point returned is the middle of the whole phrase.
            box = box.united(w.box);
        }
        if (all)
            return box.center();
    }
    return std::nullopt;
}

std::optional<QPoint> JourneyDesktop::waitForWords(const QString& words, int timeoutMs, int scale, const QRect& area) const
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200))
        if (const std::optional<QPoint> at = findWords(words, scale, area))
            return at;
    return std::nullopt;
}

bool JourneyDesktop::clickWords(const QString& words, int timeoutMs)
{
    // Reads at waitForWords' default scale of 2; a label that needs another scale can go through
    // clickAnyWords.
    const std::optional<QPoint> at = waitForWords(words, timeoutMs);
    if (at)
        click(*at);
    return at.has_value();
}

void JourneyDesktop::click(QPoint at, const QString& modifier, int button) const
{
    // One xdotool call carries out the whole chain in order, such as "mousemove 10 20 keydown ctrl
    // click 1 keyup ctrl". The keyup has to close it, or the modifier would stay down for all
    // input that follows.
    QStringList args{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    if (!modifier.isEmpty())
        args << QStringLiteral("keydown") << modifier;
    args << QStringLiteral("click") << QString::number(button);
    if (!modifier.isEmpty())
        args << QStringLiteral("keyup") << modifier;
    run(QStringLiteral("xdotool"), args);
}

void JourneyDesktop::recordOpener(const QString& record)
{
    const QString bin = m_home.root() + QStringLiteral("/opener-bin");
    QDir().mkpath(bin);
    const QString script = bin + QStringLiteral("/xdg-open");
    // "$*" joins the arguments of a call into one line and ">>" adds it to those before. The path
    // of `record` is put between single quotes in the script, so it must contain none itself.
    writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder goes in front, so the script is found before the system's opener. Only programs
    // given the environment after this see it; a KorvaneRun made earlier keeps the old PATH.
    m_env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + m_env.value(QStringLiteral("PATH")));
}

QStringList JourneyDesktop::openedFiles(const QString& record)
{
    QStringList out;
    QFile f(record);
    // The record comes into being with the first call, so no file means that nothing was opened,
    // and the list is empty.
    if (f.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QUrl address(line.trimmed());
            out << (address.isLocalFile() ? address.toLocalFile() : line.trimmed());
        }
    return out;
}

void JourneyDesktop::doubleClick(QPoint at) const
{
    // Both clicks come from one xdotool call, 80 ms apart. Two separate calls would add the start
    // of a process between them and could be taken for two single clicks.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                    QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                                    QStringLiteral("1")});
}

void JourneyDesktop::hover(QPoint at) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

std::optional<QRect> JourneyDesktop::windowRect(const QString& pattern) const
{
    // xwininfo gives the inside of a window ("Absolute upper-left X:  140").
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), pattern})
                                .split('\n', Qt::SkipEmptyParts);
    static const QRegularExpression field(QStringLiteral(R"re(^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+))re"));
    for (const QString& id : ids) {
        // Filled by field name, and a name that is missing reads as 0. A window that closed since
        // the search therefore fails the size check below, as helper windows of 1x1 do, and the
        // next id is tried.
        QMap<QString, int> v;
        for (const QString& line : run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()}).split('\n'))
            if (const QRegularExpressionMatch m = field.match(line); m.hasMatch())
                v.insert(m.captured(1), m.captured(2).toInt());
        if (v.value(QStringLiteral("Width")) > 1 && v.value(QStringLiteral("Height")) > 1)
            return QRect(v.value(QStringLiteral("Absolute upper-left X")), v.value(QStringLiteral("Absolute upper-left Y")),
                         v.value(QStringLiteral("Width")), v.value(QStringLiteral("Height")));
    }
    return std::nullopt;
}

void JourneyDesktop::type(const QString& text) const
{
    // The text is passed as one argument with no shell between, so spaces and quotes arrive as
    // they are. At 20 ms a character, 500 characters take the 10 s after which run() stops the
    // tool; longer texts have to be typed in parts.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void JourneyDesktop::key(const QString& keys) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool JourneyDesktop::clickAnyWords(const QStringList& readings, int timeoutMs, int scale)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(200))
        for (const QString& words : readings)
            if (const std::optional<QPoint> at = findWords(words, scale)) {
                click(*at);
                return true;
            }
    return false;
}

KorvaneRun::KorvaneRun(const JourneyDesktop& desktop)
{
    // The environment is copied here, once: the desktop must have been started, and recordOpener
    // called if it is wanted, before this object is made.
    m_process.setProcessEnvironment(desktop.environment());
}

KorvaneRun::~KorvaneRun()
{
    // For a journey that leaves early: the process is killed without being asked, and crashed()
    // stays as it was.
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool KorvaneRun::start(const QStringList& arguments)
{
    m_process.start(QStringLiteral(KORVANE_BIN_DIR "/Korvane"), arguments);
    return m_process.waitForStarted(10000);
}

bool KorvaneRun::waitForExit(int timeoutMs, bool cleanly)
{
    // A process that has already ended is judged at once by its exit status. One that outlasts the
    // timeout is left running, for quit() or the destructor to end.
    if (running() && !m_process.waitForFinished(timeoutMs))
        return false;
    log();
    // Without `cleanly`, any end will do, a crash or another exit code included.
    return !cleanly || (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0);
}

bool KorvaneRun::quit(int timeoutMs)
{
    // Ended before it was asked to: it crashed or gave up by itself.
    if (!running()) {
        m_crashed = true;
        log();
        return false;
    }
    // The application leaves SIGTERM's default in place, so ending by that
    // signal is how it ends here; the exit status cannot tell it from a crash
    // in the same moment.
    m_process.terminate();
    const bool ended = m_process.waitForFinished(timeoutMs);
    if (!ended) {
        // The kill only clears the process away; the result stays false, since it did not end when
        // asked.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    log();
    return ended;
}

QString KorvaneRun::log()
{
    // Reading takes the text out of the process's buffer, so it is gathered in `m_log`; each call
    // then gives the whole log and not just what is new.
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

bool KorvaneRun::mapsFile(const QString& part) const
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
    // The process id is 0 when nothing runs, so an ended process maps no file here, whatever it
    // had loaded before.
    if (m_process.processId() <= 0 || !maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(maps.readAll()).contains(part);
}

QStringList KorvaneRun::qmlProblems()
{
    // The screens' faults, and script errors of its pages too.
    static const QRegularExpression script(QStringLiteral("ReferenceError|TypeError"));
    const QStringList lines = log().split('\n', Qt::SkipEmptyParts);
    QStringList out = qmlProblemsIn(lines);
    // Adds script errors that qmlProblemsIn did not report. The check against `out` keeps a line
    // from being listed twice, also when the same error was logged several times.
    for (const QString& line : lines)
        if (script.match(line).hasMatch() && !out.contains(line))
            out << line;
    return out;
}

QString JourneyDesktop::areaText(const QRect& area, int scale) const
{
    // A picture of its own, so screen.png stays as the last whole reading left it. Unlike
    // findWords, this puts no black band round the area and lets Tesseract take it as ordinary
    // text, not as scattered labels.
    const QString file = m_home.root() + QStringLiteral("/area.png");
    if (!grab(file, scale, area))
        return {};
    return run(QStringLiteral("tesseract"), {file, QStringLiteral("-")}, 30000);
}

// The wheel turns over whatever lies under the pointer, so hover() over the list first. Steps are
// 250 ms apart, so 12 take about 3 s, and run()'s limit of 10 s keeps one call below about 40.
void JourneyDesktop::scroll(int clicks, bool up) const
{
    // X buttons 4 and 5 are the wheel's steps up and down.
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                                    QStringLiteral("--delay"), QStringLiteral("250"), up ? QStringLiteral("4") : QStringLiteral("5")});
}
