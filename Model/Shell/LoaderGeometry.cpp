/*
 * Builds the loader's grid and draws one frame of it. build() gives each node an onset between 0
 * and 1, the point in the progress at which it lights up, and each edge or cell takes the latest
 * onset of its corners. For a frame, phaseAt() turns time or progress into a build part p and a
 * settle part s, front() joins them into one advancing value, and lit() compares that with each
 * onset to get a brightness. Grids do not change once built, so cachedGeometry() can share them;
 * everything that varies by frame comes from the phase.
 */
#include "Model/Shell/LoaderGeometry.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace KorvaneLoader {

namespace {

double fract(double x)
{
    // Stays between 0 and 1 for negative input as well: -0.25 gives 0.75.
    return x - std::floor(x);
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * c.alphaF()));
    return c;
}

// The platform's shadow filter has no QPainter counterpart: a glow of
// `radius` points is drawn as a few wider, fainter strokes under the path.
void strokeWithGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glow, double radius)
{
    constexpr int passes = 3;
    // Goes from widest to narrowest so the faint strokes add up towards the path: a 1.5 point pen
    // with a radius of 12 gets halos of 25.5, 17.5 and 9.5 points.
    for (int i = passes; i >= 1; --i) {
        QPen halo = pen;
        halo.setColor(withOpacity(glow, 0.12));
        halo.setWidthF(pen.widthF() + 2 * radius * double(i) / passes);
        halo.setCapStyle(Qt::RoundCap);
        painter.strokePath(path, halo);
    }
    painter.strokePath(path, pen);
}

// A straight segment with round caps. Grid edges are mostly horizontal or
// vertical, and a filled rectangle draws those far faster than a stroke (the
// caps would lie under the node dots anyway); others are stroked.
void drawSegment(QPainter& painter, const QPointF& a, const QPointF& b, const QColor& colour, double width)
{
    const double h = width / 2;
    // Exact comparison works because nodes of one row or column share the same normalised
    // coordinate and so map to the same value. In practice the diagonals of the crystal pattern
    // are what gets stroked.
    if (a.y() == b.y()) {
        painter.fillRect(QRectF(std::min(a.x(), b.x()), a.y() - h, std::abs(b.x() - a.x()), width), colour);
    } else if (a.x() == b.x()) {
        painter.fillRect(QRectF(a.x() - h, std::min(a.y(), b.y()), width, std::abs(b.y() - a.y())), colour);
    } else {
        QPen pen(colour);
        pen.setWidthF(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawLine(a, b);
    }
}

// The accent fading from full at the centre to clear at the edge. A node's
// glow is this picture scaled to its radius at its opacity: the same
// gradient at a fraction of the cost of filling a gradient per node.
QImage radialSprite(const QColor& accent)
{
    constexpr int side = 96;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient gradient(QPointF(side / 2.0, side / 2.0), side / 2.0);
    gradient.setColorAt(0, withOpacity(accent, 1));
    gradient.setColorAt(1, withOpacity(accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), side / 2.0, side / 2.0);
    return img;
}

QPen strokePen(const QColor& colour, double width)
{
    QPen pen(colour);
    pen.setWidthF(width);
    return pen;
}

} // namespace

QString rawValue(Variation v)
{
    // These names are the QML values, and they also form part of the grid cache's key, so they
    // must stay distinct.
    switch (v) {
    case Variation::mesh:
        return QStringLiteral("mesh");
    case Variation::crystal:
        return QStringLiteral("crystal");
    case Variation::scan:
        return QStringLiteral("scan");
    }
    return {};
}

