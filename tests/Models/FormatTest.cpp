// Counts, sizes, dates, paths and provider names as every screen writes them:
// one word for one and another for many, sizes rounded half up in the largest
// unit that keeps the figure under 1000, and the same texts through the QML
// singleton as from C++.
#include "Model/Models/Format.h"
#include "Model/Models/FormatKit.h"
#include "tests/support/PinnedLocale.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <limits>

TEST(Format, ByteSizesRoundHalfUpInTheirLargestUnit)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1.0 kB"},
        {1'949, "1.9 kB"},
        {1'950, "2.0 kB"}, // half up, not to the even tenth
        {127'900, "127.9 kB"},
        {999'949, "999.9 kB"},
        {999'950, "1.0 MB"}, // never "1,000.0 kB"
        {999'999, "1.0 MB"},
        {5'849'999, "5.8 MB"},
        {5'880'759, "5.9 MB"}, // rounded, not cut
        {2'500'000, "2.5 MB"},
        {1'234'567'890, "1.2 GB"},
        {999'960'000'000, "1.0 TB"},
        {std::numeric_limits<qint64>::max(), "9.2 EB"},
        {-1'500, "-1.5 kB"},
        {std::numeric_limits<qint64>::min(), "-9.2 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(Format, OneTakesTheSingularWord)
{
    struct Case {
        qint64 n;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 files"}, Case{1, "1 file"}, Case{2, "2 files"}, Case{12'345, "12,345 files"}})
        EXPECT_EQ(countText(c.n, QStringLiteral("file"), QStringLiteral("files")), QString::fromUtf8(c.text)) << c.n;
}

TEST(Format, GroupedSizesOrDashAndFileDates)
{
    PinnedLocale pinned;
    struct Grouped {
        qint64 n;
        const char* text;
    };
    for (const Grouped& c : {Grouped{1234567, "1,234,567"}, Grouped{0, "0"}, Grouped{-1000, "-1,000"}})
        EXPECT_EQ(groupedNumber(c.n), QString(c.text));

    struct Bytes {
        qint64 n;
        const char* text;
    };
    for (const Bytes& c : {Bytes{0, "—"}, Bytes{-5, "—"}, Bytes{1, "1 byte"}, Bytes{999, "999 bytes"}, Bytes{1500, "1.5 kB"},
                           Bytes{2500000, "2.5 MB"}})
        EXPECT_EQ(byteSizeOrDash(c.n), QString::fromUtf8(c.text)) << c.n;

    EXPECT_EQ(fileDateText(0), QString::fromUtf8("—"));
    EXPECT_EQ(fileDateText(-10), QString::fromUtf8("—"));
    const QDateTime local(QDate(2024, 3, 9), QTime(14, 5));
    EXPECT_EQ(fileDateText(double(local.toSecsSinceEpoch())), QString::fromUtf8("03-09 · 14:05"));
}

TEST(Format, ProviderNames)
{
    struct Case {
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{"chatgpt", "ChatGPT"}, Case{"openai", "ChatGPT"}, Case{"claude", "Claude"},
                          Case{"anthropic", "Claude"}, Case{"gemini", "Gemini"}, Case{"google", "Gemini"},
                          Case{"grok", "Grok"}, Case{"xai", "Grok"}, Case{"ChatGPT", "Chatgpt"},
                          Case{"le chat", "Le Chat"}})
        EXPECT_EQ(providerName(c.key), QString(c.name)) << c.key;
}

TEST(Format, PathsShowTheHomeFolderAsTilde)
{
    const QString home = QDir::homePath();
    struct Case {
        QString path, abbreviated, folder;
    };
    const Case cases[] = {
        {home, "~", home.section('/', 0, -2).isEmpty() ? "/" : home.section('/', 0, -2)},
        {home + "/Documents/plan.pdf", "~/Documents/plan.pdf", "~/Documents"},
        {home + "/plan.pdf", "~/plan.pdf", "~"},
        {home + "2/plan.pdf", home + "2/plan.pdf", home + "2"}, // a sibling that only starts alike
        {"/srv/share/plan.pdf", "/srv/share/plan.pdf", "/srv/share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(abbreviatedPath(c.path), c.abbreviated) << c.path.toStdString();
        EXPECT_EQ(folderLine(c.path), c.folder) << c.path.toStdString();
    }
}

// The views' singleton writes exactly what the C++ side writes.
TEST(Format, TheQmlSingletonWritesTheSameTexts)
{
    PinnedLocale pinned;
    const FormatKit& kit = *FormatKit::instance();
    EXPECT_EQ(kit.groupedText(2048), "2,048");
    EXPECT_EQ(kit.countText(1, "file", "files"), "1 file");
    EXPECT_EQ(kit.countText(2048, "file", "files"), "2,048 files");
    EXPECT_EQ(kit.byteText(0), QString::fromUtf8("—"));
    EXPECT_EQ(kit.byteText(5'880'759), "5.9 MB");
    const QString home = QDir::homePath();
    EXPECT_EQ(kit.abbreviated(home + "/Music"), "~/Music");
    EXPECT_EQ(kit.folderLine(home + "/Music/song.mp3"), "~/Music");
}
