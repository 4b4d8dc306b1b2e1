#include "Model/Studio/ChartRenderer.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Spec = ChartRenderer::Spec;
using Series = ChartRenderer::Series;

// One element of a rendered chart: its tag, attributes, text, and the class
// names of itself and its ancestors.
struct Node {
    QString tag;
    QMap<QString, QString> attrs;
    QString text;
    QStringList classes;

    QString attr(const QString& name) const { return attrs.value(name); }
    double num(const QString& name) const { return attrs.value(name).toDouble(); }
};

// A rendered chart read back as XML.
struct Svg {
    bool wellFormed = false;
    Node root;
    QList<Node> nodes; // in document order, the root excluded

    // Elements `tag` inside a group of class `cls` (any class when empty).
    QList<Node> all(const QString& tag, const QString& cls = {}) const
    {
        QList<Node> found;
        for (const Node& n : nodes)
            if (n.tag == tag && (cls.isEmpty() || n.classes.contains(cls)))
                found.append(n);
        return found;
    }
    int count(const QString& tag, const QString& cls = {}) const { return int(all(tag, cls).size()); }
    QStringList texts(const QString& cls) const
    {
        QStringList out;
        for (const Node& n : all(QStringLiteral("text"), cls))
            out.append(n.text);
        return out;
    }
    std::optional<Node> first(const QString& tag, const QString& cls = {}) const
    {
        const QList<Node> found = all(tag, cls);
        return found.isEmpty() ? std::nullopt : std::optional<Node>(found.first());
    }
};

Svg parseSvg(const QString& text)
{
    Svg svg;
    QXmlStreamReader xml(text);
    QList<int> nodeIndex; // open elements (-1 for the root)
    QList<QStringList> classStack;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            Node n;
            n.tag = xml.name().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                n.attrs.insert(a.qualifiedName().toString(), a.value().toString());
            n.classes = classStack.isEmpty() ? QStringList() : classStack.last();
            n.classes += n.attr(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            classStack.append(n.classes);
            if (nodeIndex.isEmpty() && svg.root.tag.isEmpty()) {
                if (xml.namespaceUri() == QLatin1String("http://www.w3.org/2000/svg"))
                    n.attrs.insert(QStringLiteral("xmlns"), xml.namespaceUri().toString());
                svg.root = n;
                nodeIndex.append(-1);
            } else {
                svg.nodes.append(n);
                nodeIndex.append(int(svg.nodes.size()) - 1);
            }
        } else if (xml.isCharacters() && !nodeIndex.isEmpty() && nodeIndex.last() >= 0) {
            svg.nodes[nodeIndex.last()].text += xml.text();
        } else if (xml.isEndElement()) {
            nodeIndex.removeLast();
            classStack.removeLast();
        }
    }
    svg.wellFormed = !xml.hasError() && !svg.root.tag.isEmpty();
    return svg;
}

