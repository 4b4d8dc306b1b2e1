// The map style panel's model: which controls each layer shows, the value
// texts, reading the recipe beside a map (none without a project, a recipe or
// a key), the gradient chips and their brand ramp, and a restyle that
// succeeds, fails and is not started twice.
#include "Model/Studio/MapRenderer.h"
#include "Model/Studio/StudioMapStyleModel.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>

namespace {

MapRecipe recipe(const QString& layer, const QString& valueField = {})
{
    MapRecipe r;
    r.dataPath = QStringLiteral("/data/trips.csv");
    r.layer = layer;
    r.latField = QStringLiteral("lat");
    r.lngField = QStringLiteral("lng");
    r.valueField = valueField;
    r.width = 800;
    r.height = 500;
    return r;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(StudioMapStyleModel, ControlsByLayer)
{
    struct Case {
        const char* layer;
        const char* valueField;
        const char* shown; // stroke radius sizeBy hex labels
        const char* radiusLabel;
    };
    const QList<Case> cases = {
        {"points", "", "stroke radius labels", "Radius"},
        {"points", "sales", "stroke radius sizeBy labels", "Radius"},
        {"heatmap", "sales", "radius", "Radius"},
        {"h3", "sales", "stroke hex labels", "Radius"},
        {"geojson", "", "stroke labels", "Radius"},
        {"arcs", "trips", "stroke radius sizeBy", "Base width"},
        {"Points", "sales", "stroke labels", "Radius"}, // the layer is compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + "/" + c.valueField);
        QStringList shown;
        if (StudioMapStyleModel::strokeShown(c.layer))
            shown << "stroke";
        if (StudioMapStyleModel::radiusShown(c.layer))
            shown << "radius";
        if (StudioMapStyleModel::sizeByShown(c.layer, c.valueField))
            shown << "sizeBy";
        if (StudioMapStyleModel::hexCellsShown(c.layer))
            shown << "hex";
        if (StudioMapStyleModel::labelsShown(c.layer))
            shown << "labels";
        EXPECT_EQ(shown.join(' '), c.shown);
    }
}

TEST(StudioMapStyleModel, ValueTexts)
{
    EXPECT_EQ(StudioMapStyleModel::pct(0.85), "85%");
    EXPECT_EQ(StudioMapStyleModel::pct(0.125), "13%");
    EXPECT_EQ(StudioMapStyleModel::pct(0), "0%");
    EXPECT_EQ(StudioMapStyleModel::pct(1), "100%");
    EXPECT_EQ(StudioMapStyleModel::px(6.9), "6 px");
    EXPECT_EQ(StudioMapStyleModel::px(40), "40 px");
    EXPECT_EQ(StudioMapStyleModel::relief(0), "flat");
    EXPECT_EQ(StudioMapStyleModel::relief(0.5), "flat");
    EXPECT_EQ(StudioMapStyleModel::relief(1), "1 m");
    EXPECT_EQ(StudioMapStyleModel::relief(2000), "2000 m");
    EXPECT_EQ(StudioMapStyleModel::px(1e30), "1e+30 px");
}

class MapStyleModelTest : public StudioStateTest {
protected:
    // A map picture of the open project with its recipe beside it.
    QString mapWith(const MapRecipe& r, const QString& name = "map-1.png")
    {
        const QString rel = "media/" + name;
        const QString png = st->projectFolder() + "/" + rel;
        EXPECT_TRUE(writeFile(png, "png"));
        EXPECT_TRUE(r.write(png));
        return rel;
    }
    void openProject()
    {
        pushVersions(1);
        ASSERT_FALSE(st->projectFolder().isEmpty());
    }
};

TEST_F(MapStyleModelTest, ReadsTheRecipeOrExplains)
{
    StudioMapStyleModel model;
    model.setStudio(st.get());
    // No project open: no recipe for any path.
    model.setRel("media/map-1.png");
    EXPECT_FALSE(model.hasRecipe());
    EXPECT_EQ(model.style(), MapStyle());

    openProject();
    MapRecipe arcs = recipe("arcs", "trips");
    arcs.style.gradient = "Viridis";
    arcs.style.radius = 6.9;
    arcs.style.fillOpacity = 0.125;
    const QString rel = mapWith(arcs);
    model.load();
    ASSERT_TRUE(model.hasRecipe());
    EXPECT_EQ(model.fileName(), "map-1.png");
    EXPECT_EQ(model.radiusLabel(), "Base width");
    EXPECT_EQ(model.sizeByLabel(), "Size by trips");
    EXPECT_TRUE(model.showsSizeBy());
    EXPECT_FALSE(model.showsLabels());
    EXPECT_EQ(model.radiusText(), "6 px");
    EXPECT_EQ(model.fillOpacityText(), "13%");

    // The chips: five fixed names then the library's; "Viridis" selects "viridis".
    const QStringList names = StudioMapStyleModel::chipNames();
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.mid(0, 5), QStringList({"brand", "viridis", "magma", "plasma", "turbo"}));
    EXPECT_EQ(names.mid(5), MapRenderer::gradientNames());
    QStringList selected;
    for (const QVariant& chip : model.chips())
        if (chip.toMap().value("selected").toBool())
            selected << chip.toMap().value("name").toString();
    EXPECT_EQ(selected, QStringList({"viridis"}));
    model.setGradient("viridis");
    EXPECT_EQ(model.style().gradient, "viridis");

    // A recipe lacking a key, or none at all, explains instead.
    writeFile(st->projectFolder() + "/media/broken.json", R"({"dataPath":"x","layer":"points"})");
    writeFile(st->projectFolder() + "/media/broken.png", "png");
    model.setRel("media/broken.png");
    EXPECT_FALSE(model.hasRecipe());
    EXPECT_FALSE(model.showsStroke());
    model.setRel("media/photo.png");
    EXPECT_FALSE(model.hasRecipe());
    model.setRel("../../outside.png");
    EXPECT_FALSE(model.hasRecipe());

    // Edits without Apply are dropped by switching maps.
    model.setRel(rel);
    model.setFillOpacity(0.5);
    model.setLabelField("city");
    const QString other = mapWith(recipe("h3"), "map-2.png");
    model.setRel(other);
    EXPECT_EQ(model.style(), MapStyle());
    EXPECT_TRUE(model.showsHexCells());
    EXPECT_EQ(model.elevationText(), "flat");
    EXPECT_EQ(model.coverageText(), "100%");
    model.setRel(rel);
    EXPECT_EQ(model.style(), arcs.style);
}

TEST_F(MapStyleModelTest, BrandChipDrawsTheBrandRamp)
{
    StudioMapStyleModel model;
    model.setStudio(st.get());
    // No kits: the renderer's default ramp.
    const QStringList fallback = model.swatch("brand");
    EXPECT_EQ(fallback, model.swatch("no-such-ramp"));
    EXPECT_FALSE(fallback.isEmpty());
    // Kits but none chosen: the first kit's colours.
    kit("Acme", "a { color: #112233 } b { color: #445566 } c { color: #778899 }");
    st->prepare();
    ASSERT_FALSE(st->brandID().has_value());
    const QStringList brand = model.swatch("brand");
    EXPECT_NE(brand, fallback);
    EXPECT_TRUE(brand.contains("#112233")) << brand.join(' ').toStdString();
    for (const QString& c : brand)
        EXPECT_TRUE(QColor::isValidColorName(c)) << c.toStdString();
}

TEST_F(MapStyleModelTest, ApplySendsASnapshotAndReportsTheOutcome)
{
    openProject();
    MapRecipe points = recipe("points");
    points.style.gradient = "nowhere";
    const QString rel = mapWith(points);
    StudioMapStyleModel model;
    model.setStudio(st.get());
    model.setRel(rel);

    QList<std::pair<QString, MapStyle>> asked;
    std::function<void(bool)> answer;
    model.restyle = [&](const QString& r, const MapStyle& style, std::function<void(bool)> done) {
        asked << std::pair{r, style};
        answer = std::move(done);
    };
    QSignalSpy applied(&model, &StudioMapStyleModel::applied);
    QSignalSpy failed(&model, &StudioMapStyleModel::restyleFailed);

    model.setFillOpacity(0.4);
    model.setLabelField("city");
    model.setLabelField(""); // hidden controls keep their values
    model.apply();
    EXPECT_TRUE(model.applying());
    model.setFillOpacity(0.9); // later edits do not reach the running restyle
    model.apply();             // nothing while one runs
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, rel);
    EXPECT_EQ(asked[0].second.fillOpacity, 0.4);
    EXPECT_EQ(asked[0].second.gradient, "nowhere"); // an unknown gradient is sent unchanged

