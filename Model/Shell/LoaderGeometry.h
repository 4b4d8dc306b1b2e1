// The animated grid loader as data and drawing: the node grid of one density
// and pattern (built once per process and shared), the time base that turns a
// clock reading into build progress and settle, and the painter of one frame.
// The Quick item `LoaderCanvas` (Theme/KorvaneLoader.qml) draws with it.
#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace KorvaneLoader {

// The pattern in which the wavefront sweeps the grid.
enum class Variation { mesh, crystal, scan };
QString rawValue(Variation v);
std::optional<Variation> variationFromRaw(const QString& raw);

// A node in the unit square (x right, y down) with its onset: the wavefront
// position at which it begins to light.
struct LNode {
    double nx = 0;
    double ny = 0;
    double o = 0;
};
// Two node indices; onset = the later of the two.
struct LEdge {
    int a = 0;
    int b = 0;
    double o = 0;
};
// Corner indices top left, top right, bottom right, bottom left; onset = the latest.
struct LCell {
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    double o = 0;
};

struct Geometry {
    QList<LNode> nodes;
    QList<LEdge> edges;
    QList<LCell> cells;
};

// The grid of `density` cells per side (density >= 1). Pure and deterministic.
Geometry build(int density, Variation variation);

// The process-wide shared grid for "<density>-<variation>", built on first
// use and kept for the life of the process. Main thread only.
std::shared_ptr<const Geometry> cachedGeometry(int density, Variation variation);

// Seconds of the settle phase, in which the completion ring closes.
inline constexpr double settleSeconds = 2.2;

// p: how far the build has gone; s: how far the ring has closed. Both 0...1.
struct Phase {
    double p = 0;
    double s = 0;
    bool operator==(const Phase&) const = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, the clock every looping loader is
// phased on (so all of them run in step).
double referenceSeconds(qint64 msecsSinceEpoch);

// The phase of a frame at clock `t`. No `progress`: looping with a build of
// `buildSeconds` and a settle of 2.2 s. With `progress`: that much, clamped
// to 0...1, finished (s = 1) at 1 or more. Reduce motion: finished.
Phase phaseAt(double t, std::optional<double> progress, double buildSeconds, bool reduceMotion);

// Whether the picture can no longer change, so nothing needs redrawing.
bool paused(std::optional<double> progress, bool reduceMotion);

// The wavefront position: p while building, then on to 1.5 while settling.
double front(const Phase& phase);

// How lit an element of onset `o` is under front `f`: it takes 0.14 of front
// travel to light fully. 0.001 or less means unlit.
double lit(double f, double o);

// How much of the completion ring is drawn at settle `s`: an ease-out, 0...1.
double ringExtent(double s);

// The mesh wavefront, the line x + y = 2p clipped to the unit square, in unit
// coordinates; none when fewer than two of its ends fall on the square.
std::optional<QLineF> meshWavefront(double p);

// Draws one frame of `geometry` into a canvas of `size` points.
void render(QPainter& painter, const QSizeF& size, const Geometry& geometry, Variation variation,
            const QColor& accent, const Phase& phase);

// The marker of the front for build progress `p`; X and Y map unit
// coordinates to points.
void drawWavefront(QPainter& painter, const std::function<double(double)>& X,
                   const std::function<double(double)>& Y, Variation variation, const QColor& accent, double p);

} // namespace KorvaneLoader