std::optional<QString> renderWith(ChartRenderer& renderer, const Spec& spec)
{
    std::optional<QString> result;
    bool finished = false;
    QEventLoop loop;
    renderer.render(spec, [&](std::optional<QString> svg) {
        result = std::move(svg);
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

Spec specOf(const QString& type, const QStringList& x, const QList<Series>& series, double w = 600, double h = 400)
{
    Spec spec;
    spec.type = type;
    spec.xLabels = x;
    spec.series = series;
    spec.width = w;
    spec.height = h;
    return spec;
}

QStringList labelsOf(int count, const QString& prefix = QStringLiteral("L"))
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

QList<double> valuesOf(int count, double start = 1)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out.append(start + i);
    return out;
}

// "translate(a,b)" → (a, b).
QPointF translation(const QString& transform)
{
    static const QRegularExpression re(QStringLiteral("translate\\(([-0-9.e]+)[, ]+([-0-9.e]+)\\)"));
    const QRegularExpressionMatch m = re.match(transform);
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(qQNaN(), qQNaN());
}

// The width of one band of a bar chart's category axis (padding 0.25).
double barBand(double iw, int n)
{
    const double step = iw / (n - 0.25 + 2 * 0.25);
    return step * 0.75;
}

const QString kMinus = QStringLiteral("\u2212");

// With KORVANE_SHOTS_DIR set, keeps the chart as SVG and as the web engine
// draws it (PNG), for looking at by hand.
void keepChartShot(const QString& svg, const Spec& spec)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    static QMap<QString, int> counts;
    const QString test = QString::fromLatin1(info->name());
    const QString base = dir + QStringLiteral("/chart-%1-%2").arg(test).arg(++counts[test], 2, 10, QLatin1Char('0'));
    QFile file(base + QStringLiteral(".svg"));
    if (file.open(QIODevice::WriteOnly))
        file.write(svg.toUtf8());
    OffscreenWeb::Options options;
    options.viewport = QSize(int(spec.width), int(spec.height));
    OffscreenWeb::Page page(options);
    QEventLoop loop;
    QImage image;
    const QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0;background:#e9e9e9\">" + svg.toUtf8() + "</body></html>";
    page.load(html, [&](bool) {
        page.grab(QRectF(0, 0, spec.width, spec.height), 1.0, [&](QImage shot) {
            image = std::move(shot);
            loop.quit();
        });
    });
    loop.exec();
    image.save(base + QStringLiteral(".png"));
}

class ChartRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ChartRenderer::bundledJS(QStringLiteral("d3.min")).has_value())
            << "d3.min.js is missing from the resource folder (run scripts/setup.sh and build korvane_resources)";
        // What these tests judge is the picture, not how long a loaded
        // two-core machine takes to draw it: the cut-offs are the
        // application's times several over.
        ChartRenderer::Options o = renderer.options();
        o.loadTimeout = std::chrono::seconds(40);
        o.drawTimeout = std::chrono::seconds(60);
        renderer.setOptions(o);
    }

    // Renders and reads back; fails the test when nothing or no XML comes.
    Svg draw(const Spec& spec)
    {
        const std::optional<QString> text = renderWith(renderer, spec);
        EXPECT_TRUE(text.has_value()) << "no chart for type " << spec.type.toStdString();
        if (!text)
            return {};
        EXPECT_TRUE(text->startsWith(QLatin1String("<svg"))) << text->left(80).toStdString();
        keepChartShot(*text, spec);
        Svg svg = parseSvg(*text);
        EXPECT_TRUE(svg.wellFormed) << "not well-formed XML: " << text->left(200).toStdString();
        return svg;
    }

    ChartRenderer renderer;
};

} // namespace

TEST_F(ChartRendererTest, FrameMarginsFollowTitleSubtitleAndLegend)
{
    struct Case {
        const char* type;
        int seriesCount;
        const char* title;
        const char* subtitle;
        double top;
        bool legend;
    };
    const Case cases[] = {
        {"line", 1, "", "", 18, false},
        {"line", 2, "", "", 18 + 26, true},
        {"line", 2, "Sales", "", 18 + 30 + 26, true},
        {"line", 2, "Sales", "By region", 18 + 30 + 20 + 26, true},
        {"bar", 1, "Sales", "By region", 18 + 30 + 20, false},
        {"area", 1, "", "By region", 18 + 20, false},
        {"pie", 2, "Sales", "", 18 + 30, false},
        {"donut", 3, "", "", 18, false},
    };
    const double W = 640, H = 420;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " series " + std::to_string(c.seriesCount) + " title '" + c.title
                     + "' subtitle '" + c.subtitle + "'");
        QList<Series> series;
        for (int i = 0; i < c.seriesCount; ++i)
            series.append({QStringLiteral("S%1").arg(i), {3, 5, 4}});
        Spec spec = specOf(QString::fromLatin1(c.type), {"A", "B", "C"}, series, W, H);
        spec.title = QString::fromUtf8(c.title);
        spec.subtitle = QString::fromUtf8(c.subtitle);
        const Svg svg = draw(spec);

        EXPECT_EQ(svg.root.tag, "svg");
        EXPECT_EQ(svg.root.attr("xmlns"), "http://www.w3.org/2000/svg");
        EXPECT_EQ(svg.root.num("width"), W);
        EXPECT_EQ(svg.root.num("height"), H);
        EXPECT_EQ(svg.root.attr("viewBox"), "0 0 640 420");
        EXPECT_EQ(svg.root.attr("font-family"), "-apple-system,'Helvetica Neue',Arial,sans-serif");

        const std::optional<Node> plot = svg.first("g", "plot");
        ASSERT_TRUE(plot);
        EXPECT_EQ(translation(plot->attr("transform")), QPointF(58, c.top));

        const std::optional<Node> legend = svg.first("g", "legend");
        EXPECT_EQ(legend.has_value(), c.legend);
        if (legend) {
            EXPECT_EQ(translation(legend->attr("transform")), QPointF(58, c.top - 16));
            EXPECT_EQ(svg.count("rect", "legend"), c.seriesCount);
        }

        const std::optional<Node> title = svg.first("text", "title");
        EXPECT_EQ(title.has_value(), *c.title != 0);
        if (title) {
            EXPECT_EQ(title->text, c.title);
            EXPECT_EQ(title->num("x"), 58);
            EXPECT_EQ(title->num("y"), 34);
            EXPECT_EQ(title->attr("font-size"), "19");
            EXPECT_EQ(title->attr("font-weight"), "700");
            EXPECT_EQ(title->attr("fill"), "#222");
        }
        const std::optional<Node> subtitle = svg.first("text", "subtitle");
        EXPECT_EQ(subtitle.has_value(), *c.subtitle != 0);
        if (subtitle) {
            EXPECT_EQ(subtitle->text, c.subtitle);
            EXPECT_EQ(subtitle->num("y"), *c.title ? 56 : 34);
            EXPECT_EQ(subtitle->attr("fill"), "rgba(34, 34, 34, 0.55)");
            EXPECT_EQ(subtitle->attr("font-size"), "12.5");
        }

        // The plot area is W − 82 wide and H − top − 46 high.
        const double iw = W - 82, ih = H - c.top - 46;
        if (QString::fromLatin1(c.type) == QLatin1String("pie") || QString::fromLatin1(c.type) == QLatin1String("donut")) {
            const std::optional<Node> pie = svg.first("g", "pie");
            ASSERT_TRUE(pie);
            EXPECT_EQ(translation(pie->attr("transform")), QPointF(iw / 2, ih / 2));
        } else {
            const std::optional<Node> zero = svg.first("line", "zero");
            ASSERT_TRUE(zero);
            EXPECT_EQ(zero->num("x2"), iw);
            EXPECT_EQ(zero->num("y1"), ih); // all values positive: 0 sits at the bottom
        }
    }
}

