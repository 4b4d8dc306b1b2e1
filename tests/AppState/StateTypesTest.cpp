// The value types of the state object: raw values, identities and the one
// stored form (share groups).
#include "Model/Models/StateTypes.h"

#include "Model/AppState/AppStateQml.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace AppStateTypes;

TEST(StateTypes, RawValuesConvertExactlyBothWays)
{
    EXPECT_EQ(dupModeFromRaw("Similar (AI)"), DupMode::similar);
    EXPECT_EQ(dupModeFromRaw("similar"), std::nullopt);
    EXPECT_EQ(rawValue(DupMode::exact), "Exact");
    EXPECT_EQ(chatEngineFromRaw("claudeCode"), ChatEngine::claudeCode);
    EXPECT_EQ(chatEngineFromRaw("ClaudeCode"), std::nullopt);
    EXPECT_EQ(appScreenFromRaw("duplicates"), AppScreen::duplicates);
    EXPECT_EQ(browseLayoutFromRaw("columns"), BrowseLayout::columns);
    EXPECT_EQ(encMethodFromRaw("touchID"), EncMethod::touchID);
    EXPECT_EQ(rawValue(GlacierStatus::archiving), "archiving");
    EXPECT_EQ(allAppScreens().size(), 20u);
    EXPECT_EQ(allAppScreens().front(), AppScreen::onboard);
    EXPECT_EQ(allAppScreens().back(), AppScreen::duplicates);
    for (AppScreen s : allAppScreens())
        EXPECT_EQ(appScreenFromRaw(rawValue(s)), s);
    for (ChatEngine e : allChatEngines())
        EXPECT_EQ(chatEngineFromRaw(rawValue(e)), e);
}

TEST(StateTypes, AShareGroupDecodesOnlyWithAllFiveKeys)
{
    const QJsonObject full{{"id", "dir:/data"}, {"label", "data"}, {"kind", "dir"}, {"sub", "2 files"},
                           {"paths", QJsonArray{"/data/a", "/data/b"}}};
    const auto g = ShareGroup::fromJson(full);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->paths, (QStringList{"/data/a", "/data/b"}));
    EXPECT_EQ(ShareGroup::fromJson(g->toJson()), g);

    for (const char* key : {"id", "label", "kind", "sub", "paths"}) {
        QJsonObject missing = full;
        missing.remove(key);
        EXPECT_FALSE(ShareGroup::fromJson(missing)) << key;
    }
    QJsonObject wrongType = full;
    wrongType["paths"] = QJsonArray{"/data/a", 3};
    EXPECT_FALSE(ShareGroup::fromJson(wrongType));

    // A list decodes only whole.
    EXPECT_EQ(ShareGroup::listFromJson(QJsonArray{full, full})->size(), 2);
    EXPECT_FALSE(ShareGroup::listFromJson(QJsonArray{full, wrongType}));
    EXPECT_FALSE(ShareGroup::listFromJson(full));
    EXPECT_EQ(ShareGroup::listFromJson(ShareGroup::listToJson({*g})), QList<ShareGroup>{*g});
}

TEST(StateTypes, IdentitiesTellListEntriesApart)
{
    PaletteGroup a{QUuid::createUuid(), "PDF", {}};
    PaletteGroup b;
    b.title = "PDF";
    EXPECT_NE(a.id, b.id);

    BrowseEntry one, two;
    one.file.path = two.file.path = "/data/x";
    two.indexed = true;
    EXPECT_EQ(one.identity(), two.identity());

    GlacierUnitVM u{"unit", 10, GlacierStatus::pending, 0};
    GlacierUnitVM v = u;
    EXPECT_EQ(u, v);
    v.frac = 0.5;
    EXPECT_NE(u, v);
}

TEST(StateTypes, QmlSeesRawTextNullAndPlainObjects)
{
    EXPECT_EQ(toQml(AppScreen::cleanup).toString(), "cleanup");
    EXPECT_EQ(toQml(DupMode::similar).toString(), "Similar (AI)");
    EXPECT_EQ(toQml(FlowStep::connect).toInt(), 4);
    EXPECT_TRUE(toQml(std::optional<QString>()).isNull());
    EXPECT_EQ(toQml(std::optional<QString>(QString())).toString(), "");
    ScannedFile f;
    f.id = 7;
    f.path = "/data/a.pdf";
    const QVariantMap m = toQml(QList<ScannedFile>{f}).toList().first().toMap();
    EXPECT_EQ(m.value("id").toLongLong(), 7);
    EXPECT_EQ(m.value("path").toString(), "/data/a.pdf");
    EXPECT_TRUE(m.value("group").isNull());
    EXPECT_EQ(toQml(QMap<qint64, float>{{3, 0.5f}}).toMap().value("3").toDouble(), 0.5);
}
