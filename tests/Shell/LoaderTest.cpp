// The animated grid loader: its grid per density and pattern, the shared
// cache, the time base (looping and determinate), the wavefront line, and
// frames drawn into an image.
#include "Model/Shell/LoaderCanvas.h"
#include "Model/Shell/LoaderGeometry.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace KorvaneLoader;

namespace {

// Checks the loader from its grid data up to drawn pixels and the item that shows it. The geometry
// tests build grids and compare counts, corner indices and onsets, the points between 0 and 1 at
// which nodes, edges and cells light. The time tests turn a clock value or a given progress into a
// Phase, whose p drives the build and s the settle. The frame tests hand phases to render()
// through frame() and read pixels back; the last tests ask LoaderCanvas whether it still animates.
struct SizeCase {
    int density;
    Variation variation;
    int nodes, edges, cells;
};

TEST(LoaderGeometry, SizesFollowDensityAndPattern)
{
    // Density n gives (n+1) * (n+1) nodes and 2n(n+1) grid edges; crystal adds one diagonal per
    // cell, and mesh has no cells. Crystal at 12: 13 * 13 = 169 nodes, 2 * 12 * 13 + 144 = 456
    // edges, 144 cells.
    const SizeCase cases[] = {
        {16, Variation::mesh, 289, 544, 0},
        {12, Variation::crystal, 169, 456, 144},
        {13, Variation::scan, 196, 364, 169},
        {1, Variation::mesh, 4, 4, 0},
        {1, Variation::crystal, 4, 5, 1},
    };
    for (const SizeCase& c : cases) {
        const Geometry g = build(c.density, c.variation);
        SCOPED_TRACE(QString::number(c.density).toStdString() + "-" + rawValue(c.variation).toStdString());
        EXPECT_EQ(g.nodes.size(), c.nodes);
        EXPECT_EQ(g.edges.size(), c.edges);
        EXPECT_EQ(g.cells.size(), c.cells);
    }
}

TEST(LoaderGeometry, CrystalOfOneCellHasFourSidesAndTheFallingDiagonal)
{
    const Geometry g = build(1, Variation::crystal);
    // Nodes count row by row: 0 and 1 are the top corners, 2 and 3 the bottom ones, so {0, 3} is
    // the diagonal. The order of the edges is checked as well.
    const std::pair<int, int> expected[] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    ASSERT_EQ(g.edges.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.edges[i].a, expected[i].first) << i;
        EXPECT_EQ(g.edges[i].b, expected[i].second) << i;
    }
    // Corners clockwise from the top left.
    ASSERT_EQ(g.cells.size(), 1);
    EXPECT_EQ(std::tie(g.cells[0].a, g.cells[0].b, g.cells[0].c, g.cells[0].d), std::make_tuple(0, 1, 3, 2));
    EXPECT_EQ(g.nodes[3].nx, 1.0);
    EXPECT_EQ(g.nodes[3].ny, 1.0);
}

TEST(LoaderGeometry, OnsetsAreBoundedAndElementsLightWithTheirLastNode)
{
    for (Variation v : {Variation::mesh, Variation::crystal, Variation::scan}) {
        const Geometry g = build(10, v);
        for (const LNode& n : g.nodes) {
            EXPECT_GE(n.o, 0.0);
            EXPECT_LE(n.o, 1.0);
        }
        // An edge or cell must not show before the last of its corners. Exact comparison works
        // because the maximum is one of the stored values, not a new sum.
        for (const LEdge& e : g.edges)
            EXPECT_EQ(e.o, std::max(g.nodes[e.a].o, g.nodes[e.b].o));
        for (const LCell& c : g.cells)
            EXPECT_EQ(c.o, std::max({g.nodes[c.a].o, g.nodes[c.b].o, g.nodes[c.c].o, g.nodes[c.d].o}));
        // No random source: the same grid every time.
        const Geometry again = build(10, v);
        for (int i = 0; i < g.nodes.size(); ++i)
            EXPECT_EQ(g.nodes[i].o, again.nodes[i].o);
    }
}