TEST_F(ChartRendererTest, LegendNamesSwatchesAndPaletteCycle)
{
    // Three series over two colours: the colours are taken in turn.
    Spec spec = specOf("line", {"A", "B"}, {{"North", {1, 2}}, {"", {2, 3}}, {"Southwest", {3, 4}}});
    spec.colors = {"#111111", "#222222"};
    Svg svg = draw(spec);

    const QList<Node> swatches = svg.all("rect", "legend");
    ASSERT_EQ(swatches.size(), 3);
    EXPECT_EQ(svg.texts("legend"), (QStringList {"North", "Series 2", "Southwest"}));
    const QStringList fills {"#111111", "#222222", "#111111"};
    // lx grows by 15 + (name length, or 8 unnamed) × 6.6 + 18.
    const double xs[] = {0, 15 + 5 * 6.6 + 18, 15 + 5 * 6.6 + 18 + 15 + 8 * 6.6 + 18};
    const QList<Node> names = svg.all("text", "legend");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(swatches[i].attr("fill"), fills[i]);
        EXPECT_NEAR(swatches[i].num("x"), xs[i], 1e-9);
        EXPECT_EQ(swatches[i].num("y"), -9);
        EXPECT_EQ(swatches[i].num("width"), 10);
        EXPECT_EQ(swatches[i].num("height"), 10);
        EXPECT_EQ(swatches[i].num("rx"), 2);
        EXPECT_NEAR(names[i].num("x"), xs[i] + 15, 1e-9);
        EXPECT_EQ(names[i].attr("font-size"), "11.5");
    }
    const QList<Node> lines = svg.all("path", "line");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].attr("stroke"), "#111111");

    // Without colours: the default palette.
    spec.colors.clear();
    svg = draw(spec);
    QStringList strokes;
    for (const Node& n : svg.all("path", "line"))
        strokes.append(n.attr("stroke"));
    EXPECT_EQ(strokes, (QStringList {"#4c78a8", "#f58518", "#54a24b"}));
}

TEST_F(ChartRendererTest, PieDrawsTheFirstSeriesWithShareLabels)
{
    // B is 1 % of the total (no label); C is negative and counts as 0; the
    // second series is not drawn; the fifth slice has no x label.
    Spec spec = specOf("pie", {"A", "B", "C", "D"}, {{"Share", {45, 1, -3, 50, 4}}, {"Other", {9, 9, 9, 9, 9}}});
    const Svg svg = draw(spec);

    const QList<Node> slices = svg.all("path", "pie");
    ASSERT_EQ(slices.size(), 5);
    EXPECT_FALSE(svg.first("g", "legend"));
    EXPECT_EQ(svg.texts("pie"), (QStringList {"A 45%", "D 50%", "#5 4%"}));
    const QStringList palette {"#4c78a8", "#f58518", "#54a24b", "#e45756", "#72b7b2"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slices[i].attr("fill"), palette[i]);
        EXPECT_EQ(slices[i].attr("stroke"), "white");
        EXPECT_EQ(slices[i].attr("stroke-width"), "1.5");
    }
    // A's middle lies in the right half, D's and the fifth's in the left.
    const QList<Node> labels = svg.all("text", "pie");
    EXPECT_EQ(labels[0].attr("text-anchor"), "start");
    EXPECT_EQ(labels[1].attr("text-anchor"), "end");
    EXPECT_EQ(labels[2].attr("text-anchor"), "end");
    // Labels sit on a circle of 1.06 R, R = min(iw, ih) / 2 − 8.
    const double R = std::min(600.0 - 82, 400.0 - 18 - 46) / 2 - 8;
    const QPointF at = translation(labels[0].attr("transform"));
    EXPECT_NEAR(std::hypot(at.x(), at.y()), 1.06 * R, 0.01);
}

