/*
 * Runs the external trayer program on a journey's display and reads xwininfo's text output to tell
 * whether its panel shows and where an icon lies in it. start() polls window() until the panel is
 * viewable, and the id window() gives is what dockedIcon() takes as its host. Both queries ask the
 * display afresh on each call; the only state kept between calls is the process, which stop()
 * ends.
 */
#include "tests/Journeys/TrayHost.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

TrayHost::~TrayHost() { stop(); }

void TrayHost::stop()
{
    // This is also the case on the first attempt of start(), before a panel has run.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QString> TrayHost::window() const
{
    // (trayer also makes a window of its class that never shows: the one
    // wanted is viewable.)
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "[^"]*": \("[^"]*" "trayer"\))re"),
                                         QRegularExpression::MultilineOption);
    const QString tree = m_desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    // A tree line such as 0x1a00003 "panel": ("panel" "trayer") yields the id 0x1a00003; each
    // match is then asked for its own map state.
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (m_desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable")))
            return id;
    }
    return std::nullopt;
}

std::optional<QRect> TrayHost::dockedIcon(const QString& host) const
{
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "[^"]*": \("[^"]*" "Korvane"\))re"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QString tree = m_desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), host, QStringLiteral("-tree")});
    const QRegularExpressionMatch m = line.match(tree);
    if (!m.hasMatch())
        return std::nullopt;
    const QString info = m_desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)});
    if (!info.contains(QStringLiteral("IsViewable")))
        return std::nullopt;
    // A label that is not found gives 0, so a missing width or height ends in the size check
    // below.
    const auto number = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return re.match(info).captured(1).toInt();
    };
    const QRect at(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    // A window of 1×1 counts as not docked yet, one of 24×24 as docked; callers can simply ask
    // again.
    if (at.width() < 4 || at.height() < 4)
        return std::nullopt;
    return at;
}

bool TrayHost::start(QString* why)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) {
        *why = QStringLiteral("trayer is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QString output;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Ends the panel of the attempt before, so that two never run side by side.
        stop();
        m_process.setProcessEnvironment(m_desktop.environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                 QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                 QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--tint"),
                                 QStringLiteral("0xffffff"), QStringLiteral("--transparent"), QStringLiteral("false")});
        // A launch that fails outright is not tried again; only a panel that started but did not
        // show is.
        if (!m_process.waitForStarted(10000)) {
            *why = QStringLiteral("trayer did not start: ") + m_process.errorString();
            return false;
        }
        for (QDeadlineTimer deadline(kHangMs / 2); !deadline.hasExpired(); QThread::msleep(100)) {
            if (window())
                return true;
            // An ended panel can no longer show, so the rest of this attempt's wait is skipped.
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        // Gathered before the next round's stop(), while the state still tells whether the panel
        // ended by itself.
        output += QStringLiteral("attempt %1: trayer %2; it wrote: %3\n")
                      .arg(attempt + 1)
                      .arg(m_process.state() == QProcess::NotRunning
                               ? QStringLiteral("ended with %1").arg(m_process.exitCode())
                               : QStringLiteral("still running"))
                      .arg(QString::fromUtf8(m_process.readAll()));
    }
    *why = QStringLiteral("the tray host did not show\n") + output
        + m_desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    return false;
}
