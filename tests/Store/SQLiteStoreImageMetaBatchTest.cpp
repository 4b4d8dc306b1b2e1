// Photo metadata of many paths at once answers as the one-path read does.
#include "tests/Store/StoreFixture.h"

namespace {

// Only make, place, time taken and iso are compared. A missing field prints as "-" or -1, so a
// record holding just a width would read "-|-|-1|-1", which differs from the "none" of no record.
QString describedMeta(const std::optional<ImageMeta>& m)
{
    if (!m)
        return QStringLiteral("none");
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m->make.value_or("-"), m->place.value_or("-"))
        .arg(m->takenAt.value_or(-1))
        .arg(m->iso.value_or(-1));
}

TEST_F(StoreTest, ImageMetasOfManyPathsMatchTheOnePathRead)
{
    QStringList paths;
    for (int i = 0; i < 1201; ++i) { // more than two statements' worth
        // The apostrophe checks that paths reach the SQL correctly quoted or bound.
        const QString path = QStringLiteral("/p/o'brien %1.jpg").arg(i);
        paths << path;
        if (i % 3 == 1)
            continue; // no row
        ImageMeta m;
        if (i % 3 == 0) {
            m.make = QStringLiteral("Canon");
            m.takenAt = 1700000000 + i;
            m.place = QStringLiteral("Lisbon");
            m.iso = i;
        } else {
            m.width = 10; // nothing worth showing
        }
        store->saveImageMeta(path, m);
    }
    paths << paths.first() << QStringLiteral("/p/elsewhere.jpg");

    const QHash<QString, ImageMeta> metas = store->imageMetas(paths);
    // The multiples of 3 from 0 to 1200 make 401. Rows with only a width are left out, and the
    // repeated first path adds no second entry.
    EXPECT_EQ(metas.size(), 401);
    for (const QString& path : std::as_const(paths)) {
        const auto it = metas.constFind(path);
        EXPECT_EQ(describedMeta(it == metas.cend() ? std::nullopt : std::optional<ImageMeta>(*it)),
                  describedMeta(store->imageMeta(path)))
            << path.toStdString();
    }
    EXPECT_TRUE(store->imageMetas({}).isEmpty());
}

} // namespace