TEST_F(ChartRendererTest, DonutHasAHoleAndAllZeroPieHasNoLabels)
{
    // A pie slice is one arc to the centre; a donut slice has an outer and an
    // inner arc.
    const auto arcsIn = [](const QString& d) { return d.count(QLatin1Char('A')); };
    Svg svg = draw(specOf("pie", {"A", "B"}, {{"", {1, 3}}}));
    ASSERT_EQ(svg.count("path", "pie"), 2);
    EXPECT_EQ(arcsIn(svg.all("path", "pie")[1].attr("d")), 1);

    svg = draw(specOf("donut", {"A", "B"}, {{"", {1, 3}}}));
    ASSERT_EQ(svg.count("path", "pie"), 2);
    EXPECT_EQ(arcsIn(svg.all("path", "pie")[1].attr("d")), 2);

    svg = draw(specOf("donut", {"A", "B", "C"}, {{"", {0, 0, 0}}}));
    EXPECT_EQ(svg.count("path", "pie"), 3);
    EXPECT_EQ(svg.count("text", "pie"), 0);
}

TEST_F(ChartRendererTest, BackgroundRectangleAndSliceStrokes)
{
    struct Case {
        const char* bg;
        const char* rectFill; // nullptr: no background rectangle
        const char* sliceStroke;
    };
    const Case cases[] = {
        {"transparent", nullptr, "white"},
        {"", nullptr, "white"},
        {"#ffffff", "#ffffff", "#ffffff"},
        {"#102030", "#102030", "#102030"},
    };
    for (const char* type : {"pie", "bar"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + " bg '" + c.bg + "'");
            Spec spec = specOf(QString::fromLatin1(type), {"A", "B"}, {{"", {2, 3}}}, 500, 300);
            spec.background = QString::fromLatin1(c.bg);
            const Svg svg = draw(spec);
            const std::optional<Node> background = svg.first("rect", "background");
            EXPECT_EQ(background.has_value(), c.rectFill != nullptr);
            if (background) {
                // Behind everything: the first element drawn.
                EXPECT_EQ(svg.nodes.first().attr("class"), "background");
                EXPECT_EQ(background->attr("fill"), c.rectFill);
                EXPECT_EQ(background->num("width"), 500);
                EXPECT_EQ(background->num("height"), 300);
            }
            if (QLatin1String(type) == QLatin1String("pie"))
                for (const Node& slice : svg.all("path", "pie"))
                    EXPECT_EQ(slice.attr("stroke"), c.sliceStroke);
        }
    }
}

