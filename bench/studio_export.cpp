// PDF export of a 20-page studio report (scaffolded A4 pages built from the
// premade pages, with their placeholder images): the first export in the
// process (cold: the web engine starts) and the median of the following ones
// (warm), and the peak memory of the process and of the web engine's helper
// processes. Prints figures; never fails on a time.
//
//   bench_studio_export [warm rounds [pages]] [--keep file.pdf]   (default 5 rounds, 20 pages)
#include "bench/MachineLine.h"
#include "bench/Percentile.h"
#include "Model/Studio/StudioPdfExporter.h"
#include "Model/Studio/StudioScaffold.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The document: `count` pages cycling through the premade document pages.
QString report(int count)
{
    QList<StudioScaffold::PageTemplate> pages;
    for (const auto& t : StudioScaffold::templates())
        if (!t.slides)
            pages.append(t);
    QString body;
    for (int i = 0; i < count; ++i)
        body += StudioScaffold::pageMarkup(pages.at(i % pages.size()).id, nullptr, QStringLiteral("Annual report"));
    return StudioScaffold::inject(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                                                 "<title>Annual report</title></head><body>\n")
                                  + body + QStringLiteral("</body></html>"));
}

QStringList descendants();
long statusKb(const QString& pid, const char* key);
QString commandOf(const QString& pid);

// The highest VmHWM seen of every helper process, sampled while exporting
// (renderers end with their page, so they are read while they run).
struct HelperPeak {
    QString command;
    long kb = 0;
};
QMap<QString, HelperPeak>& helperPeaks()
{
    static QMap<QString, HelperPeak> peaks;
    return peaks;
}

// The largest resident memory of all helpers together at one sample.
long& helpersTogetherKb()
{
    static long kb = 0;
    return kb;
}

void sampleHelpers()
{
    long together = 0;
    for (const QString& pid : descendants()) {
        together += std::max(0L, statusKb(pid, "VmRSS:"));
        const long hwm = statusKb(pid, "VmHWM:");
        if (hwm < 0)
            continue;
        HelperPeak& peak = helperPeaks()[pid];
        if (peak.command.isEmpty())
            peak.command = commandOf(pid);
        peak.kb = std::max(peak.kb, hwm);
    }
    helpersTogetherKb() = std::max(helpersTogetherKb(), together);
}

// One export, its time in milliseconds and its page count.
std::pair<double, int> exportOnce(const QString& html, const QString& path)
{
    bool done = false;
    int pages = 0;
    const auto start = Clock::now();
    StudioPdfExporter::shared().exportPdf(html, std::nullopt, path, [&](int n) {
        pages = n;
        done = true;
    });
    auto lastSample = Clock::now();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
        if (Clock::now() - lastSample > std::chrono::milliseconds(250)) {
            sampleHelpers();
            lastSample = Clock::now();
        }
    }
    const double took = ms(Clock::now() - start);
    sampleHelpers();
    return {took, pages};
}

// A value in kB from a /proc/<pid>/status line ("VmHWM:   1234 kB").
long statusKb(const QString& pid, const char* key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Every process below this one (the web engine's zygote, renderers, GPU and
// utility processes), by walking parent ids.
QStringList descendants()
{
    QHash<QString, QString> parentOf;
    QHash<QString, QString> nameOf;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() > 1)
            parentOf.insert(pid, QString::fromLatin1(rest.at(1)));
    }
    QStringList out;
    QStringList frontier {QString::number(getpid())};
    while (!frontier.isEmpty()) {
        const QString parent = frontier.takeFirst();
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            if (it.value() == parent) {
                out.append(it.key());
                frontier.append(it.key());
            }
        }
    }
    return out;
}

QString commandOf(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> args = f.readAll().split('\0');
    QString type;
    for (const QByteArray& a : args)
        if (a.startsWith("--type="))
            type = QString::fromLatin1(a.mid(7));
    return QFileInfo(QString::fromLocal8Bit(args.value(0))).fileName()
        + (type.isEmpty() ? QString() : QStringLiteral(" (") + type + QLatin1Char(')'));
}

} // namespace

int main(int argc, char** argv)
{
    OffscreenWeb::useTestDisplayForWebGL();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OffscreenWeb::prepare();
    QApplication app(argc, argv);

    int rounds = 5;
    int pageCount = 20;
    QString keep;
    QStringList numbers;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            numbers.append(arg);
    }
    if (numbers.size() > 0)
        rounds = std::max(1, numbers.at(0).toInt());
    if (numbers.size() > 1)
        pageCount = std::max(1, numbers.at(1).toInt());

    printMachine();
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    const QString html = report(pageCount);
    std::printf("document: %d pages, %lld characters\n", pageCount, qlonglong(html.size()));

    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.path() + QStringLiteral("/report.pdf") : keep;
    const auto [cold, coldPages] = exportOnce(html, path);
    std::printf("cold export: %.0f ms, %d pages, %lld bytes\n", cold, coldPages, qlonglong(QFileInfo(path).size()));

    std::vector<double> warm;
    for (int r = 0; r < rounds; ++r) {
        const auto [t, pages] = exportOnce(html, path);
        warm.push_back(t);
        if (pages != coldPages)
            std::printf("warm round %d wrote %d pages\n", r + 1, pages);
    }
    std::printf("warm export: median %.0f ms, fastest %.0f, slowest %.0f (%d rounds); %.0f ms per page\n",
                percentile(warm, 0.5), percentile(warm, 0), percentile(warm, 1), rounds,
                percentile(warm, 0.5) / std::max(1, coldPages));

    std::printf("peak memory (VmHWM): this process %.1f MB\n", statusKb(QString::number(getpid()), "VmHWM:") / 1024.0);
    long children = 0;
    for (auto it = helperPeaks().cbegin(); it != helperPeaks().cend(); ++it) {
        children += it->kb;
        std::printf("  helper %s %s: %.1f MB\n", qPrintable(it.key()), qPrintable(it->command), it->kb / 1024.0);
    }
    std::printf("peak memory of the web engine's helpers (each one's peak, summed): %.1f MB; "
                "most resident at one time: %.1f MB\n",
                children / 1024.0, helpersTogetherKb() / 1024.0);
    // The last export's page goes before the web engine does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
