// Bounded reads of regular files and the UTF-8 / character helpers of the
// text-extraction stand-ins.
#include "Platform/PlainText.h"
#include "tests/support/TempHome.h"

#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(PlainText, CutUtf8TailsAreDroppedAndOnlyThose)
{
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"ab\xc3", "ab"},                 // é cut after its lead byte
        {"ab\xc3\xa9", "ab\xc3\xa9"},     // complete
        {"a\xe2\x82", "a"},               // € cut after two of three bytes
        {"a\xf0\x9f\x91", "a"},           // emoji cut after three of four bytes
        {"a\xf0\x9f\x91\x8d", "a\xf0\x9f\x91\x8d"},
        {"\x80\x80\x80\x80", "\x80\x80\x80\x80"}, // not UTF-8 at all: left for the decoder to refuse
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainText::dropCutUtf8Tail(c.in), c.out) << c.in.toHex().toStdString();
    EXPECT_FALSE(PlainText::decodeUtf8("caf\xe9"));
    EXPECT_EQ(PlainText::decodeUtf8("caf\xc3\xa9"), QString("café"));
}

TEST(PlainText, CharactersAreGraphemeClusters)
{
    const QString text = QString::fromUtf8("e\xcc\x81") + "x\r\n" + "👍🏽" + "🇫🇷" + "z";
    EXPECT_EQ(PlainText::graphemeCount(text), 6);  // é, x, CR LF, thumbs up, flag, z
    EXPECT_EQ(PlainText::leftGraphemes(text, 1), QString::fromUtf8("e\xcc\x81"));
    EXPECT_EQ(PlainText::leftGraphemes(text, 3), QString::fromUtf8("e\xcc\x81") + "x\r\n");
    EXPECT_EQ(PlainText::leftGraphemes(text, 5), text.chopped(1));
    EXPECT_EQ(PlainText::leftGraphemes(text, 99), text);
    EXPECT_EQ(PlainText::leftGraphemes(text, 0), "");
    EXPECT_EQ(PlainText::graphemeCount(""), 0);
}

TEST(PlainText, CutsAndCountsOfLongTextsAreThoseOfTheWholeText)
{
    // The cut after `count` characters and whether there are that many, against
    // a walk over every boundary of the whole text; a character longer than
    // the first stretch read (an accent pile), many two-unit ones and pairs
    // whose break depends on what came before (flags) are among them.
    const QString accent = QString::fromUtf8("\xcc\x81");
    QString pile = QStringLiteral("a") + accent.repeated(40) + QStringLiteral("bc");
    const QString flags = QString::fromUtf8("🇫🇷🇩🇪🇮🇹").repeated(30);
    const QString family = QString::fromUtf8("👩‍👩‍👧‍👦 x\r\n").repeated(50);
    const QString words = QStringLiteral("the lease of the flat ").repeated(300);
    const auto whole = [](const QString& text, qsizetype count) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype seen = 0;
        qsizetype pos = 0;
        while (seen < count && (pos = finder.toNextBoundary()) != -1)
            ++seen;
        return seen < count ? text : text.left(pos);
    };
    for (const QString& text : {pile, flags, family, words, pile + words, QString("ab")}) {
        const qsizetype total = PlainText::graphemeCount(text);
        for (const qsizetype count : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(15), qsizetype(200),
                                      qsizetype(1000), total - 1, total, total + 1}) {
            EXPECT_EQ(PlainText::leftGraphemes(text, count), whole(text, count)) << text.size() << " " << count;
            EXPECT_EQ(PlainText::hasGraphemes(text, count), total >= count) << text.size() << " " << count;
        }
    }
    EXPECT_EQ(PlainText::leftGraphemes(pile, 1), QStringLiteral("a") + accent.repeated(40));
    EXPECT_TRUE(PlainText::hasGraphemes(QString(), 0));
    EXPECT_FALSE(PlainText::hasGraphemes(QString(), 1));
}