TEST_F(ChartRendererTest, NumberFormatsPickSiPrefixesFromTenThousand)
{
    struct Case {
        QList<double> values;
        QStringList labels;
    };
    const Case cases[] = {
        {{12000, 15000}, {"12k", "15k"}},
        {{1234.5, 7}, {"1,234.5", "7"}},
        {{9999.5, 0.25}, {"9,999.5", "0.25"}},
        {{10000, 1}, {"10k", "1"}},
        {{-12000, 3}, {kMinus + "12k", "3"}},
        {{1234567.89}, {"1.23457M"}},
        {{0.1234567, -5}, {"0.123457", kMinus + "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringList(c.labels).join(' ').toStdString());
        const Svg svg = draw(specOf("bar", labelsOf(int(c.values.size())), {{"", c.values}}));
        EXPECT_EQ(svg.texts("values"), c.labels);
    }
    // The grid's tick labels use the same format.
    const Svg big = draw(specOf("line", {"A", "B"}, {{"", {12000, 15000}}}));
    EXPECT_TRUE(big.texts("grid").contains("10k")) << big.texts("grid").join(' ').toStdString();
    const Svg small = draw(specOf("line", {"A", "B"}, {{"", {1200, 1500}}}));
    EXPECT_TRUE(small.texts("grid").contains("1,000")) << small.texts("grid").join(' ').toStdString();
}

TEST_F(ChartRendererTest, ValueRangeAlwaysHoldsZero)
{
    struct Case {
        QList<double> values;
        QString bottom; // the lowest and highest tick
        QString top;
    };
    const Case cases[] = {
        {{0, 0}, "0", "1"},
        {{-5, -5}, kMinus + "5", "0"},
        {{-5, 0}, kMinus + "5", "1"},
        {{}, "0", "1"},
        {{3, 7}, "0", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.bottom + " to " + c.top).toStdString());
        const Svg svg = draw(specOf("bar", {"A", "B"}, {{"", c.values}}));
        const QStringList ticks = svg.texts("grid");
        ASSERT_FALSE(ticks.isEmpty());
        EXPECT_EQ(ticks.first(), c.bottom);
        EXPECT_EQ(ticks.last(), c.top);
        // One grid line per tick, across the plot area.
        EXPECT_EQ(svg.count("line", "grid"), ticks.size());
        EXPECT_EQ(svg.all("line", "grid").first().attr("stroke"), "rgba(34, 34, 34, 0.12)");
    }

    // All negative: the zero line is at the top and the bars hang from it,
    // their labels 6 px above 0.
    const Svg svg = draw(specOf("bar", {"A", "B"}, {{"", {-5, -5}}}));
    const std::optional<Node> zero = svg.first("line", "zero");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->num("y1"), 0);
    EXPECT_EQ(zero->attr("stroke"), "rgba(34, 34, 34, 0.55)");
    const double ih = 400 - 18 - 46;
    for (const Node& bar : svg.all("rect", "series")) {
        EXPECT_EQ(bar.num("y"), 0);
        EXPECT_NEAR(bar.num("height"), ih, 1e-9);
        EXPECT_EQ(bar.num("rx"), 2);
    }
    for (const Node& label : svg.all("text", "values"))
        EXPECT_EQ(label.num("y"), -6);
}

