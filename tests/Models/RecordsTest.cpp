// Derived labels, identities, equality rules and raw values of the shared records.
#include "Model/Models/CleanupRecords.h"
#include "Model/Models/Collections.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/EnrichRecords.h"
#include "Model/Models/Enums.h"
#include "Model/Models/ImageMeta.h"

#include <gtest/gtest.h>

TEST(ImageMetaLabels, CameraLabel)
{
    struct Case {
        std::optional<QString> make, model;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Canon", std::nullopt, "Canon"},
        {"", "", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"Apple", "iPhone 15", "Apple iPhone 15"},
        {"Canon", "Canon EOS R5", "Canon Canon EOS R5"}, // no de-duplication
        {"", "X100V", "X100V"},
    };
    for (const Case& c : cases) {
        ImageMeta m;
        m.make = c.make;
        m.model = c.model;
        EXPECT_EQ(m.cameraLabel(), c.expected);
    }
}

TEST(ImageMetaLabels, SettingsLabel)
{
    ImageMeta isoOnly;
    isoOnly.iso = 100;
    EXPECT_EQ(isoOnly.settingsLabel(), QString("ISO 100"));

    ImageMeta full;
    full.fNumber = 1.8;
    full.exposure = "1/120";
    full.iso = 64;
    full.focalMM = 5.7;
    EXPECT_EQ(full.settingsLabel(), QString::fromUtf8("ƒ/1.8 · 1/120 · ISO 64 · 6mm"));

    ImageMeta emptyExposure;
    emptyExposure.exposure = "";
    ASSERT_TRUE(emptyExposure.settingsLabel().has_value());
    EXPECT_EQ(*emptyExposure.settingsLabel(), "");

    EXPECT_FALSE(ImageMeta{}.settingsLabel().has_value());
    ImageMeta f28;
    f28.fNumber = 2.8;
    f28.focalMM = 26.0;
    EXPECT_EQ(f28.settingsLabel(), QString::fromUtf8("ƒ/2.8 · 26mm"));
}

TEST(ImageMetaLabels, HasContentCountsPresenceOfFiveFields)
{
    ImageMeta sizeAndPlace;
    sizeAndPlace.width = 10;
    sizeAndPlace.height = 20;
    sizeAndPlace.place = "Paris";
    sizeAndPlace.iso = 100;
    sizeAndPlace.lon = 2.3;
    EXPECT_FALSE(sizeAndPlace.hasContent());

    ImageMeta emptyLens;
    emptyLens.lens = "";
    EXPECT_TRUE(emptyLens.hasContent());
    ImageMeta lat;
    lat.lat = 0.0;
    EXPECT_TRUE(lat.hasContent());
    ImageMeta taken;
    taken.takenAt = 1.0;
    EXPECT_TRUE(taken.hasContent());
}

TEST(Records, DupGroupName)
{
    DupGroup g;
    g.paths = {"/a/b/report.pdf", "/c/report.pdf"};
    EXPECT_EQ(g.name(), "report.pdf");
    EXPECT_EQ(DupGroup{}.name(), "");
    DupGroup folder;
    folder.paths = {"/a/b/"};
    EXPECT_EQ(folder.name(), "b");
}

TEST(Records, EqualityRules)
{
    EnrichJob a;
    a.done = 1;
    EnrichJob b = a;
    b.done = 7;
    b.label = "other";
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == EnrichJob{}); // a fresh job has a fresh id

    FileCollection c1{"ID", "Trips", 1, 2, 3, 2, 100};
    FileCollection c2 = c1;
    EXPECT_EQ(c1, c2);
    c2.availableCount = 1;
    EXPECT_FALSE(c1 == c2);

    // Text compares by canonical equivalence: precomposed é equals e + U+0301.
    DirChild d1{QString::fromUtf8("caf\u00e9"), "/x", 1, 1, false, false, true, 0};
    DirChild d2 = d1;
    d2.name = QString::fromUtf8("cafe\u0301");
    EXPECT_EQ(d1, d2);
    d2.recentBytes = 5;
    EXPECT_FALSE(d1 == d2);

    DriveInfo v1{"Disk", "/media/u/Disk", 100, 50};
    DriveInfo v2 = v1;
    EXPECT_EQ(v1, v2);
    v2.free = 49;
    EXPECT_FALSE(v1 == v2);
}

TEST(Records, RandomIdentitiesDiffer)
{
    DupGroup g1, g2;
    EXPECT_NE(g1.id, g2.id);
    CollectionItem item;
    item.collectionID = "C1";
    item.path = "/a/b";
    EXPECT_EQ(item.identity(), QString("C1") + QChar(0x1F) + "/a/b");
}

TEST(Records, RawValues)
{
    EXPECT_FALSE(sortFieldFromRaw("Name").has_value());
    EXPECT_EQ(sortFieldFromRaw("name"), SortField::name);
    EXPECT_EQ(cleanupSortFromRaw("Least used"), CleanupSort::leastUsed);
    EXPECT_FALSE(cleanupSortFromRaw("least used").has_value());
    EXPECT_FALSE(flowStepFromRaw(8).has_value());
    EXPECT_FALSE(flowStepFromRaw(-1).has_value());
    EXPECT_EQ(flowStepFromRaw(7), FlowStep::database);
    EXPECT_EQ(searchModeFromRaw("semantic"), SearchMode::semantic);
    for (SearchMode m : allSearchModes)
        EXPECT_EQ(searchModeFromRaw(rawValue(m)), m);
    for (SortField f : allSortFields)
        EXPECT_EQ(sortFieldFromRaw(rawValue(f)), f);
    for (CleanupSort s : allCleanupSorts)
        EXPECT_EQ(cleanupSortFromRaw(rawValue(s)), s);
    for (FlowStep s : allFlowSteps)
        EXPECT_EQ(flowStepFromRaw(rawValue(s)), s);
}