    answer(false);
    EXPECT_FALSE(model.applying());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), "Couldn't restyle the map — is the source data still on disk?");
    EXPECT_EQ(model.recipe()->style, points.style);
    EXPECT_EQ(model.fillOpacity(), 0.9);

    model.apply();
    ASSERT_EQ(asked.size(), 2);
    answer(true);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(model.recipe()->style.fillOpacity, 0.9);

    // A panel gone before the answer hears nothing and nothing breaks.
    auto gone = std::make_unique<StudioMapStyleModel>();
    gone->setStudio(st.get());
    gone->setRel(rel);
    gone->restyle = model.restyle;
    gone->apply();
    gone.reset();
    answer(true);
    EXPECT_EQ(applied.size(), 1);

    // The studio's own restyle: the recipe's data file is gone, so it fails
    // and the map and its recipe stay as they were.
    StudioMapStyleModel real;
    real.setStudio(st.get());
    real.setRel(rel);
    QSignalSpy realFailed(&real, &StudioMapStyleModel::restyleFailed);
    const QByteArray recipeBefore = readBytes(MapRecipe::pathFor(st->projectFolder() + "/" + rel));
    real.setRadius(12);
    real.apply();
    ASSERT_TRUE(waitUntil([&] { return !real.applying(); }));
    EXPECT_EQ(realFailed.size(), 1);
    EXPECT_EQ(readBytes(MapRecipe::pathFor(st->projectFolder() + "/" + rel)), recipeBefore);
    EXPECT_EQ(real.radius(), 12);
}