TEST_F(ChartRendererTest, XLabelsAreThinnedAndCut)
{
    struct Case {
        QStringList labels;
        QStringList shown;
    };
    const QStringList thirty = labelsOf(30);
    QStringList everyThird;
    for (int i = 0; i < 30; i += 3)
        everyThird.append(thirty[i]);
    const QStringList thirteen = labelsOf(13);
    QStringList everySecond;
    for (int i = 0; i < 13; i += 2)
        everySecond.append(thirteen[i]);
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four UTF-16 units
    const Case cases[] = {
        {thirty, everyThird},
        {labelsOf(12), labelsOf(12)},
        {thirteen, everySecond},
        {{"Revenue from overseas"}, {QStringLiteral("Revenue from \u2026")}},
        {{"Fourteen chars"}, {"Fourteen chars"}},
        {{"Fifteen chars!!"}, {QStringLiteral("Fifteen chars\u2026")}},
        {{flag.repeated(14)}, {flag.repeated(14)}},
        {{flag.repeated(15)}, {flag.repeated(13) + QStringLiteral("\u2026")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.join(',').toStdString());
        QList<double> values(c.labels.size(), 1.0);
        const Svg svg = draw(specOf("line", c.labels, {{"", values}}));
        EXPECT_EQ(svg.texts("x-labels"), c.shown);
        for (const Node& n : svg.all("text", "x-labels")) {
            EXPECT_EQ(n.num("y"), 400 - 18 - 46 + 20);
            EXPECT_EQ(n.attr("text-anchor"), "middle");
            EXPECT_EQ(n.attr("font-size"), "11");
        }
    }
}

TEST_F(ChartRendererTest, NumericOrCategoricalXAxis)
{
    const double iw = 600 - 82;
    struct Case {
        const char* type;
        QStringList labels;
        bool numeric;
    };
    const Case cases[] = {
        {"line", {"2019", "2020", "2021", "2022", "2023", "2024"}, true},
        {"area", {"2019", "2020", "2024"}, true},
        {"scatter", {"1.5", "3", "-2"}, true},
        {"line", {"2019", "2020", "Q1"}, false},
        {"line", {"2019", "", "2021"}, false},
        {"bar", {"2019", "2020", "2021"}, false},
        {"area", {"Q1", "Q2", "Q3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.labels.join(',').toStdString());
        QList<double> values(c.labels.size(), 2.0);
        const Svg svg = draw(specOf(QString::fromLatin1(c.type), c.labels, {{"", values}}));
        const QList<Node> labels = svg.all("text", "x-labels");
        ASSERT_EQ(labels.size(), c.labels.size());
        const int n = int(c.labels.size());
        if (c.numeric) {
            // Positions follow the numbers over their (nice) extent.
            double lo = 1e300, hi = -1e300;
            for (const QString& l : c.labels) {
                lo = std::min(lo, l.toDouble());
                hi = std::max(hi, l.toDouble());
            }
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(labels[i].num("x"), (c.labels[i].toDouble() - lo) / (hi - lo) * iw, 1e-6) << i;
        } else {
            // Band centres, evenly spaced; line and area bands have no padding.
            const double band = QLatin1String(c.type) == QLatin1String("bar") ? barBand(iw, n) : iw / n;
            const double step = QLatin1String(c.type) == QLatin1String("bar") ? iw / (n + 0.25) : iw / n;
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(labels[i].num("x") - labels[0].num("x"), i * step, 1e-6) << i;
            EXPECT_GT(labels[0].num("x"), band / 2 - 1e-6);
        }
    }
}

TEST_F(ChartRendererTest, PointsWithoutAPlaceOnXAreLeftOut)
{
    // Scatter is always numeric: words for x give dots with no position, so
    // none are drawn.
    Svg svg = draw(specOf("scatter", {"red", "green"}, {{"", {1, 2}}}));
    EXPECT_EQ(svg.count("circle", "series"), 0);

    // Values past the last label have no band: the line and its dots stop at
    // the last label, and the path holds numbers only.
    svg = draw(specOf("line", {"A", "B"}, {{"", {1, 2, 3, 4}}}));
    EXPECT_EQ(svg.count("circle", "series"), 2);
    const std::optional<Node> line = svg.first("path", "line");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->attr("d").contains(QLatin1String("NaN"))) << line->attr("d").toStdString();
    svg = draw(specOf("bar", {"A"}, {{"", {1, 2}}}));
    EXPECT_EQ(svg.count("rect", "series"), 1);
    EXPECT_EQ(svg.texts("values"), QStringList {"1"});

    // Dots of a scatter chart at numeric x.
    svg = draw(specOf("scatter", {"1", "2"}, {{"", {1, 2}}}));
    const QList<Node> dots = svg.all("circle", "series");
    ASSERT_EQ(dots.size(), 2);
    EXPECT_EQ(dots[0].num("cx"), 0);
    EXPECT_EQ(dots[1].num("cx"), 600 - 82);
    for (const Node& dot : dots) {
        EXPECT_EQ(dot.num("r"), 4.5);
        EXPECT_EQ(dot.attr("fill"), "#4c78a8");
        EXPECT_EQ(dot.attr("fill-opacity"), "0.75");
        EXPECT_EQ(dot.attr("stroke"), "#4c78a8");
    }
}

TEST_F(ChartRendererTest, BarsValueLabelsAndGrouping)
{
    const double iw = 600 - 82;
    // A single series of at most 16 bars carries value labels above each bar.
    Svg svg = draw(specOf("bar", labelsOf(16), {{"", valuesOf(16)}}));
    const QList<Node> bars = svg.all("rect", "series");
    const QList<Node> tags = svg.all("text", "values");
    ASSERT_EQ(bars.size(), 16);
    ASSERT_EQ(tags.size(), 16);
    const double band = barBand(iw, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(bars[i].num("width"), band, 1e-6);
        EXPECT_NEAR(tags[i].num("x"), bars[i].num("x") + band / 2, 1e-6);
        EXPECT_NEAR(tags[i].num("y"), bars[i].num("y") - 6, 1e-6);
        EXPECT_EQ(tags[i].text, QString::number(i + 1));
        EXPECT_EQ(tags[i].attr("font-weight"), "600");
        EXPECT_EQ(tags[i].attr("font-size"), "10.5");
    }

    svg = draw(specOf("bar", labelsOf(17), {{"", valuesOf(17)}}));
    EXPECT_EQ(svg.count("rect", "series"), 17);
    EXPECT_EQ(svg.count("text", "values"), 0);

    // Two series share each band: each bar is half the band less 2 px, the
    // second beside the first; no value labels.
    svg = draw(specOf("bar", labelsOf(5), {{"a", valuesOf(5)}, {"b", valuesOf(5, 3)}}));
    const QList<Node> grouped = svg.all("rect", "series");
    ASSERT_EQ(grouped.size(), 10);
    EXPECT_EQ(svg.count("text", "values"), 0);
    const double half = barBand(iw, 5) / 2;
    EXPECT_NEAR(grouped[0].num("width"), half - 2, 1e-6);
    EXPECT_NEAR(grouped[5].num("x") - grouped[0].num("x"), half, 1e-6);
    EXPECT_EQ(grouped[5].attr("fill"), "#f58518");
}

TEST_F(ChartRendererTest, LinesAreasAndDots)
{
    struct Case {
        const char* type;
        int points;
        int paths; // per series
        int dots;
    };
    const Case cases[] = {
        {"line", 40, 1, 40},
        {"line", 41, 1, 0},
        {"area", 5, 2, 5},
        {"scatter", 41, 0, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.points));
        QStringList numbers;
        for (int i = 0; i < c.points; ++i)
            numbers.append(QString::number(i));
        const Svg svg = draw(specOf(QString::fromLatin1(c.type), numbers, {{"", valuesOf(c.points)}}));
        EXPECT_EQ(svg.count("path", "series"), c.paths);
        EXPECT_EQ(svg.count("circle", "series"), c.dots);
        if (const std::optional<Node> line = svg.first("path", "line")) {
            EXPECT_EQ(line->attr("fill"), "none");
            EXPECT_EQ(line->attr("stroke-width"), "2.5");
        }
        if (const std::optional<Node> area = svg.first("path", "area")) {
            EXPECT_EQ(area->attr("fill"), "#4c78a8");
            EXPECT_EQ(area->attr("fill-opacity"), "0.18");
        }
        if (QLatin1String(c.type) == QLatin1String("line") && c.dots)
            EXPECT_EQ(svg.first("circle", "series")->num("r"), 3);
    }
}

TEST_F(ChartRendererTest, TextsComeBackAsWellFormedXml)
{
    // A no-break space and markup characters in the texts: the saved image
    // must still parse.
    Spec spec = specOf("line", {"A&B", "<C>"}, {{"x < y", {1, 2}}, {"\"q\"", {2, 1}}});
    spec.title = QStringLiteral("Q1\u00a0growth <b>&amp;</b>");
    // Line and paragraph separators and a closing script tag travel inside
    // the script call untouched.
    spec.subtitle = QStringLiteral("caf\u00e9 \U0001F600 \u2028\u2029 </script>");
    const Svg svg = draw(spec);
    EXPECT_EQ(svg.first("text", "title")->text, spec.title);
    EXPECT_EQ(svg.first("text", "subtitle")->text, spec.subtitle);
    EXPECT_EQ(svg.texts("legend"), (QStringList {"x < y", "\"q\""}));
    EXPECT_EQ(svg.texts("x-labels"), (QStringList {"A&B", "<C>"}));
}

TEST_F(ChartRendererTest, RendersOneAfterAnotherAndRefusesOverlap)
{
    const Spec spec = specOf("bar", {"A"}, {{"", {1}}});
    std::optional<QString> first, second;
    int answers = 0;
    QEventLoop loop;
    renderer.render(spec, [&](std::optional<QString> svg) {
        first = std::move(svg);
        if (++answers == 2)
            loop.quit();
    });
    EXPECT_TRUE(renderer.busy());
    renderer.render(spec, [&](std::optional<QString> svg) {
        second = std::move(svg);
        if (++answers == 2)
            loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(second.has_value());
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->startsWith(QLatin1String("<svg")));
    EXPECT_FALSE(renderer.busy());
    // The page is built anew: the next render works.
    EXPECT_TRUE(renderWith(renderer, spec).has_value());
}

TEST_F(ChartRendererTest, FailuresGiveNothing)
{
    QTemporaryDir empty;
    QTemporaryDir scripts;
    ASSERT_TRUE(empty.isValid() && scripts.isValid());
    const auto writeScript = [&](const QString& dir, const QByteArray& text) {
        QFile f(dir + QStringLiteral("/chart.js"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const Spec good = specOf("bar", {"A", "B"}, {{"", {1, 2}}});

    struct Case {
        const char* what;
        QByteArray script;  // chart.js in the script folder; empty: the bundled one
        bool noLibrary = false;
        bool noScript = false;
    };
    const Case cases[] = {
        {"no d3", {}, true, false},
        {"no drawing script", {}, false, true},
        {"script throws", "window.korvaneRenderChart = () => { throw new Error('no'); };"},
        {"script answers other text", "window.korvaneRenderChart = () => '<div>not a chart</div>';"},
        {"script answers a number", "window.korvaneRenderChart = () => 42;"},
        {"script never answers", "window.korvaneRenderChart = () => new Promise(() => {});"},
        {"script is not valid", "window.korvaneRenderChart = ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartRenderer r;
        ChartRenderer::Options o;
        o.drawTimeout = std::chrono::milliseconds(300);
        if (c.noLibrary)
            o.libraryDir = empty.path();
        if (c.noScript)
            o.scriptDir = empty.path();
        if (!c.script.isEmpty()) {
            writeScript(scripts.path(), c.script);
            o.scriptDir = scripts.path();
        }
        r.setOptions(o);
        EXPECT_FALSE(renderWith(r, good).has_value());
        EXPECT_FALSE(r.busy());
    }

    // A script folder that answers SVG is taken as it comes.
    {
        writeScript(scripts.path(), "window.korvaneRenderChart = (s) => '<svg data-w=\"' + s.w + '\"/>';");
        ChartRenderer r;
        ChartRenderer::Options o;
        o.scriptDir = scripts.path();
        r.setOptions(o);
        EXPECT_EQ(renderWith(r, good).value_or(QString()), QStringLiteral("<svg data-w=\"600\"/>"));
    }

    // Values JSON cannot hold.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Spec spec = good;
        spec.series[0].values[1] = bad;
        EXPECT_FALSE(ChartRenderer::requestJson(spec).has_value());
        EXPECT_FALSE(renderWith(renderer, spec).has_value());
        spec = good;
        spec.width = bad;
        EXPECT_FALSE(renderWith(renderer, spec).has_value());
    }
}

TEST_F(ChartRendererTest, AnUnfinishedLoadIsDrawnAnyway)
{
    // The drawing script stops the page's load once it has defined the
    // drawing function: the load ends as failed, and the chart is drawn all
    // the same.
    const std::optional<QString> bundled = [] {
        QFile f(OffscreenWeb::bundledStudioDir() + QStringLiteral("/chart.js"));
        return f.open(QIODevice::ReadOnly) ? std::optional<QString>(QString::fromUtf8(f.readAll())) : std::nullopt;
    }();
    ASSERT_TRUE(bundled);
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    QFile f(scripts.path() + QStringLiteral("/chart.js"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bundled->toUtf8() + "\nwindow.stop();\n");
    f.close();

    ChartRenderer r;
    ChartRenderer::Options o;
    o.scriptDir = scripts.path();
    r.setOptions(o);
    const std::optional<QString> svg = renderWith(r, specOf("bar", {"A", "B"}, {{"", {12000, 15000}}}));
    ASSERT_TRUE(svg.has_value());
    EXPECT_EQ(parseSvg(*svg).texts("values"), (QStringList {"12k", "15k"}));
}

TEST_F(ChartRendererTest, RequestAsTheDrawingScriptReadsIt)
{
    Spec spec = specOf("donut", {"A", "B"}, {{"One", {1.5, -2}}, {"", {}}}, 900, 540);
    spec.title = QStringLiteral("T");
    spec.subtitle = QStringLiteral("S");
    spec.colors = {"#010203"};
    spec.background = QStringLiteral("#ffffff");
    spec.foreground = QStringLiteral("#333");
    const std::optional<QByteArray> json = ChartRenderer::requestJson(spec);
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->contains('\n'));
    const QJsonObject o = QJsonDocument::fromJson(*json).object();
    EXPECT_EQ(o.keys(), (QStringList {"bg", "colors", "fg", "h", "series", "subtitle", "title", "type", "w", "x"}));
    EXPECT_EQ(o.value("type").toString(), "donut");
    EXPECT_EQ(o.value("title").toString(), "T");
    EXPECT_EQ(o.value("subtitle").toString(), "S");
    EXPECT_EQ(o.value("x").toArray(), (QJsonArray {"A", "B"}));
    EXPECT_EQ(o.value("series").toArray(),
              (QJsonArray {QJsonObject {{"name", "One"}, {"values", QJsonArray {1.5, -2}}},
                           QJsonObject {{"name", ""}, {"values", QJsonArray {}}}}));
    EXPECT_EQ(o.value("colors").toArray(), (QJsonArray {"#010203"}));
    EXPECT_EQ(o.value("bg").toString(), "#ffffff");
    EXPECT_EQ(o.value("fg").toString(), "#333");
    EXPECT_EQ(o.value("w").toDouble(), 900);
    EXPECT_EQ(o.value("h").toDouble(), 540);
}

TEST_F(ChartRendererTest, SharedInstanceAndTypes)
{
    EXPECT_EQ(&ChartRenderer::shared(), &ChartRenderer::shared());
    EXPECT_EQ(ChartRenderer::supportedTypes(), (QStringList {"bar", "line", "area", "scatter", "pie", "donut"}));
    for (const QString& type : ChartRenderer::supportedTypes()) {
        SCOPED_TRACE(type.toStdString());
        const std::optional<QString> svg = renderWith(ChartRenderer::shared(), specOf(type, {"1", "2"}, {{"", {1, 2}}}));
        ASSERT_TRUE(svg.has_value());
        EXPECT_TRUE(parseSvg(*svg).wellFormed);
    }
    EXPECT_FALSE(ChartRenderer::bundledJS(QStringLiteral("no-such-script")).has_value());
}