TEST(LoaderGeometry, PatternsSweepInTheirOwnOrder)
{
    const int n = 10;
    // Rows are n + 1 nodes long: with n = 10, (4, 6) is node 4 * 11 + 6 = 50, and on the mesh
    // diagonal it lies at (4 + 6) / 20 = 0.5.
    const auto onset = [&](const Geometry& g, int i, int j) { return g.nodes[i * (n + 1) + j].o; };
    // Mesh: a diagonal sweep, jittered by at most 0.025.
    const Geometry mesh = build(n, Variation::mesh);
    EXPECT_EQ(onset(mesh, 0, 0), 0.0);
    EXPECT_NEAR(onset(mesh, 4, 6), 0.5, 0.025);
    EXPECT_NEAR(onset(mesh, 10, 10), 1.0, 0.025);
    // Crystal: from the centre outwards.
    const Geometry crystal = build(n, Variation::crystal);
    EXPECT_LT(onset(crystal, 5, 5), 0.04);
    EXPECT_GT(onset(crystal, 0, 0), 0.96);
    // Scan: block rows alternate direction; the second runs right to left.
    const Geometry scan = build(n, Variation::scan);
    EXPECT_LT(onset(scan, 1, 1), onset(scan, 1, 9));
    EXPECT_LT(onset(scan, 3, 9), onset(scan, 3, 1));
    // The second block row starts after the first has nearly reached its right end, so the sweep
    // snakes down instead of running both at once.
    EXPECT_LT(onset(scan, 1, 9), onset(scan, 3, 9));
}

TEST(LoaderGeometry, CacheSharesOneGridPerDensityAndPattern)
{
    const auto a = cachedGeometry(9, Variation::mesh);
    const auto b = cachedGeometry(9, Variation::mesh);
    const auto c = cachedGeometry(9, Variation::scan);
    // Compares addresses, not contents: equal requests must hand back the same object.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(a->edges.size(), build(9, Variation::mesh).edges.size());
    EXPECT_EQ(c->cells.size(), 81);
}

TEST(LoaderTimeBase, PhaseTable)
{
    const double L = 2.4 + 2.2; // one loop of the splash
    const double t0 = 1000 * L; // any loop start
    struct Case {
        const char* what;
        double t;
        std::optional<double> progress;
        bool reduceMotion;
        Phase expected;
    };
    // A loop builds for 2.4 s, then settles for 2.2 s: 1.2 / 2.4 gives p = 0.5, and 3.5 s is 1.1 s
    // into the settle, so s = 0.5. A given progress ignores the time, is held to 0..1, and keeps s
    // at 0 until it reaches 1. Reduced motion overrides both with the finished picture. The
    // settle's end is taken 1e-9 s early because the next loop begins at L itself.
    const Case cases[] = {
        {"loop start", t0, std::nullopt, false, {0, 0}},
        {"loop mid-build", t0 + 1.2, std::nullopt, false, {0.5, 0}},
        {"loop settling", t0 + 3.5, std::nullopt, false, {1, 0.5}},
        {"loop end of settle", t0 + L - 1e-9, std::nullopt, false, {1, 1}},
        {"determinate negative", t0 + 1.2, -0.3, false, {0, 0}},
        {"determinate zero", t0, 0.0, false, {0, 0}},
        {"determinate half", t0 + 3.5, 0.5, false, {0.5, 0}},
        {"determinate done", t0 + 1.2, 1.0, false, {1, 1}},
        {"determinate past done", t0, 1.7, false, {1, 1}},
        {"reduce motion looping", t0 + 1.2, std::nullopt, true, {1, 1}},
        {"reduce motion determinate", t0, 0.2, true, {1, 1}},
    };
    for (const Case& c : cases) {
        const Phase got = phaseAt(c.t, c.progress, 2.4, c.reduceMotion);
        EXPECT_NEAR(got.p, c.expected.p, 1e-6) << c.what;
        EXPECT_NEAR(got.s, c.expected.s, 1e-6) << c.what;
    }
    // Settle 0.5 closes 1 - 0.5^3 of the ring.
    EXPECT_DOUBLE_EQ(ringExtent(0.5), 0.875);
    // The clock counts from 2001-01-01 UTC.
    EXPECT_DOUBLE_EQ(referenceSeconds(978307200000LL + 1500), 1.5);

    // The timeline stops once the picture cannot change.
    EXPECT_FALSE(paused(std::nullopt, false));
    EXPECT_FALSE(paused(0.99, false));
    EXPECT_TRUE(paused(1.0, false));
    EXPECT_TRUE(paused(std::nullopt, true));
}

