// Studio map rendering: the time of one map render in a fresh process (cold)
// and of the renders after it (warm), and the peak memory of this process and
// of the web engine's child processes. Needs WebGL for a real map: it runs on
// the X display named by KORVANE_TEST_DISPLAY or DISPLAY (Mesa's software GL
// under Xvfb) and says which platform it ran on; without one it measures the
// offscreen path, which stops at "no WebGL". Nothing leaves the machine: the
// basemap hosts are blocked, so maps draw over the dark fallback background.
// Prints figures; never fails on time.
//
//   bench_studio_map [warm renders] [points]
#include "Model/Studio/MapRenderer.h"
#include "Platform/Web/OffscreenWeb.h"
#include "bench/MachineLine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

// A field of /proc/<pid>/status in kB, or -1.
long statusKb(const QString& pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Every process below `root` (children, grandchildren…), each with whether
// it is a direct child.
QList<std::pair<QString, bool>> descendants(const QString& root)
{
    QMultiMap<QString, QString> children;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        pid.toLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1)
            children.insert(QString::fromLatin1(rest.at(1)), pid);
    }
    QList<std::pair<QString, bool>> out;
    QStringList queue {root};
    while (!queue.isEmpty()) {
        const QString p = queue.takeFirst();
        for (const QString& c : children.values(p)) {
            out.append({c, p == root});
            queue << c;
        }
    }
    return out;
}

QString processName(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> args = f.readAll().split('\0');
    QString name = QString::fromLocal8Bit(args.value(0)).section(QLatin1Char('/'), -1);
    for (const QByteArray& a : args)
        if (a.startsWith("--type="))
            name += QLatin1Char(' ') + QString::fromLatin1(a);
    return name;
}

MapRenderer::Spec spec(int points)
{
    MapRenderer::Spec s;
    s.layer = QStringLiteral("points");
    s.latField = QStringLiteral("lat");
    s.lngField = QStringLiteral("lng");
    s.valueField = QStringLiteral("v");
    QRandomGenerator rng(7);
    for (int i = 0; i < points; ++i)
        s.rows.append(QJsonObject {{"lat", -40 + rng.bounded(30.0)}, {"lng", 115 + rng.bounded(38.0)},
                                   {"v", rng.bounded(1000.0)}});
    s.ramp = MapRenderer::rampStops(QStringLiteral("magma"), {});
    s.width = 720;
    s.height = 480;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_TEST_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("KORVANE_TEST_DISPLAY", qgetenv("DISPLAY"));
    OffscreenWeb::useTestDisplayForWebGL();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OffscreenWeb::prepare();
    QApplication app(argc, argv);
    const int warm = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int points = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000;

    printMachine();
    std::printf("platform: %s (%s)\n", qPrintable(QGuiApplication::platformName()),
                QGuiApplication::platformName() == QLatin1String("xcb") ? "WebGL through Mesa"
                                                                         : "no WebGL: the render stops early");
    MapRenderer::Options options;
    options.allowedHosts = {}; // nothing leaves the machine
    MapRenderer renderer(options);
    QTemporaryDir dir;
    const MapRenderer::Spec request = spec(points);

    // The engine's renderer process lives only as long as a page: sample the
    // children while the renders run and keep each one's peak.
    const QString self = QString::number(getpid());
    QMap<QString, std::pair<QString, long>> childPeaks; // pid → (name, VmHWM kB)
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (const auto& [pid, direct] : descendants(self)) {
            const long hwm = statusKb(pid, "VmHWM");
            if (hwm < 0)
                continue;
            auto& entry = childPeaks[pid];
            // Renderers are forked from the zygote and keep its command line.
            if (entry.first.isEmpty())
                entry.first = direct ? processName(pid) : QStringLiteral("page renderer");
            entry.second = std::max(entry.second, hwm);
        }
    });
    sampler.start(100);

    const auto once = [&](int i) {
        std::optional<bool> ok;
        QElapsedTimer t;
        t.start();
        renderer.render(request, dir.filePath(QStringLiteral("map-%1.png").arg(i)), [&ok](bool r) { ok = r; });
        while (!ok)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return std::make_pair(*ok, t.nsecsElapsed() / 1e6);
    };

    const auto [coldOk, coldMs] = once(0);
    std::printf("cold render (%d points, 720x480 -> 1440x960): %.0f ms, %s\n", points, coldMs,
                coldOk ? "PNG written" : "no PNG");
    if (!renderer.lastError().isEmpty())
        std::printf("  page said: %s\n", qPrintable(renderer.lastError().section(QLatin1Char('\n'), 0, 0)));
    QList<double> times;
    for (int i = 1; i <= warm; ++i)
        times.append(once(i).second);
    std::sort(times.begin(), times.end());
    std::printf("warm renders (%d): median %.0f ms, min %.0f ms, max %.0f ms\n", warm, times.at(times.size() / 2),
                times.first(), times.last());

    sampler.stop();
    std::printf("memory: this process VmHWM %ld MB (VmRSS %ld MB)\n", statusKb(self, "VmHWM") / 1024,
                statusKb(self, "VmRSS") / 1024);
    long total = statusKb(self, "VmHWM");
    if (childPeaks.isEmpty())
        std::printf("  the engine's child processes were not readable\n");
    long largestRenderer = 0;
    for (auto it = childPeaks.cbegin(); it != childPeaks.cend(); ++it) {
        if (it->first == QLatin1String("page renderer"))
            largestRenderer = std::max(largestRenderer, it->second);
        else
            total += it->second;
        std::printf("  child %s (%s): VmHWM %ld MB\n", qPrintable(it.key()), qPrintable(it->first),
                    it->second / 1024);
    }
    // One renderer per map and one map at a time: the largest renderer counts.
    std::printf("  together (this process, the zygotes and the largest renderer): %ld MB\n",
                (total + largestRenderer) / 1024);
    return 0;
}