std::optional<Variation> variationFromRaw(const QString& raw)
{
    for (Variation v : {Variation::mesh, Variation::crystal, Variation::scan})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

Geometry build(int density, Variation variation)
{
    Q_ASSERT(density >= 1);
    const int n = std::max(density, 1);
    Geometry g;
    // Nodes are stored row by row, so row i and column j sit at i * (n + 1) + j; the edges and
    // cells below rely on it. A density of 12 gives 169 nodes.
    g.nodes.reserve((n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const double nx = double(j) / n;
            const double ny = double(i) / n;
            // A repeatable jitter from -0.5 to 0.5 derived from the position, so rebuilding a grid
            // gives the same onsets. Scaled by w, it roughens the front a little: by up to 0.025
            // either way for mesh.
            const double h = fract(std::sin(i * 311.7 + j * 127.1) * 43758.5453) - 0.5;
            double v = 0;
            double w = 0;
            switch (variation) {
            case Variation::mesh:
                // Runs from 0 at the top left to 1 at the bottom right, along the diagonal that
                // meshWavefront() follows.
                v = (nx + ny) / 2;
                w = 0.05;
                break;
            case Variation::crystal:
                // Distance from the centre divided by the half diagonal, so the corners come out
                // at 1.
                v = std::sqrt((nx - 0.5) * (nx - 0.5) + (ny - 0.5) * (ny - 0.5)) / 0.7071067811865476;
                w = 0.06;
                break;
            case Variation::scan: {
                // 5 x 5 blocks, visited in a serpentine; inside each block a
                // diagonal sweep from its top-left corner.
                const int band = std::min(int(ny * 5), 4);
                const int col = std::min(int(nx * 5), 4);
                // Odd bands run from right to left: band 1 starts at column 4 with k = 5 and ends
                // at column 0 with k = 9.
                const int k = band * 5 + (band % 2 == 0 ? col : 4 - col);
                const double fy = ny * 5 - band;
                const double fx = nx * 5 - col;
                // Each block owns 1/25 of the progress. The centre of the grid lies in block 12
                // with fx and fy at 0.5, which gives 0.5 / 25 + 12 / 25 = 0.5.
                v = (fy + fx) * 0.5 / 25 + double(k) / 25;
                w = 0.01;
                break;
            }
            }
            g.nodes.append({nx, ny, std::max(std::min(v + h * w, 1.0), 0.0)});
        }
    }
    const auto onset = [&](int idx) { return g.nodes[idx].o; };
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const int p = i * (n + 1) + j;
            // An edge waits for the later of its two ends, so no line lights up ahead of a node it
            // touches. Looking only right and down adds each edge once.
            if (j < n)
                g.edges.append({p, p + 1, std::max(onset(p), onset(p + 1))});
            if (i < n)
                g.edges.append({p, p + n + 1, std::max(onset(p), onset(p + n + 1))});
            if (variation == Variation::crystal && i < n && j < n)
                g.edges.append({p, p + n + 2, std::max(onset(p), onset(p + n + 2))});
        }
    }
    if (variation != Variation::mesh) {
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                LCell cell;
                // The corners go round the cell from the top left by way of the top right, so the
                // path drawn through them in this order does not cross itself.
                cell.a = r * (n + 1) + c;
                cell.b = cell.a + 1;
                cell.c = (r + 1) * (n + 1) + c + 1;
                cell.d = (r + 1) * (n + 1) + c;
                cell.o = std::max({onset(cell.a), onset(cell.b), onset(cell.c), onset(cell.d)});
                g.cells.append(cell);
            }
        }
    }
    return g;
}

std::shared_ptr<const Geometry> cachedGeometry(int density, Variation variation)
{
    // Entries are kept for the life of the process, one per density and pattern. The map has no
    // lock, so calls have to come from one thread.
    static QHash<QString, std::shared_ptr<const Geometry>> geomCache;
    const QString key = QString::number(density) + QLatin1Char('-') + rawValue(variation);
    auto it = geomCache.constFind(key);
    if (it != geomCache.constEnd())
        return *it;
    auto made = std::make_shared<const Geometry>(build(density, variation));
    geomCache.insert(key, made);
    return made;
}

double referenceSeconds(qint64 msecsSinceEpoch)
{
    constexpr double referenceEpoch = 978307200.0; // 2001-01-01T00:00:00Z
    return double(msecsSinceEpoch) / 1000.0 - referenceEpoch;
}