TEST(LoaderTimeBase, FrontAndLitAmount)
{
    // The front is p + s / 2, so it runs on to 1.5 during the settle and elements with an onset
    // near 1 still reach full light.
    EXPECT_DOUBLE_EQ(front({0.4, 0}), 0.4);
    EXPECT_DOUBLE_EQ(front({1, 0.5}), 1.25);
    EXPECT_DOUBLE_EQ(front({1, 1}), 1.5);
    EXPECT_LE(lit(0.5, 0.5), 0.001);
    EXPECT_NEAR(lit(0.57, 0.5), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(lit(1.5, 1.0), 1.0);
    // Ahead of the front the amount drops below zero and is not cut off, so a caller has to treat
    // negative values as unlit.
    EXPECT_LT(lit(0.2, 0.6), 0);
}

TEST(LoaderTimeBase, MeshWavefrontCrossesTheSquare)
{
    struct Case {
        double p;
        QLineF expected;
    };
    // The front is the line x + y = 2p in the unit square: p = 0.25 joins (0, 0.5) and (0.5, 0).
    // Past the middle its ends move to the right and bottom sides. At p = 1.2 the sum 2.4 exceeds
    // the far corner's 2, so there is no line.
    const Case cases[] = {
        {0.5, QLineF(0, 1, 1, 0)},
        {0.25, QLineF(0, 0.5, 0.5, 0)},
        {0.75, QLineF(1, 0.5, 0.5, 1)},
    };
    for (const Case& c : cases) {
        const auto line = meshWavefront(c.p);
        ASSERT_TRUE(line) << c.p;
        EXPECT_NEAR(line->x1(), c.expected.x1(), 1e-9) << c.p;
        EXPECT_NEAR(line->y1(), c.expected.y1(), 1e-9) << c.p;
        EXPECT_NEAR(line->x2(), c.expected.x2(), 1e-9) << c.p;
        EXPECT_NEAR(line->y2(), c.expected.y2(), 1e-9) << c.p;
    }
    EXPECT_FALSE(meshWavefront(1.2));
}

// One frame of a density-4 mesh, accent pure red, on a transparent image.
QImage frame(const QSize& size, const Phase& phase, Variation v = Variation::mesh)
{
    // A new QImage holds undefined pixels, so it is cleared before painting; the alpha channel
    // later tells the faint grid from lit parts.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    render(painter, size, *cachedGeometry(4, v), v, QColor(255, 0, 0), phase);
    painter.end();
    return img;
}

// True when the pixel nearest to `at` is clearly the red accent; the alpha limit keeps out the
// faint grid. From here on the name hides the loader's own lit(front, onset), so tests of that
// function have to stand above.
bool lit(const QImage& img, QPointF at)
{
    const QColor c = img.pixelColor(at.toPoint());
    return c.alpha() > 100 && c.red() > c.green() + 100;
}

TEST(LoaderFrame, ZeroProgressShowsOnlyTheFaintGrid)
{
    const QImage img = frame({200, 200}, phaseAt(0, 0.0, 6, false));
    int maxAlpha = 0;
    bool anyAccent = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            maxAlpha = std::max(maxAlpha, c.alpha());
            anyAccent = anyAccent || (c.alpha() > 0 && c.red() > c.green() + 30);
        }
    EXPECT_GT(maxAlpha, 0);
    EXPECT_LT(maxAlpha, 30);
    EXPECT_FALSE(anyAccent);
}

TEST(LoaderFrame, HalfProgressLightsTheNodesBehindTheFront)
{
    // pad 14, so unit corners sit at 14 and 186.
    const QImage img = frame({200, 200}, phaseAt(0, 0.5, 6, false));
    EXPECT_TRUE(lit(img, {14, 14}));
    EXPECT_FALSE(lit(img, {186, 186}));
    // The low alpha also rules out a half-lit node, which lit() would let through.
    EXPECT_LT(img.pixelColor(186, 186).alpha(), 30);
}

