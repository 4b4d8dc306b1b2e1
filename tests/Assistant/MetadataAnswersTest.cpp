#include "Model/Assistant/MetadataAnswers.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Assistant/FileNames.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/TempHome.h"

#include <QObject>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using QuestionRoutes::MetaQuery;

namespace {

class MetadataAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<IndexRows::Row> rows = {
            {.path = "/h/docs/report.pdf", .size = 1'500'000, .modified = 1741000000, .group = "PDF"},
            {.path = "/h/docs/tiny.pdf", .size = 999, .modified = 1600000000, .group = "PDF"},
            {.path = "/h/docs/blank.pdf", .size = 0, .modified = 1700000000, .group = "PDF"},
            {.path = "/h/notes/todo.md", .size = 2500, .modified = 1741500000, .group = "Documents"},
            {.path = "/h/old/letter.txt", .size = 120, .modified = 0, .group = "Documents"},
            // Neither folders nor packages are files of these answers.
            {.path = "/h/docs", .size = 90'000'000, .modified = 1750000000, .isDir = true},
            {.path = "/h/Apps/Tool.app", .size = 9'000'000, .modified = 1750000001, .group = "Documents",
             .isPackage = true},
        };
        for (int i = 1; i <= 8; ++i)
            rows.push_back({.path = QStringLiteral("/h/trip/p%1.jpg").arg(i),
                            .size = 10'000 + i * 1'000,
                            .modified = 1710000000 + i * 100,
                            .group = "Images"});
        ASSERT_TRUE(IndexRows::add(store, rows));
    }

    QString answerText(MetaQuery kind, const std::optional<QString>& group)
    {
        return MetadataAnswers::text(kind, group, MetadataAnswers::read(store, kind, group));
    }

    PinnedLocale locale;
    PinnedTimeZone zone{"UTC"}; // dates are written in local time
    TempHome home;
    SQLiteStore store;
};

TEST_F(MetadataAnswersTest, CountsAndTotalsOfPlainFiles)
{
    const struct {
        MetaQuery kind;
        std::optional<QString> group;
        const char* text;
    } cases[] = {
        {MetaQuery::count, "PDF", "You have **3** pdf files indexed, totalling 1.5 MB."},
        {MetaQuery::count, std::nullopt, "You have **13** files indexed, totalling 1.6 MB."},
        {MetaQuery::totalSize, "Images", "Your images indexed files total **116.0 kB** across 8 files."},
        {MetaQuery::totalSize, std::nullopt, "Your indexed files total **1.6 MB** across 13 files."},
        // Nothing of the group: a count of 0 and no size.
        {MetaQuery::count, "Archives", "You have **0** archives files indexed, totalling \u2014."},
        {MetaQuery::totalSize, "Archives", "Your archives indexed files total **\u2014** across 0 files."},
    };
    for (const auto& c : cases) {
        const MetadataAnswers::Read r = MetadataAnswers::read(store, c.kind, c.group);
        EXPECT_EQ(MetadataAnswers::text(c.kind, c.group, r), QString::fromUtf8(c.text));
        const ChatMsg msg = MetadataAnswers::message(c.kind, c.group, r);
        EXPECT_EQ(msg.role, ChatMsg::Role::assistant);
        EXPECT_TRUE(msg.files.isEmpty());
        EXPECT_TRUE(msg.activity.isEmpty());
    }
    EXPECT_EQ(store.metaCount(QStringLiteral("PDF")), 3);
    EXPECT_EQ(store.metaTotalSize(QStringLiteral("PDF")), 1'500'999);
    EXPECT_EQ(store.metaTotalSize(std::nullopt), 1'619'619);
}

TEST_F(MetadataAnswersTest, ListedKindsNameTheFirstFileAndCarryUpToSix)
{
    const struct {
        MetaQuery kind;
        std::optional<QString> group;
        const char* text;
        QStringList files;
    } cases[] = {
        {MetaQuery::largest, std::nullopt,
         "Across your indexed files, the largest file is **report.pdf** at 1.5 MB. A few more are shown below.",
         {"report.pdf", "p8.jpg", "p7.jpg", "p6.jpg", "p5.jpg", "p4.jpg"}},
        // A file without a size is never the smallest.
        {MetaQuery::smallest, "PDF",
         "Across your indexed files, the smallest pdf file is **tiny.pdf** at 999 bytes. A few more are shown below.",
         {"tiny.pdf", "report.pdf"}},
        // A file without a time is never the oldest.
        {MetaQuery::oldest, "Documents",
         "Across your indexed files, the oldest documents file is **todo.md**, last modified 03-09 \u00B7 06:00. "
         "A few more are shown below.",
         {"todo.md"}},
        {MetaQuery::newest, std::nullopt,
         "Across your indexed files, the most recent file is **todo.md**, modified 03-09 \u00B7 06:00. "
         "A few more are shown below.",
         {"todo.md", "report.pdf", "p8.jpg", "p7.jpg", "p6.jpg", "p5.jpg"}},
        {MetaQuery::oldest, "Images",
         "Across your indexed files, the oldest images file is **p1.jpg**, last modified 03-09 \u00B7 16:01. "
         "A few more are shown below.",
         {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}},
        {MetaQuery::largest, "Archives", "I couldn't find any archives files in the index yet.", {}},
        {MetaQuery::newest, "Code", "I couldn't find any code files in the index yet.", {}},
    };
    for (const auto& c : cases) {
        const ChatMsg msg = MetadataAnswers::message(c.kind, c.group, MetadataAnswers::read(store, c.kind, c.group));
        EXPECT_EQ(msg.text, QString::fromUtf8(c.text));
        EXPECT_EQ(fileNames(msg.files), c.files) << c.text;
        EXPECT_EQ(msg.role, ChatMsg::Role::assistant);
    }
}