Phase phaseAt(double t, std::optional<double> progress, double buildSeconds, bool reduceMotion)
{
    // Reduced motion comes first and shows the finished picture, whatever the progress.
    if (reduceMotion)
        return {1, 1};
    // Given progress has no settle animation: 0.4 gives p = 0.4 and s = 0, while 1 or more jumps
    // to the settled end.
    if (progress)
        return {std::clamp(*progress, 0.0, 1.0), *progress >= 1 ? 1.0 : 0.0};
    const double loop = buildSeconds + settleSeconds;
    if (!(loop > 0))
        return {1, 1};
    double phi = std::fmod(t, loop);
    // fmod keeps the sign of its input, so times before the reference date are shifted into the
    // loop.
    if (phi < 0)
        phi += loop;
    if (phi < buildSeconds)
        return {phi / buildSeconds, 0};
    return {1, std::min((phi - buildSeconds) / settleSeconds, 1.0)};
}

bool paused(std::optional<double> progress, bool reduceMotion)
{
    return reduceMotion || (progress && *progress >= 1);
}

double front(const Phase& phase)
{
    // Carries on past 1 while settling because lit() needs 0.14 beyond an onset to reach full
    // brightness: a node with onset 1 is full at a front of 1.14, which is s = 0.28.
    return phase.p < 1 ? phase.p : 1 + 0.5 * phase.s;
}

double lit(double f, double o)
{
    // Negative until the front arrives, so callers skip small values. A front of 0.57 lights an
    // onset of 0.5 halfway.
    return std::min((f - o) / 0.14, 1.0);
}

double ringExtent(double s)
{
    // Starts fast and slows to a stop: s = 0.5 already gives 0.875.
    return 1 - std::pow(1 - std::clamp(s, 0.0, 1.0), 3);
}

std::optional<QLineF> meshWavefront(double p)
{
    const double q = 2 * p;
    constexpr double eps = 0.000001;
    const auto inside = [](double v) { return v >= -eps && v <= 1 + eps; };
    // Where the line x + y = 2p meets the left, right, top and bottom sides. At p = 0.25 these are
    // (0, 0.5) and (0.5, 0). At p = 0.5 all four qualify but are just two corners twice over;
    // listing left and right first makes the first two differ.
    const struct {
        double x, y, moving;
    } candidates[] = {{0, q, q}, {1, q - 1, q - 1}, {q, 0, q}, {q - 1, 1, q - 1}};
    QList<QPointF> ends;
    for (const auto& c : candidates)
        if (inside(c.moving))
            ends.append(QPointF(std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0)));
    if (ends.size() < 2)
        return std::nullopt;
    return QLineF(ends[0], ends[1]);
}

void drawWavefront(QPainter& painter, const std::function<double(double)>& X,
                   const std::function<double(double)>& Y, Variation variation, const QColor& accent, double p,
                   double k)
{
    QPainterPath path;
    double opacity = 0;
    switch (variation) {
    case Variation::mesh: {
        const auto line = meshWavefront(p);
        if (!line)
            return;
        path.moveTo(X(line->x1()), Y(line->y1()));
        path.lineTo(X(line->x2()), Y(line->y2()));
        opacity = 0.5;
        break;
    }
    case Variation::crystal: {
        const QPointF centre(X(0.5), Y(0.5));
        // The factor is just over the square root of 2, so on a square loader the circle reaches
        // the corners as p nears 1, in step with the onsets. The floor of 1 keeps it visible at
        // the start.
        const double r = std::max(p * (X(1) - X(0.5)) * 1.42, 1.0);
        path.addEllipse(centre, r, r);
        opacity = 0.4;
        break;
    }
    case Variation::scan: {
        const double y = Y(std::clamp(p, 0.0, 1.0));
        path.moveTo(X(0), y);
        path.lineTo(X(1), y);
        opacity = 0.45;
        break;
    }
    }
    strokeWithGlow(painter, path, strokePen(withOpacity(accent, opacity), 1.5 * k), accent, 12 * k);
}

