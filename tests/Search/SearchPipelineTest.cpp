// Query terms, extension queries, offline sources and the name-search choice.
#include "Model/Search/SearchPipeline.h"

#include "Model/Store/SQLiteStore.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(SearchPipeline, QueryTerms)
{
    struct Case {
        QString text;
        QStringList terms;
    };
    const std::vector<Case> cases = {
        {"report, (final) Q3!", {"report", "final", "Q3"}},
        {"alpha   ,  beta", {"alpha", "beta"}},
        {"...", {}},
        {"one\ttwo", {"one\ttwo"}},
        {"plan plan", {"plan", "plan"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPipeline::queryTerms(c.text), c.terms) << c.text.toStdString();
}

TEST(SearchPipeline, ExtensionQueryAndOfflineSources)
{
    TempHome home;
    SQLiteStore store;
    store.beginScan({}, 1);
    for (int i = 0; i < 3; ++i) {
        ScannedFile f;
        f.path = QStringLiteral("/p/%1.RAW").arg(i);
        f.name = QStringLiteral("%1.RAW").arg(i);
        f.ext = QStringLiteral("RAW");
        store.write(f);
    }
    ScannedFile two;
    two.path = QStringLiteral("/p/x.heic");
    two.name = QStringLiteral("x.heic");
    two.ext = QStringLiteral("heic");
    store.write(two);
    store.finishScan(false);

    struct Case {
        QString text;
        std::optional<QString> ext;
    };
    const std::vector<Case> cases = {
        {".heic", "heic"},  {" .PDF ", "pdf"},    {".tar.gz", std::nullopt}, {".verylong", std::nullopt},
        {"raw", "raw"},     {"heic", std::nullopt}, {"invoice", std::nullopt}, {"two words", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPipeline::extensionQuery(store, c.text), c.ext) << c.text.toStdString();

    QList<ScannedFile> files;
    for (const char* p : {"/media/Photo/a.jpg", "/media/Photo2/b.jpg", "/home/c.jpg", "/media/Photo"}) {
        ScannedFile f;
        f.path = QString::fromUtf8(p);
        files << f;
    }
    const QSet<QString> offline{QStringLiteral("/media/Photo")};
    auto paths = [](const QList<ScannedFile>& l) {
        QStringList out;
        for (const ScannedFile& f : l)
            out << f.path;
        return out;
    };
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, std::nullopt, offline)),
              (QStringList{"/media/Photo2/b.jpg", "/home/c.jpg"}));
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, QStringLiteral("/media/Photo/sub"), offline)), paths(files));
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, QStringLiteral("/media/Photo2"), offline)),
              (QStringList{"/media/Photo2/b.jpg", "/home/c.jpg"}));
}

TEST(SearchPipeline, OrderClause)
{
    EXPECT_EQ(SearchPipeline::orderSQL(SortField::modified, false), "file.modified DESC, file.rowid DESC");
    ScannedFile a, b;
    a.id = 2;
    b.id = 1;
    a.modified = b.modified = 5;
    EXPECT_TRUE(SearchPipeline::ordered(b, a, SortField::modified, false)); // equal dates: smaller id first
    b.modified = 4;
    EXPECT_TRUE(SearchPipeline::ordered(a, b, SortField::modified, false));
}