TEST(PlainText, BoundariesAreTheBoundaryFindersForEveryPairOfCharacters)
{
    // Latin letters, controls and general punctuation are counted without the
    // boundary finder: every pair of them (and of them with the characters
    // just outside those ranges, which may join a neighbour) is cut as it cuts.
    std::vector<char16_t> chars;
    for (char16_t c = 0; c < 0x0310; ++c)
        chars.push_back(c);
    for (char16_t c = 0x2000; c < 0x2070; ++c)
        chars.push_back(c);
    for (const char16_t c : {u'\uFE0F', u'\u1100', u'\u1161', u'\uAC00', char16_t(0xD83D), char16_t(0xDC4D)})
        chars.push_back(c);
    const auto finderBounds = [](const QString& text) {
        std::vector<qsizetype> b{0};
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
        qsizetype p;
        while ((p = f.toNextBoundary()) != -1)
            b.push_back(p);
        return b;
    };
    for (const char16_t a : chars) {
        QString text;
        for (const char16_t b : chars)
            text.append(QChar(a)).append(QChar(b));
        const std::vector<qsizetype> expected = finderBounds(text);
        ASSERT_EQ(PlainText::graphemeBoundaries(text), expected) << int(a);
        ASSERT_EQ(PlainText::graphemeCount(text), qsizetype(expected.size()) - 1) << int(a);
        for (const qsizetype count : {qsizetype(1), qsizetype(2), qsizetype(101), qsizetype(expected.size()) - 1})
            ASSERT_EQ(PlainText::leftGraphemes(text, count), text.left(expected[size_t(count)])) << int(a) << " " << count;
    }

    // A cut after plain letters takes what joins the last of them.
    struct Cut {
        QString text;
        qsizetype count;
        QString left;
    };
    const std::vector<Cut> cuts = {
        {QString::fromUtf8("abc\u0301d"), 3, QString::fromUtf8("abc\u0301")},
        {"ab\r\ncd", 3, "ab\r\n"},
        {"ab\r", 3, "ab\r"},
        {QString::fromUtf8("ab\u200D"), 2, QString::fromUtf8("ab\u200D")},
    };
    for (const Cut& c : cuts) {
        EXPECT_EQ(PlainText::leftGraphemes(c.text + QString(2000, 'x'), c.count), c.left) << c.text.toStdString();
        EXPECT_EQ(PlainText::hasGraphemes(c.text, c.count + 1), c.text != c.left) << c.text.toStdString();
    }
    EXPECT_EQ(PlainText::graphemeBoundaries(""), std::vector<qsizetype>{0});
    EXPECT_EQ(PlainText::graphemeBoundaries("a\r\nb"), (std::vector<qsizetype>{0, 1, 3, 4}));
}

TEST(PlainText, OnlyRegularFilesAreReadAndWithinTheirCaps)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/f.bin";
    ASSERT_TRUE(writeFile(file, QByteArray(1000, 'x')));
    EXPECT_EQ(PlainText::readPrefix(file, 10)->size(), 10);
    EXPECT_EQ(PlainText::readPrefix(file, 5000)->size(), 1000);
    EXPECT_EQ(PlainText::readWhole(file, 1000)->size(), 1000);
    EXPECT_FALSE(PlainText::readWhole(file, 999));

    const QString fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& p : {fifo, dir.path(), QString("/dev/zero"), QString("/dev/null"), dir.path() + "/none"}) {
        EXPECT_FALSE(PlainText::readPrefix(p, 10)) << p.toStdString();
        EXPECT_FALSE(PlainText::readWhole(p, 10)) << p.toStdString();
    }
    ASSERT_TRUE(writeFile(dir.path() + "/t.txt", "h\xc3\xa9llo"));
    EXPECT_EQ(PlainText::readUtf8Prefix(dir.path() + "/t.txt", 2), "h");
    EXPECT_EQ(PlainText::readUtf8Prefix(dir.path() + "/t.txt", 3), "hé");
    ASSERT_TRUE(writeFile(dir.path() + "/broken.txt", "ab\xc3"));
    EXPECT_FALSE(PlainText::readUtf8Prefix(dir.path() + "/broken.txt", 3));  // the file is broken, not cut
    EXPECT_EQ(PlainText::readUtf8Prefix(dir.path() + "/broken.txt", 2), "ab");
}