TEST(LoaderFrame, SettlingRingClosesClockwiseFromTheTop)
{
    // Settle 0.5: the arc covers 87.5 % of the circle.
    const QImage img = frame({200, 200}, {1, 0.5});
    const QPointF c(100, 100);
    const double r = 0.45 * (200 - 28);
    // Turns a share of the circle, clockwise from the top, into a point; y grows downwards, hence
    // the minus. With r = 77.4, 0.95 lands near (76, 26), clear of the grid lines at 14, 57 and
    // 100, so the lit grid cannot pass for the ring.
    const auto onRing = [&](double fraction) {
        const double a = fraction * 2 * M_PI;
        return QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    };
    EXPECT_TRUE(lit(img, onRing(0.3)));
    EXPECT_TRUE(lit(img, onRing(0.8)));
    EXPECT_FALSE(lit(img, onRing(0.95)));
    // Before the settle no ring shows.
    EXPECT_FALSE(lit(frame({200, 200}, {1, 0}), onRing(0.3)));
}

TEST(LoaderFrame, RingRadiusFollowsTheWidthOfAWideFrame)
{
    // 300 x 100: pad 7, centre (150, 50), radius 0.45 * 286 = 128.7, so the
    // ring runs out beyond the grid's top and bottom; points 40 above and
    // below the centre lie on it, clear of the grid lines.
    const QImage img = frame({300, 100}, {1, 1});
    // About 122.3, so the points lie near x = 272 and x = 28. A radius taken from the height, 0.45
    // * 86 = 38.7, would never reach them.
    const double dx = std::sqrt(128.7 * 128.7 - 40 * 40);
    for (const QPointF& p : {QPointF(150 + dx, 10), QPointF(150 - dx, 10), QPointF(150 + dx, 90)})
        EXPECT_TRUE(lit(img, p)) << p.x() << "," << p.y();
}

TEST(LoaderCanvasItem, ModesGridsAndTimeline)
{
    LoaderCanvas a;
    LoaderCanvas b;
    // Set outright so that the desktop's own setting does not decide the result.
    a.setReduceMotion(false);
    EXPECT_FALSE(a.progress());
    EXPECT_TRUE(a.animating());
    a.setProgress(0.4);
    EXPECT_EQ(a.progress(), 0.4);
    EXPECT_TRUE(a.animating());
    a.setProgress(1.0);
    EXPECT_FALSE(a.animating());
    // A null progress (QML's undefined or null) loops again.
    a.setProgress(QVariant());
    EXPECT_FALSE(a.progress());
    a.setReduceMotion(true);
    EXPECT_FALSE(a.animating());
    EXPECT_EQ(a.phaseAt(1.2), (Phase{1, 1}));

    // Same density and pattern: one grid; another pattern: its own.
    a.setDensity(14);
    b.setDensity(14);
    EXPECT_EQ(a.geometry().get(), b.geometry().get());
    b.setVariation("crystal");
    EXPECT_NE(a.geometry().get(), b.geometry().get());
    EXPECT_EQ(b.geometry()->cells.size(), 196);
    // An unknown pattern draws as mesh.
    b.setVariation("spiral");
    EXPECT_EQ(b.variation(), "mesh");
    EXPECT_EQ(a.geometry().get(), b.geometry().get());
}

} // namespace

namespace {

TEST(LoaderCanvasItem, TheEnvironmentCanHoldEveryLoaderStill)
{
    struct Case {
        const char* value;
        std::optional<bool> reduce;
    };
    // Surrounding spaces and letter case do not matter; an empty or unknown word gives no answer
    // instead of counting as off.
    const Case cases[] = {{"1", true}, {"TRUE", true}, {" yes ", true}, {"0", false},
                          {"false", false}, {"No", false}, {"", std::nullopt}, {"maybe", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(LoaderCanvas::motionOverride(c.value), c.reduce) << c.value;

    LoaderCanvas looping; // no progress, following the desktop
    // The variable changes after the item exists, so animating() and phaseAt() must go by its
    // present value, not by the one at construction.
    qputenv(LoaderCanvas::reduceMotionVariable, "1");
    EXPECT_FALSE(looping.animating());
    EXPECT_EQ(looping.phaseAt(1.2), (Phase{1, 1})) << "drawn complete";
    qputenv(LoaderCanvas::reduceMotionVariable, "0");
    EXPECT_TRUE(looping.animating());
    // The environment belongs to the whole process: a value left behind would reach the loaders of
    // later tests.
    qunsetenv(LoaderCanvas::reduceMotionVariable);
}

} // namespace