void render(QPainter& painter, const QSizeF& size, const Geometry& g, Variation variation, const QColor& accent,
            const Phase& phase)
{
    const double W = size.width();
    const double H = size.height();
    const double pad = 0.07 * std::min(W, H);
    // Strokes, dots and glows are sized for a loader of 150 points; a small
    // one (a pill's) draws them thinner, or they would fill its whole square.
    const double k = std::clamp(std::min(W, H) / 150.0, 0.25, 1.0);
    const auto X = [&](double u) { return pad + u * (W - 2 * pad); };
    const auto Y = [&](double v) { return pad + v * (H - 2 * pad); };
    const auto at = [&](int idx) { return QPointF(X(g.nodes[idx].nx), Y(g.nodes[idx].ny)); };
    const double f = front(phase);
    const double p = phase.p;
    const double s = phase.s;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Base grid: every edge in one faint colour, no per-element work.
    const QColor gridColour = QColor::fromRgbF(1, 1, 1, 0.05f);
    for (const LEdge& e : g.edges)
        drawSegment(painter, at(e.a), at(e.b), gridColour, std::max(0.5, k));

    // Cells.
    if (variation != Variation::mesh) {
        const double weight = variation == Variation::crystal ? 0.1 : 0.16;
        painter.setPen(Qt::NoPen);
        for (const LCell& c : g.cells) {
            const double B = lit(f, c.o);
            if (B <= 0.001)
                continue;
            QPainterPath quad;
            quad.setFillRule(Qt::WindingFill);
            quad.moveTo(at(c.a));
            quad.lineTo(at(c.b));
            quad.lineTo(at(c.c));
            quad.lineTo(at(c.d));
            quad.closeSubpath();
            painter.fillPath(quad, withOpacity(accent, B * weight));
        }
    }

    // Lit edges: widest while the front passes them.
    for (const LEdge& e : g.edges) {
        const double B = lit(f, e.o);
        if (B <= 0.001)
            continue;
        // The product 4 * B * (1 - B) peaks at half brightness, so at full scale an edge swells
        // from 1 to 1.9 points and returns to 1 while its opacity climbs towards 0.85.
        drawSegment(painter, at(e.a), at(e.b), withOpacity(accent, 0.3 + 0.55 * B),
                    (1 + 0.9 * 4 * B * (1 - B)) * std::max(0.5, k));
    }

    // Left out at both ends, so the settling and finished pictures carry no front line.
    if (p > 0 && p < 1)
        drawWavefront(painter, X, Y, variation, accent, p, k);

    // Nodes: a glow while the front passes, then the dot.
    const QImage glowSprite = radialSprite(accent);
    painter.setPen(Qt::NoPen);
    for (const LNode& n : g.nodes) {
        const double B = lit(f, n.o);
        if (B <= 0.001)
            continue;
        const QPointF centre(X(n.nx), Y(n.ny));
        const double C = 4 * B * (1 - B);
        // Nodes barely lit or almost full have too little glow to be worth drawing, and s fades
        // the rest out as the loader settles. At its peak a glow is 28 points in radius at half
        // opacity.
        if (C > 0.04 && s < 1) {
            const double R = (20 * C + 8) * k;
            painter.setOpacity((1 - s) * 0.5 * C);
            painter.drawImage(QRectF(centre.x() - R, centre.y() - R, 2 * R, 2 * R), glowSprite);
            // Without this reset the dot, and all that is drawn after it, would take on the glow's
            // opacity.
            painter.setOpacity(1);
        }
        const double r = (1.4 + 1.8 * B) * std::max(0.4, k);
        painter.setBrush(withOpacity(accent, 0.55 + 0.45 * B));
        painter.drawEllipse(centre, r, r);
    }

    // The completion ring: its radius follows the width alone.
    if (p >= 1 && s > 0) {
        // The arc and the faint full circle beneath it both follow the eased value: at s = 0.5 the
        // arc covers 0.875 * 360 = 315 degrees.
        const double e = ringExtent(s);
        const QPointF centre(X(0.5), Y(0.5));
        const double r = 0.45 * (W - 2 * pad);
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(withOpacity(accent, 0.12 * e), std::max(0.5, k)));
        painter.drawEllipse(centre, r, r);
        QPainterPath arc;
        // Starts the path at the top of the ring; otherwise arcTo would first draw a line there
        // from the origin.
        arc.arcMoveTo(box, 90);
        arc.arcTo(box, 90, -e * 360); // clockwise on screen from the top
        QPen pen = strokePen(withOpacity(accent, 0.9), 2 * std::max(0.5, k));
        pen.setCapStyle(Qt::RoundCap);
        strokeWithGlow(painter, arc, pen, accent, 10 * k);
    }
    painter.restore();
}

} // namespace KorvaneLoader
