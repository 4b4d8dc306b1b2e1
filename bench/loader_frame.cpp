// The grid loader's cost per frame: grid building (once per density and
// pattern), and drawing one frame into an image at the splash size (280
// points, density 16) and a pill size (24 points), at several moments of the
// loop. A display frame at 60 Hz leaves 16.7 ms for everything.
//
//   bench_loader_frame [frames]        # frames per case, default 300
#include "Model/Shell/LoaderGeometry.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace KorvaneLoader;

namespace {

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void frames(const char* what, int size, int density, Variation variation, const Phase& phase, int count)
{
    const auto geometry = cachedGeometry(density, variation);
    // Drawn at twice the size, as on a high-density screen.
    QImage img(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        img.fill(Qt::transparent);
        QElapsedTimer t;
        t.start();
        QPainter painter(&img);
        painter.scale(2, 2);
        render(painter, QSizeF(size, size), *geometry, variation, QColor(0x0F, 0xB0, 0x89), phase);
        painter.end();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s p50 %7.3f ms   p95 %7.3f ms\n", what, percentile(ms, 0.5), percentile(ms, 0.95));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    std::printf("Machine: %s, %d threads, Qt %s\n", qPrintable(QSysInfo::prettyProductName()),
                QThread::idealThreadCount(), qVersion());

    QElapsedTimer t;
    t.start();
    for (int d = 8; d <= 16; ++d)
        for (Variation v : {Variation::mesh, Variation::crystal, Variation::scan})
            (void)build(d, v);
    std::printf("%-34s %7.3f ms for 27 grids\n", "build (densities 8-16, 3 patterns)", double(t.nsecsElapsed()) / 1e6);

    frames("splash 280, 16-mesh, p 0", 280, 16, Variation::mesh, {0, 0}, count);
    frames("splash 280, 16-mesh, p 0.5", 280, 16, Variation::mesh, {0.5, 0}, count);
    frames("splash 280, 16-mesh, settling", 280, 16, Variation::mesh, {1, 0.5}, count);
    frames("sheet 280, 12-crystal, p 0.5", 280, 12, Variation::crystal, {0.5, 0}, count);
    frames("pill 24, 8-scan, p 0.5", 24, 8, Variation::scan, {0.5, 0}, count);
    return 0;
}