TEST(MetadataAnswerTextTest, MissingSizesAndTimesAreDashes)
{
    const PinnedLocale locale;
    const PinnedTimeZone zone{"UTC"}; // dates are written in local time
    ScannedFile f;
    f.name = QStringLiteral("ghost.bin");
    MetadataAnswers::Read r;
    f.size = 0;
    f.modified = 0;
    r.rows = {f};
    EXPECT_EQ(MetadataAnswers::text(MetaQuery::largest, std::nullopt, r),
              "Across your indexed files, the largest file is **ghost.bin** at \u2014. A few more are shown below.");
    EXPECT_EQ(MetadataAnswers::text(MetaQuery::oldest, std::nullopt, r),
              "Across your indexed files, the oldest file is **ghost.bin**, last modified \u2014. "
              "A few more are shown below.");
    r.rows.front().modified = -86400; // before 1970
    r.rows.front().size = -1;
    EXPECT_EQ(MetadataAnswers::text(MetaQuery::newest, "PDF", r),
              "Across your indexed files, the most recent pdf file is **ghost.bin**, modified \u2014. "
              "A few more are shown below.");
    EXPECT_EQ(MetadataAnswers::text(MetaQuery::smallest, "PDF", r),
              "Across your indexed files, the smallest pdf file is **ghost.bin** at \u2014. A few more are shown below.");
    r.rows.front().modified = 1; // one second after 1970 is a time
    EXPECT_EQ(MetadataAnswers::text(MetaQuery::oldest, std::nullopt, r),
              "Across your indexed files, the oldest file is **ghost.bin**, last modified 01-01 \u00B7 00:00. "
              "A few more are shown below.");
}

TEST_F(MetadataAnswersTest, CountsUseTheLocalesGroupingAndGroupsAreBound)
{
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) "
        "INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir,accessed,indexed_at) "
        "SELECT '/h/bulk/'||i||'.csv', i||'.csv', 'csv', 'Spreadsheets', 1000, 1700000000, 0, 0, 0, 1 FROM n")));
    EXPECT_EQ(answerText(MetaQuery::count, "Spreadsheets"), "You have **1,200** spreadsheets files indexed, totalling 1.2 MB.");
    EXPECT_EQ(answerText(MetaQuery::totalSize, std::nullopt), "Your indexed files total **2.8 MB** across 1,213 files.");

    // A group name is a value of the statement, never part of its text.
    ASSERT_TRUE(IndexRows::add(store, {{.path = "/h/q/x.dat", .size = 5, .group = "O'Brien's"}}));
    EXPECT_EQ(answerText(MetaQuery::count, "O'Brien's"), "You have **1** o'brien's files indexed, totalling 5 bytes.");
    EXPECT_EQ(answerText(MetaQuery::count, "PDF' OR '1'='1"), "You have **0** pdf' or '1'='1 files indexed, totalling \u2014.");
}

TEST_F(MetadataAnswersTest, AnswerArrivesOnTheContextsThread)
{
    QObject context;
    std::optional<ChatMsg> got;
    Qt::HANDLE thread = nullptr;
    MetadataAnswers::answer(store, MetaQuery::count, QStringLiteral("PDF"), &context, [&](ChatMsg msg) {
        got = std::move(msg);
        thread = QThread::currentThreadId();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->text, "You have **3** pdf files indexed, totalling 1.5 MB.");
    EXPECT_EQ(thread, QThread::currentThreadId());

    // Nothing is handed to a context that is gone.
    bool called = false;
    auto gone = std::make_unique<QObject>();
    MetadataAnswers::answer(store, MetaQuery::largest, std::nullopt, gone.get(), [&](ChatMsg) { called = true; });
    gone.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

} // namespace
